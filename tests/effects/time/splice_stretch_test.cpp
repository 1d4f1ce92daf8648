// The splice stretcher against the arithmetic of its sizes, a brute-force
// search, a separate whole-array computation of the splicing, and the
// physical property that a stretched tone keeps its frequency.
#include "effects/time/splice_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/time/stretch_modes.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/faults.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::MakeDocument;
using tsytest::ReadAll;

StretchParams Mode(int mode, int32_t ratio, int32_t blendEdges = 0, int32_t lengthMode = kStretchChangeLength) {
  StretchParams p = StretchModeTable[mode].params;
  p.ratio = ratio;
  p.blendEdges = blendEdges;
  p.lengthMode = lengthMode;
  return p;
}

// Runs the engine as an entry procedure does, inside a progress preparation.
int32_t Stretch(tsyhost::Document& document, const StretchParams& p, uint32_t start, uint32_t length) {
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = SpliceStretch(document.sound(), &p, start, length, "Stretch");
  ProgressUnprepare(&ModuleProgress);
  return result;
}

// Noise from a small linear congruential generator: no two offsets of the
// search come close to a tie.
std::vector<int16_t> Noise(uint32_t frames, uint32_t channels, uint32_t seed, int32_t amplitude = 12000) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  uint32_t state = seed;
  for (int16_t& s : v) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int32_t>(state >> 16) % (2 * amplitude + 1) - amplitude);
  }
  return v;
}

// A few sines, as music is, plus a little noise.
std::vector<int16_t> Tones(uint32_t frames, uint32_t channels, uint32_t rate, uint32_t seed) {
  std::vector<int16_t> noise = Noise(frames, channels, seed, 500);
  std::vector<int16_t> v(noise.size());
  for (uint32_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    for (uint32_t c = 0; c < channels; ++c) {
      const double value = 8000.0 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) +
                           5000.0 * std::sin(2 * M_PI * 557.0 * t + c) + noise[f * channels + c];
      v[f * channels + c] = static_cast<int16_t>(std::lround(value));
    }
  }
  return v;
}

// ---- Derived sizes ----

struct SizeCase {
  const char* name;
  int mode;
  int32_t ratio;
  uint32_t rate;
  uint32_t length;
  int32_t blendEdges;
  int32_t lengthMode;
  SpliceSizes expected;
};

