// The control ids of dialog 26, "Auto Region": the one list that its template
// in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace auto_region_ids {

// Each number must be unique within the dialog, because GetDlgItem and SendDlgItemMessage find a
// control by its id alone.
inline constexpr int32_t kSpinnerMinBeat = 101;
inline constexpr int32_t kFaderRelease = 102;
inline constexpr int32_t kFaderAttack = 103;
inline constexpr int32_t kFaderMinLevel = 104;
inline constexpr int32_t kEditMinBeat = 201;
inline constexpr int32_t kTextRelease = 202;
inline constexpr int32_t kTextAttack = 203;
inline constexpr int32_t kTextMinLevel = 204;
inline constexpr int32_t kEditBeats = 205;
inline constexpr int32_t kEditMeasures = 206;
inline constexpr int32_t kSpinnerBeats = 207;
inline constexpr int32_t kSpinnerMeasures = 208;
// Keep this id out of kLevelControls and kTempoControls, or the box would disable itself in one of
// the modes.
inline constexpr int32_t kCheckTempo = 209;
inline constexpr int32_t kCheckReleasePoint = 210;
inline constexpr int32_t kLabelAttackMore = 250;
inline constexpr int32_t kLabelAttackLess = 251;
inline constexpr int32_t kLabelReleaseMore = 252;
inline constexpr int32_t kLabelReleaseLess = 253;
// The dialog procedure's enable lists hold the ids from here to kLabelMeasures as bare numbers, so
// renumbering one compiles without complaint but leaves its label out of the mode switch.
inline constexpr int32_t kLabelMinBeat = 300;
inline constexpr int32_t kLabelRelease = 301;
inline constexpr int32_t kLabelAttack = 302;
inline constexpr int32_t kLabelMinLevel = 303;
inline constexpr int32_t kLabelBeats = 304;
inline constexpr int32_t kLabelMeasures = 306;

}  // namespace auto_region_ids
