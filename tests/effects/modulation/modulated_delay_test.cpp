// The modulated delay line against worked-out values on short fixtures and
// against a model written in terms of delays rather than of the ring: the
// delayed value of frame j is the history at time j - tau, tau = B + S sin,
// interpolated linearly, where the history holds what was fed back into the
// line at every frame (a ring of 6500 entries keeps the latest value of
// each residue).
#include "effects/modulation/modulated_delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/effects/modulation/signals.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::MakeDocument;
using tsytest::ReadAll;

constexpr double kTwoPi = 6.28318530718;
constexpr long kRing = 6500;

ChorusParams Block(int32_t delay, int32_t rate, int32_t depth, int32_t chorusLevel, int32_t dryLevel, int32_t feedback,
                   int32_t size) {
  return {delay, rate, depth, chorusLevel, dryLevel, feedback, 0, 0, 5000, size, 0};
}

int32_t Trunc16(double value) { return static_cast<int32_t>(std::trunc(std::clamp(value, -32768.0, 32767.0))); }

// The level's ratio as the host states it for the delay line.
double Gain(int32_t level) { return TsGetPercentFromdB(level, 3, 1, -800) * 1e-5; }

constexpr double kDelayFactor[3] = {1.0, 0.811731, 1.132329};
constexpr double kLeftWet[3] = {0.9, 0.7, 0.8};
constexpr double kRightWet[3] = {0.95, 0.9, 1.0};

// The constants of the line, from the block as stated.
struct LineConstants {
  double w0;  // wet gain, negated by invert
  double gDry;
  double gIn;
  double fb;
  double a;  // low-pass: y = d b + yPrev a
  double b;
  double q;          // sweep period in seconds per delay factor
  long delayFrames;  // D
  long sweep;        // S
};

LineConstants LineConstantsOf(const ChorusParams& p, uint32_t sampleRate) {
  LineConstants c;
  c.w0 = Gain(p.chorusLevel);
  if (p.invert != 0) c.w0 = -c.w0;
  c.gDry = Gain(p.dryLevel);
  c.gIn = Gain(p.inputGain);
  c.fb = p.feedback * 0.01;
  c.a = 0.0;
  if (p.attenuate != 0 && static_cast<int64_t>(sampleRate / 2) > p.attenuateFrequency) {
    c.a = std::exp(-kTwoPi * p.attenuateFrequency / sampleRate);
  }
  c.b = 1.0 - c.a;
  c.delayFrames = static_cast<long>(std::trunc(static_cast<double>(sampleRate) * p.delay * 0.0001));
  c.sweep = static_cast<long>(std::trunc(p.depth * 0.01 * c.delayFrames));
  c.q = 10.0 / p.rate;
  return c;
}

// A frame's input: the one channel (l) or left and right, through the
// input gain on voice 0.
struct FrameInput {
  int32_t l;
  int32_t r;
};

FrameInput ReadFrame(const std::vector<int16_t>& samples, size_t at, bool stereoRun, uint32_t channel, int v,
                     const LineConstants& c) {
  FrameInput in = {samples[at + (stereoRun ? 0 : channel)], stereoRun ? samples[at + 1] : 0};
  if (v == 0) {
    in.l = static_cast<int32_t>(in.l * c.gIn);
    in.r = static_cast<int32_t>(in.r * c.gIn);
  }
  return in;
}

// The mix of voice v written back, for the delayed value y; returns the
// value fed back into the line.
int32_t MixFrame(std::vector<int16_t>& samples, size_t at, bool stereoRun, uint32_t channel, int v,
                 const LineConstants& c, double w, FrameInput in, double y) {
  if (!stereoRun) {
    const double out = v == 0 ? in.l * c.gDry + w * y : w * y + in.l;
    samples[at + channel] = static_cast<int16_t>(Trunc16(out));
    return Trunc16(y * c.fb + in.l);
  }
  const double left = kLeftWet[v] * c.w0;
  const double right = kRightWet[v] * c.w0;
  const double outL = v == 0 ? left * w * y + in.l * c.gDry : left * y + in.l;
  const double outR = v == 0 ? right * w * y + in.r * c.gDry : right * y + in.r;
  samples[at] = static_cast<int16_t>(Trunc16(outL));
  samples[at + 1] = static_cast<int16_t>(Trunc16(outR));
  return std::clamp(static_cast<int32_t>(y * c.fb) + (in.l + in.r) / 2, int32_t{-32768}, int32_t{32767});
}