TEST(SpliceStretchSizesTest, WorkedExamples) {
  // W = segmentMs x rate / 1000, H = W / 2, h = trunc(H / r + 0.5),
  // n_out = trunc(H / h x length), F = min(H - 1, fadeMs x rate / 1000),
  // S = min(searchMs x rate / 1000, H - F), d scaled below 32 kHz.
  const SizeCase cases[] = {
      // A01, ratio 5.0: 13230 / 6615 / 1323, five times as long.
      {"A01 x5", 0, 50000, 44100, 20000, 0, 112, {13230, 6615, 1323, 100000, 661, 661, 2, 25.0f, 0, kStretchExpand}},
      // A03 at 85 %: h = trunc(3307 / 0.85 + 0.5) = 3891; n_out = trunc(3307 / 3891 x 44100) = 37481.
      {"A03 85%", 2, 8500, 44100, 44100, 0, 112, {6615, 3307, 3891, 37481, 661, 661, 2, 15.0f, 0, kStretchCompress}},
      // A10 at 120 %: h = trunc(3307 / 1.2 + 0.5) = 2756; F = 1323, S = min(1102, 1984).
      {"A10 120%",
       9,
       12000,
       44100,
       44100,
       1,
       112,
       {6615, 3307, 2756, 52916, 1323, 1102, 2, 25.0f, 882, kStretchExpand}},
      // Ratio 1.0: h = H, the same length.
      {"A02 same", 1, 10000, 44100, 30000, 0, 112, {12127, 6063, 6063, 30000, 882, 970, 2, 100.0f, 0, kStretchSame}},
      // Keep-length mode overrides the direction and keeps the length.
      {"A05 keep", 4, 8000, 44100, 30000, 0, 113, {8379, 4189, 5236, 30000, 661, 661, 2, 15.0f, 0, kStretchKeep}},
      // 22,050 Hz: searchStep 2 becomes (2 x 22050 + 22050) / 44100 = 1.
      {"A01 22k", 0, 11500, 22050, 20000, 0, 112, {6615, 3307, 2876, 22997, 330, 330, 1, 25.0f, 0, kStretchExpand}},
      // 8,000 Hz: searchStep 8 (A16) becomes (64000 + 22050) / 44100 = 1.
      {"A16 8k", 15, 7000, 8000, 5000, 0, 112, {760, 380, 543, 3499, 96, 120, 1, 20.0f, 0, kStretchCompress}},
      // 16,000 Hz: searchStep 8 becomes trunc(150050 / 44100) = 3; 4 at 22,050 Hz stays 2.
      {"A16 16k", 15, 10674, 16000, 8000, 0, 112, {1520, 760, 712, 8539, 192, 240, 3, 20.0f, 0, kStretchExpand}},
      {"A04 22k", 3, 10000, 22050, 20000, 0, 112, {4851, 2425, 2425, 20000, 330, 330, 2, 15.0f, 0, kStretchSame}},
      // The edge is no longer than the range: a 300-frame range at 44.1 kHz
      // cannot blend 882 frames (A17: W 1323, H 661, h 1322).
      {"A17 edge", 16, 5000, 44100, 300, 1, 112, {1323, 661, 1322, 150, 132, 220, 2, 10.0f, 150, kStretchCompress}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpliceSizes z;
    ASSERT_TRUE(SpliceStretchSizes(Mode(c.mode, c.ratio, c.blendEdges, c.lengthMode), c.rate, c.length, &z));
    EXPECT_EQ(z.window, c.expected.window);
    EXPECT_EQ(z.half, c.expected.half);
    EXPECT_EQ(z.hop, c.expected.hop);
    EXPECT_EQ(z.outFrames, c.expected.outFrames);
    EXPECT_EQ(z.fade, c.expected.fade);
    EXPECT_EQ(z.search, c.expected.search);
    EXPECT_EQ(z.step, c.expected.step);
    EXPECT_EQ(z.accept, c.expected.accept);
    EXPECT_EQ(z.edge, c.expected.edge);
    EXPECT_EQ(z.direction, c.expected.direction);
  }
}

TEST(SpliceStretchSizesTest, AcceptFactorIsA32BitFloat) {
  StretchParams p = Mode(0, 10000);
  p.acceptLevel = 1;
  SpliceSizes z;
  ASSERT_TRUE(SpliceStretchSizes(p, 44100, 100000, &z));
  EXPECT_EQ(z.accept, static_cast<float>(0.01));
  p.acceptLevel = 333;
  ASSERT_TRUE(SpliceStretchSizes(p, 44100, 100000, &z));
  EXPECT_EQ(z.accept, static_cast<float>(3.33));
}

TEST(SpliceStretchSizesTest, NothingToDo) {
  SpliceSizes z;
  // A03 at 85 % and 44.1 kHz: W - h = 6615 - 3891 = 2724 frames is too short...
  EXPECT_FALSE(SpliceStretchSizes(Mode(2, 8500), 44100, 2724, &z));
  // ... one more frame is enough.
  EXPECT_TRUE(SpliceStretchSizes(Mode(2, 8500), 44100, 2725, &z));
  // W <= 1: 1 ms at 1,000 Hz.
  StretchParams tiny = Mode(0, 8000);
  tiny.segmentMs = 1;
  EXPECT_FALSE(SpliceStretchSizes(tiny, 1000, 1000, &z));
  // A ratio of 0 stretches nothing.
  EXPECT_FALSE(SpliceStretchSizes(Mode(0, 0), 44100, 100000, &z));
}

// ---- The search ----

// sum over j = 0, d, ... < range of (target[j] + source[o + j])^2, in long
// double, stored as float.
float SumAt(const std::vector<float>& source, const std::vector<float>& target, uint32_t stride, uint32_t channel,
            int64_t range, int64_t step, int64_t offset) {
  long double sum = 0;
  for (int64_t j = 0; j < range; j += step) {
    const long double v = target[j * stride + channel] + source[(offset + j) * stride + channel];
    sum += v * v;
  }
  return static_cast<float>(sum);
}

float EnergyOf(const std::vector<float>& target, uint32_t stride, uint32_t channel, int64_t range, int64_t step) {
  long double sum = 0;
  for (int64_t j = 0; j < range; j += step)
    sum += static_cast<long double>(target[j * stride + channel]) * target[j * stride + channel];
  return static_cast<float>(sum);
}

int64_t BruteForceOffset(const std::vector<float>& source, const std::vector<float>& target, uint32_t stride,
                         int64_t range, int64_t step, float accept) {
  float thresholds[2];
  for (uint32_t c = 0; c < stride; ++c) thresholds[c] = accept * EnergyOf(target, stride, c, range, step);
  float best = 0.0f;
  int64_t bestOffset = 0;
  for (int64_t o = 0; o < range; o += step) {
    float sums[2];
    bool all = true;
    float total = 0.0f;
    for (uint32_t c = 0; c < stride; ++c) {
      sums[c] = SumAt(source, target, stride, c, range, step, o);
      all = all && sums[c] > thresholds[c];
      total = c == 0 ? sums[c] : total + sums[c];
    }
    if (all) return o;
    if (total > best) {
      best = total;
      bestOffset = o;
    }
  }
  return bestOffset;
}

std::vector<float> FloatNoise(size_t count, uint32_t seed) {
  std::vector<float> v(count);
  const std::vector<int16_t> n = Noise(static_cast<uint32_t>(count), 1, seed);
  for (size_t i = 0; i < count; ++i) v[i] = n[i] / 32768.0f;
  return v;
}

TEST(FindSpliceOffsetTest, MatchesABruteForceSearch) {
  for (uint32_t stride : {1u, 2u}) {
    for (int64_t range : {1, 7, 40, 121}) {
      for (int64_t step : {1, 2, 3, 8}) {
        for (float accept : {0.5f, 2.0f, 1000.0f}) {
          SCOPED_TRACE(std::to_string(stride) + " " + std::to_string(range) + " " + std::to_string(step) + " " +
                       std::to_string(accept));
          const auto seed = static_cast<uint32_t>(range * 31 + step * 7 + stride);
          const std::vector<float> source = FloatNoise(static_cast<size_t>(2 * range + 4) * stride, seed);
          const std::vector<float> target = FloatNoise(static_cast<size_t>(range + 2) * stride, seed + 99);
          std::vector<double> scratch(SpliceSearchScratch(range, step));
          const int64_t expected = BruteForceOffset(source, target, stride, range, step, accept);
          if (stride == 1) {
            EXPECT_EQ(FindSpliceOffset(source.data(), target.data(), 1, range, step, accept, scratch.data()), expected);
          } else {
            EXPECT_EQ(FindSpliceOffsetStereo(source.data(), target.data(), range, step, accept, scratch.data()),
                      expected);
          }
        }
      }
    }
  }
}

TEST(FindSpliceOffsetTest, EarlyAcceptTakesTheFirstThatPasses) {
  // range 4, step 1, target {1, 0, 0, 0}: R = 1. With source {0, 0, 0, 0, 1, 2, 0}
  // the sums are C(0) = 1, C(1) = 2, C(2) = 6, C(3) = 6.
  const std::vector<float> target = {1, 0, 0, 0};
  const std::vector<float> source = {0, 0, 0, 0, 1, 2, 0};
  std::vector<double> scratch(SpliceSearchScratch(4, 1));
  // a = 1.5: C(1) is the first above 1.5.
  EXPECT_EQ(FindSpliceOffset(source.data(), target.data(), 1, 4, 1, 1.5f, scratch.data()), 1);
  // Without an early accept the largest wins, the first of two equals.
  EXPECT_EQ(FindSpliceOffset(source.data(), target.data(), 1, 4, 1, 100.0f, scratch.data()), 2);
  // Step 2: offsets 0 and 2 over the terms 0 and 2: C(0) = 1, C(2) = 1 + 1 = 2.
  std::vector<double> scratch2(SpliceSearchScratch(4, 2));
  EXPECT_EQ(FindSpliceOffset(source.data(), target.data(), 1, 4, 2, 100.0f, scratch2.data()), 2);
  EXPECT_EQ(FindSpliceOffset(source.data(), target.data(), 1, 4, 2, 0.5f, scratch2.data()), 0);
}

TEST(FindSpliceOffsetTest, EqualSumsKeepTheFirst) {
  // C(0) = C(2) = 2 = the largest, C(1) = 1: a later candidate replaces the
  // best only when strictly larger.
  const std::vector<float> target = {0, 0, 0};
  const std::vector<float> source = {1, 0, 1, 0, 1, 0};
  std::vector<double> scratch(SpliceSearchScratch(3, 1));
  EXPECT_EQ(FindSpliceOffset(source.data(), target.data(), 1, 3, 1, 1000.0f, scratch.data()), 0);
  // A target of silence: R = 0, so the first candidate with any sound is accepted.
  const std::vector<float> late = {0, 0, 0, 0, 0, 0.25f, 0, 0, 0};
  std::vector<double> scratch4(SpliceSearchScratch(5, 1));
  const std::vector<float> silent(5, 0.0f);
  EXPECT_EQ(FindSpliceOffset(late.data(), silent.data(), 1, 5, 1, 1000.0f, scratch4.data()), 1);
  // All sums 0: offset 0.
  const std::vector<float> quiet(12, 0.0f);
  EXPECT_EQ(FindSpliceOffset(quiet.data(), silent.data(), 1, 5, 1, 1.0f, scratch4.data()), 0);
}

TEST(FindSpliceOffsetTest, StereoAcceptsEarlyOnlyWhenBothChannelsPass) {
  // Range 3, step 1, both targets {1, 0, 0}: R = 1 per channel, T = 2 with
  // a = 2. Source left {0, 0, 1, 2, 0}: C = 2, 6, 8; right {0, 0, 0, 0, 3}:
  // C = 1, 1, 10. Offset 1 passes on the left only, offset 2 on both.
  const std::vector<float> target = {1, 1, 0, 0, 0, 0};
  const std::vector<float> source = {0, 0, 0, 0, 1, 0, 2, 0, 0, 3};
  std::vector<double> scratch(SpliceSearchScratch(3, 1));
  EXPECT_EQ(FindSpliceOffsetStereo(source.data(), target.data(), 3, 1, 2.0f, scratch.data()), 2);
  // a = 5.5: only the left passes at 1 (6) and at 2 (8), the right (10) at 2.
  EXPECT_EQ(FindSpliceOffsetStereo(source.data(), target.data(), 3, 1, 5.5f, scratch.data()), 2);
  // a = 9: no offset passes on both; the sums 3, 7, 18 make 2 the best.
  EXPECT_EQ(FindSpliceOffsetStereo(source.data(), target.data(), 3, 1, 9.0f, scratch.data()), 2);
  // The left alone would have been accepted at 1.
  std::vector<float> left = {1, 0, 0};
  std::vector<float> leftSource = {0, 0, 1, 2, 0};
  EXPECT_EQ(FindSpliceOffset(leftSource.data(), left.data(), 1, 3, 1, 2.0f, scratch.data()), 1);
}

// ---- Small steps ----

TEST(SpliceStepsTest, FadeWindowWeightsSumToOne) {
  const int64_t W = 21, H = 10, F = 4;
  std::vector<float> w(W);
  BuildFadeWindow(w.data(), W, H, F);
  for (int64_t j = 0; j < F; ++j) EXPECT_FLOAT_EQ(w[j] + w[H + j], 1.0f) << j;
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[2], 0.5f);
  for (int64_t i = F; i <= H; ++i) EXPECT_EQ(w[i], 1.0f) << i;
  EXPECT_EQ(w[H + 1], 0.75f);
  EXPECT_EQ(w[H + F], 0.0f);
  for (int64_t i = H + F + 1; i < W; ++i) EXPECT_EQ(w[i], 0.0f) << i;
  // Without a fade the window stays at 1.
  BuildFadeWindow(w.data(), W, H, 0);
  for (float x : w) EXPECT_EQ(x, 1.0f);
}

