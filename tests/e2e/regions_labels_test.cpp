// Regions as tsyfx shows and trades them: the lines a command that makes or
// moves regions prints, label files in and out, find --all, and the values
// in units of statistics --json.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using RegionsLabelsTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Two 440 Hz bursts of 2000 frames at 8000 Hz, from frames 2000 and 10000,
// in 16000 frames of silence.
std::vector<int16_t> Bursts() {
  std::vector<int16_t> samples(16000, 0);
  for (size_t start : {2000u, 10000u}) {
    for (size_t i = 0; i < 2000; ++i) {
      samples[start + i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    }
  }
  return samples;
}

std::string Time(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// "region 'NAME': frames F to L, S s to E s"
std::string Line(const std::string& name, uint32_t first, uint32_t last) {
  return "region '" + name + "': frames " + std::to_string(first) + " to " + std::to_string(last) + ", " +
         Time(first / 8000.0) + " s to " + Time((last + 1) / 8000.0) + " s";
}

TEST_F(RegionsLabelsTest, LabelFilesRoundTripAndRegionsUnchangedAreNotPrinted) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Bursts());
  WriteBytes(Path("in.txt"), "0.5\t1\tVerse\n\\\t100\t200\n0.25\t0.25\tCue\r\n\n1.9999\t2\tEnd at the end\n");
  const Result r = Tsyfx({"run", "statistics", "in.wav", "--labels-in", "in.txt", "--labels-out", "out.txt", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 0.5 s to 1 s at 8000 Hz: frames 4000 to 7999; the point label one frame;
  // 1.9999 s is frame 15999.2, rounded 15999, so a one-frame region, which
  // is written as a point label as cue markers are.
  EXPECT_EQ(ReadBytes(Path("out.txt")),
            "0.500000\t1.000000\tVerse\n0.250000\t0.250000\tCue\n1.999875\t1.999875\tEnd at the end\n");
  EXPECT_NE(r.out.find("\"regions\": [{\"name\": \"Verse\", \"first\": 4000, \"last\": 7999, \"start\": 0.500000, "
                       "\"end\": 1.000000}, {\"name\": \"Cue\", \"first\": 2000, \"last\": 2000,"),
            std::string::npos)
      << r.out;
  // Statistics changes no region: no region lines.
  const Result text = Tsyfx({"run", "statistics", "in.wav", "--labels-in", "in.txt"});
  EXPECT_EQ(text.out.find("region '"), std::string::npos) << text.out;
}

TEST_F(RegionsLabelsTest, CommandsThatMakeOrMoveRegionsPrintThem) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Bursts());
  Result r = Tsyfx({"run", "auto-region", "in.wav", "-o", "out.wav", "--labels-out", "regions.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  const std::string labels = ReadBytes(Path("regions.txt"));
  const std::vector<std::string> labelLines = Lines(labels);
  ASSERT_EQ(labelLines.size() + 1, lines.size()) << r.out;  // and the summary
  EXPECT_EQ(lines.back().rfind("wrote out.wav: ", 0), 0u);
  // Each printed region is its label line: start and end in seconds of its frames.
  for (size_t i = 0; i < labelLines.size(); ++i) {
    unsigned first = 0, last = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "region '%*[^']': frames %u to %u", &first, &last), 2) << lines[i];
    const std::string name = lines[i].substr(8, lines[i].find("':") - 8);
    EXPECT_EQ(lines[i], Line(name, first, last));
    EXPECT_EQ(labelLines[i], Time(first / 8000.0) + "\t" + Time((last + 1) / 8000.0) + "\t" + name);
  }
  // The bursts start regions (within a few frames).
  bool second = false, fourth = false;
  for (const auto& line : lines) {
    unsigned first = 0;
    if (std::sscanf(line.c_str(), "region '%*[^']': frames %u", &first) != 1) continue;
    second |= first >= 1990 && first <= 2020;
    fourth |= first >= 9990 && first <= 10020;
  }
  EXPECT_TRUE(second && fourth) << r.out;

  // Halving the length moves the regions read from a label file: each frame
  // times 0.5, rounded half away from zero.
  WriteBytes(Path("in.txt"), "0.5\t1\tVerse\n0.25\t0.25\tCue\n");
  r = Tsyfx(
      {"run", "time-compress-expand", "in.wav", "-o", "half.wav", "--labels-in", "in.txt", "--set", "finalLength=50%"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0], Line("Verse", 2000, 4000));
  EXPECT_EQ(Lines(r.out)[1], Line("Cue", 1000, 1000));
}

