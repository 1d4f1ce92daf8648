// The control ids of dialog 21, "Envelope": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

#include "effects/dynamics/envelope/envelope_wave_ids.h"

namespace envelope_ids {

inline constexpr int32_t kCurve = 100;
inline constexpr int32_t kCheckSmooth = 101;
inline constexpr int32_t kButtonReset = 102;
inline constexpr int32_t kStatusLine = 103;
inline constexpr int32_t kFirstTimeLabel = 104;
inline constexpr int32_t kFirstLevelLabel = 140;
inline constexpr int32_t kLastLevelLabel = 143;

}  // namespace envelope_ids