TEST(SpliceStepsTest, InterpolateAndCrossfade) {
  // Two frames of two channels from four: p = k x 4 / 2 gives frames 0 and 2.
  const std::vector<float> source = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14};
  std::vector<float> out(4, -1.0f);
  InterpolateFrames(source.data() + 1, 4, out.data() + 1, 2, 2);
  EXPECT_EQ(out, (std::vector<float>{-1, 10, -1, 12}));
  // Four from two: p = 0.5, 1.0, 1.5.
  std::vector<float> up(8, -1.0f);
  InterpolateFrames(source.data(), 2, up.data(), 4, 2);
  EXPECT_EQ(up, (std::vector<float>{0, -1, 0.5f, -1, 1, -1, 1.5f, -1}));

  // Crossfade over 4 frames of the left channel: t = 0, 0.25, 0.5, 0.75.
  const std::vector<float> a = {8, 8, 8, 8, 8, 8, 8, 8};
  std::vector<float> b = {0, 5, 0, 5, 0, 5, 0, 5};
  CrossfadeFrames(a.data(), b.data(), b.data(), 4, 2, 1);
  EXPECT_EQ(b, (std::vector<float>{8, 5, 6, 5, 4, 5, 2, 5}));

  std::vector<float> frames = {1, 2, 3, 4, 5, 6};
  ReverseFrames(frames.data(), 3, 2);
  EXPECT_EQ(frames, (std::vector<float>{5, 6, 3, 4, 1, 2}));
}

