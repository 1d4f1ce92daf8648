// tsyfx chain: several commands in order on one sound, one output written
// only when all succeeded, the steps before a failure undone.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using ChainTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// A sawtooth with a period of 400 frames: sample 0 is -8000, sample 399 is 399 * 40 - 8000 = 7960,
// and sample 400 is -8000 again. The inner cast to int keeps the subtraction signed, as i is
// unsigned, and the values stay well inside 16 bits.
std::vector<int16_t> Ramp(size_t frames) {
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(static_cast<int>(i % 400) * 40 - 8000);
  return samples;
}

// The chain is held against two separate runs with the same options, the second reading the file
// the first wrote. Equal samples show that a step hands its result to the next just as a 16-bit
// file would.
TEST_F(ChainTest, StepsInOrderGiveWhatRunsOneAfterAnotherGive) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Ramp(1000));
  const Result chain =
      Tsyfx({"chain", "in.wav", "-o", "chained.wav", "--", "graphic-dynamics", "--set", "outputGain=-6dB", "--from",
             "0.0625s", "--", "time-compress-expand", "--set", "finalLength=50%"});
  ASSERT_EQ(chain.status, 0) << chain.err;
  const std::vector<std::string> lines = Lines(chain.out);
  ASSERT_EQ(lines.size(), 3u) << chain.out;
  EXPECT_EQ(lines[0], "1/2 graphic-dynamics: 1000 frames (0.125 s), no samples clipped");
  // rfind with position 0 is a starts-with test. The length after time compression is left open
  // here, so only the text before it is fixed.
  EXPECT_EQ(lines[1].rfind("2/2 time-compress-expand: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("wrote chained.wav: mono, 8000 Hz, 1000 -> ", 0), 0u) << lines[2];

  ASSERT_EQ(Tsyfx({"run", "graphic-dynamics", "in.wav", "-o", "one.wav", "--set", "outputGain=-6dB", "--from",
                   "0.0625s", "--quiet"})
                .status,
            0);
  ASSERT_EQ(
      Tsyfx({"run", "time-compress-expand", "one.wav", "-o", "two.wav", "--set", "finalLength=50%", "--quiet"}).status,
      0);
  const Sound chained = ReadSound(Path("chained.wav"));
  EXPECT_EQ(chained.samples, ReadSound(Path("two.wav")).samples);
  // The first step changed only frames 500 on (0.0625 s at 8000 Hz).
  const Sound one = ReadSound(Path("one.wav"));
  const std::vector<int16_t> input = Ramp(1000);
  // Frames 0 to 499 must be the untouched input, which shows that --from reached the first step
  // and not only the chain as a whole.
  for (size_t f = 0; f < 500; ++f) ASSERT_EQ(one.at(f, 0), input[f]) << f;
}

// The first step is valid by itself; the second is refused because of --strict. So the message has
// to carry the step's number and name, and the exit status is that of the failing step.
TEST_F(ChainTest, AFailingStepUndoesTheChainAndWritesNothing) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Ramp(1000));
  Result r = Tsyfx({"chain", "in.wav", "-o", "out.wav", "--", "graphic-dynamics", "--set", "outputGain=-6dB", "--",
                    "resample", "--set", "newRate=96000", "--strict"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tsyfx: chain step 2 of 2: resample: --strict"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the steps before it were undone"), std::string::npos) << r.err;
  // Looked at before the second chain runs, since both use the same output name and a file left
  // here could not be told from one left by the cancel.
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  // Cancelled in the first step: status 5.
  r = Tsyfx({"chain", "in.wav", "-o", "out.wav", "--", "reverb", "--", "normalize"}, {"TSYFX_CANCEL_AFTER=1"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ChainTest, UsageErrors) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, Ramp(100));
  const std::vector<std::vector<std::string>> cases = {
      {"chain", "in.wav", "-o", "out.wav"},                             // no steps
      {"chain", "in.wav", "--", "reverb"},                              // no output
      {"chain", "in.wav", "-o", "out.wav", "--", "reverb", "--bogus"},  // an option no step takes
      {"chain", "in.wav", "-o", "out.wav", "--", "revrb"},              // unknown command
      {"chain", "in.wav", "-o", "out.wav", "--", "reverb", "--", "normalize", "--set", "x=1"},
  };
  // A bad later step must fail the chain even when the steps before it are valid, as in the last
  // case, where reverb is fine and normalize gets an unknown field.
  for (const auto& args : cases) {
    const Result r = Tsyfx(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.err.rfind("tsyfx: ", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  }
}

TEST_F(ChainTest, JsonHasTheStepsAndTheirReports) {
  // Four mono frames are few enough to know the report by hand: the largest is 200, although -300
  // is larger in magnitude.
  WriteSound(Path("in.wav"), 8000, 1, kWav16, {100, -300, 200, 0});
  const Result r = Tsyfx(
      {"chain", "in.wav", "-o", "out.wav", "--json", "--", "statistics", "--", "resample", "--set", "newRate=4000"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
  EXPECT_NE(r.out.find("\"steps\": [{\"command\": \"statistics\", \"frames\": 4, \"rate\": 8000, \"clipped\": 0, "
                       "\"report\": {\"left\": {\"maximum\": 200,"),
            std::string::npos)
      << r.out;
  // The frame count after resampling is left out of the match; only the rates before and after are
  // fixed.
  EXPECT_NE(r.out.find("{\"command\": \"resample\", \"frames\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rateBefore\": 8000, \"rate\": 4000"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace e2e
