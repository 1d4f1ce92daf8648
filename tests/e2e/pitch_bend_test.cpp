// `tsyfx run pitch-bend` end to end: a flat curve gives the selection back
// less two frames, an octave up halves the length and doubles a tone's
// frequency, the dialog's picture, bad point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using PitchBendTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::vector<int16_t> MonoTone(int rate, double frequency, size_t frames) {
  std::vector<int16_t> v(frames);
  for (size_t f = 0; f < frames; ++f)
    v[f] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * frequency * f / rate)));
  return v;
}

// Rising zero crossings: cycles between the first and last over the frames between them.
double Frequency(const Sound& s, int rate) {
  long first = -1, last = -1, cycles = -1;
  for (size_t f = 1; f < s.frames(); ++f) {
    if (s.at(f - 1, 0) < 0 && s.at(f, 0) >= 0) {
      if (first < 0) first = static_cast<long>(f);
      last = static_cast<long>(f);
      ++cycles;
    }
  }
  return cycles > 0 ? static_cast<double>(cycles) * rate / static_cast<double>(last - first) : 0.0;
}

// Speed 1.0: the selection's first n - 2 frames, then what followed it.
TEST_F(PitchBendTest, FlatCurveKeepsTheSelection) {
  const auto input = RampStereo(4000);
  WriteSound(Path("in.wav"), 44100, 2, kWav16, input);
  const Result r = Tsyfx({"run", "pitch-bend", "in.wav", "-o", "out.wav", "--select", "1000:2999", "--set",
                          "points=0:0,500:0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.channels, 2);
  ASSERT_EQ(out.frames(), 3998u);
  for (size_t f = 0; f < 2998; ++f) {
    ASSERT_EQ(out.at(f, 0), input[2 * f]) << f;
    ASSERT_EQ(out.at(f, 1), input[2 * f + 1]) << f;
  }
  for (size_t f = 2998; f < 3998; ++f) ASSERT_EQ(out.at(f, 0), input[2 * (f + 2)]) << f;
}

// +12 semitones all along: a step of 2.0, ceil((44100 - 2) / 2) = 22049
// frames, 441 Hz becomes 882 Hz.
TEST_F(PitchBendTest, OctaveUpHalvesTheLengthAndDoublesTheFrequency) {
  WriteSound(Path("in.wav"), 44100, 1, kWav16, MonoTone(44100, 441.0, 44100));
  const Result r = Tsyfx({"run", "pitch-bend", "in.wav", "-o", "out.wav", "--set", "bendRange=12", "--set",
                          "points=0:100,500:100", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.frames(), 22049u);
  EXPECT_NEAR(Frequency(out, 44100), 882.0, 8.82);
}

// An octave down doubles the length (less the last frames' worth of steps)
// and halves the frequency.
TEST_F(PitchBendTest, OctaveDownDoublesTheLength) {
  WriteSound(Path("in.wav"), 44100, 1, kWav16, MonoTone(44100, 882.0, 22050));
  const Result r = Tsyfx({"run", "pitch-bend", "in.wav", "-o", "out.wav", "--set", "bendRange=12", "--set",
                          "points=0:-100,500:-100", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.frames(), 2u * (22050 - 2));  // steps of 0.5 while p < 22048
  EXPECT_NEAR(Frequency(out, 44100), 441.0, 4.41);
}

TEST_F(PitchBendTest, GraphAndBadPoints) {
  WriteSound(Path("in.wav"), 44100, 2, kWav16, RampStereo(3000));
  Result r = Tsyfx(
      {"run", "pitch-bend", "in.wav", "-o", "out.wav", "--preset", "Octave up", "--graph", "bend.png", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(Path("bend.png")));
  EXPECT_LT(ReadSound(Path("out.wav")).frames(), 3000u);

  r = Tsyfx({"run", "pitch-bend", "in.wav", "-o", "bad.wav", "--set", "points=0:0;500", "--quiet"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(std::filesystem::exists(Path("bad.wav")));
}

}  // namespace
}  // namespace e2e