// The model. Input and output are the range's samples, interleaved by channel.
std::vector<int16_t> Model(const std::vector<int16_t>& input, uint32_t channels, bool stereoRun, uint32_t channel,
                           uint32_t sampleRate, const ChorusParams& p) {
  const long frames = static_cast<long>(input.size() / channels);
  const LineConstants line = LineConstantsOf(p, sampleRate);
  const auto [w0, gDry, gIn, fb, a, b, q, delayFrames, sweep] = line;

  std::vector<int16_t> samples = input;
  double w = w0;
  for (int v = 0; v < p.size; ++v) {
    w *= 0.9;
    const auto base = static_cast<long>(std::trunc(kDelayFactor[v] * delayFrames));
    const auto period = static_cast<long>(std::trunc(sampleRate * kDelayFactor[v] * q));
    std::vector<int32_t> history(static_cast<size_t>(frames), 0);
    double yPrev = 0.0;
    for (long j = 0; j < frames; ++j) {
      // What the ring holds for time n at frame j: the latest frame before j
      // with the same residue modulo the ring size, or nothing yet.
      auto held = [&](long n) -> double {
        const long back = ((j - 1 - n) % kRing + kRing) % kRing;
        const long at = j - 1 - back;
        return at >= 0 ? history[static_cast<size_t>(at)] : 0.0;
      };
      const double tau = base + std::sin((j % period) * (kTwoPi / period)) * sweep;
      const double whole = std::floor(tau);
      const double newer = held(j - static_cast<long>(whole));
      const double older = held(j - static_cast<long>(whole) - 1);
      double y = (newer + (older - newer) * (tau - whole)) * b + yPrev * a;
      if (std::fabs(y) < 1.0) y = 0.0;
      yPrev = y;

      const size_t at = static_cast<size_t>(j) * channels;
      const FrameInput in = ReadFrame(samples, at, stereoRun, channel, v, line);
      history[static_cast<size_t>(j)] = MixFrame(samples, at, stereoRun, channel, v, line, w, in, y);
    }
  }
  return samples;
}

void ExpectSamples(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, int tolerance = 0) {
  ASSERT_EQ(actual.size(), expected.size());
  int shown = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance && shown++ < 10) {
      ADD_FAILURE() << "sample " << i << ": " << actual[i] << " expected " << expected[i];
    }
  }
}

int32_t Process(tsyhost::Document& document, const ChorusParams& p, uint32_t first, uint32_t frames,
                int32_t channelSelect) {
  document.SetChannelSelect(channelSelect);
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = RunModulatedDelay(document.sound(), &p, first, frames, "Chorus");
  ProgressUnprepare(&ModuleProgress);
  return result;
}

std::vector<int16_t> Impulse(uint32_t frames, uint32_t channels, int16_t left, int16_t right = 0) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels, 0);
  samples[0] = left;
  if (channels == 2) samples[1] = right;
  return samples;
}

// 1.0 ms at 10,000 Hz is 10 frames; 1 % of that is no sweep at all.
TEST(ModulatedDelayTest, FixedDelayWithoutSweep) {
  auto document = MakeDocument(Impulse(40, 1, 10000), 1, 10000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, Block(10, 50, 1, 0, 0, 0, 1), 0, 40, 0), 0);
  std::vector<int16_t> expected(40, 0);
  expected[0] = 10000;
  expected[10] = 9000;  // the wet gain of voice 0 is 0.9 x 1.0
  EXPECT_EQ(ReadAll(*document), expected);
}

