// Test signals of the modulation effects.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/module_support.h"

namespace modtest {

// Two unrelated channels: ramps of different steps (the shared ramp's right
// channel mirrors the left, so their mix would be silent).
inline std::vector<int16_t> StereoRamps(uint32_t frames, int32_t leftStep, int32_t rightStep) {
  const std::vector<int16_t> left = tsytest::Ramp(frames, 1, leftStep);
  const std::vector<int16_t> right = tsytest::Ramp(frames, 1, rightStep);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < frames; ++i) {
    samples[2 * i] = left[i];
    samples[2 * i + 1] = right[i];
  }
  return samples;
}

// Two sines per channel, cycles per frame as given.
inline std::vector<int16_t> Tones(uint32_t frames, uint32_t channels, double cycles1, double cycles2) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (size_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      const double a = 2.0 * M_PI * f * cycles1 * (1.0 + 0.37 * c);
      const double b = 2.0 * M_PI * f * cycles2 * (1.0 + 0.11 * c);
      samples[f * channels + c] = static_cast<int16_t>(std::lround(14000.0 * std::sin(a) + 9000.0 * std::sin(b)));
    }
  }
  return samples;
}

}  // namespace modtest
