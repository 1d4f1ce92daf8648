// `tsyfx run chorus|flange-wah-wah|vibrato` end to end: hand-worked echoes
// of the modulated delay line, the channel choice and the selection on
// stereo files (the other channel and the frames outside stay bit for bit),
// the vibrato's standing read position, and its trim and question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using ModulationTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFailed = 4;

int16_t Trunc(double value) { return static_cast<int16_t>(std::trunc(value)); }

// Two tones per channel, different on the left and the right.
std::vector<int16_t> Tones(size_t frames, int rate) {
  std::vector<int16_t> v(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    v[2 * f] =
        static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 220 * t) + 6000 * std::sin(2 * M_PI * 1870 * t)));
    v[2 * f + 1] =
        static_cast<int16_t>(std::lround(11000 * std::sin(2 * M_PI * 330 * t) + 5000 * std::sin(2 * M_PI * 910 * t)));
  }
  return v;
}

// Samples of the channel not processed, and of the frames outside the
// range, are the input's; at least one processed sample differs.
void ExpectOnly(const Sound& out, const std::vector<int16_t>& input, int channel, size_t first, size_t last) {
  ASSERT_EQ(out.samples.size(), input.size());
  bool changed = false;
  for (size_t f = 0; f < out.frames(); ++f) {
    for (int c = 0; c < 2; ++c) {
      const bool processed = (channel == 2 || channel == c) && f >= first && f <= last;
      if (!processed) {
        ASSERT_EQ(out.at(f, c), input[f * 2 + c]) << "frame " << f << " channel " << c;
      } else {
        changed = changed || out.at(f, c) != input[f * 2 + c];
      }
    }
  }
  EXPECT_TRUE(changed);
}

