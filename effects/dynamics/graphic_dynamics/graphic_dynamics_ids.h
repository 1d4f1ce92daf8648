// The control ids of dialog 27, "Graphic Dynamics": the one list that its
// template in resources/dialogs/ and its dialog procedure both use.
#pragma once

#include <cstdint>

namespace graphic_dynamics_ids {

inline constexpr int32_t kSpinnerRelease = 106;
inline constexpr int32_t kSpinnerAttack = 107;
inline constexpr int32_t kFaderOutputGain = 110;
inline constexpr int32_t kEditRelease = 206;
inline constexpr int32_t kEditAttack = 207;
inline constexpr int32_t kTextOutputGain = 210;
inline constexpr int32_t kEnvelopeCurve = 221;
inline constexpr int32_t kButtonResetGraph = 222;
inline constexpr int32_t kStatusLine = 223;
inline constexpr int32_t kTrackbarThreshold = 224;
inline constexpr int32_t kTrackbarRatio = 225;
inline constexpr int32_t kCheckAutoGain = 226;
inline constexpr int32_t kTextThreshold = 227;
inline constexpr int32_t kTextRatio = 228;
inline constexpr int32_t kCheckSyncStereo = 229;

// The axis labels: the input axis (bottom) from 0 dB at the right to -Inf.,
// the output axis (left) from 0 dB at the top to -Inf.
inline constexpr int32_t kFirstInputLabel = 300;
inline constexpr int32_t kLastInputLabel = 307;
inline constexpr int32_t kInputAxisName = 311;
inline constexpr int32_t kInputAxisUnit = 312;
inline constexpr int32_t kFirstOutputLabel = 400;
inline constexpr int32_t kLastOutputLabel = 407;
inline constexpr int32_t kOutputAxisName = 411;

}  // namespace graphic_dynamics_ids
