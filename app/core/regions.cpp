#include "app/core/regions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/error.h"
#include "app/core/report.h"
#include "app/core/text.h"
#include "app/core/time_position.h"

namespace tsyfx {
namespace {

namespace fs = std::filesystem;

std::string Seconds(uint64_t frames, uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", rate ? static_cast<double>(frames) / rate : 0.0);
  return text;
}

// A label time ("1.5", "0.000125") as a frame, half away from zero.
bool TimeFrame(const std::string& text, uint32_t rate, uint64_t* frame) {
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

std::string RegionLine(const RegionRow& region, uint32_t rate) {
  return "region '" + region.name + "': frames " + std::to_string(region.first) + " to " + std::to_string(region.last) +
         ", " + Seconds(region.first, rate) + " s to " + Seconds(uint64_t{region.last} + 1, rate) + " s";
}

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
    const std::string end = r.last == r.first ? start : Seconds(uint64_t{r.last} + 1, rate);
    std::string name = r.name;
    for (char& c : name) {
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
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '\\') continue;
    const std::vector<std::string> parts = Split(line, '\t');
    uint64_t start = 0, end = 0;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (parts.size() < 2 || !TimeFrame(parts[0], rate, &start) || !TimeFrame(parts[1], rate, &end) || end < start) {
      throw Error(ExitStatus::kFile, where + "expected START<tab>END<tab>NAME, times in seconds");
    }
    const uint64_t last = end > start ? end - 1 : start;
    if (last >= length) {
      throw Error(ExitStatus::kFile, where + "the region ends after the sound (" + Seconds(length, rate) + " s)");
    }
    std::string name;
    for (size_t i = 2; i < parts.size(); ++i) name += (i > 2 ? "\t" : "") + parts[i];
    regions.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(last), name});
  }
  return regions;
}

std::string ReadTextFile(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Error(ExitStatus::kFile, path + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(ExitStatus::kFile, path + ": cannot read: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteTextFileAtomically(const std::string& path, const std::string& text) {
  std::error_code ec;
  fs::path target = path;
  // A link is written through: the file it names is replaced, the link stays.
  if (fs::is_symlink(target, ec)) target = fs::weakly_canonical(target, ec);
  if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) {
    throw Error(ExitStatus::kFile, path + ": not a regular file");
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp = (dir / ("." + target.filename().string() + ".tsyfx-XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Error(ExitStatus::kFile, path + ": cannot write: " + std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  const int error = ok ? 0 : errno;
  // The mode of the file replaced, else what a new file gets.
  struct stat existing;
  mode_t mode;
  if (stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(error ? error : errno);
    unlink(temp.c_str());
    throw Error(ExitStatus::kFile, path + ": cannot write: " + reason);
  }
}

}  // namespace tsyfx
