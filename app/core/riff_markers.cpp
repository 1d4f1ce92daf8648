/*
 * Stores regions in a finished WAV file and gets them back, using its own chunk code. Writing
 * builds both chunks in memory, appends them at the end of the file and then updates the size in
 * the RIFF header, so whatever wrote the file must be done with it first. Reading walks the chunks
 * after the header, keeps the first cue chunk and the first adtl list, and joins them through the
 * cue point ids. Numbers are put together byte by byte, lowest first, whatever the machine's byte
 * order. File access is by explicit offset and leaves the descriptor's position alone.
 */
#include "app/core/riff_markers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace tsyfx {
namespace {

// Bytes of one cue point record and of an ltxt body without text.
constexpr uint32_t kCuePointBytes = 24;
// The id, the length and the purpose take 4 bytes each, and the four 16-bit fields take 8 more.
constexpr uint32_t kLtxtBytes = 20;
// The largest cue or adtl chunk read into memory; a larger size is damage
// (it would take over 700000 cue points).
constexpr uint32_t kMaxMarkerChunk = 16u << 20;

void PutWord(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutHalf(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

uint32_t Word(const unsigned char* at) {
  // The casts come before the shifts because a byte would otherwise be promoted to int, and one of
  // 0x80 or more shifted by 24 doesn't fit there. Reading single bytes also lets at be unaligned.
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// A chunk: its four-letter id, size and body, padded to an even length.
void PutChunk(std::string& out, const char* id, const std::string& body) {
  out.append(id, 4);
  // The size leaves out the padding byte: a body of 13 bytes is recorded as 13 but takes 14 after
  // the header.
  PutWord(out, static_cast<uint32_t>(body.size()));
  out += body;
  if (body.size() % 2) out.push_back('\0');
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // The end of the file before size bytes counts as failure, and the buffer may then be partly
    // filled.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that accepts nothing sets no error, so one is supplied for the caller, which reads
      // errno after a failure.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The size of a RIFF/WAVE file open as fd, or nothing when it is not one.
std::optional<uint64_t> RiffWaveSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  unsigned char header[12];
  if (st.st_size < 12 || !ReadAt(fd, 0, header, sizeof header)) return std::nullopt;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return std::nullopt;
  // This is the real length from fstat, not the size field in the header, so walking and appending
  // go by the bytes that are there.
  return static_cast<uint64_t>(st.st_size);
}

// Names and lengths by cue point id from the body of an adtl list (after
// its type). False when a sub-chunk runs past the list.
bool ParseLabels(const std::string& list, std::map<uint32_t, std::string>& names,
                 std::map<uint32_t, uint32_t>& lengths) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
  size_t at = 0;
  while (at + 8 <= list.size()) {
    const uint32_t size = Word(bytes + at + 4);
    const size_t body = at + 8;
    // Subtracting from the list's size avoids the overflow that adding an untrusted size to the
    // offset could cause. The loop condition guarantees that body is not past the end.
    if (size > list.size() - body) return false;
    if (std::memcmp(bytes + at, "labl", 4) == 0) {
      if (size < 4) return false;
      const char* text = list.data() + body + 4;
      // The text may lack its terminating zero, so the search is bounded by the chunk. If an id
      // occurs twice, the later label replaces the earlier one.
      names[Word(bytes + body)] = std::string(text, strnlen(text, size - 4));
    } else if (std::memcmp(bytes + at, "ltxt", 4) == 0) {
      if (size < kLtxtBytes) return false;
      lengths[Word(bytes + body)] = Word(bytes + body + 4);
    }
    at = body + size + (size % 2);
  }
  return true;
}

}  // namespace

std::string MarkerChunks(const std::vector<tsyhost::Region>& regions) {
  std::string cue;
  PutWord(cue, static_cast<uint32_t>(regions.size()));
  std::string adtl = "adtl";
  for (size_t i = 0; i < regions.size(); ++i) {
    const tsyhost::Region& region = regions[i];
    // The same id goes into the cue point, its label and its length record, and is the only link
    // between them when the file is read.
    const uint32_t id = static_cast<uint32_t>(i + 1);
    PutWord(cue, id);
    PutWord(cue, region.first);  // position in the play order
    cue.append("data", 4);
    PutWord(cue, 0);  // chunk start
    PutWord(cue, 0);  // block start
    PutWord(cue, region.first);
    std::string label;
    PutWord(label, id);
    label += region.name;
    label.push_back('\0');
    PutChunk(adtl, "labl", label);
    if (region.last > region.first) {
      std::string text;
      PutWord(text, id);
      // The length counts both end frames: frames 0 to 4409 are stored as 4410. ReadMarkerChunks
      // takes the one off again.
      PutWord(text, region.last - region.first + 1);
      text.append("rgn ", 4);
      for (int field = 0; field < 4; ++field) PutHalf(text, 0);  // country, language, dialect, code page
      PutChunk(adtl, "ltxt", text);
    }
  }
  std::string out;
  PutChunk(out, "cue ", cue);
  PutChunk(out, "LIST", adtl);
  return out;
}

bool AppendMarkerChunks(int fd, const std::vector<tsyhost::Region>& regions, std::string* error, int* errnum) {
  *errnum = 0;
  const std::optional<uint64_t> size = RiffWaveSize(fd);
  if (!size) {
    *error = "the file is not a RIFF/WAVE file";
    return false;
  }
  // Chunks start on an even offset.
  std::string chunks = *size % 2 ? std::string(1, '\0') : std::string();
  chunks += MarkerChunks(regions);
  // The RIFF size counts everything after the first 8 bytes, including the padding put in front of
  // the new chunks. A file of 1000 bytes that gains 200 gets 1192. The limit is checked before any
  // write, so a file that would grow too large stays untouched.
  const uint64_t riffSize = *size + chunks.size() - 8;
  if (riffSize > UINT32_MAX) {
    *error = "the file would grow past 4 GiB";
    return false;
  }
  std::string word;
  PutWord(word, static_cast<uint32_t>(riffSize));
  // The chunks go first and the size last, so the header doesn't claim bytes that failed to be
  // written. The error is saved before ftruncate, which may change errno.
  if (!WriteAt(fd, *size, chunks.data(), chunks.size()) || !WriteAt(fd, 4, word.data(), word.size())) {
    *errnum = errno;
    *error = std::strerror(errno);
    if (ftruncate(fd, static_cast<off_t>(*size)) != 0) {
      // The caller discards the file on failure anyway.
    }
    return false;
  }
  return true;
}

std::optional<FileMarkers> ReadMarkerChunks(int fd, uint32_t frames, std::string* warning) {
  const std::optional<uint64_t> size = RiffWaveSize(fd);
  if (!size) return std::nullopt;
  std::string cue, adtl;
  bool haveCue = false, haveAdtl = false;
  for (uint64_t at = 12; at + 8 <= *size;) {
    unsigned char header[12];
    if (!ReadAt(fd, at, header, 8)) break;
    const uint32_t chunkSize = Word(header + 4);
    const uint64_t body = at + 8;
    // Chunks collected before this point are still used.
    if (chunkSize > *size - body) break;  // runs past the end of the file
    const bool isCue = std::memcmp(header, "cue ", 4) == 0;
    // A LIST chunk can hold other things, so its type is read into the last 4 bytes of header
    // before it counts as the adtl list.
    const bool isList = std::memcmp(header, "LIST", 4) == 0 && chunkSize >= 4 && ReadAt(fd, body, header + 8, 4) &&
                        std::memcmp(header + 8, "adtl", 4) == 0;
    if ((isCue && !haveCue) || (isList && !haveAdtl)) {
      std::string& into = isCue ? cue : adtl;
      if (chunkSize > kMaxMarkerChunk) {
        // The body stays empty but the chunk still counts as found, so the size checks below
        // report it as damaged, and a later chunk of the same kind doesn't take its place.
        into.clear();
      } else {
        into.resize(chunkSize);
        if (!ReadAt(fd, body, into.data(), chunkSize)) into.clear();
      }
      (isCue ? haveCue : haveAdtl) = true;
    }
    at = body + chunkSize + (chunkSize % 2);
  }
  if (!haveCue) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(cue.data());
  // Dividing the available bytes avoids overflow from a huge count. A body of 52 bytes has room
  // for (52 - 4) / 24 = 2 points, so a count of 3 is refused, while a count of 1 passes and the
  // rest is ignored.
  if (cue.size() < 4 || (cue.size() - 4) / kCuePointBytes < Word(bytes)) {
    *warning = "the cue chunk is damaged";
    return std::nullopt;
  }

  FileMarkers markers;
  std::map<uint32_t, std::string> names;
  std::map<uint32_t, uint32_t> lengths;
  if (haveAdtl && (adtl.size() < 4 || !ParseLabels(adtl.substr(4), names, lengths))) {
    markers.warnings.push_back("the region names and lengths (LIST adtl chunk) are damaged and were ignored");
    // ParseLabels may have stored entries before it met the damage, so they are dropped and no
    // region gets half of its data.
    names.clear();
    lengths.clear();
  }
  const uint32_t count = Word(bytes);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* point = bytes + 4 + static_cast<size_t>(i) * kCuePointBytes;
    const uint32_t id = Word(point);
    tsyhost::Region region;
    region.first = Word(point + 20);  // sample offset
    // This also ensures that frames is at least 1 below, so frames - 1 can't wrap.
    if (region.first >= frames) continue;
    region.last = region.first;
    if (const auto length = lengths.find(id); length != lengths.end() && length->second > 1) {
      // The sum is made in 64 bits because first and length together can exceed 32. With first
      // 100, length 50 and 120 frames, the last frame is min(149, 119) = 119.
      region.last = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{region.first} + length->second - 1, frames - 1));
    }
    if (const auto name = names.find(id); name != names.end()) region.name = name->second;
    markers.regions.push_back(region);
  }
  return markers;
}

}  // namespace tsyfx
