// The control ids of dialog 22, "Pitch Bend": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

#include "effects/dynamics/envelope/envelope_wave_ids.h"

namespace pitch_bend_ids {

inline constexpr int32_t kCurve = 100;
inline constexpr int32_t kFaderRange = 106;
inline constexpr int32_t kLabelTop = 107;
inline constexpr int32_t kLabelBottom = 108;
inline constexpr int32_t kButtonReset = 109;
inline constexpr int32_t kStatusLine = 110;
inline constexpr int32_t kFirstTimeLabel = 111;
inline constexpr int32_t kLabelMiddle = 117;

}  // namespace pitch_bend_ids
