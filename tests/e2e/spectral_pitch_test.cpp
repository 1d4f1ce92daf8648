// `tsyfx run pitch-shift` in its spectral modes end to end: a steady stereo
// tone raised an octave and lowered five semitones, the length kept, the
// frequency measured in the written file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using SpectralPitchTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kRate = 22050;

// From the rising zero crossings of one channel, away from the edges.
double Frequency(const Sound& s, int channel) {
  const size_t margin = s.frames() / 8;
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t f = margin + 1; f + margin < s.frames(); ++f) {
    const double a = s.at(f - 1, channel), b = s.at(f, channel);
    if (a < 0.0 && b >= 0.0) {
      const double at = static_cast<double>(f - 1) + (-a) / (b - a);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(s.rate) / (last - first);
}

TEST_F(SpectralPitchTest, SpectralModesShiftAToneKeepingItsLength) {
  constexpr size_t kFrames = 11025;
  std::vector<int16_t> tone(kFrames * 2);
  for (size_t f = 0; f < kFrames; ++f) {
    const auto s = static_cast<int16_t>(std::lround(10000.0 * std::sin(2.0 * M_PI * 350.0 * f / kRate)));
    tone[2 * f] = s;
    tone[2 * f + 1] = static_cast<int16_t>(-s);
  }
  WriteSound(Path("in.wav"), kRate, 2, kWav16, tone);
  struct Case {
    int mode;
    int semitones;
    double factor;  // 1.05946309436^12 and 0.9438743126810656^5
  };
  for (const Case c : {Case{23, 12, 2.0000000000}, Case{24, -5, 0.7491535384}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    const Result r =
        Tsyfx({"run", "pitch-shift", "in.wav", "-o", "out.wav", "--set", "mode=" + std::to_string(c.mode), "--set",
               "semitones=" + std::to_string(c.semitones), "--set", "preserveDuration=1", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    EXPECT_EQ(out.rate, kRate);
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.frames(), kFrames);
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_NEAR(Frequency(out, channel), 350.0 * c.factor, 350.0 * c.factor * 0.02);
    }
  }
}

}  // namespace
}  // namespace e2e