// Half of the delayed signal goes back into the line: echoes every 10 frames,
// halving, each one through the wet gain 0.9.
TEST(ModulatedDelayTest, FeedbackRepeatsTheEcho) {
  auto document = MakeDocument(Impulse(60, 1, 10000), 1, 10000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, Block(10, 50, 1, 0, 0, 50, 1), 0, 60, 0), 0);
  std::vector<int16_t> expected(60, 0);
  expected[0] = 10000;
  expected[10] = 9000;
  expected[20] = 4500;
  expected[30] = 2250;
  expected[40] = 1125;
  expected[50] = 562;  // 0.9 x 625
  EXPECT_EQ(ReadAll(*document), expected);
}

// The delayed impulse through y = b d + a yPrev, a = e^(-2 pi 1000 / 10000),
// until it falls below 1 and is flushed.
TEST(ModulatedDelayTest, LowPassOnTheDelayedSignal) {
  auto document = MakeDocument(Impulse(80, 1, 10000), 1, 10000);
  ASSERT_NE(document, nullptr);
  ChorusParams p = Block(10, 50, 1, 0, 0, 0, 1);
  p.attenuate = 1;
  p.attenuateFrequency = 1000;
  ASSERT_EQ(Process(*document, p, 0, 80, 0), 0);
  const double a = std::exp(-2.0 * 3.14159265359 * 0.1);
  std::vector<int16_t> expected(80, 0);
  expected[0] = 10000;
  double y = 10000 * (1.0 - a);
  for (int f = 10; f < 80 && std::fabs(y) >= 1.0; ++f) {
    expected[f] = static_cast<int16_t>(std::trunc(0.9 * y));
    y *= a;
  }
  const std::vector<int16_t> out = ReadAll(*document);
  ExpectSamples(out, expected, 1);
  EXPECT_EQ(out[10], static_cast<int16_t>(std::trunc(0.9 * 10000 * (1.0 - a))));
}

// At or above half the sample rate (integer halving) there is no low-pass.
TEST(ModulatedDelayTest, LowPassOffAtHalfTheRate) {
  for (uint32_t rate : {10000u, 10001u}) {
    SCOPED_TRACE(rate);
    auto document = MakeDocument(Impulse(40, 1, 10000), 1, rate);
    ASSERT_NE(document, nullptr);
    ChorusParams p = Block(10, 50, 1, 0, 0, 0, 1);
    p.attenuate = 1;
    p.attenuateFrequency = 5000;
    ASSERT_EQ(Process(*document, p, 0, 40, 0), 0);
    const std::vector<int16_t> out = ReadAll(*document);
    EXPECT_EQ(out[10], 9000);
    EXPECT_EQ(out[11], 0);
  }
  // Just below half the rate it applies.
  auto document = MakeDocument(Impulse(40, 1, 10000), 1, 10000);
  ASSERT_NE(document, nullptr);
  ChorusParams p = Block(10, 50, 1, 0, 0, 0, 1);
  p.attenuate = 1;
  p.attenuateFrequency = 4999;
  ASSERT_EQ(Process(*document, p, 0, 40, 0), 0);
  EXPECT_NE(ReadAll(*document)[11], 0);
}

