// `tsyfx run amplitude-modulation` end to end: the arithmetic of the ring
// modulator on known input, the channel choice, the selection, mono and
// 8-bit files, and a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using AmplitudeModulationTest = Workspace;

constexpr int kCancelled = 5;

// "440 Hz AM": frequency 4400 (tenths of a hertz), modulated 0 dB, dry at
// minus infinity, sine. The period is sampleRate / (frequency x 0.1)
// truncated, the phase step 6.28318530718 / period, the modulator
// sin(k x step) x 1.0 + 0.0 with k counting frames from the selection's
// start and wrapping at the period; each product is limited to +-32767
// and truncated toward zero.
int16_t RingModulated440(int16_t sample, uint32_t k, uint32_t rate) {
  const uint32_t period = static_cast<uint32_t>(static_cast<double>(rate) / (4400 * 0.1));
  const double step = 6.28318530718 / period;
  const double gain = 100000 * 1e-5;  // 0 dB as percent with three decimals
  const double m = std::sin((k % period) * step) * gain + 0.0;
  const double v = std::clamp(sample * m, -32767.0, 32767.0);
  return static_cast<int16_t>(v);
}

TEST_F(AmplitudeModulationTest, HandWorkedValuesOfTheRingModulator) {
  // At 44.1 kHz the period is 100 frames: sin(2 pi k / 100) at 10,000.
  EXPECT_EQ(RingModulated440(10000, 0, 44100), 0);
  EXPECT_EQ(RingModulated440(10000, 10, 44100), 5877);   // 5877.85
  EXPECT_EQ(RingModulated440(10000, 25, 44100), 10000);  // the crest
  EXPECT_EQ(RingModulated440(10000, 50, 44100), 0);      // -2e-9, truncated toward zero
  EXPECT_EQ(RingModulated440(10000, 99, 44100), -627);   // -627.9, not -628
  EXPECT_EQ(RingModulated440(10000, 100, 44100), 0);     // the next period
}

TEST_F(AmplitudeModulationTest, RightChannelOnlyChangesTheRight) {
  constexpr size_t kFrames = 4410;
  const auto input = ConstantStereo(kFrames, 7000, 10000);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, input);
  const Result r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--preset", "440 Hz AM",
                          "--channel", "right", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");  // --quiet: no "wrote" line
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.channels, 2);
  ASSERT_EQ(out.frames(), kFrames);
  for (size_t f = 0; f < kFrames; ++f) {
    ASSERT_EQ(out.at(f, 0), 7000) << "left changed at frame " << f;
    ASSERT_EQ(out.at(f, 1), RingModulated440(10000, static_cast<uint32_t>(f), 44100)) << "frame " << f;
  }
  EXPECT_EQ(out.at(125, 1), 10000);
  EXPECT_EQ(out.at(199, 1), -627);
}

TEST_F(AmplitudeModulationTest, SelectionLimitsTheChange) {
  constexpr size_t kFrames = 6000;
  const auto input = RampStereo(kFrames);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, input);
  const Result r = Tsyfx(
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--preset", "440 Hz AM", "--select", "1000:2999"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), kFrames);
  for (size_t f = 0; f < kFrames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const int16_t in = input[f * 2 + c];
      const int16_t expected =
          (f >= 1000 && f <= 2999) ? RingModulated440(in, static_cast<uint32_t>(f - 1000), 44100) : in;
      ASSERT_EQ(out.at(f, c), expected) << "frame " << f << " channel " << c;
    }
  }
}

// A cursor without a selection leaves the host with only a cursor: the
// command's range is the whole sound. With a selection the cursor does not
// move the range.
TEST_F(AmplitudeModulationTest, CursorAloneMeansTheWholeSound) {
  constexpr size_t kFrames = 3000;
  const auto input = ConstantStereo(kFrames, 10000, -10000);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, input);
  struct Case {
    std::vector<std::string> args;
    size_t first, last;
  };
  const Case cases[] = {
      {{"--cursor", "1234"}, 0, kFrames - 1},
      {{"--cursor", "50", "--select", "200:299"}, 200, 299},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--preset", "440 Hz AM"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    ASSERT_EQ(out.frames(), kFrames);
    for (size_t f = 0; f < kFrames; ++f) {
      const bool inside = f >= c.first && f <= c.last;
      const auto k = static_cast<uint32_t>(f - c.first);
      ASSERT_EQ(out.at(f, 0), inside ? RingModulated440(10000, k, 44100) : 10000) << "frame " << f;
      ASSERT_EQ(out.at(f, 1), inside ? RingModulated440(-10000, k, 44100) : -10000) << "frame " << f;
    }
  }
}

