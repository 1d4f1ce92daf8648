// The one-period sine of the modulation effects (Amplitude Modulation and
// the modulated delay line): sin and cos of k x 2 pi / N for k = 0 .. N - 1,
// computed by the library frame by frame, or read from a table of one
// period filled with the very same values, so both give the same output.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/dsp.h"
#include "frame/host_block.h"
#include "frame/math.h"

// Largest period tabled: 8 MB of doubles per wave.
inline constexpr uint32_t kMaxTabledPeriod = 1u << 20;

// A table pays only for a run longer than one period, and a period above
// the limit is always computed.
inline bool TablesPeriod(uint64_t frames, uint64_t period) { return frames > period && period <= kMaxTabledPeriod; }

// Straight from the library, with step = 2 pi / N ...
struct ComputedSine {
  double step;
  double Sin(uint32_t k) const { return tsymath::Sin(k * step); }
  double Cos(uint32_t k) const { return tsymath::Cos(k * step); }
};

inline ComputedSine SineOfPeriod(uint32_t period) { return {dsp::kTwoPi / period}; }

// ... or from the tables.
struct TabledSine {
  const double* sine;
  const double* cosine;
  double Sin(uint32_t k) const { return sine[k]; }
  double Cos(uint32_t k) const { return cosine[k]; }
};

// waves x period doubles of host memory, filled wave by wave: entry
// w x period + k holds value(w, k). Empty when the memory is not there; the
// caller then computes every value, as it would anyway.
template <typename Value>
HostBlock TabulatePeriod(uint32_t period, uint32_t waves, Value value) {
  HostBlock memory = HostBlock::Allocate(static_cast<size_t>(period) * waves * sizeof(double));
  if (!memory) return memory;
  double* table = memory.as<double>();
  for (uint32_t w = 0; w < waves; ++w) {
    for (uint32_t k = 0; k < period; ++k) table[static_cast<size_t>(w) * period + k] = value(w, k);
  }
  return memory;
}