// A delayed value of magnitude below 1 never reaches the output or the
// feedback: with a wet gain of +12 dB it would otherwise show.
TEST(ModulatedDelayTest, ValuesBelowOneAreFlushed) {
  // 2.5 ms at 4,000 Hz is 10 frames; the low-pass at 1,000 Hz has b = 1 - e^(-pi / 2) = 0.79.
  ChorusParams p = Block(25, 50, 1, 120, 0, 100, 1);
  p.attenuate = 1;
  p.attenuateFrequency = 1000;
  auto document = MakeDocument(Impulse(50, 1, 1), 1, 4000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, p, 0, 50, 0), 0);
  std::vector<int16_t> expected(50, 0);
  expected[0] = 1;
  EXPECT_EQ(ReadAll(*document), expected);

  // Without the low-pass the delayed 1 passes: 0.9 x 3.98 x 1 = 3, fed back fully.
  p.attenuate = 0;
  auto plain = MakeDocument(Impulse(50, 1, 1), 1, 4000);
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(Process(*plain, p, 0, 50, 0), 0);
  const std::vector<int16_t> out = ReadAll(*plain);
  const auto echo = static_cast<int16_t>(std::trunc(0.9 * Gain(120) * 1.0));
  EXPECT_EQ(out[10], echo);
  EXPECT_EQ(out[20], echo);
  EXPECT_EQ(out[30], echo);
}

// Inversion negates the wet part of every voice on one channel. In stereo the
// voice table already carries the sign, so voice 0 keeps it while voice 1 is
// negated.
TEST(ModulatedDelayTest, InversionOnMonoAndStereo) {
  ChorusParams p = Block(10, 50, 1, 0, 0, 0, 1);
  p.invert = 1;
  {
    auto document = MakeDocument(Impulse(40, 1, 10000), 1, 10000);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, p, 0, 40, 0), 0);
    EXPECT_EQ(ReadAll(*document)[10], -9000);
  }
  for (int32_t invert : {0, 1}) {
    SCOPED_TRACE(invert);
    p.invert = invert;
    p.size = 2;
    // 1.0 ms at 10,000 Hz: voice 0 delays 10 frames, voice 1 trunc(8.117) = 8.
    auto document = MakeDocument(Impulse(40, 2, 10000, 0), 2, 10000);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, p, 0, 40, 2), 0);
    const std::vector<int16_t> out = ReadAll(*document);
    // Voice 0 feeds (10000 + 0) / 2 into the ring; the wet factor is w0 x 0.9 x 0.9 (left).
    EXPECT_EQ(out[2 * 10], Trunc16(0.9 * 1.0 * 0.9 * 5000));
    EXPECT_EQ(out[2 * 10 + 1], Trunc16(0.95 * 1.0 * 0.9 * 5000));
    // Voice 1 on voice 0's output: +-0.7 and +-0.9 times the delayed 5000 at frame 8.
    const double sign = invert != 0 ? -1.0 : 1.0;
    EXPECT_EQ(out[2 * 8], Trunc16(0.7 * sign * 5000));
    EXPECT_EQ(out[2 * 8 + 1], Trunc16(0.9 * sign * 5000));
  }
}

// Three voices in series, worked out by hand: 5.0 ms at 10,000 Hz is D = 50
// (1 % of it no sweep), so the voices delay 50, trunc(40.59) = 40 and
// trunc(56.62) = 56 frames; each feeds (L + R) / 2 into the ring.
TEST(ModulatedDelayTest, ThreeVoicesInStereo) {
  auto document = MakeDocument(Impulse(200, 2, 10000, 0), 2, 10000);
  ASSERT_NE(document, nullptr);
  tsyhost::ClearProgressPhases();
  ASSERT_EQ(Process(*document, Block(50, 50, 1, 0, 0, 0, 3), 0, 200, 2), 0);
  // One phase over the three passes: 3 x 200 frames.
  const auto phases = tsyhost::ProgressPhases();
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.back(), (std::pair<std::string, uint32_t>{"Chorus", 600}));
  std::vector<int16_t> expected(400, 0);
  auto set = [&](int frame, double left, double right) {
    expected[2 * frame] = static_cast<int16_t>(Trunc16(left));
    expected[2 * frame + 1] = static_cast<int16_t>(Trunc16(right));
  };
  set(0, 10000, 0);
  // Voice 0: the wet gain twice (0.9 x 0.9 left, 0.95 x 0.9 right) on 5000.
  const int32_t l50 = Trunc16(0.9 * 0.9 * 5000);
  const int32_t r50 = Trunc16(0.95 * 0.9 * 5000);
  set(50, l50, r50);
  // Voice 1 adds 0.7 y and 0.9 y, 40 frames after each input.
  set(40, 0.7 * 5000, 0.9 * 5000);
  const int32_t mid50 = (l50 + r50) / 2;
  const int32_t l90 = Trunc16(0.7 * mid50);
  const int32_t r90 = Trunc16(0.9 * mid50);
  set(90, l90, r90);
  const int32_t l40 = Trunc16(0.7 * 5000);
  const int32_t r40 = Trunc16(0.9 * 5000);
  // Voice 2 adds 0.8 y and 1.0 y, 56 frames after each of 0, 40, 50 and 90.
  set(56, 0.8 * 5000, 5000);
  set(96, 0.8 * ((l40 + r40) / 2), (l40 + r40) / 2);
  set(106, 0.8 * mid50, mid50);
  set(146, 0.8 * ((l90 + r90) / 2), (l90 + r90) / 2);
  // Voice 2 runs over voice 1's output, where frames 40 and 90 also hold voice 1's wet part.
  expected[2 * 40] = static_cast<int16_t>(l40);
  expected[2 * 40 + 1] = static_cast<int16_t>(r40);
  expected[2 * 50] = static_cast<int16_t>(l50);
  expected[2 * 50 + 1] = static_cast<int16_t>(r50);
  EXPECT_EQ(ReadAll(*document), expected);
}