TEST_F(RegionsLabelsTest, BadLabelFilesAndTargetsAreRefused) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Bursts());
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"0.5\t1\tok\nabc\t1\tbad\n", "in.txt:2: expected START<tab>END<tab>NAME"},
      {"1\t0.5\tbackwards\n", "in.txt:1: expected"},
      {"1\t2.5\ttoo long\n", "in.txt:1: the region ends after the sound (2.000000 s)"},
      {"1\n", "in.txt:1: expected"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("in.txt"), c.text);
    const Result r = Tsyfx({"run", "statistics", "in.wav", "--labels-in", "in.txt"});
    EXPECT_EQ(r.status, 3) << c.text;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
  }
  EXPECT_EQ(Tsyfx({"run", "statistics", "in.wav", "--labels-in", "missing.txt"}).status, 3);
  // A directory is not replaced; a link is written through to its file.
  std::filesystem::create_directory(Path("dir"));
  EXPECT_EQ(Tsyfx({"run", "auto-region", "in.wav", "-o", "out.wav", "--labels-out", "dir"}).status, 3);
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir")));
  WriteBytes(Path("target.txt"), "old\n");
  std::filesystem::create_symlink("target.txt", Path("link.txt"));
  ASSERT_EQ(Tsyfx({"run", "auto-region", "in.wav", "-o", "out.wav", "--labels-out", "link.txt"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
  EXPECT_EQ(ReadBytes(Path("target.txt")).rfind("0.000000\t", 0), 0u);
  // The label file may not be the output.
  EXPECT_EQ(Tsyfx({"run", "auto-region", "in.wav", "-o", "same.wav", "--labels-out", "same.wav"}).status, 3);
}

TEST_F(RegionsLabelsTest, FindAllReportsEveryEventFromTheCursor) {
  std::vector<int16_t> samples(8000, 0);
  for (size_t at : {1000u, 3000u, 6000u}) samples[at] = 32767;
  WriteSound(Path("in.wav"), 8000, 1, kWav16, samples);
  Result r = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping", "--all"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].rfind("cursor 1000 (", 0), 0u);
  EXPECT_EQ(lines[1].rfind("cursor 3000 (", 0), 0u);
  EXPECT_EQ(lines[2].rfind("cursor 6000 (", 0), 0u);
  EXPECT_EQ(r.err, "");  // the end of the list is no "nothing found"
  // From the cursor, within the selection; as JSON.
  r = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping", "--all", "--select", "1001:5999", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"events\": [{\"cursor\": 3000, \"cursorTime\": \"cursor 3000 ("), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"cursor\": 6000"), std::string::npos) << r.out;
  // Nothing at all: status 1 and the search's message, as without --all.
  r = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping", "--all", "--select", "6001:7999"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No events"), std::string::npos) << r.err;
}

TEST_F(RegionsLabelsTest, StatisticsJsonAddsValuesInUnits) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, {100, -300, 200, 0});
  const Result r = Tsyfx({"run", "statistics", "in.wav", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto dbfs = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 20 * std::log10(std::fabs(v) / 32768.0));
    return std::string(text);
  };
  const std::string expected =
      "\"reportUnits\": {\"left\": {\"maximumDbfs\": " + dbfs(200) +
      ", \"maximumPercent\": 0.61, \"maximumPositionSeconds\": 0.000250, \"minimumDbfs\": " + dbfs(300) +
      ", \"minimumPercent\": -0.92, \"minimumPositionSeconds\": 0.000125, ";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  // 200000 hundredths of a hertz.
  EXPECT_NE(r.out.find("\"zeroCrossingRateHz\": 2000.00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rate\": 8000"), std::string::npos);
  EXPECT_NE(r.out.find("\"channels\": 1"), std::string::npos);
  EXPECT_NE(r.out.find("\"inputBits\": 16"), std::string::npos);
  // The raw record stays as it was.
  EXPECT_NE(r.out.find("\"left\": {\"maximum\": 200, \"maximumPosition\": 2,"), std::string::npos) << r.out;
}

