// The small numeric parts every effect shares: the constants of the
// system's own arithmetic and the conversions of a computed value into a
// 16-bit sample, one per rule.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace dsp {

// 2 pi and pi as the system computes with them: written to 11 and 12
// digits, not the doubles nearest to them. Outputs depend on these values.
inline constexpr double kTwoPi = 6.28318530718;
inline constexpr double kPi = 3.14159265356;
// Twice the 2 pi above (exact in binary): 12.56637061436.
inline constexpr double kFourPi = 2.0 * kTwoPi;
static_assert(kFourPi == 12.56637061436);

// Clamped to -32768 .. 32767.
inline int16_t ClampToSample(int64_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<int16_t>(value);
}

// Clamped to -32768 .. 32767, then truncated toward zero.
inline int16_t TruncateToSample(double value) { return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)); }

// Half away from zero by adding 0.5 toward the value's sign and truncating,
// clamped to -32768 .. 32767; not a number gives 0.
inline int16_t AddHalfToSample(double value) {
  if (value >= 0.0) {
    if (value + 0.5 > 32767.0) return 32767;
    return static_cast<int16_t>(value + 0.5);
  }
  if (value < 0.0) {
    if (value - 0.5 < -32768.0) return -32768;
    return static_cast<int16_t>(value - 0.5);
  }
  return 0;
}

// Rounded to the nearest integer, exact halves away from zero, and
// clamped to -32768 .. 32767; not a number gives 0. Unlike AddHalfToSample
// no addition rounds first.
inline int16_t RoundToSample(double value) {
  if (!(value < 32766.5)) return value >= 32766.5 ? 32767 : 0;  // the second answer is for NaN
  if (value <= -32767.5) return -32768;
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  // Adding and taking away 1.5 x 2^52 rounds to the nearest integer, ties
  // to even; the rare exact halves are then moved away from zero.
  constexpr double kRound = 6755399441055744.0;
  double nearest = (value + kRound) - kRound;
  const double rest = value - nearest;
  if (std::fabs(rest) == 0.5) [[unlikely]] {
    nearest = value < 0 ? nearest - (rest < 0) : nearest + (rest > 0);
  }
  return static_cast<int16_t>(static_cast<int32_t>(nearest));
#else
  // The fraction of a double is exact, so this rounding is exact too.
  const auto whole = static_cast<int32_t>(value);
  const double fraction = value - whole;
  return static_cast<int16_t>(whole + static_cast<int32_t>(fraction >= 0.5) - static_cast<int32_t>(fraction <= -0.5));
#endif
}

}  // namespace dsp