// The swept read point against the model: mono and stereo, one to three
// voices, feedback and low-pass, part of the sound, either channel alone.
TEST(ModulatedDelayTest, SweptDelayMatchesTheModel) {
  struct Case {
    const char* name;
    ChorusParams params;
    uint32_t sampleRate;
    uint32_t channels;
    int32_t channelSelect;
    uint32_t first;
    uint32_t frames;
  };
  ChorusParams cheapTv = {1, 1, 100, 0, 0, 0, -20, 0, 5000, 2, 1};
  ChorusParams lowPass = {120, 30, 40, -44, -60, 30, 0, 1, 2000, 3, 0};
  const Case cases[] = {
      // "Cheap TV": D = trunc(4.41) = 4 at 44,100 Hz, swept by +-4 frames, two voices.
      {"cheap tv mono", cheapTv, 44100, 1, 0, 0, 3000},
      {"cheap tv stereo", cheapTv, 44100, 2, 2, 0, 3000},
      {"chorus 1", {400, 80, 3, -44, -60, 0, 0, 0, 5000, 3, 0}, 8000, 2, 2, 0, 4000},
      {"fast flange", {12, 7, 100, -34, -34, 32, 0, 0, 5000, 1, 0}, 44100, 1, 0, 0, 3000},
      {"low-pass three voices", lowPass, 11025, 2, 2, 100, 2500},
      {"right alone", lowPass, 11025, 2, 1, 0, 2500},
      {"left alone", {292, 70, 8, -69, -37, 37, 0, 0, 5000, 2, 0}, 22050, 2, 0, 37, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t total = c.first + c.frames + 20;
    const std::vector<int16_t> input = modtest::Tones(total, c.channels, 0.0123, 0.0031);
    auto document = MakeDocument(input, c.channels, c.sampleRate);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, c.params, c.first, c.frames, c.channelSelect), 0);

    const auto begin = input.begin() + static_cast<long>(c.first * c.channels);
    const std::vector<int16_t> range(begin, begin + static_cast<long>(c.frames * c.channels));
    const bool stereoRun = c.channelSelect == 2 && c.channels == 2;
    const std::vector<int16_t> modelled =
        Model(range, c.channels, stereoRun, c.channelSelect == 1 ? 1 : 0, c.sampleRate, c.params);
    std::vector<int16_t> expected = input;
    std::copy(modelled.begin(), modelled.end(), expected.begin() + static_cast<long>(c.first * c.channels));
    // The model takes the fraction of the read point from the delay rather
    // than from the wrapped ring position: a rounding apart at most.
    ExpectSamples(ReadAll(*document), expected, 2);
  }
}

