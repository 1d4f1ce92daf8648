// The control ids of dialog 17, "Gapper/Snipper": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace gapper_snipper_ids {

inline constexpr int32_t kFinalLength = 101;
inline constexpr int32_t kFinalPercent = 102;
inline constexpr int32_t kRadioGapper = 103;
inline constexpr int32_t kRadioSnipper = 104;
inline constexpr int32_t kSpinnerLength = 106;
inline constexpr int32_t kSpinnerFrequency = 107;
inline constexpr int32_t kTextFade = 108;
inline constexpr int32_t kEditLength = 200;
inline constexpr int32_t kEditFrequency = 201;
inline constexpr int32_t kTrackbarFade = 202;

}  // namespace gapper_snipper_ids
