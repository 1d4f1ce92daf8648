// The control ids of dialog 29, "Multi-Band Dynamics": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace multi_band_dynamics_ids {

// Compile-time integers that tie the controls of one dialog template to the code that reads and
// fills them. Nothing here holds state, so renumbering a control means changing it here and in the
// template together.
inline constexpr int32_t kFaderThreshold = 101;
inline constexpr int32_t kFaderOutputGain = 102;
inline constexpr int32_t kTrackBands = 104;
inline constexpr int32_t kEditRelease = 105;
inline constexpr int32_t kSpinRelease = 106;
inline constexpr int32_t kCheckSync = 107;
inline constexpr int32_t kCheckApplyToAll = 108;
inline constexpr int32_t kEditAttack = 109;
inline constexpr int32_t kSpinAttack = 110;
inline constexpr int32_t kTrackAmount = 111;
inline constexpr int32_t kTrackWidth = 113;
inline constexpr int32_t kEditFrequency = 114;
inline constexpr int32_t kSpinFrequency = 115;
inline constexpr int32_t kFaderGain = 116;
inline constexpr int32_t kTextGain = 117;
inline constexpr int32_t kLabelFrequency = 118;
inline constexpr int32_t kTextOutputGain = 202;
inline constexpr int32_t kTextBands = 204;
inline constexpr int32_t kTextAmount = 210;
inline constexpr int32_t kTextThreshold = 211;
inline constexpr int32_t kTextWidth = 212;
inline constexpr int32_t kButtonGetThreshold = 213;
inline constexpr int32_t kLabelWidth = 214;
inline constexpr int32_t kGraph = 215;
inline constexpr int32_t kComboType = 300;
// Both ends are inclusive: 350 to 363 is a run of 14 ids, so a loop over the labels has to use <=.
inline constexpr int32_t kFirstGraphLabel = 350;
inline constexpr int32_t kLastGraphLabel = 363;
// Consecutive ids, one per possible band: id minus kRadioFirstBand gives 0 to 3, a valid index
// into MultiBandParams::band.
inline constexpr int32_t kRadioFirstBand = 1010;
inline constexpr int32_t kRadioLastBand = 1013;

}  // namespace multi_band_dynamics_ids
