// The control ids of dialog 12, "Time Compress/Expand": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace time_compress_expand_ids {

inline constexpr int32_t kTextOriginalLength = 400;
inline constexpr int32_t kTextPercent = 405;
inline constexpr int32_t kEditFinalLength = 406;
inline constexpr int32_t kSpinnerFinalLength = 407;
inline constexpr int32_t kLabelFinalLength = 408;
inline constexpr int32_t kLabelOriginalLength = 409;
inline constexpr int32_t kTextFinalTempo = 410;
inline constexpr int32_t kTextTempo = 411;
inline constexpr int32_t kComboMode = 412;
inline constexpr int32_t kCheckBlendEdges = 1023;

}  // namespace time_compress_expand_ids
