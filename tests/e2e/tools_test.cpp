// Statistics and Find through tsyfx: the report on standard output (text and
// JSON), the cursor a search leaves, and exit status 1 when nothing is found.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using ToolsTest = Workspace;

// Each test writes a short 16-bit WAV into its workspace, runs the command-line program on it and
// compares the exit status and captured text with values that follow from a few chosen samples.
// Report lines are picked out by their label and split into columns, while the JSON is searched as
// raw text. The sounds are tiny so that positions and rates can be worked out by hand. No run is
// given an output file, and three of the tests list the workspace afterwards to show that only the
// input is there.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// rfind with start position 0 can match only at the beginning, so a label that occurs later in a
// line does not count. The first matching line wins; without a match the result is an empty
// string.
std::string LineStartingWith(const std::string& text, const std::string& label) {
  for (const std::string& line : Lines(text)) {
    if (line.rfind(label, 0) == 0) return line;
  }
  return {};
}

TEST_F(ToolsTest, StatisticsPrintsTheReportAndWritesNothing) {
  // Left 100, -300, 200, 0; right constant 7.
  WriteSound(Path("in.wav"), 8000, 2, kWav16, {100, 7, -300, 7, 200, 7, 0, 7});
  const Result result = Tsyfx({"run", "statistics", "in.wav"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The three columns are the label, the left value and the right value.
  const std::vector<std::string> maximum = Columns(LineStartingWith(result.out, "Maximum sample value:"));
  ASSERT_EQ(maximum.size(), 3u) << result.out;
  // The space after the number is part of the check: 2000 would not pass for 200.
  EXPECT_EQ(maximum[1].substr(0, 4), "200 ");
  EXPECT_EQ(maximum[2].substr(0, 2), "7 ");
  // The minimum -300 is at frame 1 (the time text, then the frame in samples).
  EXPECT_NE(LineStartingWith(result.out, "Minimum sample position:").find("  (1)"), std::string::npos) << result.out;
  // -300 then 200: one crossing in 4 frames at 8,000 Hz = 2,000.00 Hz.
  EXPECT_EQ(Columns(LineStartingWith(result.out, "Zero crossings:"))[1], "2,000.00 Hz");
  EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"});
}

TEST_F(ToolsTest, StatisticsJsonGivesTheRawRecords) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, {100, -300, 200, 0});
  const Result result = Tsyfx({"run", "statistics", "in.wav", "--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Positions count frames from 0, and the average is (100 - 300 + 200 + 0) / 4 = 0.
  EXPECT_NE(result.out.find("\"left\": {\"maximum\": 200, \"maximumPosition\": 2, \"minimum\": -300, "
                            "\"minimumPosition\": 1, \"average\": 0,"),
            std::string::npos)
      << result.out;
  // The raw rate is in hundredths of a hertz: 1 crossing x 8000 / 4 frames = 2000 Hz, given as
  // 200000.
  EXPECT_NE(result.out.find("\"zeroCrossingRate\": 200000"), std::string::npos) << result.out;
  // A mono sound leaves the right record at zero.
  EXPECT_NE(result.out.find("\"right\": {\"maximum\": 0,"), std::string::npos) << result.out;
}

TEST_F(ToolsTest, FindPrintsTheNewCursor) {
  std::vector<int16_t> samples(2 * 400, 0);
  samples[2 * 300] = 32767;  // left channel clips at frame 300
  WriteSound(Path("in.wav"), 8000, 2, kWav16, samples);
  const Result result = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The match must start the output, and the parenthesis ends the number, so 3001 would not pass.
  EXPECT_EQ(result.out.rfind("cursor 300 (", 0), 0u) << result.out;
  EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"});
}

TEST_F(ToolsTest, FindFromTheCursorOnly) {
  std::vector<int16_t> samples(400, 0);
  samples[100] = 32767;  // before cursor + 50
  samples[260] = 32767;
  WriteSound(Path("in.wav"), 8000, 1, kWav16, samples);
  // The clip at 100 is ahead of the cursor but short of 90 + 50 = 140, so it is passed over and
  // 260 is the first hit.
  const Result result = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping", "--cursor", "90"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("cursor 260 (", 0), 0u) << result.out;
}

// An editor's cursor may stand just after the last frame.
TEST_F(ToolsTest, StatisticsWithTheCursorAfterTheLastFrame) {
  WriteSound(Path("in.wav"), 8000, 2, kWav16, {100, 7, -300, 7, 200, 7, 0, 7});
  // The frames are 0 to 3, so 4 is the frame count itself: a valid cursor with no sample under it.
  const Result result = Tsyfx({"run", "statistics", "in.wav", "--cursor", "4"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Columns(LineStartingWith(result.out, "Sample value at cursor:")),
            (std::vector<std::string>{"Sample value at cursor:", "(end of sample)", "(end of sample)"}))
      << result.out;
  EXPECT_NE(LineStartingWith(result.out, "Cursor position:").find("  (4)"), std::string::npos) << result.out;
  // One frame further is outside the sound.
  const Result beyond = Tsyfx({"run", "statistics", "in.wav", "--cursor", "5"});
  // A cursor outside the sound answers 2, distinct from the 1 of a search without a hit.
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("--cursor 5"), std::string::npos) << beyond.err;
}

TEST_F(ToolsTest, FindFromTheCursorAfterTheLastFrameFindsNothing) {
  std::vector<int16_t> samples(400, 0);
  samples[260] = 32767;
  WriteSound(Path("in.wav"), 8000, 1, kWav16, samples);
  // The clip at 260 lies behind this cursor, so finding nothing also shows that the search does
  // not wrap round to the start.
  const Result result = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping", "--cursor", "400"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "tsyfx: No events of the specified type were located.\n");
  EXPECT_EQ(result.out, "");
}

TEST_F(ToolsTest, FindNothingExitsOneWithTheMessage) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, std::vector<int16_t>(400, 5));
  const Result result = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tsyfx: No events of the specified type were located.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"});
}

}  // namespace
}  // namespace e2e
