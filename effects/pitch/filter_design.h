// Equiripple linear-phase FIR design for the resampler's anti-alias filter.
//
//   DesignLowPass:  pass edge, stop edge, rate, attenuation
//        |  length estimate (Herrmann-Kaiser), ripple 0.25 dB, weights
//        v
//   DesignEquiripple: dense grid over the bands, initial extremal set
//        |
//        v
//   RemezExchange:  multiple exchange until the extremal set settles
//        |
//        v
//   cosine series -> symmetric impulse response (N taps)
//
// Frequencies are in Hz for DesignLowPass and in fractions of the sample
// rate (0 to 0.5) for DesignEquiripple. Only symmetric (even-symmetric)
// impulse responses are designed.
#pragma once

#include <cstdint>

#include "frame/host_block.h"
#include "frame/run_result.h"

// Results of the design routines.
constexpr int32_t kDesignDone = 0;
constexpr int32_t kDesignNoMemory = -1;
constexpr int32_t kDesignNoConvergence = -2;
constexpr int32_t kDesignBadLength = -3;
constexpr int32_t kDesignImpossible = -4;
// Cancelled at the progress bar: kResultCancelled.

constexpr int32_t kDesignMinTaps = 3;
constexpr int32_t kDesignMaxTaps = 200;
constexpr int32_t kDesignMaxCosines = 101;
constexpr int32_t kDesignMaxGrid = 1648;
constexpr int32_t kDesignMaxIterations = 25;

// A designed filter: taps doubles, symmetric, in global memory. The filter
// driver frees it with FreeFirCoefficients after filtering (or it is freed
// with the record).
struct FirCoefficients {
  HostBlock memory;
  double* taps;
  int32_t count;
};

void FreeFirCoefficients(FirCoefficients* filter);

// Work arrays of one design, sized for the longest filter.
struct RemezWork {
  int32_t cosines;    // M: cosine terms of the amplitude function
  int32_t gridCount;  // G: points of the dense grid
  double grid[kDesignMaxGrid];
  double desired[kDesignMaxGrid];
  double weight[kDesignMaxGrid];
  double error[kDesignMaxGrid];
  int32_t extremal[kDesignMaxCosines + 1];  // 0-based grid indices, M + 1 of them
  int32_t candidate[kDesignMaxGrid];
  double x[kDesignMaxCosines + 1];   // cos(2 pi f) at the extremal frequencies
  double y[kDesignMaxCosines + 1];   // the interpolated values there
  double ad[kDesignMaxCosines + 1];  // barycentric weights
  double deviation;                  // weighted deviation of the last iteration
  int32_t iterations;
};

// Fills result with a low-pass filter; all values in Hz and dB. 0, or -1 no
// memory, -2 no convergence (also after the retry at N + N/10 taps), -3
// length outside 3..200, -4 impossible specification, -20 cancelled.
[[nodiscard]] int32_t DesignLowPass(FirCoefficients* result, double passEdge, double stopEdge, double rate,
                                    double attenuation);

// The equiripple driver: bands pairs of edges (fractions of the rate), the
// desired value and weight of each band. deviations (may be null) receives
// the achieved deviation of each band in dB: the ripple 20 log10(1 + d) in
// bands with a non-zero desired value, 20 log10(d) in the others. A band
// that keeps no grid point (the point at half the rate is dropped for even
// tap counts) makes the requested design impossible (-4).
[[nodiscard]] int32_t DesignEquiripple(int32_t taps, int32_t bands, int32_t gridDensity, FirCoefficients* result,
                                       const double* edges, const double* desired, const double* weights,
                                       double* deviations);

// The exchange iteration on a prepared grid and initial extremal set. 0 when
// the set settled or the iterations ran out, -2 when the deviation stopped
// growing or an interpolation denominator vanished, -20 when cancelled.
[[nodiscard]] int32_t RemezExchange(RemezWork* work);
