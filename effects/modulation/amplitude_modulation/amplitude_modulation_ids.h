// The control ids of dialog 16, "Amplitude Modulation": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace amplitude_modulation_ids {

inline constexpr int32_t kSpinnerFrequency = 100;
inline constexpr int32_t kFaderModulated = 101;
inline constexpr int32_t kFaderDry = 102;
inline constexpr int32_t kRadioSine = 103;
inline constexpr int32_t kRadioSquare = 104;
inline constexpr int32_t kCheckOutOfPhase = 105;
inline constexpr int32_t kEditFrequency = 200;
inline constexpr int32_t kTextModulated = 201;
inline constexpr int32_t kTextDry = 202;

}  // namespace amplitude_modulation_ids