// ---- Whole runs against a separate computation ----

// The splice steps as a computation on whole arrays: the input window is a
// view of the signal at start + k h, the output the first H accumulator
// frames of every step. EXPAND works on the range mirrored in time and
// reverses the result.
std::vector<int16_t> Reference(const std::vector<int16_t>& x, uint32_t ch, uint32_t start, uint32_t length,
                               const SpliceSizes& z) {
  const int64_t frames = static_cast<int64_t>(x.size() / ch);
  const int64_t end = int64_t{start} + length - 1;
  const int64_t last = int64_t{start} + z.outFrames - 1;
  const bool expand = z.direction == kStretchExpand;
  const int64_t W = z.window, H = z.half, h = z.hop, F = z.fade;
  auto signal = [&](int64_t m, uint32_t c) -> float {
    const int64_t f = expand ? start + end - m : m;
    if (f < 0 || f >= frames) return 0.0f;
    return x[static_cast<size_t>(f * ch + c)] / 32768.0f;
  };
  std::vector<float> w(W, 1.0f);
  for (int64_t i = 0; i < F; ++i) w[i] = static_cast<float>(i) / static_cast<float>(F);
  for (int64_t j = 1; j <= F; ++j) w[H + j] = static_cast<float>(F - j) / static_cast<float>(F);
  for (int64_t i = H + F + 1; i < W; ++i) w[i] = 0.0f;

  std::vector<float> acc(static_cast<size_t>(W * ch), 0.0f);
  std::vector<float> window(static_cast<size_t>(W * ch));
  std::vector<float> out(static_cast<size_t>(z.outFrames * ch), 0.0f);
  for (int64_t k = 0; start + k * H <= last; ++k) {
    for (int64_t i = 0; i < W; ++i) {
      for (uint32_t c = 0; c < ch; ++c) window[i * ch + c] = signal(start + k * h + i, c);
    }
    const int64_t o = k == 0 ? 0 : BruteForceOffset(window, acc, ch, z.search, z.step, z.accept);
    for (uint32_t c = 0; c < ch; ++c) {
      for (int64_t j = 0; j < F; ++j) acc[j * ch + c] += window[(o + j) * ch + c] * (k == 0 ? 1.0f : w[j]);
      for (int64_t j = F; j < H; ++j) acc[j * ch + c] = window[(o + j) * ch + c];
      for (int64_t j = 0; j < F; ++j) acc[(H + j) * ch + c] += window[(o + H + j) * ch + c] * w[H + j];
    }
    for (int64_t i = 0; i < H; ++i) {
      const int64_t q = start + k * H + i;
      if (q > last) break;
      const int64_t at = expand ? start + last - q : q;
      for (uint32_t c = 0; c < ch; ++c) out[(at - start) * ch + c] = acc[i * ch + c];
    }
    std::vector<float> shifted(acc.size(), 0.0f);
    std::copy(acc.begin() + H * ch, acc.end(), shifted.begin());
    acc = shifted;
  }
  std::vector<int16_t> sound(x.begin(), x.begin() + start * ch);
  for (float v : out) {
    sound.push_back(static_cast<int16_t>(std::clamp(std::round(static_cast<double>(v) * 32768.0), -32768.0, 32767.0)));
  }
  sound.insert(sound.end(), x.begin() + (end + 1) * ch, x.end());
  return sound;
}

