// How a run ends when something outside the command gets in its way: temp
// space that runs out, signals, and a Ctrl-C in the last moments. In every
// case either the command is done and the output written, or the sound is
// given up, nothing is written and nothing is left in the temp dir.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFailed = 4;

constexpr char kNoTempSpace[] = "tsyfx: You do not have enough temporary disk space to complete the operation.\n";
constexpr char kShrinkError[] = "tsyfx: An error has occured while reducing the size of the temporary file.\n";

using RunOutcomeTest = Workspace;

// The temp-space message, whatever the command answers after it, fails the
// run: undone, nothing written. The fold modes of Time Compress/Expand and
// Pitch Bend answer 0 after the message.
TEST_F(RunOutcomeTest, TempSpaceThatRunsOutFailsTheRun) {
  WriteSound(Path("in.wav"), 22050, 2, kWav16, RampStereo(22050));
  struct Case {
    std::vector<std::string> args;
    const char* failAt;  // the insert or cut that finds the disk full
    const char* message;
  };
  const Case cases[] = {
      {{"time-compress-expand", "--set", "stretchMode=19", "--set", "finalLength=15000"}, "1", kNoTempSpace},
      {{"time-compress-expand", "--set", "stretchMode=23", "--set", "finalLength=30000"}, "1", kNoTempSpace},
      {{"pitch-bend", "--set", "points=0:100,500:0"}, "1", kNoTempSpace},
      {{"pitch-bend", "--set", "points=0:100,500:0"}, "2", kShrinkError},
      {{"time-compress-expand", "--set", "stretchMode=0", "--set", "finalLength=20000"}, "1", kNoTempSpace},
      {{"time-compress-expand", "--set", "stretchMode=0", "--set", "finalLength=5000"}, "1", kShrinkError},
      {{"resample", "--set", "newRate=44100"}, "1", kNoTempSpace},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"in.wav", "-o", "out.wav", "--yes"});
    const Result r = Tsyfx(args, {std::string("TSYFX_FAIL_TEMP_SPACE_AFTER=") + c.failAt});
    const std::string label = c.args[0] + " " + c.args[2] + " at " + c.failAt;
    EXPECT_EQ(r.status, kFailed) << label << "\n" << r.err;
    EXPECT_EQ(r.err.find(c.message), 0u) << label << "\n" << r.err;
    EXPECT_NE(r.err.find(": stopped for lack of temporary disk space; nothing was written"), std::string::npos)
        << label << "\n" << r.err;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"}) << label;
    EXPECT_TRUE(TempFiles().empty()) << label;
  }
  // Without the hook the same runs succeed.
  const Result fine =
      Tsyfx({"run", "time-compress-expand", "--set", "stretchMode=19", "--set", "finalLength=15000", "in.wav", "-o",
             "out.wav", "--yes", "--quiet"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_GT(ReadSound(Path("out.wav")).frames(), 33000u);  // about 1.5 x 22,050
}

}  // namespace
}  // namespace e2e
