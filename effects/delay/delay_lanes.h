// The vector pieces of the delay and reverb block loops, over the lanes of
// frame/vector_lanes.h: loads and stores that answer by value, the
// rounding of four values into 16-bit samples, and the transfer of a block
// of frames between the host's sample window and per-channel arrays. Every
// lane does the same operations in the same order as a frame by itself, so
// the results are those of the per-frame arithmetic.
//
// Load answers a wide vector by value; it is always built into its
// caller, so no call between the vector clones ever passes one and the
// calling-convention note does not apply (its warning is off in this
// header).
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/vector_lanes.h"

#if defined(__GNUC__)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using Mask4 = decltype(Lanes4{} < 0.0);

template <typename T>
[[gnu::always_inline]] inline T Load(const void* from) {
  T value;
  LoadLanes(value, from);
  return value;
}
template <typename T>
[[gnu::always_inline]] inline void Store(void* to, const T& value) {
  StoreLanes(to, value);
}

// Four values rounded to the nearest integer by the addition that
// RoundToSample makes (ties to even), into out[0 .. 3]; odd collects the
// lanes that lie outside the 16-bit range or on a half, where
// RoundToSample itself must give the answer. (The samples are stored, not
// answered: a vector of four shorts changes the calling convention on
// 32-bit x86.)
[[gnu::always_inline]] inline void RoundLanes(Lanes4 value, Mask4& odd, int16_t* out) {
  constexpr double kRound = 6755399441055744.0;  // 1.5 x 2^52
  const Lanes4 nearest = (value + kRound) - kRound;
  const Lanes4 rest = value - nearest;
  odd |= ~(value < 32766.5 && value > -32767.5) | (rest == 0.5) | (rest == -0.5);
  Store(out, __builtin_convertvector(__builtin_convertvector(nearest, Ints4), Shorts4));
}

// True when any lane of odd is set.
[[gnu::always_inline]] inline bool AnyLane(Mask4 odd) { return (odd[0] | odd[1] | odd[2] | odd[3]) != 0; }

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// The samples of count frames in the window times gIn: both channels of
// stereo frames into xL and xR, or the one channel given into xL.
void ReadFrames(const int16_t* __restrict window, uint32_t channels, uint32_t channel, bool both, uint32_t count,
                double gIn, double* __restrict xL, double* __restrict xR);

// The outputs of count frames into the window, as ReadFrames reads them.
void WriteFrames(int16_t* __restrict window, uint32_t channels, uint32_t channel, bool both, uint32_t count,
                 const int16_t* __restrict outL, const int16_t* __restrict outR);