void ExpectClose(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, int tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  int shown = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance && shown++ < 8) {
      ADD_FAILURE() << "sample " << i << ": " << actual[i] << " expected " << expected[i];
    }
  }
}

struct RunCase {
  int mode;
  int32_t ratio;
  uint32_t channels;
  int32_t channelSelect;
  uint32_t start;
  uint32_t length;
  uint32_t after;  // frames after the range
};

TEST(SpliceStretchTest, MatchesTheWholeArrayComputation) {
  // 8,000 Hz keeps the runs small: A03 has W = 1200, H = 600, F = S = 120.
  const RunCase cases[] = {
      {2, 8500, 1, 0, 300, 5000, 700}, {2, 7000, 2, 2, 0, 4000, 500},    {9, 12000, 2, 0, 1000, 3000, 900},
      {2, 13000, 1, 0, 100, 4500, 0},  {13, 5000, 2, 1, 250, 3000, 300}, {0, 20000, 1, 0, 0, 3000, 100},
      {1, 10000, 2, 2, 50, 5000, 400}, {16, 15000, 2, 2, 10, 1500, 10},  {6, 9000, 1, 0, 0, 2500, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " ratio " + std::to_string(c.ratio) + " channels " +
                 std::to_string(c.channels));
    const uint32_t frames = c.start + c.length + c.after;
    const std::vector<int16_t> input = Noise(frames, c.channels, c.mode * 100 + c.ratio);
    auto document = MakeDocument(input, c.channels, 8000);
    ASSERT_NE(document, nullptr);
    document->SetChannelSelect(c.channelSelect);
    const StretchParams p = Mode(c.mode, c.ratio);
    SpliceSizes z;
    ASSERT_TRUE(SpliceStretchSizes(p, 8000, c.length, &z));
    ASSERT_EQ(Stretch(*document, p, c.start, c.length), 0);
    EXPECT_EQ(document->length(), frames - c.length + z.outFrames);
    ExpectClose(ReadAll(*document), Reference(input, c.channels, c.start, c.length, z), 1);
  }
}

