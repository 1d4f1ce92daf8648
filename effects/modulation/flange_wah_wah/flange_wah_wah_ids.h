// The control ids of dialog 18, "Flange/Wah-Wah": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace flange_wah_wah_ids {

inline constexpr int32_t kSpinnerRate = 100;
inline constexpr int32_t kTrackbarDepth = 101;
inline constexpr int32_t kFaderWet = 102;
inline constexpr int32_t kFaderDry = 103;
inline constexpr int32_t kSpinnerCenter = 104;
inline constexpr int32_t kTrackbarResonance = 105;
inline constexpr int32_t kTextResonance = 106;
inline constexpr int32_t kLabelResonance = 107;
inline constexpr int32_t kEditRate = 200;
inline constexpr int32_t kTextDepth = 201;
inline constexpr int32_t kTextWet = 202;
inline constexpr int32_t kTextDry = 203;
inline constexpr int32_t kEditCenter = 204;
inline constexpr int32_t kLabelCenter = 1000;
inline constexpr int32_t kRadioFlange = 1001;
inline constexpr int32_t kRadioPhaser = 1002;
inline constexpr int32_t kRadioWahWah = 1003;

}  // namespace flange_wah_wah_ids