// The line exactly as it is stated, frame by frame on the ring: the read
// point B + S sin(i x 2 pi / P) wrapped into the ring, k and k + 1
// interpolated, the low-pass and the flush, the mix and the value fed back.
std::vector<int16_t> RingWalk(const std::vector<int16_t>& input, uint32_t channels, bool stereoRun, uint32_t channel,
                              uint32_t sampleRate, const ChorusParams& p) {
  const long frames = static_cast<long>(input.size() / channels);
  const LineConstants line = LineConstantsOf(p, sampleRate);
  const auto [w0, gDry, gIn, fb, a, b, q, delayFrames, sweep] = line;
  std::vector<int16_t> samples = input;
  double w = w0;
  for (int v = 0; v < p.size; ++v) {
    std::vector<int32_t> ring(kRing, 0);
    long write = 0;
    long base = static_cast<long>(kDelayFactor[v] * delayFrames);
    long i = 0;
    double yPrev = 0.0;
    w *= 0.9;
    const double periodFrames = sampleRate * kDelayFactor[v] * q;
    const long period = periodFrames >= 1.0 ? static_cast<long>(periodFrames) : 1;
    const double step = kTwoPi / period;
    for (long j = 0; j < frames; ++j) {
      const size_t at = static_cast<size_t>(j) * channels;
      const FrameInput in = ReadFrame(samples, at, stereoRun, channel, v, line);
      double point = (sweep == 0 ? 0.0 : std::sin(static_cast<double>(i) * step) * sweep) + base;
      if (point < 0.0 || point >= kRing) {
        point = std::fmod(point, static_cast<double>(kRing));
        if (point < 0.0) point += kRing;
        if (point >= kRing) point -= kRing;
      }
      const auto k = static_cast<long>(point);
      const long k1 = (k + 1) % kRing;
      double y = ring[k] + (ring[k1] - ring[k]) * (point - k);
      y = y * b + yPrev * a;
      if (y > -1.0 && y < 1.0) y = 0.0;
      yPrev = y;
      if (--base < 0) base = kRing - 1;
      if (++i >= period) i = 0;
      ring[write] = MixFrame(samples, at, stereoRun, channel, v, line, w, in, y);
      if (--write < 0) write = kRing - 1;
    }
  }
  return samples;
}

// Long runs, worked out a block at a time where the delay allows and
// crossing the sample window many times, give the frame-by-frame walk's
// samples exactly: stereo and one channel, with and without the low-pass,
// input gain and inversion, and delays too short for blocks.
TEST(ModulatedDelayTest, LongRunsAreTheFrameByFrameWalk) {
  struct Case {
    const char* name;
    ChorusParams params;
    uint32_t sampleRate;
    uint32_t channels;
    int32_t channelSelect;
  };
  const Case cases[] = {
      {"chorus 1", {400, 8, 3, -44, -60, 0, 0, 0, 5000, 3, 0}, 44100, 2, 2},
      {"feedback, input gain, inverted", {250, 13, 20, -30, -20, 45, -35, 0, 5000, 3, 1}, 44100, 2, 2},
      {"low-pass", {120, 30, 40, -44, -60, 30, 0, 1, 2000, 3, 0}, 22050, 2, 2},
      {"one channel of two", {400, 8, 3, -44, -60, 20, -10, 0, 5000, 3, 0}, 44100, 2, 1},
      {"mono low-pass", {300, 50, 10, -40, -30, 60, 0, 1, 3000, 2, 1}, 32000, 1, 0},
      {"flange, sweep as deep as the delay", {10, 10, 100, -60, -50, 50, 0, 0, 5000, 1, 0}, 44100, 2, 2},
      {"cheap tv", {1, 1, 100, 0, 0, 0, -20, 0, 5000, 2, 1}, 44100, 2, 2},
  };
  constexpr uint32_t kFrames = 150000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> input = modtest::Tones(kFrames, c.channels, 0.0123, 0.0031);
    auto document = MakeDocument(input, c.channels, c.sampleRate);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, c.params, 0, kFrames, c.channelSelect), 0);
    const bool stereoRun = c.channelSelect == 2 && c.channels == 2;
    const std::vector<int16_t> expected =
        RingWalk(input, c.channels, stereoRun, c.channelSelect == 1 ? 1 : 0, c.sampleRate, c.params);
    ExpectSamples(ReadAll(*document), expected);
  }
}