// 1.0 ms at 10,000 Hz delays by 10 frames; at 1 % depth there is no sweep.
// One channel: the echo is the wet gain 0.9 x 1.0 of the impulse.
TEST_F(ModulationTest, ChorusEchoOnTheRightChannel) {
  std::vector<int16_t> input(2 * 40, 0);
  for (size_t f = 0; f < 40; ++f) input[2 * f] = 5000;
  input[1] = 10000;
  WriteSound(Path("in.wav"), 10000, 2, kWav16, input);
  const Result r =
      Tsyfx({"run", "chorus", "in.wav", "-o", "out.wav", "--channel", "right", "--set", "delay=10", "--set", "depth=1",
             "--set", "size=1", "--set", "chorusLevel=0", "--set", "dryLevel=0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 40u);
  for (size_t f = 0; f < 40; ++f) {
    ASSERT_EQ(out.at(f, 0), 5000) << f;
    ASSERT_EQ(out.at(f, 1), f == 0 ? 10000 : (f == 10 ? 9000 : 0)) << f;
  }
}

// Both channels share the ring, which takes (L + R) / 2; voice 0's stereo
// factors carry the wet gain a second time: 0.9 x 0.9 left, 0.95 x 0.9 right.
TEST_F(ModulationTest, ChorusEchoOnBothChannels) {
  std::vector<int16_t> input(2 * 40, 0);
  input[0] = 10000;
  input[1] = 2000;
  WriteSound(Path("in.wav"), 10000, 2, kWav16, input);
  const Result r = Tsyfx({"run", "chorus", "in.wav", "-o", "out.wav", "--set", "delay=10", "--set", "depth=1", "--set",
                          "size=1", "--set", "chorusLevel=0", "--set", "dryLevel=0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.at(0, 0), 10000);
  EXPECT_EQ(out.at(0, 1), 2000);
  EXPECT_EQ(out.at(10, 0), Trunc(0.9 * 1.0 * 0.9 * 6000));
  EXPECT_EQ(out.at(10, 1), Trunc(0.95 * 1.0 * 0.9 * 6000));
  for (size_t f : {1u, 9u, 11u, 39u}) {
    EXPECT_EQ(out.at(f, 0), 0) << f;
    EXPECT_EQ(out.at(f, 1), 0) << f;
  }
}

// Three voices on a selection of a stereo file, and on one channel of it.
TEST_F(ModulationTest, ChorusSelectionAndChannel) {
  const auto input = Tones(20000, 44100);
  WriteSound(Path("in.wav"), 44100, 2, kWav16, input);
  struct Case {
    const char* channel;
    int index;
  };
  for (const Case& c : {Case{"left", 0}, Case{"right", 1}, Case{"both", 2}}) {
    SCOPED_TRACE(c.channel);
    const Result r = Tsyfx({"run", "chorus", "in.wav", "-o", "out.wav", "--preset", "Chorus 1", "--select",
                            "3000:15999", "--channel", c.channel, "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectOnly(ReadSound(Path("out.wav")), input, c.index, 3000, 15999);
  }
}

// Flange with the dry output at -Inf.: the 1.0 ms delay (10 frames at
// 10,000 Hz) with 50 % feedback, each echo through the wet gain 0.9.
TEST_F(ModulationTest, FlangeEchoes) {
  std::vector<int16_t> input(60, 0);
  input[0] = 10000;
  WriteSound(Path("in.wav"), 10000, 1, kWav16, input);
  const Result r = Tsyfx({"run", "flange-wah-wah", "in.wav", "-o", "out.wav", "--set", "depth=1", "--set", "wetLevel=0",
                          "--set", "dryLevel=-800", "--set", "mode=0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  std::vector<int16_t> expected(60, 0);
  expected[10] = 9000;
  expected[20] = 4500;
  expected[30] = 2250;
  expected[40] = 1125;
  expected[50] = 562;
  EXPECT_EQ(out.samples, expected);
}

TEST_F(ModulationTest, FlangeWahWahModesOnOneChannelAndBoth) {
  const auto input = Tones(20000, 22050);
  WriteSound(Path("in.wav"), 22050, 2, kWav16, input);
  for (const char* preset : {"Fast flange", "Phaser 3", "Wah-wah 2"}) {
    for (const auto& [channel, index] : {std::pair{"left", 0}, std::pair{"right", 1}, std::pair{"both", 2}}) {
      SCOPED_TRACE(std::string(preset) + " " + channel);
      const Result r = Tsyfx({"run", "flange-wah-wah", "in.wav", "-o", "out.wav", "--preset", preset, "--select",
                              "1000:17999", "--channel", channel, "--quiet"});
      ASSERT_EQ(r.status, 0) << r.err;
      ExpectOnly(ReadSound(Path("out.wav")), input, index, 1000, 17999);
    }
  }
}

// "1,000 Hz FM" at 4,000 Hz: the speed 1 + sin(phi) runs 2, 1, 0, 1 and the
// read position stands still at every trough.
TEST_F(ModulationTest, VibratoStandsStillAtTheTroughs) {
  std::vector<int16_t> input(200);
  for (size_t f = 0; f < input.size(); ++f) input[f] = static_cast<int16_t>(100 * f + 100);
  WriteSound(Path("in.wav"), 4000, 1, kWav16, input);
  const Result r = Tsyfx({"run", "vibrato", "in.wav", "-o", "out.wav", "--preset", "1,000 Hz FM", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 200u);
  for (int m = 0; m < 40; ++m) {
    EXPECT_EQ(out.samples[4 * m], 400 * m + 100) << m;
    EXPECT_EQ(out.samples[4 * m + 1], 400 * m + 300) << m;
    EXPECT_EQ(out.samples[4 * m + 2], 400 * m + 400) << m;
    EXPECT_EQ(out.samples[4 * m + 3], 400 * m + 400) << m;
  }
}

// The read position of 1 Hz at 1.5 % over 1000 frames at 8,000 Hz, as the
// vibrato's formula gives it: t starts at 0 and moves by 1 + D sin(phi).
std::vector<double> ReadPositions(size_t* end) {
  std::vector<double> positions;
  const double step = 6.28318530718 / (8000 / (10 * 0.1));
  double t = 0;
  double phase = 0;
  size_t write = 0;
  while (t < 999 && write <= 999) {
    positions.push_back(t);
    phase += step;
    t += 1.0 + 15 * 0.001 * std::sin(phase);
    ++write;
  }
  *end = std::min(static_cast<size_t>(t), write);
  return positions;
}

int16_t At(const std::vector<int16_t>& input, double t, int channel) {
  const auto k = static_cast<size_t>(t);
  const double s0 = input[2 * k + channel];
  const double s1 = input[2 * (k + 1) + channel];
  return static_cast<int16_t>(std::trunc(s0 + (t - k) * (s1 - s0) + 0.5));
}

// Trim on one channel of a stereo file asks first: No leaves the file
// alone (and writes nothing), Yes cuts the unprocessed end from both
// channels.
TEST_F(ModulationTest, VibratoTrimAsksAndCutsBothChannels) {
  const auto input = Tones(1020, 8000);
  WriteSound(Path("in.wav"), 8000, 2, kWav16, input);
  const std::vector<std::string> args = {"run",      "vibrato",   "in.wav", "-o",     "out.wav", "--select",
                                         "0:999",    "--channel", "left",   "--set",  "rate=10", "--set",
                                         "depth=15", "--set",     "trim=1", "--quiet"};
  std::vector<std::string> no = args;
  no.push_back("--no");
  const Result refused = Tsyfx(no);
  EXPECT_EQ(refused.status, kFailed);
  EXPECT_NE(refused.err.find("If a cut is required, the Vibrato function will affect both channels."),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));

  std::vector<std::string> yes = args;
  yes.push_back("--yes");
  const Result r = Tsyfx(yes);
  ASSERT_EQ(r.status, 0) << r.err;
  size_t end = 0;
  const std::vector<double> positions = ReadPositions(&end);
  ASSERT_EQ(end, 994u);
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 1020u - 6);
  for (size_t f = 0; f < out.frames(); ++f) {
    const size_t source = f < end ? f : f + 6;
    ASSERT_EQ(out.at(f, 0), f < end ? At(input, positions[f], 0) : input[2 * source]) << f;
    ASSERT_EQ(out.at(f, 1), input[2 * source + 1]) << f;
  }
}

// Without trim the seam is faded out and in on the chosen channel, frame
// end silenced; the length stays.
TEST_F(ModulationTest, VibratoFadesTheSeam) {
  const auto input = Tones(1020, 8000);
  WriteSound(Path("in.wav"), 8000, 2, kWav16, input);
  const Result r = Tsyfx({"run", "vibrato", "in.wav", "-o", "out.wav", "--select", "0:999", "--channel", "right",
                          "--set", "rate=10", "--set", "depth=15", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  size_t end = 0;
  const std::vector<double> positions = ReadPositions(&end);
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 1020u);
  for (size_t f = 0; f < out.frames(); ++f) {
    ASSERT_EQ(out.at(f, 0), input[2 * f]) << f;
    int64_t expected = f < end ? At(input, positions[f], 1) : input[2 * f + 1];
    if (f >= 986 && f <= 994) expected = expected * static_cast<int64_t>(994 - f) / 8;  // out over 8 frames
    if (f >= 994 && f <= 999) expected = expected * static_cast<int64_t>(f - 994) / 5;  // in up to the end
    ASSERT_EQ(out.at(f, 1), expected) << f;
  }
  EXPECT_EQ(out.at(994, 1), 0);
}

}  // namespace
}  // namespace e2e
