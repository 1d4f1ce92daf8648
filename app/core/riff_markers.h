// Regions of a WAV file as the RIFF chunks keep them: a `cue ` chunk with
// one cue point per region (its first frame), and a `LIST` chunk of type
// `adtl` that gives each cue point its name (`labl`) and, for a region
// longer than one frame, its length in frames (`ltxt`, purpose "rgn ").
// libsndfile keeps at most 100 cue points and no lengths, so tsyfx writes
// and reads these chunks itself, after the library wrote or read the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/document.h"

namespace tsyfx {

// The `cue ` and `LIST`/`adtl` chunks for regions, each chunk with its
// header and padded to an even length. Cue point ids count from 1 in the
// order of regions; a region whose last frame is its first gets no `ltxt`.
std::string MarkerChunks(const std::vector<tsyhost::Region>& regions);

// Appends MarkerChunks(regions) to the RIFF/WAVE file open as fd and sets
// the RIFF size to match. False, with the reason, when the file is not a
// RIFF/WAVE file, would grow past 4 GiB, or a read or write failed (*errnum
// is then the system's error, else 0); the file is then cut back to its
// old length where possible.
bool AppendMarkerChunks(int fd, const std::vector<tsyhost::Region>& regions, std::string* error, int* errnum);

// What a WAV file says about its regions.
struct FileMarkers {
  std::vector<tsyhost::Region> regions;  // in the order of the cue chunk
  std::vector<std::string> warnings;     // damaged parts that were ignored
};

// Reads the regions of the RIFF/WAVE file open as fd (read with pread; the
// file position is not used). Cue points at or past frames are dropped;
// lengths are cut at the end of the sound. Nothing when the file is not a
// RIFF/WAVE file or has no readable cue chunk (a damaged one is told in
// *warning); a damaged adtl chunk leaves the cue points without names or
// lengths and is told in warnings.
std::optional<FileMarkers> ReadMarkerChunks(int fd, uint32_t frames, std::string* warning);

}  // namespace tsyfx
