// The control ids of dialog 25, "Find": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace find_ids {

inline constexpr int32_t kFaderThreshold = 100;
inline constexpr int32_t kFaderSensitivity = 101;
inline constexpr int32_t kTextThreshold = 200;
inline constexpr int32_t kTextSensitivity = 201;
inline constexpr int32_t kLabelSensitivity = 205;
inline constexpr int32_t kLabelMore = 206;
inline constexpr int32_t kLabelLess = 207;
inline constexpr int32_t kLabelThreshold = 208;
inline constexpr int32_t kComboType = 209;

}  // namespace find_ids
