// The sound's regions as tsyfx shows and trades them: printed lines, JSON,
// and label files (one region a line: start and end in seconds and the name,
// separated by tabs, the text form that sound editors import and export).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/document.h"

namespace tsyfx {

struct RegionRow {
  uint32_t first = 0;  // frames, inclusive
  uint32_t last = 0;
  std::string name;
  bool operator==(const RegionRow&) const = default;
};

std::vector<RegionRow> RegionRows(tsyhost::Document& document);

// "region 'Region 1': frames 0 to 4409, 0.000000 s to 0.100000 s": the end
// time is that of the end of the last frame.
std::string RegionLine(const RegionRow& region, uint32_t rate);
// "\"regions\": [{\"name\": ..., \"first\": ..., \"last\": ..., \"start\": s, \"end\": s}, ...]"
std::string RegionsJsonMember(const std::vector<RegionRow>& regions, uint32_t rate);

// A label file's text of the regions: a one-frame region (a cue marker) as
// a point label, start and end the same.
std::string LabelText(const std::vector<RegionRow>& regions, uint32_t rate);
// The regions of a label file's text, times rounded half away from zero to
// frames (an end at a frame's start ends the region at the frame before).
// Lines starting with '\' (spectral selections) and empty lines are
// skipped. Throws Error (kFile) naming the line for a line that is not a
// label or a region outside the sound's length frames.
std::vector<RegionRow> ParseLabels(const std::string& text, uint32_t rate, uint32_t length, const std::string& path);

// Reads and writes label files. Writing goes through a temp file beside the
// target, renamed over it when complete; a link is written through to its
// target; a target that is not a regular file is refused. Throw Error (kFile).
std::string ReadTextFile(const std::string& path);
void WriteTextFileAtomically(const std::string& path, const std::string& text);

}  // namespace tsyfx
