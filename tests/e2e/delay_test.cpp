// `tsyfx run multi-tap-delay` and `tsyfx run reverb` end to end on small
// impulses whose results are worked out by hand, and the echo graph saved
// with --graph.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using DelayTest = Workspace;

constexpr int kUsage = 2;

// frames of silence with value at frame at on the left channel only.
std::vector<int16_t> LeftImpulse(size_t frames, size_t at, int16_t value) {
  std::vector<int16_t> samples(frames * 2, 0);
  samples[at * 2] = value;
  return samples;
}

TEST_F(DelayTest, MultiTapPansOneTapToTheRight) {
  // 8000 Hz: 8 frames per ms; tap 1's position offset 0.123 ms is 0.98
  // frames and truncates away, so 5 ms is 40 frames. Both channels: the
  // ring takes the mean of the inputs, (10000 + 0) / 2 = 5000; pan 100 sends
  // the whole tap right (gR = 1, gL = 1 x (100 - 100) / 100 = 0).
  WriteSound(Path("in.wav"), 8000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, LeftImpulse(200, 10, 10000));
  const Result r = Tsyfx({"run",     "multi-tap-delay",
                          "in.wav",  "-o",
                          "out.wav", "--quiet",
                          "--set",   "tapDelays=5,1,1,1,1,1,1,1",
                          "--set",   "tapGains=100,0,0,0,0,0,0,0",
                          "--set",   "tapPans=100,0,0,0,0,0,0,0",
                          "--set",   "taps=1",
                          "--set",   "wetLevel=0",
                          "--set",   "dryLevel=-800",
                          "--set",   "feedback=0",
                          "--set",   "depth=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 200u);
  for (size_t f = 0; f < 200; ++f) {
    EXPECT_EQ(out.at(f, 0), 0) << f;
    EXPECT_EQ(out.at(f, 1), f == 50 ? 5000 : 0) << f;
  }
}

TEST_F(DelayTest, MultiTapFeedbackOnTheLeftChannelOnly) {
  // One channel: the tap at 100 % and feedback 50 % give echoes of 10000,
  // 5000, 2500, ... every 40 frames; the right channel is left alone.
  std::vector<int16_t> input = LeftImpulse(300, 0, 10000);
  for (size_t f = 0; f < 300; ++f) input[f * 2 + 1] = static_cast<int16_t>(f);
  WriteSound(Path("in.wav"), 8000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, input);
  const Result r = Tsyfx({"run", "multi-tap-delay", "in.wav", "-o", "out.wav", "--quiet", "--channel", "left",
                          "--preset", "Default all parameters", "--set", "tapDelays=5,1,1,1,1,1,1,1", "--set",
                          "wetLevel=0", "--set", "dryLevel=-800", "--set", "feedback=50"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 300u);
  const int expected[] = {10000, 5000, 2500, 1250, 625, 312, 156};
  for (size_t f = 0; f < 300; ++f) {
    const int16_t left = (f % 40 == 0 && f >= 40 && f / 40 <= 7) ? expected[f / 40 - 1] : 0;
    EXPECT_EQ(out.at(f, 0), left) << f;
    EXPECT_EQ(out.at(f, 1), static_cast<int16_t>(f)) << f;
  }
}

TEST_F(DelayTest, ReverbEarlyReflectionsArePanned) {
  // "Mode 4 (16 ms)" at 44.1 kHz: reflections 708, 1332 and 2429 frames
  // late with gains 79, -80 and 40 % and pans 64, -100 and -26 %: left
  // shares 14, -80, 25, right shares 64, 0, 14 (percent, truncated). The
  // history is the sum of both channels.
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, LeftImpulse(3000, 0, 10000));
  const Result r = Tsyfx({"run", "reverb", "in.wav", "-o", "out.wav", "--quiet", "--set", "reverbLevel=-800", "--set",
                          "dryLevel=-800", "--set", "earlyLevel=0", "--set", "earlyStyle=3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 3000u);
  for (size_t f = 0; f < 3000; ++f) {
    int16_t left = 0, right = 0;
    if (f == 708) left = 1400, right = 6400;
    if (f == 1332) left = -8000;
    if (f == 2429) left = 2500, right = 1400;
    EXPECT_EQ(out.at(f, 0), left) << f;
    EXPECT_EQ(out.at(f, 1), right) << f;
  }
}

TEST_F(DelayTest, ReverbMediumRoomPresetHasNoEarlyReflections) {
  const Result r = Tsyfx({"params", "reverb", "--preset", "Medium room"});
  ASSERT_EQ(r.status, 0) << r.err;
  bool found = false;
  for (const std::string& line : Lines(r.out)) {
    const auto columns = Columns(line);
    if (columns.size() >= 2 && columns[0] == "earlyLevel") {
      EXPECT_EQ(columns[1], "-800");
      found = true;
    }
  }
  EXPECT_TRUE(found) << r.out;
}

// Width and height of a PNG file from its header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
  auto word = [&bytes](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
  };
  return {word(16), word(20)};
}

TEST_F(DelayTest, EchoGraphIsSavedAsPng) {
  Result r = Tsyfx({"params", "multi-tap-delay", "--preset", "Small hall 1", "--graph", "echo.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = ReadBytes(Path("echo.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto [width, height] = PngSize(png);
  EXPECT_GT(width, 50u);
  EXPECT_GT(height, 20u);

  // The run saves the graph too, beside its output.
  WriteSound(Path("in.wav"), 8000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, LeftImpulse(100, 0, 1000));
  r = Tsyfx(
      {"run", "multi-tap-delay", "in.wav", "-o", "out.wav", "--quiet", "--preset", "Stadium", "--graph", "run.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(Path("run.png")).substr(0, 4), "\x89PNG");
  EXPECT_TRUE(std::filesystem::exists(Path("out.wav")));

  // Reverb's dialog has no graph: a usage error, and no file.
  r = Tsyfx({"params", "reverb", "--graph", "none.png"});
  EXPECT_EQ(r.status, kUsage);
  EXPECT_NE(r.err.find("graph"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("none.png")));
}

}  // namespace
}  // namespace e2e