TEST_F(AmplitudeModulationTest, MonoAndEightBitFiles) {
  struct Case {
    const char* name;
    int format;
    int16_t written;  // what the fixture holds, as 16-bit
    int rate;
  };
  const Case cases[] = {
      {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 12000, 44100},
      {"mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 64 * 256, 22050},  // 8-bit 64 reads as 16384
      {"mono8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, -32 * 256, 8000},
  };
  for (const auto& c : cases) {
    constexpr size_t kFrames = 3000;
    WriteSound(Path(c.name), c.rate, 1, c.format, std::vector<int16_t>(kFrames, c.written));
    ASSERT_EQ(ReadSound(Path(c.name)).samples.front(), c.written);
    const std::string out = std::string("out-") + c.name + ".wav";
    const Result r = Tsyfx({"run", "amplitude-modulation", c.name, "-o", out, "--preset", "440 Hz AM"});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const Sound sound = ReadSound(Path(out));
    ASSERT_EQ(sound.channels, 1) << c.name;
    EXPECT_EQ(sound.rate, c.rate) << c.name;
    EXPECT_EQ(sound.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16) << c.name;
    ASSERT_EQ(sound.frames(), kFrames);
    for (size_t f = 0; f < kFrames; ++f) {
      ASSERT_EQ(sound.samples[f], RingModulated440(c.written, static_cast<uint32_t>(f), c.rate))
          << c.name << " frame " << f;
    }
  }
}

TEST_F(AmplitudeModulationTest, CancelWritesNothingAndKeepsAnExistingOutput) {
  const auto input = RampStereo(44100);
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, input);
  const std::string before = ReadBytes(Path("in.wav"));
  WriteBytes(Path("kept.wav"), "an older result");
  for (const char* after : {"1", "3"}) {
    for (const char* output : {"kept.wav", "new.wav"}) {
      const Result r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", output, "--preset", "440 Hz AM"},
                             {std::string("TSYFX_CANCEL_AFTER=") + after});
      EXPECT_EQ(r.status, kCancelled) << output << ": " << r.err;
      EXPECT_NE(r.err.find("cancelled"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(ReadBytes(Path("kept.wav")), "an older result");
  EXPECT_FALSE(std::filesystem::exists(Path("new.wav")));
  EXPECT_EQ(ReadBytes(Path("in.wav")), before);
  auto files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"in.wav", "kept.wav"}));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AmplitudeModulationTest, BuiltInSampleAndDefaultOutputName) {
  Result r = Tsyfx({"run", "amplitude-modulation", "--preset", "Slow tremolo"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary: 3 s of stereo at 44.1 kHz, 132300 frames, nothing clipped.
  EXPECT_EQ(r.out, "wrote amplitude-modulation.wav: stereo, 44100 Hz, 132300 frames (3.000 s), no samples clipped\n");
  const Sound out = ReadSound(Path("amplitude-modulation.wav"));
  EXPECT_EQ(out.rate, 44100);
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.frames(), 3u * 44100);
  EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_TRUE(std::any_of(out.samples.begin(), out.samples.end(), [](int16_t s) { return std::abs(s) > 1000; }));

  // With an input the name is <stem>.<slug>.<ext>, in the current directory.
  std::filesystem::create_directory(Path("sub"));
  WriteSound(Path("sub/take.flac"), 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, RampStereo(2000));
  r = Tsyfx({"run", "amplitude-modulation", "sub/take.flac"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "wrote take.amplitude-modulation.flac: stereo, 48000 Hz, 2000 frames (0.042 s), no samples clipped\n");
  const Sound flac = ReadSound(Path("take.amplitude-modulation.flac"));
  EXPECT_EQ(flac.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
  EXPECT_EQ(flac.rate, 48000);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace e2e
