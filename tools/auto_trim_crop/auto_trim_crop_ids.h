// The control ids of dialog 24, "Auto Trim/Crop": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace auto_trim_crop_ids {

inline constexpr int32_t kComboFunction = 100;
inline constexpr int32_t kSpinnerFadeIn = 101;
inline constexpr int32_t kSpinnerFadeOut = 102;
inline constexpr int32_t kFaderRelease = 103;
inline constexpr int32_t kFaderAttack = 104;
inline constexpr int32_t kEditFadeIn = 105;
inline constexpr int32_t kEditFadeOut = 106;
inline constexpr int32_t kTextRelease = 107;
inline constexpr int32_t kTextAttack = 108;
inline constexpr int32_t kLabelRelease = 109;
inline constexpr int32_t kLabelAttack = 110;
inline constexpr int32_t kLabelFadeIn = 111;
inline constexpr int32_t kLabelFadeOut = 112;
inline constexpr int32_t kSpinnerSilence = 113;
inline constexpr int32_t kEditSilence = 114;
inline constexpr int32_t kLabelSilence = 115;
inline constexpr int32_t kSpinnerTail = 116;
inline constexpr int32_t kEditTail = 117;
inline constexpr int32_t kLabelTail = 118;

}  // namespace auto_trim_crop_ids
