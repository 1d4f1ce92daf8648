// `tsyfx run time-compress-expand` with the fold modes: the selection's new
// length worked out by hand at 1000 Hz and the frames around it unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using FoldStretchTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// 100 ramp frames, a stereo tone of `frames` frames (the selection), 40 ramp frames.
std::vector<int16_t> ToneBetweenRamps(size_t frames) {
  std::vector<int16_t> v;
  for (int f = 0; f < 100; ++f) {
    v.push_back(static_cast<int16_t>(200 + 13 * f));
    v.push_back(static_cast<int16_t>(-200 - 17 * f));
  }
  for (size_t f = 0; f < frames; ++f) {
    v.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 37 * f / 1000.0))));
    v.push_back(static_cast<int16_t>(std::lround(6000 * std::sin(2 * M_PI * 53 * f / 1000.0))));
  }
  for (int f = 0; f < 40; ++f) {
    v.push_back(static_cast<int16_t>(5000 - 29 * f));
    v.push_back(static_cast<int16_t>(-5000 + 31 * f));
  }
  return v;
}

// B02 at 75 % (M 82, Ha 10, Hs 8): 28 steps, output from step 9, 20 x 8 =
// 160 frames of 200. B03 at 150 % (M 93, Ha 16, Hs 24): n_out = 300 of 200.
TEST_F(FoldStretchTest, SelectionLengthAndTheFramesAroundIt) {
  struct Case {
    const char* mode;
    const char* finalLength;
    size_t expected;
  };
  const Case cases[] = {{"20", "7500", 160}, {"21", "15000", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::vector<int16_t> input = ToneBetweenRamps(200);
    WriteSound(Path("in.wav"), 1000, 2, kWav16, input);
    const Result r =
        Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "out.wav", "--select", "100:299", "--set",
               std::string("finalLength=") + c.finalLength, "--set", std::string("stretchMode=") + c.mode, "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    ASSERT_EQ(out.frames(), 100 + c.expected + 40);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(out.samples[i], input[i]) << i;
    for (size_t i = 0; i < 80; ++i) {
      ASSERT_EQ(out.samples[out.samples.size() - 80 + i], input[input.size() - 80 + i]) << i;
    }
  }
}

}  // namespace
}  // namespace e2e
