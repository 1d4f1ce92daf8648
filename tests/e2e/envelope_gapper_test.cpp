// `tsyfx run envelope` and `tsyfx run gapper-snipper` end to end: hand-worked
// sample values of short stereo files, one channel or both, the selection,
// and the lengths that Gapper/Snipper leaves.
#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace e2e
