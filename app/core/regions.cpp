/*
 * Carries a document's regions out as report lines, a JSON member or label text, and reads label
 * text back into rows. A row holds its first and last frame, both included, while the written
 * times end at the frame after the last; LabelText and ParseLabels must apply that shift in
 * opposite directions for a file to read back unchanged. The text file helpers at the end turn
 * failures into Error with the path and the reason.
 */
#include "app/core/regions.h"


#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/core/error.h"
#include "app/core/report.h"
#include "app/core/text.h"
#include "app/core/time_position.h"
#include "host/files.h"

namespace tsyfx {
namespace {

namespace fs = std::filesystem;

// Six decimals tell neighbouring frames apart at audio rates: at 48000 Hz a frame lasts about
// 0.000021 s. A rate of 0 prints as zero.
std::string Seconds(uint64_t frames, uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", rate ? static_cast<double>(frames) / rate : 0.0);
  return text;
}

// A label time ("1.5", "0.000125") as a frame, half away from zero.
bool TimeFrame(const std::string& text, uint32_t rate, uint64_t* frame) {
  // The appended unit makes a bare label time read as seconds.
  const auto position = ParseTimePosition(text + "s");
  if (!position) return false;
  *frame = FrameAt(*position, rate);
  return true;
}

}  // namespace

std::vector<RegionRow> RegionRows(tsyhost::Document& document) {
  std::vector<RegionRow> rows;
  for (const tsyhost::Region& region : document.regions()) rows.push_back({region.first, region.last, region.name});
  return rows;
}

// Frames 0 to 47999 at 48000 Hz read as 0.000000 s to 1.000000 s. Widening before the + 1 keeps
// the largest 32-bit frame from wrapping to 0.
std::string RegionLine(const RegionRow& region, uint32_t rate) {
  return "region '" + region.name + "': frames " + std::to_string(region.first) + " to " + std::to_string(region.last) +
         ", " + Seconds(region.first, rate) + " s to " + Seconds(uint64_t{region.last} + 1, rate) + " s";
}

// Gives a bare member without outer braces, for the caller to place inside an object; no regions
// give an empty array.
std::string RegionsJsonMember(const std::vector<RegionRow>& regions, uint32_t rate) {
  std::string json = "\"regions\": [";
  for (size_t i = 0; i < regions.size(); ++i) {
    const RegionRow& r = regions[i];
    json += (i ? ", " : "") + std::string("{\"name\": ") + JsonString(r.name) +
            ", \"first\": " + std::to_string(r.first) + ", \"last\": " + std::to_string(r.last) +
            ", \"start\": " + Seconds(r.first, rate) + ", \"end\": " + Seconds(uint64_t{r.last} + 1, rate) + "}";
  }
  return json + "]";
}

std::string LabelText(const std::vector<RegionRow>& regions, uint32_t rate) {
  std::string text;
  for (const RegionRow& r : regions) {
    const std::string start = Seconds(r.first, rate);
    // A one-frame region is written with equal times, which ParseLabels turns back into that
    // single frame.
    const std::string end = r.last == r.first ? start : Seconds(uint64_t{r.last} + 1, rate);
    std::string name = r.name;
    for (char& c : name) {
      // A tab or line break in a name would split the label, so it becomes a space.
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    text += start + "\t" + end + "\t" + name + "\n";
  }
  return text;
}

std::vector<RegionRow> ParseLabels(const std::string& text, uint32_t rate, uint32_t length, const std::string& path) {
  std::vector<RegionRow> regions;
  std::istringstream in(text);
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    // Counted before lines are skipped, so that error messages match the line numbers in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '\\') continue;
    const std::vector<std::string> parts = SplitText(line, '\t');
    uint64_t start = 0, end = 0;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (parts.size() < 2 || !TimeFrame(parts[0], rate, &start) || !TimeFrame(parts[1], rate, &end) || end < start) {
      throw Error(ExitStatus::kFile, where + "expected START<tab>END<tab>NAME, times in seconds");
    }
    // The label's end is exclusive: 0 to 1 s at 48000 Hz gives last frame 47999.
    const uint64_t last = end > start ? end - 1 : start;
    // Compared in 64 bits, ahead of the casts below, so a huge time is refused instead of being
    // cut to 32 bits.
    if (last >= length) {
      throw Error(ExitStatus::kFile, where + "the region ends after the sound (" + Seconds(length, rate) + " s)");
    }
    std::string name;
    // Tabs after the second belong to the name and are put back; with two parts the name stays
    // empty.
    for (size_t i = 2; i < parts.size(); ++i) name += (i > 2 ? "\t" : "") + parts[i];
    regions.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(last), name});
  }
  return regions;
}

std::string ReadTextFile(const std::string& path) {
  std::string text;
  std::string why;
  if (!tsyhost::ReadRegularFile(path, &text, &why)) throw Error(ExitStatus::kFile, path + ": cannot read: " + why);
  return text;
}

void WriteTextFileAtomically(const std::string& path, const std::string& text) {
  tsyhost::AtomicWrite file;
  std::string why;
  // The steps stop at the first failure, so why holds the reason of the one that failed.
  if (!file.Begin(path, &why) || !file.Write(text.data(), text.size(), &why) || !file.Commit(&why)) {
    throw Error(ExitStatus::kFile, path + ": cannot write: " + why);
  }
}

}  // namespace tsyfx