// n_out = trunc(H / h x length) with h = trunc(H / r + 0.5), worked out here
// for A03 at 8,000 Hz (H = 600); the frames around the range keep their values.
TEST(SpliceStretchTest, OutputLengthsAndUntouchedSurroundings) {
  const int32_t ratios[] = {5000, 7777, 9999, 10001, 12000, 15000, 30000, 50000};
  for (int32_t ratio : ratios) {
    for (uint32_t channels : {1u, 2u}) {
      const uint32_t start = 123, length = 4321, after = 777;
      SCOPED_TRACE(std::to_string(ratio) + " " + std::to_string(channels));
      const double hop = std::trunc(600.0 / (ratio * 0.0001) + 0.5);
      const auto outFrames = static_cast<uint32_t>(std::trunc(600.0 / std::min(hop, 1200.0) * length));
      const std::vector<int16_t> input = tsytest::Ramp(start + length + after, channels, 17);
      auto document = MakeDocument(input, channels, 8000);
      ASSERT_NE(document, nullptr);
      document->SetChannelSelect(0);  // a change of length takes both channels anyway
      ASSERT_EQ(Stretch(*document, Mode(2, ratio), start, length), 0);
      ASSERT_EQ(document->length(), start + outFrames + after);
      const std::vector<int16_t> out = ReadAll(*document);
      for (size_t i = 0; i < size_t{start} * channels; ++i) ASSERT_EQ(out[i], input[i]) << i;
      for (size_t i = 0; i < size_t{after} * channels; ++i) {
        ASSERT_EQ(out[(start + outFrames) * channels + i], input[(start + length) * channels + i]) << i;
      }
    }
  }
}

TEST(SpliceStretchTest, CompressBeginsWithTheRangeUnchanged) {
  // The first step copies the first H frames without a search.
  const std::vector<int16_t> input = Tones(20000, 2, 8000, 5);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Stretch(*document, Mode(2, 8000), 1000, 15000), 0);
  const std::vector<int16_t> out = ReadAll(*document);
  for (size_t i = 0; i < (1000 + 600) * 2; ++i) ASSERT_EQ(out[i], input[i]) << i;
}

TEST(SpliceStretchTest, RangeTooShortIsLeftAlone) {
  // A03 at 85 % and 8,000 Hz: W = 1200, h = trunc(600 / 0.85 + 0.5) = 706,
  // so a range of W - h = 494 frames is too short.
  const std::vector<int16_t> input = Noise(2000, 2, 3);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Stretch(*document, Mode(2, 8500), 100, 494), 0);
  EXPECT_EQ(ReadAll(*document), input);
  // The undo of the range was made before the sizes were known.
  ASSERT_EQ(document->UndoCount(), 1u);
  EXPECT_EQ(document->UndoRecords(0).back().kind, 2u);
}

TEST(SpliceStretchTest, SameKeepsTheLength) {
  const std::vector<int16_t> input = Tones(12000, 2, 8000, 9);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Stretch(*document, Mode(2, 10000), 500, 10000), 0);
  EXPECT_EQ(document->length(), 12000u);
  const std::vector<int16_t> out = ReadAll(*document);
  EXPECT_NE(out, input);
  for (size_t i = 0; i < (500 + 600) * 2; ++i) ASSERT_EQ(out[i], input[i]) << i;
  for (size_t i = 10500 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], input[i]) << i;
}

TEST(SpliceStretchTest, KeepLengthLeavesTheOtherChannelBitForBit) {
  const std::vector<int16_t> input = Tones(9000, 2, 8000, 11);
  for (int32_t selected : {0, 1}) {
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    document->SetChannelSelect(selected);
    ASSERT_EQ(Stretch(*document, Mode(2, 8000, 0, kStretchKeepLength), 200, 8000), 0);
    ASSERT_EQ(document->length(), 9000u);
    const std::vector<int16_t> out = ReadAll(*document);
    const int other = 1 - selected;
    size_t changed = 0;
    for (size_t f = 0; f < 9000; ++f) {
      ASSERT_EQ(out[f * 2 + other], input[f * 2 + other]) << f;
      changed += out[f * 2 + selected] != input[f * 2 + selected];
    }
    EXPECT_GT(changed, 1000u);
  }
}

TEST(SpliceStretchTest, EdgeBlendStartsAndEndsOnTheUnprocessedData) {
  // Expanding: the first output frame comes from the last step, so without
  // the blend it differs from the range's first frame.
  const uint32_t start = 400, length = 6000, rate = 8000;
  const std::vector<int16_t> input = Tones(start + length + 500, 2, rate, 21);
  const StretchParams plain = Mode(2, 13000, 0);
  const StretchParams blended = Mode(2, 13000, 1);
  SpliceSizes z;
  ASSERT_TRUE(SpliceStretchSizes(blended, rate, length, &z));
  const int64_t E = 20 * rate / 1000;
  ASSERT_EQ(z.edge, E);

  auto unblended = MakeDocument(input, 2, rate);
  auto document = MakeDocument(input, 2, rate);
  ASSERT_NE(unblended, nullptr);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Stretch(*unblended, plain, start, length), 0);
  ASSERT_EQ(Stretch(*document, blended, start, length), 0);
  const std::vector<int16_t> processed = ReadAll(*unblended);
  const std::vector<int16_t> out = ReadAll(*document);
  ASSERT_EQ(out.size(), processed.size());
  for (uint32_t c = 0; c < 2; ++c) {
    EXPECT_EQ(out[start * 2 + c], input[start * 2 + c]);
    EXPECT_NE(processed[start * 2 + c], input[start * 2 + c]);
  }
  // Head: processed x t + unprocessed x (1 - t); tail: unprocessed x t +
  // processed x (1 - t), t = k / E; within a step of the 16-bit rounding.
  const int64_t last = start + z.outFrames - 1;
  for (int64_t k = 0; k < E; ++k) {
    const double t = static_cast<double>(k) / E;
    for (uint32_t c = 0; c < 2; ++c) {
      const size_t head = (start + k) * 2 + c;
      EXPECT_NEAR(out[head], input[head] * (1 - t) + processed[head] * t, 1.5) << k;
      const size_t tail = (last - E + 1 + k) * 2 + c;
      const size_t unprocessed = (start + length - E + k) * 2 + c;
      EXPECT_NEAR(out[tail], processed[tail] * (1 - t) + input[unprocessed] * t, 1.5) << k;
    }
  }
  // Between the edges the blend changes nothing.
  for (int64_t f = start + E; f <= last - E; ++f) ASSERT_EQ(out[f * 2], processed[f * 2]) << f;
}

