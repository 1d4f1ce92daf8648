// `tsyfx run pitch-shift` end to end: a steady tone raised and lowered with
// and without keeping the length, the frequency measured in the written
// file, the both-channels question, the presets, and a spectral mode.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using PitchShiftTest = Workspace;

// Runs the pitch-shift command on generated stereo tones and measures the files it writes.
// StereoTone makes the input, the command runs on it in the workspace, and ReadSound loads the
// result. Frequency then measures the pitch of one channel, which is compared with the input
// frequency times the ratio from Factor.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kRate = 44100;

// Interleaved samples with a peak of 12000; the right channel is the left one negated, so both
// have the same frequency.
std::vector<int16_t> StereoTone(double frequency, size_t frames) {
  std::vector<int16_t> v(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const auto s = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * f / kRate)));
    v[2 * f] = s;
    v[2 * f + 1] = static_cast<int16_t>(-s);
  }
  return v;
}

// From the rising zero crossings of one channel, away from the edges.
double Frequency(const Sound& s, int channel) {
  // An eighth of the frames is left out at each end: of 8000 frames, the scan uses 1000 to 6999.
  const size_t margin = s.frames() / 8;
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (size_t f = margin + 1; f + margin < s.frames(); ++f) {
    const double a = s.at(f - 1, channel), b = s.at(f, channel);
    if (a < 0.0 && b >= 0.0) {
      // Linear interpolation places the crossing between two samples: a = -100 and b = 300 put it
      // a quarter of a frame after f - 1.
      const double at = static_cast<double>(f - 1) + (-a) / (b - a);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  // n crossings enclose n - 1 periods. A single crossing would divide by a zero distance, so fewer
  // than two give 0.
  return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(s.rate) / (last - first);
}

// 1.05946309436^s, or 0.9438743126810656^-s below 0, by multiplication.
double Factor(int semitones) {
  double f = 1.0;
  for (int i = 0; i < std::abs(semitones); ++i) f *= semitones > 0 ? 1.05946309436 : 0.9438743126810656;
  return f;
}

TEST_F(PitchShiftTest, ToneRaisedAndLowered) {
  constexpr size_t kFrames = 22050;
  WriteSound(Path("in.wav"), kRate, 2, kWav16, StereoTone(400.0, kFrames));
  struct Case {
    int semitones;
    int preserve;
  };
  for (const Case c : {Case{12, 1}, Case{-7, 1}, Case{12, 0}, Case{-7, 0}}) {
    SCOPED_TRACE(std::to_string(c.semitones) + " preserve " + std::to_string(c.preserve));
    const Result r =
        Tsyfx({"run", "pitch-shift", "in.wav", "-o", "out.wav", "--set", "semitones=" + std::to_string(c.semitones),
               "--set", "preserveDuration=" + std::to_string(c.preserve), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    EXPECT_EQ(out.rate, kRate);
    ASSERT_EQ(out.channels, 2);
    const double f = Factor(c.semitones);
    if (c.preserve != 0) {
      EXPECT_EQ(out.frames(), kFrames);
    } else {
      // At 12 semitones the factor lies just above 2, so kRate / f truncates to 22049 and the
      // expected length is 22050 * 22049 / 44100 = 11024.5 frames.
      EXPECT_NEAR(static_cast<double>(out.frames()), kFrames * std::trunc(kRate / f) / kRate, 2.0);
    }
    // The tolerance is one percent of the expected pitch: 800 Hz within 8 at 12 semitones.
    for (int channel = 0; channel < 2; ++channel) EXPECT_NEAR(Frequency(out, channel), 400.0 * f, 4.0 * f);
  }
}

TEST_F(PitchShiftTest, OneChannelAsksBeforeResampling) {
  const auto input = StereoTone(300.0, 8000);
  WriteSound(Path("in.wav"), kRate, 2, kWav16, input);
  Result r = Tsyfx(
      {"run", "pitch-shift", "in.wav", "-o", "no.wav", "--channel", "left", "--preset", "Fifth up", "--no", "--quiet"});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("no.wav")));
  r = Tsyfx({"run", "pitch-shift", "in.wav", "-o", "yes.wav", "--channel", "left", "--preset", "Fifth up", "--yes",
             "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("yes.wav"));
  // Both channels went up a fifth and the file is shorter by about that ratio.
  EXPECT_NEAR(static_cast<double>(out.frames()), 8000 / Factor(7), 3.0);
  // Factor(7) is about 1.498, so both channels should measure near 449.5 Hz although only the left
  // was selected.
  for (int channel = 0; channel < 2; ++channel) EXPECT_NEAR(Frequency(out, channel), 300.0 * Factor(7), 3.0);
}

TEST_F(PitchShiftTest, SpectralModeRunsAndKeepsTheLength) {
  WriteSound(Path("in.wav"), kRate, 2, kWav16, StereoTone(300.0, 4000));
  const Result r = Tsyfx({"run", "pitch-shift", "in.wav", "-o", "out.wav", "--set", "semitones=3", "--set",
                          "preserveDuration=1", "--set", "mode=23", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("out.wav")).frames(), 4000u);
}

}  // namespace
}  // namespace e2e
