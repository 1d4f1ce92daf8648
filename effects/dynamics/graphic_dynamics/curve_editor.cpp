/*
 * Keeps the points of a dynamics curve in step with threshold and ratio settings. FindEditorKnee
 * and RatioFromCurve read those settings off the curve, and TargetLastOutput turns a ratio back
 * into the output of the last point. ShiftCurveByThreshold and ScaleCurveAboveKnee change the
 * points in place, prune one near the edge and then send the result to the control. Pruning can
 * shift indices, so a knee index found earlier may no longer fit afterwards.
 */
#include "effects/dynamics/graphic_dynamics/curve_editor.h"

#include <cstdint>
#include <cstdlib>

#include "effects/dynamics/graphic_dynamics/curve_dynamics.h"
#include "frame/host/tsyusr32.h"

namespace {

// Middle points keep this far from their neighbours' inputs (0.3 dB).
constexpr int32_t kPointSpacing = 3;
// A point this close to either end of the input axis is pruned (0.4 dB).
constexpr int32_t kEdgeLow = -836;
constexpr int32_t kEdgeHigh = -4;
// Within 1.0 dB of the diagonal.
constexpr int32_t kDiagonalTolerance = 10;

int32_t ClampLevel(int32_t v) {
  if (v < kCurveFloor) return kCurveFloor;
  if (v > 0) return 0;
  return v;
}

int32_t UsedPoints(const GraphicDynamicsParams* block) {
  if (block->pointCount < 0) return 0;
  return block->pointCount > kCurveMaxPoints ? kCurveMaxPoints : block->pointCount;
}

}  // namespace

// Computes a * b / c rounded to nearest, halves away from zero: 7 / 2 gives 4 and -7 / 2 gives -4.
// A zero divisor answers 0, which callers use as "no change".
int32_t RoundedQuotient(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  int64_t product = a * b;
  const int64_t half = (c < 0 ? -c : c) / 2;
  product += product >= 0 ? half : -half;
  return static_cast<int32_t>(product / c);
}

// Picks the highest middle point near the diagonal: (-300,-305) qualifies, a gap of 10 does not.
// Otherwise the next-to-last point is taken.
int32_t FindEditorKnee(GraphicDynamicsParams* block, int32_t* kneeIndex) {
  SortCurvePoints(block);
  const int32_t count = UsedPoints(block);
  int32_t k = count >= 2 ? count - 2 : 0;
  int32_t best = -900;
  const CurvePoint* p = block->points;
  for (int32_t j = count - 2; j >= 1; --j) {
    if (std::abs(p[j].input - p[j].output) < kDiagonalTolerance && p[j].input > best) {
      best = p[j].input;
      k = j;
    }
  }
  if (kneeIndex != nullptr) *kneeIndex = k;
  return p[k].input;
}

// The ratio is in tenths: from a knee at (-200,-200) to a last point at (0,-100), 200 * 10 / 100
// gives 20, or 2.0:1. A flat or falling end counts as infinite.
int32_t RatioFromCurve(const GraphicDynamicsParams* block, int32_t k) {
  const int32_t last = UsedPoints(block) - 1;
  if (last < 0 || k < 0 || k > last) return kRatioInfinite;
  const int32_t dx = block->points[last].input - block->points[k].input;
  const int32_t dy = block->points[last].output - block->points[k].output;
  int32_t ratio = dy <= 0 ? kRatioInfinite : RoundedQuotient(dx, 10, dy);
  if (ratio < 1) ratio = 1;
  if (ratio > kRatioInfinite) ratio = kRatioInfinite;
  return ratio;
}

int32_t TargetLastOutput(int32_t threshold, int32_t ratio, int32_t kneeY) {
  if (ratio >= kRatioInfinite) return ClampLevel(kneeY);
  // The trackbar never goes below 1.0:1; a smaller ratio would only divide
  // by zero.
  if (ratio < 1) ratio = 1;
  // Threshold -200, ratio 20 and kneeY -200 give 100 - 200 - 0.5 = -100.5, cut to -100. The 0.5
  // makes the cast round to nearest, as the value is negative here.
  const double target = -10.0 * threshold / ratio + kneeY - 0.5;
  if (target <= kCurveFloor) return kCurveFloor;
  if (target >= 0.0) return 0;
  return static_cast<int32_t>(target);
}