// An AIFF file takes at most 100 cue markers through libsndfile (without
// their names): the rest are said, not dropped in silence.
TEST_F(RegionsLabelsTest, RegionsAFileCannotTakeAreTold) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Bursts());
  for (const int count : {100, 105}) {
    std::string labels;
    for (int i = 0; i < count; ++i)
      labels += Time(i / 100.0) + "\t" + Time(i / 100.0) + "\tR" + std::to_string(i) + "\n";
    WriteBytes(Path("in.txt"), labels);
    const Result r = Tsyfx({"run", "statistics", "in.wav", "--labels-in", "in.txt", "-o", "out.aiff", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Maximum sample value:"), std::string::npos);
    EXPECT_EQ(r.err,
              count == 100 ? "" : "tsyfx: 5 of 105 regions are not written: the file takes at most 100 cue markers\n");
    const Result back = Tsyfx({"run", "statistics", "out.aiff", "--json"});
    size_t cues = 0;
    for (size_t at = back.out.find("{\"name\": "); at != std::string::npos; at = back.out.find("{\"name\": ", at + 1))
      ++cues;
    EXPECT_EQ(cues, 100u) << count;
  }
}

// 150 regions of one to 81 frames (0.00 s to 0.01 s past a point), written
// as a label file: the label ends are one past the last frame.
std::string ManyLabels(int count) {
  std::string labels;
  for (int i = 0; i < count; ++i) {
    const uint32_t first = static_cast<uint32_t>(i) * 100;
    const uint32_t last = first + static_cast<uint32_t>(i % 3) * 40;
    labels += Time(first / 8000.0) + "\t" + Time(last == first ? first / 8000.0 : (last + 1) / 8000.0) +
              "\tRegion number " + std::to_string(i) + "\n";
  }
  return labels;
}

// A WAV file keeps every region with its name and its length (cue points,
// labl and ltxt), and reading it back gives the same regions.
TEST_F(RegionsLabelsTest, WavKeepsRegionNamesAndLengths) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Bursts());
  const std::string labels = ManyLabels(150);
  WriteBytes(Path("in.txt"), labels);
  const Result r = Tsyfx({"run", "statistics", "in.wav", "--labels-in", "in.txt", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Result back = Tsyfx({"run", "statistics", "out.wav", "--labels-out", "back.txt", "--quiet"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err, "");
  EXPECT_EQ(ReadBytes(Path("back.txt")), labels);
  // The file is a valid RIFF whose size covers the chunks after the data,
  // and libsndfile still reads its samples.
  const std::string bytes = ReadBytes(Path("out.wav"));
  ASSERT_GT(bytes.size(), 12u);
  uint32_t riff = 0;
  std::memcpy(&riff, bytes.data() + 4, 4);
  EXPECT_EQ(riff + 8u, bytes.size());
  EXPECT_EQ(ReadSound(Path("out.wav")).samples, Bursts());
  // A length change moves the regions, and the moved lengths are kept too:
  // Resample to 16000 Hz doubles every frame position.
  const Result up = Tsyfx({"run", "resample", "out.wav", "--set", "newRate=16000", "-o", "up.wav", "--quiet"});
  ASSERT_EQ(up.status, 0) << up.err;
  const Result upBack = Tsyfx({"run", "statistics", "up.wav", "--json"});
  EXPECT_NE(upBack.out.find("{\"name\": \"Region number 2\", \"first\": 400, \"last\": 560,"), std::string::npos)
      << upBack.out;
}

// A WAV file as the earlier tsyfx wrote it (cue points through libsndfile,
// no names or lengths) still gives its markers as one-frame regions.
TEST_F(RegionsLabelsTest, WavWithCuePointsOnlyStillLoads) {
  WriteWav(Path("old.wav"), 8000, 1, Bursts(), {.cues = {3000, 8000}});
  const Result r = Tsyfx({"run", "statistics", "old.wav", "--labels-out", "back.txt", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(Path("back.txt")), "0.375000\t0.375000\t\n1.000000\t1.000000\t\n");
}

// A damaged adtl chunk (a labl that runs past its list) is said and
// ignored: the cue points stay, without names or lengths.
TEST_F(RegionsLabelsTest, DamagedRegionNamesAreIgnoredWithAWarning) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Bursts());
  WriteBytes(Path("in.txt"), "0.5\t1\tVerse\n1.25\t1.25\tCue\n");
  ASSERT_EQ(Tsyfx({"run", "statistics", "in.wav", "--labels-in", "in.txt", "-o", "out.wav", "--quiet"}).status, 0);
  std::string bytes = ReadBytes(Path("out.wav"));
  const size_t labl = bytes.find("labl");
  ASSERT_NE(labl, std::string::npos);
  bytes[labl + 6] = '\x7f';  // the size's third byte: far past the list
  WriteBytes(Path("damaged.wav"), bytes);
  const Result r = Tsyfx({"run", "statistics", "damaged.wav", "--labels-out", "back.txt", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tsyfx: the region names and lengths (LIST adtl chunk) are damaged and were ignored\n");
  EXPECT_EQ(ReadBytes(Path("back.txt")), "0.500000\t0.500000\t\n1.250000\t1.250000\t\n");
}

}  // namespace
}  // namespace e2e