TEST(SpliceStretchTest, CancelHalfWayThroughACompress) {
  // A03 at 50 % and 8,000 Hz: H = 600, h = 1200; 12000 frames become 6000
  // in 10 steps. Cancelling at the 5th report leaves 4 steps written.
  const uint32_t start = 300, length = 12000, after = 400;
  const std::vector<int16_t> input = Noise(start + length + after, 2, 77);
  auto full = MakeDocument(input, 2, 8000);
  ASSERT_NE(full, nullptr);
  full->SetUndoAnswers(1, 0);
  ASSERT_EQ(Stretch(*full, Mode(2, 5000), start, length), 0);
  const std::vector<int16_t> finished = ReadAll(*full);

  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  document->SetUndoAnswers(1, 0);  // no undo: the run's own reports are the only ones
  tsyhost::CancelOnceAtUpdate(5);
  const int32_t result = Stretch(*document, Mode(2, 5000), start, length);
  tsyhost::CancelOnceAtUpdate(0);
  tsyhost::ClearCancel();
  // The cut after the cancel is the last step that ran.
  EXPECT_EQ(result, 0);
  ASSERT_EQ(document->length(), start + 6000 + after);
  const std::vector<int16_t> out = ReadAll(*document);
  const size_t processedEnd = (start + 4 * 600) * 2;
  for (size_t i = 0; i < processedEnd; ++i) ASSERT_EQ(out[i], finished[i]) << i;
  for (size_t i = processedEnd; i < (start + 6000) * 2; ++i) ASSERT_EQ(out[i], input[i]) << i;
  for (size_t i = 0; i < after * 2; ++i) ASSERT_EQ(out[(start + 6000) * 2 + i], input[(start + length) * 2 + i]);
}

TEST(SpliceStretchTest, CancelledExpandAnswersCancelled) {
  const std::vector<int16_t> input = Noise(8000, 1, 5);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  document->SetUndoAnswers(1, 0);
  // The insert reports once (its first percent) before the run's first report.
  tsyhost::CancelOnceAtUpdate(3);
  const int32_t result = Stretch(*document, Mode(2, 15000), 0, 8000);
  tsyhost::CancelOnceAtUpdate(0);
  tsyhost::ClearCancel();
  EXPECT_EQ(result, -20);
  EXPECT_GT(document->length(), 8000u);
}

// ---- Undo and failures ----

TEST(SpliceStretchTest, UndoRestoresTheSoundExactly) {
  for (int32_t ratio : {6000, 14000}) {
    SCOPED_TRACE(ratio);
    const std::vector<int16_t> input = Tones(9000, 2, 8000, 3);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    const uint32_t start = 700, length = 7000;
    SpliceSizes z;
    ASSERT_TRUE(SpliceStretchSizes(Mode(2, ratio, 1), 8000, length, &z));
    ASSERT_EQ(Stretch(*document, Mode(2, ratio, 1), start, length), 0);
    ASSERT_EQ(document->UndoCount(), 1u);
    EXPECT_EQ(document->UndoText(0), "Stretch");
    const std::vector<UndoRecord> records = document->UndoRecords(0);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, 1u);
    EXPECT_EQ(records[1].kind, 0u);
    EXPECT_EQ(records[2].kind, 2u);
    EXPECT_EQ(records[2].start, start * 2);
    EXPECT_EQ(records[2].count, length * 2);
    const auto out = static_cast<uint32_t>(z.outFrames);
    if (ratio > 10000) {
      // Space inserted after the range, in frames.
      EXPECT_EQ(records[3].kind, 4u);
      EXPECT_EQ(records[3].start, start + length);
      EXPECT_EQ(records[3].count, out - length);
    } else {
      // The surplus cut, in samples.
      EXPECT_EQ(records[3].kind, 9u);
      EXPECT_EQ(records[3].start, (start + out) * 2);
      EXPECT_EQ(records[3].count, (length - out) * 2);
    }
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*document), input);
  }
}

