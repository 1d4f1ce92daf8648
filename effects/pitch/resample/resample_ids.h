// The control ids of dialog 15, "Resample": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace resample_ids {

inline constexpr int32_t kSpinnerRate = 100;
inline constexpr int32_t kCheckAntiAlias = 102;
inline constexpr int32_t kCheckRateOnly = 103;
inline constexpr int32_t kEditRate = 200;

}  // namespace resample_ids
