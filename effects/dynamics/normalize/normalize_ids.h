// The control ids of dialog 30, "Normalize": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace normalize_ids {

inline constexpr int32_t kFaderTarget = 100;
inline constexpr int32_t kRadioPeak = 101;
inline constexpr int32_t kRadioRms = 102;
inline constexpr int32_t kTextTarget = 103;
inline constexpr int32_t kButtonScan = 104;
inline constexpr int32_t kTextLevels = 105;
inline constexpr int32_t kCheckUseScan = 106;
inline constexpr int32_t kComboClipping = 200;
inline constexpr int32_t kRmsControlsFirst = 200;
inline constexpr int32_t kTextIgnoreBelow = 201;
inline constexpr int32_t kFaderIgnoreBelow = 202;
inline constexpr int32_t kEditRelease = 206;
inline constexpr int32_t kSpinnerRelease = 207;
inline constexpr int32_t kEditAttack = 208;
inline constexpr int32_t kSpinnerAttack = 209;
inline constexpr int32_t kCheckEqualLoudness = 210;
inline constexpr int32_t kRmsControlsLast = 212;

}  // namespace normalize_ids
