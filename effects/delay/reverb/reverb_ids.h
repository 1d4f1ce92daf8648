// The control ids of dialog 28, "Reverb": the one list that its template in
// resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace reverb_ids {

inline constexpr int32_t kTrackDecay = 100;
inline constexpr int32_t kFaderEarly = 101;
inline constexpr int32_t kFaderReverb = 102;
inline constexpr int32_t kFaderDry = 103;
inline constexpr int32_t kEditHighCut = 105;
inline constexpr int32_t kSpinHighCut = 106;
inline constexpr int32_t kCheckHighCut = 107;
inline constexpr int32_t kCheckLowCut = 108;
inline constexpr int32_t kEditLowCut = 109;
inline constexpr int32_t kTrackPreDelay = 113;
inline constexpr int32_t kSpinLowCut = 114;
inline constexpr int32_t kTextDecay = 200;
inline constexpr int32_t kTextEarly = 201;
inline constexpr int32_t kTextReverb = 202;
inline constexpr int32_t kTextDry = 203;
inline constexpr int32_t kTextPreDelay = 213;
inline constexpr int32_t kComboMode = 303;
inline constexpr int32_t kComboStyle = 304;

}  // namespace reverb_ids
