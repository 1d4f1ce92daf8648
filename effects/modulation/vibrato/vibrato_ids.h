// The control ids of dialog 19, "Vibrato": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace vibrato_ids {

inline constexpr int32_t kSpinnerRate = 100;
inline constexpr int32_t kTrackbarDepth = 101;
inline constexpr int32_t kEditRate = 200;
inline constexpr int32_t kTextDepth = 201;
inline constexpr int32_t kCheckTrim = 202;

}  // namespace vibrato_ids
