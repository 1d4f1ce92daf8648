// The control ids of dialog 14, "Pitch Shift": the one list that its template
// in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace pitch_shift_ids {

inline constexpr int32_t kEditSemitones = 100;
inline constexpr int32_t kSpinnerSemitones = 101;
inline constexpr int32_t kEditCents = 102;
inline constexpr int32_t kSpinnerCents = 103;
inline constexpr int32_t kCheckPreserve = 110;
inline constexpr int32_t kCheckAntiAlias = 111;
inline constexpr int32_t kTextRatio = 120;
inline constexpr int32_t kTextLength = 121;
inline constexpr int32_t kComboMode = 200;
inline constexpr int32_t kLabelMode = 201;
inline constexpr int32_t kLabelSemitones = 202;
inline constexpr int32_t kCheckBlendEdges = 1022;

}  // namespace pitch_shift_ids
