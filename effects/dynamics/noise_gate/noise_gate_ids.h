// The control ids of dialog 20, "Noise Gate": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace noise_gate_ids {

inline constexpr int32_t kFaderThreshold = 101;
inline constexpr int32_t kSpinnerRelease = 102;
inline constexpr int32_t kSpinnerAttack = 103;
inline constexpr int32_t kEditRelease = 202;
inline constexpr int32_t kEditAttack = 203;
inline constexpr int32_t kTextThreshold = 204;

}  // namespace noise_gate_ids
