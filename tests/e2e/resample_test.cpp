// `tsyfx run resample` end to end: the new rate in the written file, the
// lengths of halving and growing, the anti-alias filter on a tone above
// the new band, loops and cue markers moved with the length, the rate-only
// mode and the whole-file question.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using ResampleTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

std::vector<int16_t> StereoTone(int rate, double frequency, double amplitude, size_t frames) {
  std::vector<int16_t> v(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const auto s = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * f / rate)));
    v[2 * f] = s;
    v[2 * f + 1] = static_cast<int16_t>(-s);
  }
  return v;
}

double ChannelRms(const Sound& s, int channel, size_t first) {
  double sum = 0.0;
  for (size_t f = first; f < s.frames(); ++f) sum += static_cast<double>(s.at(f, channel)) * s.at(f, channel);
  return std::sqrt(sum / static_cast<double>(s.frames() - first));
}

// Without the filter, halving keeps every second frame: ceil((L - 2) / 2)
// of them, frame k from frame 2k.
TEST_F(ResampleTest, HalvingWritesTheNewRate) {
  const auto input = RampStereo(4000);
  WriteSound(Path("in.wav"), 44100, 2, kWav16, input);
  const Result r = Tsyfx(
      {"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=22050", "--set", "antiAlias=0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.rate, 22050);
  ASSERT_EQ(out.channels, 2);
  ASSERT_EQ(out.frames(), 1999u);
  for (size_t k = 0; k < out.frames(); ++k) {
    ASSERT_EQ(out.at(k, 0), input[4 * k]) << k;
    ASSERT_EQ(out.at(k, 1), input[4 * k + 1]) << k;
  }
}

// 44,100 to 48,000 Hz adds trunc((48000 / 44100 - 1) x 44100) = 3900 frames.
TEST_F(ResampleTest, GrowingAddsFrames) {
  WriteSound(Path("in.wav"), 44100, 2, kWav16, StereoTone(44100, 440.0, 10000.0, 44100));
  const Result r = Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=48000", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.rate, 48000);
  EXPECT_EQ(out.frames(), 48000u);
}

// The defaults filter: a 15 kHz tone has no place at 22,050 Hz and is taken
// down by at least 55 dB, where without the filter it folds to 7,050 Hz.
TEST_F(ResampleTest, FilterRemovesWhatCannotBeKept) {
  WriteSound(Path("in.wav"), 44100, 2, kWav16, StereoTone(44100, 15000.0, 20000.0, 22050));
  const double inputRms = 20000.0 / std::sqrt(2.0);
  Result r = Tsyfx({"run", "resample", "in.wav", "-o", "filtered.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound filtered = ReadSound(Path("filtered.wav"));
  EXPECT_EQ(filtered.rate, 22050);
  for (int c = 0; c < 2; ++c) EXPECT_LT(20.0 * std::log10(ChannelRms(filtered, c, 100) / inputRms), -55.0);

  r = Tsyfx({"run", "resample", "in.wav", "-o", "plain.wav", "--set", "antiAlias=0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound plain = ReadSound(Path("plain.wav"));
  for (int c = 0; c < 2; ++c) EXPECT_GT(20.0 * std::log10(ChannelRms(plain, c, 100) / inputRms), -1.0);
}

TEST_F(ResampleTest, LoopsAndCueMarkersMoveWithTheLength) {
  WriteWav(Path("in.wav"), 44100, 2, RampStereo(4000), {.loops = {{1000, 3000}}, .cues = {500, 2500}});

  const Result r = Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=22050", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  SF_INFO info{};
  SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.samplerate, 22050);
  EXPECT_EQ(info.frames, 1999);
  // Positions scale by 1999 / 4000.
  SF_INSTRUMENT out{};
  ASSERT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &out, sizeof out), SF_TRUE);
  ASSERT_EQ(out.loop_count, 1);
  EXPECT_NEAR(out.loops[0].start, 500.0, 1.0);
  EXPECT_NEAR(out.loops[0].end, 1500.0, 1.0);
  SF_CUES outCues{};
  ASSERT_EQ(sf_command(file, SFC_GET_CUE, &outCues, sizeof outCues), SF_TRUE);
  ASSERT_EQ(outCues.cue_count, 2u);
  EXPECT_NEAR(outCues.cue_points[0].sample_offset, 250.0, 1.0);
  EXPECT_NEAR(outCues.cue_points[1].sample_offset, 1250.0, 1.0);
  sf_close(file);
}

TEST_F(ResampleTest, RateOnlyKeepsEverySample) {
  const auto input = RampStereo(3000);
  WriteSound(Path("in.wav"), 44100, 2, kWav16, input);
  const Result r =
      Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=32000", "--set", "rateOnly=1", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.rate, 32000);
  EXPECT_EQ(out.samples, input);
}

// A selection of part of the file: No stops before anything is written,
// Yes converts the whole file.
TEST_F(ResampleTest, PartialSelectionAsksAboutTheWholeFile) {
  const auto input = RampStereo(2000);
  WriteSound(Path("in.wav"), 44100, 2, kWav16, input);
  Result r = Tsyfx({"run", "resample", "in.wav", "-o", "no.wav", "--select", "100:999", "--no", "--quiet"});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("no.wav")));
  r = Tsyfx({"run", "resample", "in.wav", "-o", "yes.wav", "--select", "100:999", "--yes", "--set", "antiAlias=0",
             "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("yes.wav"));
  EXPECT_EQ(out.rate, 22050);
  EXPECT_EQ(out.frames(), 999u);
}

TEST_F(ResampleTest, SameRateWritesTheFileUnchanged) {
  const auto input = RampStereo(1500);
  WriteSound(Path("in.wav"), 22050, 2, kWav16, input);
  const Result r = Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.rate, 22050);
  EXPECT_EQ(out.samples, input);
}

}  // namespace
}  // namespace e2e