// Removes at most one middle point per call; the end points stay, and at least three points
// remain.
void PruneCurveEdgePoints(GraphicDynamicsParams* block) {
  const int32_t count = UsedPoints(block);
  if (count < 4) return;
  CurvePoint* p = block->points;
  for (int32_t i = 1; i <= count - 2; ++i) {
    if (p[i].input >= kEdgeLow && p[i].input <= kEdgeHigh) continue;
    for (int32_t j = i; j + 1 < count; ++j) {
      p[j] = p[j + 1];
      // Applies only to the points that move down a slot: -820 becomes -800, while a muted output
      // is kept.
      if (p[j].output < -800 && p[j].output != kCurveFloor) p[j].output = -800;
    }
    block->pointCount = count - 1;
    return;
  }
}

void SendCurveToControl(HWND control, const GraphicDynamicsParams* block) {
  if (control == nullptr) return;
  SendMessage(control, HCM_ENVSETPOINTS, static_cast<WPARAM>(UsedPoints(block)),
              reinterpret_cast<LPARAM>(block->points));
}

void ShiftCurveByThreshold(HWND control, GraphicDynamicsParams* block, int32_t d) {
  const int32_t n = UsedPoints(block);
  CurvePoint* p = block->points;
  // Going upward, the left neighbour has already moved and the right one has not, so a shift to
  // the right is limited by the right neighbour's old input.
  for (int32_t i = 1; i <= n - 2; ++i) {
    if (p[i].output != kCurveFloor) p[i].output = ClampLevel(p[i].output + d);
    int32_t x = p[i].input + d;
    if (x < p[i - 1].input + kPointSpacing) {
      x = p[i - 1].input + kPointSpacing;
    } else if (x > p[i + 1].input - kPointSpacing) {
      x = p[i + 1].input - kPointSpacing;
    }
    p[i].input = x;
  }
  // The last segment keeps its slope while the knee moves.
  if (n >= 2 && p[n - 1].output != 0) {
    // The last input is fixed, so its output must change. With d = -50, a knee moved from
    // (-200,-200) to (-250,-250) and a last output of -100, dy is 100 and dx is 200, giving -100 -
    // 50 + 25 = -125.
    const int64_t dy = static_cast<int64_t>(d) - p[n - 2].output + p[n - 1].output;
    const int64_t dx = static_cast<int64_t>(p[n - 1].input) - p[n - 2].input + d;
    int32_t y = p[n - 1].output + d;
    if (dx != 0) y -= RoundedQuotient(d, dy, dx);
    p[n - 1].output = ClampLevel(y);
  }
  PruneCurveEdgePoints(block);
  SendCurveToControl(control, block);
}

void ScaleCurveAboveKnee(HWND control, GraphicDynamicsParams* block, int32_t k, int32_t d) {
  const int32_t n = UsedPoints(block);
  CurvePoint* p = block->points;
  if (k >= 0 && k < n - 1) {
    // Runs from the last point down because its new output is the upper limit for the others.
    for (int32_t j = n - 1; j >= k + 1; --j) {
      // The change grows with distance from the knee: for a knee at -200 and d = -40, the point at
      // 0 moves by -40 and one at -100 by -20. A knee at input 0 changes nothing.
      p[j].output += RoundedQuotient(static_cast<int64_t>(p[k].input) - p[j].input, d, p[k].input);
      if (p[j].output < p[k].output) {
        p[j].output = p[k].output;
      } else if (p[j].output > p[n - 1].output) {
        p[j].output = p[n - 1].output;
      }
    }
  }
  PruneCurveEdgePoints(block);
  SendCurveToControl(control, block);
}
