// `tsyfx run envelope` and `tsyfx run gapper-snipper` end to end: hand-worked
// sample values of short stereo files, one channel or both, the selection,
// and the lengths that Gapper/Snipper leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using EnvelopeGapperTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Ten frames of +v, ten of -v, ... on the left; the right channel the same
// at half the value.
std::vector<int16_t> SquareStereo(size_t frames, int16_t v) {
  std::vector<int16_t> out;
  for (size_t f = 0; f < frames; ++f) {
    const int16_t s = (f / 10) % 2 == 0 ? v : static_cast<int16_t>(-v);
    out.push_back(s);
    out.push_back(static_cast<int16_t>(s / 2));
  }
  return out;
}

// At 1000 Hz blocks are at least 10 frames and end at the first negative
// frame after a non-negative one: 0-10, 11-30, 31-50, 51-70. The curve
// (0,0) (250,100) (500,0) over 71 frames is (0,0) (35,32767) (71,0); with
// smoothing off each block's peak becomes its end's level.
TEST_F(EnvelopeGapperTest, EnvelopeShapesTheRightChannelOnly) {
  const auto input = SquareStereo(80, 2000);
  WriteSound(Path("in.wav"), 1000, 2, kWav16, input);
  const Result r = Tsyfx({"run", "envelope", "in.wav", "-o", "out.wav", "--select", "0:70", "--channel", "right",
                          "--set", "smooth=0", "--set", "points=0:0,250:100,500:0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 80u);
  const int32_t targets[] = {10298, 29022, 18204, 0};
  const size_t ends[] = {11, 31, 51, 71};
  size_t block = 0;
  for (size_t f = 0; f < 80; ++f) {
    ASSERT_EQ(out.at(f, 0), input[2 * f]) << f;  // left untouched
    if (f >= 71) {
      ASSERT_EQ(out.at(f, 1), input[2 * f + 1]) << f;  // after the selection
      continue;
    }
    if (f >= ends[block]) ++block;
    ASSERT_EQ(out.at(f, 1), input[2 * f + 1] > 0 ? targets[block] : -targets[block]) << f;
  }
}

TEST_F(EnvelopeGapperTest, EnvelopeZeroPresetSilencesBothChannels) {
  WriteSound(Path("in.wav"), 44100, 2, kWav16, SquareStereo(3000, 12000));
  const Result r = Tsyfx({"run", "envelope", "in.wav", "-o", "out.wav", "--preset", "Reset points to 0 %", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 3000u);
  for (int16_t s : out.samples) ASSERT_EQ(s, 0);
}

// At 1000 Hz, frequency 1000 and length 40: pieces of P = 10, events of
// E = 4; no fade. A stereo file with only the left channel chosen asks
// first; --yes lets it change both channels.
TEST_F(EnvelopeGapperTest, GapperInsertsGapsInBothChannels) {
  const auto input = RampStereo(50);
  WriteSound(Path("in.wav"), 1000, 2, kWav16, input);
  const std::vector<std::string> args = {"run",
                                         "gapper-snipper",
                                         "in.wav",
                                         "-o",
                                         "out.wav",
                                         "--select",
                                         "10:39",
                                         "--channel",
                                         "left",
                                         "--set",
                                         "eventFrequency=1000",
                                         "--set",
                                         "eventLength=40",
                                         "--set",
                                         "edgeFade=0",
                                         "--set",
                                         "function=103",
                                         "--quiet"};
  std::vector<std::string> no = args;
  no.push_back("--no");
  const Result refused = Tsyfx(no);
  EXPECT_EQ(refused.status, 4);  // the command answered -1
  EXPECT_NE(refused.err.find("will affect both channels"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));

  std::vector<std::string> yes = args;
  yes.push_back("--yes");
  const Result r = Tsyfx(yes);
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 62u);  // + 30 / 10 x 4
  for (size_t f = 0; f < 62; ++f) {
    for (int c = 0; c < 2; ++c) {
      int16_t expected;
      if (f < 10) {
        expected = input[2 * f + c];
      } else if (f >= 52) {
        expected = input[2 * (f - 12) + c];
      } else {
        const size_t k = (f - 10) % 14;
        expected = k < 4 ? 0 : input[2 * (10 + (f - 10) / 14 * 10 + k - 4) + c];
      }
      ASSERT_EQ(out.at(f, c), expected) << f << " " << c;
    }
  }
}

// The Snipper keeps pieces 0-9, 14-23, 28-29 of a 30-frame file.
TEST_F(EnvelopeGapperTest, SnipperCutsTheEvents) {
  const auto input = RampStereo(30);
  WriteSound(Path("in.wav"), 1000, 2, kWav16, input);
  const Result r = Tsyfx({"run", "gapper-snipper", "in.wav", "-o", "out.wav", "--set", "eventFrequency=1000", "--set",
                          "eventLength=40", "--set", "edgeFade=0", "--set", "function=104", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 22u);
  const size_t kept[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 28, 29};
  for (size_t i = 0; i < 22; ++i) {
    ASSERT_EQ(out.at(i, 0), input[2 * kept[i]]) << i;
    ASSERT_EQ(out.at(i, 1), input[2 * kept[i] + 1]) << i;
  }
}

}  // namespace
}  // namespace e2e