// Delays of 6500 frames or more wrap around the ring: 200 ms at 44,100 Hz is
// 8820 frames, which reads back 8820 - 6500 = 2320 frames later.
TEST(ModulatedDelayTest, LongDelaysWrapAroundTheRing) {
  auto document = MakeDocument(Impulse(3000, 1, 10000), 1, 44100);
  ASSERT_NE(document, nullptr);
  ChorusParams p = Block(2000, 50, 0, 0, 0, 0, 1);  // depth 0: no sweep
  ASSERT_EQ(Process(*document, p, 0, 3000, 0), 0);
  std::vector<int16_t> expected(3000, 0);
  expected[0] = 10000;
  expected[2320] = 9000;
  EXPECT_EQ(ReadAll(*document), expected);
}

// The progress counter runs over the whole call: it reports at once, then
// every 5001 frames; a cancel stops in the middle of a later voice.
TEST(ModulatedDelayTest, CancelKeepsWhatWasWritten) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 1, 577);
  const ChorusParams p = Block(100, 20, 10, -30, -20, 20, 2);
  {
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    // Without undo no other progress report comes before the routine's own.
    document->SetUndoAnswers(1, 0);
    EXPECT_EQ(tsytest::RunCancelledAfter(1, [&] { return Process(*document, p, 0, 3000, 0); }), 1);
    EXPECT_EQ(ReadAll(*document), input);
  }
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  // Without undo no other progress report comes before the routine's own.
  document->SetUndoAnswers(1, 0);
  EXPECT_EQ(tsytest::RunCancelledAfter(2, [&] { return Process(*document, p, 0, 3000, 0); }), 1);
  // The second report comes at frame 5001 of the call: voice 0 ran over all
  // 3000 frames, voice 1 over frames 0 to 2000.
  ChorusParams one = p;
  one.size = 1;
  std::vector<int16_t> expected = Model(input, 1, false, 0, 8000, one);
  const std::vector<int16_t> both = Model(input, 1, false, 0, 8000, p);
  std::copy(both.begin(), both.begin() + 2001, expected.begin());
  ExpectSamples(ReadAll(*document), expected, 2);
}

TEST(ModulatedDelayTest, UndoAndMemoryFailures) {
  const std::vector<int16_t> input = modtest::StereoRamps(500, 311, 97);
  const ChorusParams p = Block(100, 20, 10, -30, -20, 20, 3);
  {
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ReadAll(*document), input);
    tsytest::ExpectDeclinedUndoChangesNothing(*document, [&] { return Process(*document, p, 0, 500, 2); });
  }
  {
    tsytest::MessageCapture messages;
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    tsyhost::FailGlobalAllocAfter(1);
    EXPECT_EQ(Process(*document, p, 0, 500, 2), -1);
    tsyhost::FailGlobalAllocAfter(0);
    EXPECT_EQ(ReadAll(*document), input);
    EXPECT_FALSE(messages.messages().empty());
  }
  {
    // The undo saved the range as kind 2 records in samples, under the name.
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Process(*document, p, 100, 300, 2), 0);
    ASSERT_EQ(document->UndoCount(), 1u);
    EXPECT_EQ(document->UndoText(0), "Chorus");
    const std::vector<UndoRecord> records = document->UndoRecords(0);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, 2u);
    EXPECT_EQ(records.back().start, 200u);
    EXPECT_EQ(records.back().count, 600u);
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*document), input);
  }
}

}  // namespace
