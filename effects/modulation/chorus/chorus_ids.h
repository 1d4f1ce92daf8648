// The control ids of dialog 10, "Chorus": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace chorus_ids {

inline constexpr int32_t kSpinnerDelay = 100;
inline constexpr int32_t kSpinnerRate = 101;
inline constexpr int32_t kTrackbarDepth = 102;
inline constexpr int32_t kFaderChorus = 103;
inline constexpr int32_t kFaderDry = 104;
inline constexpr int32_t kTrackbarFeedback = 105;
inline constexpr int32_t kFaderInput = 106;
inline constexpr int32_t kEditAttenuateFrequency = 107;
inline constexpr int32_t kSpinnerAttenuateFrequency = 108;
inline constexpr int32_t kTrackbarSize = 109;
inline constexpr int32_t kEditDelay = 200;
inline constexpr int32_t kEditRate = 201;
inline constexpr int32_t kTextDepth = 202;
inline constexpr int32_t kTextChorus = 203;
inline constexpr int32_t kTextDry = 204;
inline constexpr int32_t kTextFeedback = 205;
inline constexpr int32_t kTextInput = 206;
inline constexpr int32_t kCheckAttenuate = 207;
inline constexpr int32_t kTextSize = 208;
inline constexpr int32_t kCheckInvert = 209;

}  // namespace chorus_ids
