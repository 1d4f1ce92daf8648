// `tsyfx run time-compress-expand` with the zero-crossing modes C01 and C02:
// the selection's new length worked out by hand on silence (a crossing at
// every frame), the frames around it unchanged, and a tone that keeps its
// frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using ZeroCrossingStretchTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// 100 ramp frames, `silent` frames of silence (the selection), 40 ramp frames.
std::vector<int16_t> SilenceBetweenRamps(size_t silent) {
  std::vector<int16_t> v;
  for (int f = 0; f < 100; ++f) {
    v.push_back(static_cast<int16_t>(200 + 13 * f));
    v.push_back(static_cast<int16_t>(-200 - 17 * f));
  }
  v.resize(v.size() + 2 * silent, 0);
  for (int f = 0; f < 40; ++f) {
    v.push_back(static_cast<int16_t>(5000 - 29 * f));
    v.push_back(static_cast<int16_t>(-5000 + 31 * f));
  }
  return v;
}

// At 1000 Hz. C01 at 50 %: s = 22, 30 lead-in frames, then 45 frames in and
// 23 out per step: 211 frames become 30 + 4 x 23 = 122. C02 at 150 %:
// s = 19, 19 frames in and 28 out per step: 58 frames become 3 x 28 + 1 = 85.
TEST_F(ZeroCrossingStretchTest, SelectionLengthAndTheFramesAroundIt) {
  struct Case {
    const char* mode;
    const char* finalLength;
    size_t silent, expected;
  };
  const Case cases[] = {{"24", "5000", 211, 122}, {"25", "15000", 58, 85}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::vector<int16_t> input = SilenceBetweenRamps(c.silent);
    WriteSound(Path("in.wav"), 1000, 2, kWav16, input);
    const std::string select = "100:" + std::to_string(100 + c.silent - 1);
    const Result r =
        Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "out.wav", "--select", select, "--set",
               std::string("finalLength=") + c.finalLength, "--set", std::string("stretchMode=") + c.mode, "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    ASSERT_EQ(out.frames(), 100 + c.expected + 40);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(out.samples[i], input[i]) << i;
    for (size_t i = 0; i < 2 * c.expected; ++i) ASSERT_EQ(out.samples[200 + i], 0) << i;
    for (size_t i = 0; i < 80; ++i) {
      ASSERT_EQ(out.samples[out.samples.size() - 80 + i], input[input.size() - 80 + i]) << i;
    }
  }
}

double RisingCrossingRate(const Sound& s, size_t from, size_t to) {
  double first = -1, last = -1;
  int count = 0;
  for (size_t f = from + 1; f < to; ++f) {
    const int a = s.at(f - 1, 0), b = s.at(f, 0);
    if (a < 0 && b >= 0) {
      const double at = static_cast<double>(f - 1) + static_cast<double>(-a) / (b - a);
      if (first < 0) first = at;
      last = at;
      ++count;
    }
  }
  return count > 1 ? (count - 1) * s.rate / (last - first) : 0;
}

TEST_F(ZeroCrossingStretchTest, ToneKeepsItsFrequency) {
  constexpr int kRate = 22050;
  std::vector<int16_t> input(2 * kRate);
  for (int f = 0; f < kRate; ++f) {
    input[2 * f] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * 441.0 * f / kRate)));
    input[2 * f + 1] = input[2 * f];
  }
  WriteSound(Path("in.wav"), kRate, 2, kWav16, input);
  for (const char* finalLength : {"7000", "13000"}) {
    SCOPED_TRACE(finalLength);
    const Result r = Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "out.wav", "--set",
                            std::string("finalLength=") + finalLength, "--set", "stretchMode=24", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    const double wanted = kRate * std::stod(finalLength) / 10000;
    EXPECT_NEAR(static_cast<double>(out.frames()), wanted, wanted * 0.03);
    EXPECT_NEAR(RisingCrossingRate(out, 1000, out.frames() - 1000), 441.0, 441.0 * 0.03);
  }
}

}  // namespace
}  // namespace e2e
