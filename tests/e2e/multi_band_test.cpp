// `tsyfx run multi-band-dynamics` end to end: a band compressor muting a
// loud tone in its band while a tone outside passes, the preset list, and
// the band graph saved with --graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using MultiBandTest = Workspace;

std::vector<int16_t> Tone(double hz, double amplitude, int rate, int frames) {
  std::vector<int16_t> out;
  for (int n = 0; n < frames; ++n)
    out.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * n / rate))));
  return out;
}

int PeakOf(const Sound& s, int channel, size_t from, size_t to) {
  int peak = 0;
  for (size_t f = from; f < to && f < s.frames(); ++f)
    peak = std::max(peak, std::abs(static_cast<int>(s.at(f, channel))));
  return peak;
}

// Left: a loud 1 kHz tone in the band; right: a 6 kHz tone outside it. With
// sync off, the band at 50:1 leaves the left tone 25 dB down (what its
// detector takes at most) and the right tone untouched.
TEST_F(MultiBandTest, BandAtFiftyToOneMutesOnlyItsTone) {
  const int rate = 44100;
  const auto left = Tone(1000, 12000, rate, rate / 2);
  const auto right = Tone(6000, 8000, rate, rate / 2);
  std::vector<int16_t> in;
  for (size_t i = 0; i < left.size(); ++i) {
    in.push_back(left[i]);
    in.push_back(right[i]);
  }
  WriteSound(Path("in.wav"), rate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx({"run", "multi-band-dynamics", "in.wav", "-o", "out.wav", "--quiet", "--set", "syncStereo=0",
                          "--set", "band1Frequency=1000", "--set", "band1Threshold=-200", "--set", "band1Amount=500",
                          "--set", "band1Type=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), left.size());
  const double cut = 12000 * std::pow(10.0, -25.0 / 20.0);
  EXPECT_NEAR(PeakOf(out, 0, rate / 4, rate / 2), cut, cut * 0.03 + 1);
  for (size_t f = 0; f < out.frames(); ++f) ASSERT_EQ(out.at(f, 1), right[f]) << f;
}

TEST_F(MultiBandTest, PresetsAndGraph) {
  Result r = Tsyfx({"presets", "multi-band-dynamics"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"Reset", "Anti-DTMF talk-off", "Reduce plosives and silibants",
                           "Reduce loud silibants (de-esser)", "Reduce loud plosives"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name;

  r = Tsyfx({"params", "multi-band-dynamics", "--preset", "Anti-DTMF talk-off", "--graph", "bands.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("band4Frequency"), std::string::npos);
  EXPECT_NE(r.out.find("1633"), std::string::npos);
  const std::string png = ReadBytes(Path("bands.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// A run of the defaults changes nothing but is still one undoable edit:
// the output file holds the input's samples.
TEST_F(MultiBandTest, DefaultsKeepTheSamples) {
  const auto in = RampStereo(5000);
  WriteSound(Path("in.wav"), 22050, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx({"run", "multi-band-dynamics", "in.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("out.wav")).samples, in);
}

}  // namespace
}  // namespace e2e
