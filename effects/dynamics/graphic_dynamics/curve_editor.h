// The curve editor of Graphic Dynamics: the threshold and ratio that the
// dialog reads off the transfer curve, and the moves that reshape the curve
// when the user drags the Threshold or Ratio trackbar.
//
//   curve --FindEditorKnee--> knee k (the highest middle point within
//         |                   1.0 dB of the diagonal), threshold x[k]
//         +--RatioFromCurve--> ratio in tenths (10 = 1.0:1, 500 = Inf.:1)
//
//   threshold move: ShiftCurveByThreshold (middle points and the last
//                   segment move with the knee), then ScaleCurveAboveKnee
//                   to keep the ratio
//   ratio move:     ScaleCurveAboveKnee to the last output the ratio gives
//
// Levels are tenths of a dB, -840 (-Inf.) to 0.
#pragma once

#include <cstdint>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "frame/host/win32.h"

// Ratio of an infinite slope (a hard limit), in tenths.
inline constexpr int32_t kRatioInfinite = kGraphicDynamicsRatioRange.max;

// (a x b) / c with a 64-bit product, rounded to the nearest integer with
// halves away from zero; 0 when c is 0.
int32_t RoundedQuotient(int64_t a, int64_t b, int64_t c);

// Sorts the points and answers the knee's input level; its index goes to
// *kneeIndex.
int32_t FindEditorKnee(GraphicDynamicsParams* block, int32_t* kneeIndex);

// The slope above the knee k as a ratio in tenths, 1 to 500.
int32_t RatioFromCurve(const GraphicDynamicsParams* block, int32_t k);

// The last output that gives the ratio (tenths) above a knee at
// (threshold, kneeY), within -840 to 0.
int32_t TargetLastOutput(int32_t threshold, int32_t ratio, int32_t kneeY);

// Moves the middle points by d (keeping them 0.3 dB apart and outputs of
// -840 in place) and the last output so that the last segment keeps its
// slope; then prunes and sends the curve to the envelope control (if any).
void ShiftCurveByThreshold(HWND control, GraphicDynamicsParams* block, int32_t d);

// Moves the last output by d and the points between the knee k and the last
// by a share of d that grows with their distance from the knee; then prunes
// and sends the curve to the envelope control (if any).
void ScaleCurveAboveKnee(HWND control, GraphicDynamicsParams* block, int32_t k, int32_t d);

// Removes the first middle point within 0.4 dB of either end of the input
// axis, when the curve has at least 4 points.
void PruneCurveEdgePoints(GraphicDynamicsParams* block);

// HCM_ENVSETPOINTS with the block's points.
void SendCurveToControl(HWND control, const GraphicDynamicsParams* block);
