// `tsyfx run normalize` end to end: the peak of a stereo file brought to
// full scale, one channel brought to -6 dB, an RMS target, and a clip that
// stops the run without writing anything.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using NormalizeTest = Workspace;

// x * num / den rounded half away from zero: the host's scaling.
int16_t Scaled(int32_t x, int64_t num, int64_t den) {
  const int64_t n = int64_t{x} * num;
  return static_cast<int16_t>(n >= 0 ? (2 * n + den) / (2 * den) : -((-2 * n + den) / (2 * den)));
}

std::vector<int16_t> Tone(size_t frames, double left, double right) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    const double s = std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100.0);
    out.push_back(static_cast<int16_t>(std::lround(left * s)));
    out.push_back(static_cast<int16_t>(std::lround(right * s)));
  }
  return out;
}

TEST_F(NormalizeTest, PeakOfBothChannelsToFullScale) {
  const auto in = Tone(44100, 8000.0, -4000.0);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx({"run", "normalize", "in.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.samples.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out.samples[i], Scaled(in[i], 32767, 8000)) << i;
}

TEST_F(NormalizeTest, PeakOfOneChannelToMinusSixDb) {
  const auto in = Tone(22050, 8000.0, -4000.0);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx(
      {"run", "normalize", "in.wav", "-o", "out.wav", "--channel", "right", "--set", "peakTarget=-600", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.samples.size(), in.size());
  // trunc(10^(-600 / 2000) x 32767 + 0.5) = 16422 over the right peak 4000.
  for (size_t f = 0; f < out.frames(); ++f) {
    ASSERT_EQ(out.at(f, 0), in[2 * f]) << f;
    ASSERT_EQ(out.at(f, 1), Scaled(in[2 * f + 1], 16422, 4000)) << f;
  }
}

TEST_F(NormalizeTest, RmsTargetOfAToneWithinATenthOfADb) {
  // A sine of amplitude 3000 has an RMS level of 20 log10 (3000 / sqrt 2 / 32768) = -23.76 dB.
  const auto in = Tone(44100, 3000.0, 3000.0);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx({"run", "normalize", "in.wav", "-o", "out.wav", "--quiet", "--set", "mode=102", "--set",
                          "rmsTarget=-1600", "--set", "ignoreBelow=-800", "--set", "attack=1", "--set", "release=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  double sum = 0.0;
  for (int16_t x : out.samples) sum += static_cast<double>(x) * x;
  const double level = 10.0 * std::log10(sum / static_cast<double>(out.samples.size()) / 1073741824.0);
  EXPECT_NEAR(level, -16.0, 0.1);
}

TEST_F(NormalizeTest, AClipThatWouldOccurStopsWithoutWriting) {
  const auto in = Tone(8820, 8000.0, 8000.0);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx({"run", "normalize", "in.wav", "-o", "out.wav", "--set", "mode=102", "--set", "rmsTarget=0",
                          "--set", "clipping=3"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("The process will stop. A clip of "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" dB would occur."), std::string::npos) << r.err;
  for (const std::string& name : Files()) EXPECT_NE(name, "out.wav");
}

}  // namespace
}  // namespace e2e
