// The cue and adtl chunks tsyfx writes into WAV files and reads back: the
// bytes of a small case worked out by hand, the RIFF size after appending,
// and damaged chunks that are ignored rather than trusted.
#include "app/core/riff_markers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using tsyfx::AppendMarkerChunks;
using tsyfx::MarkerChunks;
using tsyfx::ReadMarkerChunks;

std::string Le(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)}; }

// A temp file holding bytes, open for reading and writing.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/riff_markers_XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Contents() const {
    std::string out(static_cast<size_t>(lseek(fd_, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(fd_, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
    return out;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// RIFF/WAVE with an empty fmt chunk stand-in and 10 bytes of data.
std::string SmallWave() {
  const std::string body = std::string("WAVE") + "data" + Le(10) + std::string(10, '\x01');
  return "RIFF" + Le(static_cast<uint32_t>(body.size())) + body;
}

std::vector<tsyhost::Region> TwoRegions() {
  tsyhost::Region a, b;
  a.first = 3;
  a.last = 7;
  a.name = "Ab";
  b.first = 9;
  b.last = 9;
  b.name = "";
  return {a, b};
}

TEST(RiffMarkersTest, ChunksOfTwoRegionsByHand) {
  const std::string cue = "cue " + Le(4 + 2 * 24) + Le(2) +                              //
                          Le(1) + Le(3) + "data" + Le(0) + Le(0) + Le(3) +               //
                          Le(2) + Le(9) + "data" + Le(0) + Le(0) + Le(9);
  // labl of "Ab": id, "Ab\0" = 7 bytes, padded to 8; ltxt: 5 frames; the
  // point has a labl with an empty name (id and "\0", 5 bytes, padded).
  const std::string labl1 = "labl" + Le(7) + Le(1) + std::string("Ab\0\0", 4);
  const std::string ltxt1 = "ltxt" + Le(20) + Le(1) + Le(5) + "rgn " + std::string(8, '\0');
  const std::string labl2 = "labl" + Le(5) + Le(2) + std::string(2, '\0');
  const std::string list = "adtl" + labl1 + ltxt1 + labl2;
  EXPECT_EQ(MarkerChunks(TwoRegions()), cue + "LIST" + Le(static_cast<uint32_t>(list.size())) + list);
}

TEST(RiffMarkersTest, AppendFixesTheRiffSizeAndReadsBack) {
  TempFile file(SmallWave());
  std::string error;
  int errnum = -1;
  ASSERT_TRUE(AppendMarkerChunks(file.fd(), TwoRegions(), &error, &errnum)) << error;
  const std::string bytes = file.Contents();
  EXPECT_EQ(bytes.substr(4, 4), Le(static_cast<uint32_t>(bytes.size() - 8)));
  EXPECT_EQ(bytes.substr(SmallWave().size()), MarkerChunks(TwoRegions()));
  std::string warning;
  const auto markers = ReadMarkerChunks(file.fd(), 20, &warning);
  ASSERT_TRUE(markers);
  EXPECT_EQ(warning, "");
  ASSERT_EQ(markers->regions.size(), 2u);
  EXPECT_EQ(markers->regions[0].first, 3u);
  EXPECT_EQ(markers->regions[0].last, 7u);
  EXPECT_EQ(markers->regions[0].name, "Ab");
  EXPECT_EQ(markers->regions[1].first, 9u);
  EXPECT_EQ(markers->regions[1].last, 9u);
  // Frames at or past the end drop a cue point; a length is cut at the end.
  const auto shorter = ReadMarkerChunks(file.fd(), 6, &warning);
  ASSERT_TRUE(shorter);
  ASSERT_EQ(shorter->regions.size(), 1u);
  EXPECT_EQ(shorter->regions[0].last, 5u);
}

TEST(RiffMarkersTest, OtherFilesAreNotTouched) {
  TempFile file("FORM" + Le(4) + "AIFF");
  std::string error;
  int errnum = -1;
  EXPECT_FALSE(AppendMarkerChunks(file.fd(), TwoRegions(), &error, &errnum));
  EXPECT_EQ(errnum, 0);
  EXPECT_EQ(file.Contents(), "FORM" + Le(4) + "AIFF");
  std::string warning;
  EXPECT_FALSE(ReadMarkerChunks(file.fd(), 100, &warning));
  TempFile noCue(SmallWave());
  EXPECT_FALSE(ReadMarkerChunks(noCue.fd(), 100, &warning));
  EXPECT_EQ(warning, "");
}

// Damage in each place: a cue count beyond its chunk, an adtl sub-chunk
// beyond its list, an ltxt too short, a chunk beyond the file.
TEST(RiffMarkersTest, DamagedChunksAreIgnored) {
  struct Case {
    const char* what;
    std::string chunks;
    bool cuePoints;     // the cue points are read
    bool adtlWarning;   // the names and lengths are said to be damaged
  };
  const std::string oneCue = "cue " + Le(28) + Le(1) + Le(1) + Le(4) + "data" + Le(0) + Le(0) + Le(4);
  const Case cases[] = {
      {"count", "cue " + Le(28) + Le(2) + oneCue.substr(12), false, false},
      {"labl size", oneCue + "LIST" + Le(16) + "adtl" + "labl" + Le(200) + Le(1), true, true},
      {"short ltxt", oneCue + "LIST" + Le(20) + "adtl" + "ltxt" + Le(8) + Le(1) + Le(9), true, true},
      {"past the file", oneCue + "LIST" + Le(4000) + "adtl", true, false},
      {"cue past the file", "cue " + Le(4000) + Le(1), false, false},
  };
  for (const Case& c : cases) {
    const std::string wave = SmallWave() + c.chunks;
    TempFile file(wave);
    std::string warning;
    const auto markers = ReadMarkerChunks(file.fd(), 20, &warning);
    EXPECT_EQ(static_cast<bool>(markers), c.cuePoints) << c.what;
    if (!markers) continue;
    ASSERT_EQ(markers->regions.size(), 1u) << c.what;
    EXPECT_EQ(markers->regions[0].first, 4u);
    EXPECT_EQ(markers->regions[0].last, 4u);
    EXPECT_EQ(markers->warnings.size(), c.adtlWarning ? 1u : 0u) << c.what;
  }
}

}  // namespace
