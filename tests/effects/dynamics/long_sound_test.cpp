// Both block engines on sounds longer than the host's sample window, so that
// blocks reach past the window's end: the results must be those of the same
// arithmetic on the plain list of samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/dynamics/gain_engine.h"
#include "effects/dynamics/graphic_dynamics/curve_dynamics.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"
#include "tests/effects/dynamics/dynamics_fixture.h"

namespace {

using dynamics_test::MakeSound;
using dynamics_test::Samples;

// A wobbling signal that crosses zero at irregular places, below +-30000.
std::vector<int16_t> Wobble(size_t n, uint32_t seed) {
  std::vector<int16_t> out(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    const double slow = std::sin(static_cast<double>(i) * 0.013 + seed) * 20000.0;
    out[i] = static_cast<int16_t>(slow + static_cast<int32_t>(x >> 20) - 2048);
  }
  return out;
}

// Block lengths of one channel by the zero-crossing rule; previous is the
// sample before the first one.
std::vector<uint32_t> CrossingBlocks(const std::vector<int16_t>& s, uint32_t minLength, uint32_t maxLength,
                                     int32_t* previous) {
  std::vector<uint32_t> blocks;
  uint32_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    ++n;
    const bool crossing = s[i] < 0 && *previous >= 0;
    *previous = s[i];
    if (i + 1 == s.size() || n >= maxLength || (n >= minLength && crossing)) {
      blocks.push_back(n);
      n = 0;
    }
  }
  return blocks;
}

std::vector<int16_t> ChannelOf(const std::vector<int16_t>& interleaved, uint32_t channels, uint32_t c) {
  std::vector<int16_t> out;
  for (size_t i = c; i < interleaved.size(); i += channels) out.push_back(interleaved[i]);
  return out;
}

TEST(LongSound, GainEngineBlocksAcrossTheWindow) {
  // 1000 Hz: blocks of 20 to 30 samples. The gate never opens; the gain
  // approaches the closed gain 0.5 by halves, one constant gain per block.
  constexpr uint32_t kFrames = 100000;  // 200,000 samples, more than the window holds
  std::vector<int16_t> in;
  const auto left = Wobble(kFrames, 1);
  const auto right = Wobble(kFrames, 2);
  for (uint32_t i = 0; i < kFrames; ++i) {
    in.push_back(left[i]);
    in.push_back(right[i]);
  }
  auto doc = MakeSound(1000, 2, in);
  GateControl control{0, 0, 0, 40000, 0, GATE_CLOSED, 20};
  GainState state{};
  state.ratio = 1.0;
  state.curveThreshold = 1;
  state.closedGain = 0.5;
  state.gainCeiling = 1.0;
  state.releaseCoeff = 0.5;
  state.outputGain = 1.0;
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, kFrames, "Test"), 0);
  const auto out = Samples(*doc);

  int32_t previous = 0;
  for (uint32_t c = 0; c < 2; ++c) {
    const auto s = ChannelOf(in, 2, c);
    const auto blocks = CrossingBlocks(s, 20, 30, &previous);
    double g = 0.0;
    size_t i = 0;
    for (uint32_t n : blocks) {
      g = 0.5 * 0.5 + g * 0.5;
      const int64_t em = static_cast<int64_t>(g * 1000.0);
      for (uint32_t k = 0; k < n; ++k, ++i) {
        ASSERT_EQ(out[i * 2 + c], static_cast<int16_t>(s[i] * em / 1000)) << "channel " << c << " frame " << i;
      }
    }
  }
}

double LimiterTable(int i) { return i <= 60 ? std::pow(10.0, (i - 60) * 0.005) : 1.0; }

double LimiterTarget(int32_t peak) {
  if (peak < 1) return LimiterTable(840);
  double level = 200.0 * std::log10(peak * 3.0517578125e-5);
  if (level > 0.0) level = 0.0;
  const int i = static_cast<int>(level);
  return LimiterTable(-i) + (i - level) * (LimiterTable(-i + 1) - LimiterTable(-i));
}

GraphicDynamicsParams Limiter() {
  GraphicDynamicsParams p = kGraphicDynamicsPresets[4].values;  // -6 dB hard limiter
  p.attack = 0;
  p.release = 0;
  return p;
}

TEST(LongSound, CurveDynamicsMonoBlocksAcrossTheWindow) {
  // Attack and release 0: each block takes its target gain at once.
  constexpr uint32_t kFrames = 300000;
  const auto in = Wobble(kFrames, 3);
  auto doc = MakeSound(1000, 1, in);
  GraphicDynamicsParams p = Limiter();
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, kFrames, "Graphic Dynamics"), 0);
  const auto out = Samples(*doc);
  int32_t previous = 0;
  size_t i = 0;
  for (uint32_t n : CrossingBlocks(in, 20, 30, &previous)) {
    int32_t peak = 0;
    for (uint32_t k = 0; k < n; ++k) peak = std::max(peak, std::abs(static_cast<int32_t>(in[i + k])));
    const double g = LimiterTarget(peak);
    for (uint32_t k = 0; k < n; ++k, ++i) {
      ASSERT_EQ(out[i], static_cast<int16_t>(static_cast<int64_t>(in[i] * g))) << "frame " << i;
    }
  }
}

TEST(LongSound, CurveDynamicsStereoBlocksAcrossTheWindow) {
  // Sync on: both channels take the gain of the louder one, in 20-frame blocks.
  constexpr uint32_t kFrames = 100003;
  const auto left = Wobble(kFrames, 4);
  const auto right = Wobble(kFrames, 5);
  std::vector<int16_t> in;
  for (uint32_t i = 0; i < kFrames; ++i) {
    in.push_back(left[i]);
    in.push_back(right[i]);
  }
  auto doc = MakeSound(1000, 2, in);
  GraphicDynamicsParams p = Limiter();
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, kFrames, "Graphic Dynamics"), 0);
  const auto out = Samples(*doc);
  for (uint32_t first = 0; first < kFrames; first += 20) {
    const uint32_t last = std::min(first + 20, kFrames);
    int32_t peak = 0;
    for (uint32_t f = first; f < last; ++f) {
      peak = std::max({peak, std::abs(static_cast<int32_t>(left[f])), std::abs(static_cast<int32_t>(right[f]))});
    }
    const double g = LimiterTarget(peak);
    for (uint32_t f = first; f < last; ++f) {
      ASSERT_EQ(out[f * 2], static_cast<int16_t>(static_cast<int64_t>(left[f] * g))) << "frame " << f;
      ASSERT_EQ(out[f * 2 + 1], static_cast<int16_t>(static_cast<int64_t>(right[f] * g))) << "frame " << f;
    }
  }
}

}  // namespace
