// The control ids of dialog 13, "Multi-Tap Delay": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace multi_tap_delay_ids {

// Numbers the controls so that, for most settings, the text showing a value is 100 above the
// control that sets it: feedback is 100 and 200, delay 110 and 210, and the rate pairs spin 114
// with edit 214. The low-pass group breaks the pattern, with its edit, spin and check box at 105
// to 107.
inline constexpr int32_t kTrackFeedback = 100;
inline constexpr int32_t kFaderInput = 101;
inline constexpr int32_t kFaderWet = 102;
inline constexpr int32_t kFaderDry = 103;
inline constexpr int32_t kTrackTaps = 104;
inline constexpr int32_t kEditLowpass = 105;
inline constexpr int32_t kSpinLowpass = 106;
inline constexpr int32_t kCheckLowpass = 107;
inline constexpr int32_t kTrackDelay = 110;
inline constexpr int32_t kFaderGain = 111;
inline constexpr int32_t kTrackPan = 112;
inline constexpr int32_t kTrackDepth = 113;
inline constexpr int32_t kSpinRate = 114;
inline constexpr int32_t kTextFeedback = 200;
inline constexpr int32_t kTextInput = 201;
inline constexpr int32_t kTextWet = 202;
inline constexpr int32_t kTextDry = 203;
inline constexpr int32_t kTextTaps = 204;
inline constexpr int32_t kTextDelay = 210;
inline constexpr int32_t kTextGain = 211;
inline constexpr int32_t kTextPan = 212;
inline constexpr int32_t kTextDepth = 213;
inline constexpr int32_t kEditRate = 214;
inline constexpr int32_t kLabelPan = 215;
inline constexpr int32_t kLabelRight = 216;
inline constexpr int32_t kLabelLeft = 217;
inline constexpr int32_t kScaleTop = 220;
inline constexpr int32_t kScaleName = 221;
inline constexpr int32_t kScaleBottom = 222;
inline constexpr int32_t kScaleZero = 223;
// The span 300 to 307 holds eight ids, as many as kMultiTapMaxTaps, though only its two ends are
// named here. The six between them are taken as well.
inline constexpr int32_t kRadioFirstTap = 300;
inline constexpr int32_t kRadioLastTap = 307;
inline constexpr int32_t kGraph = 310;
inline constexpr int32_t kComboLength = 311;

}  // namespace multi_tap_delay_ids
