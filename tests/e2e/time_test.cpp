// `tsyfx run time-compress-expand` end to end: the length of the selection
// changes by the ratio, what follows it keeps its samples, loops and cue
// markers after it move with the change, the both-channels question, and
// the modes this build does not carry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using TimeTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::vector<int16_t> Chord(size_t frames, int rate) {
  std::vector<int16_t> v(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    v[2 * f] =
        static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * 261.6 * t) + 5000 * std::sin(2 * M_PI * 392 * t)));
    v[2 * f + 1] = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * 329.6 * t)));
  }
  return v;
}

// A03 at 85 % of a second at 44.1 kHz: W = 6615, H = 3307,
// h = trunc(3307 / 0.85 + 0.5) = 3891, n_out = trunc(3307 / 3891 x 44100) = 37481.
TEST_F(TimeTest, CompressToEightyFivePercent) {
  WriteSound(Path("in.wav"), 44100, 2, kWav16, Chord(44100, 44100));
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{"--set", "finalLength=8500", "--set", "stretchMode=2"},
        std::vector<std::string>{"--preset", "Time compress to 85 % of original"}}) {
    std::vector<std::string> args = {"run", "time-compress-expand", "in.wav", "-o", "out.wav", "--quiet"};
    args.insert(args.end(), how.begin(), how.end());
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames(), 37481u);
  }
}

TEST_F(TimeTest, SelectionStretchesAndTheRestMoves) {
  const auto input = Chord(34000, 22050);
  WriteWav(Path("in.wav"), 22050, 2, input, {.loops = {{30000, 32000}}, .cues = {500, 31000}});

  // A10 at 120 % and 22,050 Hz over frames 2000 to 24049: W = 3307,
  // H = 1653, h = trunc(1653 / 1.2 + 0.5) = 1378,
  // n_out = trunc(1653 / 1378 x 22050) = 26450: 4400 frames more.
  const Result r = Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "out.wav", "--select", "2000:24049", "--set",
                          "finalLength=12000", "--set", "stretchMode=9", "--set", "blendEdges=1", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 34000u + 4400u);
  for (size_t f = 0; f < 2000; ++f) ASSERT_EQ(out.at(f, 0), input[2 * f]) << f;
  // With the edges blended the first frame of the selection is unchanged.
  EXPECT_EQ(out.at(2000, 0), input[4000]);
  EXPECT_EQ(out.at(2000, 1), input[4001]);
  for (size_t f = 24050; f < 34000; ++f) {
    ASSERT_EQ(out.at(f + 4400, 0), input[2 * f]) << f;
    ASSERT_EQ(out.at(f + 4400, 1), input[2 * f + 1]) << f;
  }

  SF_INFO info{};
  SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  SF_INSTRUMENT moved{};
  ASSERT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &moved, sizeof moved), SF_TRUE);
  ASSERT_EQ(moved.loop_count, 1);
  EXPECT_EQ(moved.loops[0].start, 34400u);
  EXPECT_EQ(moved.loops[0].end, 36400u);
  SF_CUES outCues{};
  ASSERT_EQ(sf_command(file, SFC_GET_CUE, &outCues, sizeof outCues), SF_TRUE);
  ASSERT_EQ(outCues.cue_count, 2u);
  EXPECT_EQ(outCues.cue_points[0].sample_offset, 500u);
  EXPECT_EQ(outCues.cue_points[1].sample_offset, 35400u);
  sf_close(file);
}

TEST_F(TimeTest, OneChannelAsksAboutBoth) {
  WriteSound(Path("in.wav"), 44100, 2, kWav16, Chord(20000, 44100));
  Result r = Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "no.wav", "--channel", "left", "--no", "--set",
                    "finalLength=7000", "--quiet"});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("no.wav")));
  r = Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "yes.wav", "--channel", "left", "--yes", "--set",
             "finalLength=7000", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(ReadSound(Path("yes.wav")).frames(), 20000u);
}

// A B mode runs the fold engine: 20000 frames at 44,100 Hz with B01 at 0.9
// have M = 2293, Ha = 287 and Hs = R(258.3) = 258; the input runs dry in
// step 70 and the frame in step 77, output starts in step 8 (-2061 + 258 k),
// so 70 x 258 frames are written, more than n_out = 20000 x 258 / 287 = 17979.
TEST_F(TimeTest, BModesRun) {
  const auto input = Chord(20000, 44100);
  WriteSound(Path("in.wav"), 44100, 2, kWav16, input);
  const Result r = Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "out.wav", "--set", "finalLength=9000",
                          "--set", "stretchMode=19", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.frames(), 17979u);
}

}  // namespace
}  // namespace e2e