TEST(SpliceStretchTest, DeclinedUndoWritesNoRecords) {
  const std::vector<int16_t> input = Noise(6000, 1, 8);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  document->SetUndoAnswers(1, 0);
  ASSERT_EQ(Stretch(*document, Mode(2, 7000), 0, 6000), 0);
  EXPECT_EQ(document->UndoCount(), 0u);
  EXPECT_LT(document->length(), 6000u);
}

TEST(SpliceStretchTest, UndoCancelledChangesNothing) {
  const std::vector<int16_t> input = Noise(6000, 2, 9);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(ReadAll(*document), input);
  tsytest::ExpectDeclinedUndoChangesNothing(*document, [&] { return Stretch(*document, Mode(2, 7000), 0, 6000); });
}

TEST(SpliceStretchTest, LowMemoryFreesAndAnswersMinusOne) {
  const std::vector<int16_t> input = Noise(6000, 2, 10);
  for (uint32_t failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    tsytest::MessageCapture messages;
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    document->SetUndoAnswers(1, 0);
    tsyhost::FailGlobalAllocAfter(failing);
    const int32_t result = Stretch(*document, Mode(2, 12000, 1), 0, 6000);
    tsyhost::FailGlobalAllocAfter(0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadAll(*document), input);
    EXPECT_EQ(messages.messages().size(), 1u);
  }
}

TEST(SpliceStretchTest, FullTempSpaceStopsInsertAndCut) {
  const std::vector<int16_t> input = Noise(6000, 2, 12);
  {
    // No room to insert: the host's status after the message, nothing changed.
    tsytest::MessageCapture messages;
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    document->SetWriteLimit(1);
    const int32_t result = Stretch(*document, Mode(2, 12000), 0, 6000);
    EXPECT_LT(result, 0);
    EXPECT_NE(result, -20);
    EXPECT_EQ(ReadAll(*document), input);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, "You do not have enough temporary disk space to complete the operation.");
  }
  {
    // The cut fails as on a full disk: -1 after the message. (A cut at the
    // end needs no new space; the host's hook makes it fail.)
    tsytest::MessageCapture messages;
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    tsyhost::FailTempSpaceAfter(1);
    EXPECT_EQ(Stretch(*document, Mode(2, 8000), 0, 6000), -1);
    tsyhost::FailTempSpaceAfter(0);
    EXPECT_EQ(document->length(), 6000u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, "An error has occured while reducing the size of the temporary file.");
  }
}

// ---- A physical check ----

// The frequency of the strongest component between lo and hi Hz, by a
// scan of the Hann-windowed spectrum in 0.1 Hz steps.
double PeakFrequency(const std::vector<int16_t>& samples, uint32_t channels, size_t first, size_t count, uint32_t rate,
                     double lo, double hi) {
  std::vector<double> x(count);
  for (size_t i = 0; i < count; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (count - 1));
    x[i] = samples[(first + i) * channels] * hann;
  }
  double bestFrequency = lo;
  double bestPower = -1.0;
  for (double f = lo; f <= hi; f += 0.1) {
    // Goertzel.
    const double coefficient = 2.0 * std::cos(2 * M_PI * f / rate);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x) {
      const double s0 = v + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      bestFrequency = f;
    }
  }
  return bestFrequency;
}

TEST(SpliceStretchTest, AToneKeepsItsFrequency) {
  const uint32_t rate = 44100, frames = 66150;  // 1.5 s
  std::vector<int16_t> tone(frames * 2);
  for (uint32_t f = 0; f < frames; ++f) {
    const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * 440.0 * f / rate)));
    tone[f * 2] = v;
    tone[f * 2 + 1] = v;
  }
  for (int32_t ratio : {15000, 7000}) {
    SCOPED_TRACE(ratio);
    auto document = MakeDocument(tone, 2, rate);
    ASSERT_NE(document, nullptr);
    document->SetUndoAnswers(1, 0);
    ASSERT_EQ(Stretch(*document, Mode(2, ratio), 0, frames), 0);
    const double lengthRatio = static_cast<double>(document->length()) / frames;
    EXPECT_NEAR(lengthRatio, ratio * 0.0001, 0.001);
    const std::vector<int16_t> out = ReadAll(*document);
    const size_t count = document->length() / 2;
    const double frequency = PeakFrequency(out, 2, count / 2, count / 2 - 1, rate, 380.0, 500.0);
    EXPECT_NEAR(frequency, 440.0, 4.4);
  }
}

}  // namespace
