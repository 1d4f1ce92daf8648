// The control ids of dialog 23, "Statistics": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace statistics_ids {

inline constexpr int32_t kFirstValueId = 100;
inline constexpr int32_t kLeftMaximumValue = 100;
inline constexpr int32_t kLeftMinimumValue = 101;
inline constexpr int32_t kLeftMaximumPosition = 102;
inline constexpr int32_t kLeftMinimumPosition = 103;
inline constexpr int32_t kLeftAverage = 104;
inline constexpr int32_t kLeftRms = 105;
inline constexpr int32_t kLeftSampleAtCursor = 106;
inline constexpr int32_t kLeftZeroCrossings = 107;
inline constexpr int32_t kRightMaximumValue = 108;
inline constexpr int32_t kRightMinimumValue = 109;
inline constexpr int32_t kRightMaximumPosition = 110;
inline constexpr int32_t kRightMinimumPosition = 111;
inline constexpr int32_t kRightAverage = 112;
inline constexpr int32_t kRightRms = 113;
inline constexpr int32_t kRightSampleAtCursor = 114;
inline constexpr int32_t kRightZeroCrossings = 115;
inline constexpr int32_t kLeftCursor = 116;
inline constexpr int32_t kLastValueId = 117;
inline constexpr int32_t kRightCursor = 117;

}  // namespace statistics_ids
