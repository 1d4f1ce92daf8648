// The echo graph: integer response of the taps' feedback loop and its
// drawing as one-pixel bars around a middle line.
#include "effects/delay/multi_tap_delay/echo_graph.h"

#include <algorithm>
#include <cstdint>

#include "frame/host/tsyusr32.h"

namespace {

// a x b / c rounded half away from zero, as the system's MulDiv.
int32_t MulDivRounded(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  if (product < 0) product = -product;
  const int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
  // Adding half the divisor to the magnitude rounds halves away from zero: -5 x 50 / 100 gives
  // (250 + 50) / 100 = 3, then -3.
  const int64_t quotient = (product + divisor / 2) / divisor;
  return static_cast<int32_t>(negative ? -quotient : quotient);
}

// Holds the count to the size of the tap arrays, whatever taps says, so that loops over them stay
// in bounds.
int32_t ActiveTaps(const MultiTapParams* block) { return std::clamp(block->taps, 1, kMultiTapMaxTaps); }

// One bar of value (10000 = full half height) at column x: above the
// middle line for positive values, below for negative ones, a dot for 0.
void Bar(HDC dc, HBRUSH brush, int32_t x, int32_t middle, int32_t half, int32_t value) {
  RECT r{x, middle, x + 1, middle + 1};
  if (value != 0) {
    const int32_t magnitude = value < 0 ? -value : value;
    // A value of 5000 with half 40 gives 20 pixels; the minimum of 1 keeps a tiny nonzero value
    // visible.
    const int32_t pixels = std::max(1, static_cast<int32_t>(static_cast<int64_t>(magnitude) * half / 10000));
    if (value > 0) {
      r.top = middle - pixels;
      r.bottom = middle;
    } else {
      r.top = middle + 1;
      r.bottom = middle + 1 + pixels;
    }
  }
  FillRect(dc, &r, brush);
}

}  // namespace

void ComputeEchoResponse(const MultiTapParams* block, int32_t lengthMs, int32_t* h) {
  const int32_t taps = ActiveTaps(block);
  h[0] = 10000;
  double sum = 0.0;
  for (int i = 0; i < taps; ++i) sum += block->tapGains[i] * 0.01;
  // Gains add with their signs, so they may cancel; the floor avoids a division by zero and keeps
  // quiet taps from raising the feedback.
  if (sum < 1.0) sum = 1.0;
  // Feedback 50 with two taps at 100 gives 50 / 2 x 100 = 2500, a quarter of each tap sum.
  const int32_t scale = static_cast<int32_t>(block->feedback / sum * 100.0);
  for (int32_t n = 1; n <= lengthMs; ++n) {
    int64_t t = 0;
    for (int i = 0; i < taps; ++i) {
      const int32_t d = block->tapDelays[i];
      // d >= 1 reads only entries already computed, which is why n must run upward; d <= n keeps
      // the index from going below 0.
      if (d >= 1 && d <= n) t += MulDivRounded(block->tapGains[i], h[n - d], 100);
    }
    const int64_t value = t * scale / 10000;
    // The clamp stops a loop that grows from running past full scale.
    h[n] = static_cast<int32_t>(std::clamp<int64_t>(value, -10000, 10000));
  }
}

void PaintEchoGraph(HDC dc, int32_t width, int32_t height, const MultiTapParams* block, int32_t currentTap,
                    int32_t lengthMs) {
  PatBltBk(dc, 0, 0, width, height);
  const int32_t middle = height / 2;
  const int32_t half = height / 2;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT axis{0, 0, 1, height};
  const RECT zero{0, middle, width, middle + 1};
  FillRect(dc, &axis, black);
  FillRect(dc, &zero, black);

  // The bars stay off the axis and the right edge.
  const int32_t left = 1;
  const int32_t area = width - 2;
  if (area < 1) return;
  const int32_t length = std::clamp(lengthMs, kEchoGraphMinMs, kEchoGraphMaxMs);
  // With width 202 and length 500, n = 250 lands on 1 + 250 x 199 / 500 = 100, and n = 500 on
  // column 200.
  auto column = [&](int32_t n) { return left + static_cast<int32_t>(static_cast<int64_t>(n) * (area - 1) / length); };

  static int32_t h[kEchoGraphMaxMs + 1];
  ComputeEchoResponse(block, length, h);
  HBRUSH response = CreateSolidBrush(TsGetUIColor(138));
  for (int32_t n = 1; n <= length; ++n)
    if (h[n] != 0) Bar(dc, response, column(n), middle, half, h[n]);
  DeleteObject(response);

  const int32_t taps = ActiveTaps(block);
  HBRUSH tapBrush = CreateSolidBrush(TsGetUIColor(140));
  HBRUSH currentBrush = CreateSolidBrush(TsGetUIColor(141));
  // The current tap is drawn in the second pass, so it stays on top where taps share a column.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < taps; ++i) {
      const bool current = i == currentTap;
      if (current != (pass == 1)) continue;
      const int32_t d = block->tapDelays[i];
      if (d < 1 || d > length) continue;
      // Percent becomes the scale of Bar: -50 is -5000, half the lower half.
      Bar(dc, current ? currentBrush : tapBrush, column(d), middle, half, block->tapGains[i] * 100);
    }
  }
  DeleteObject(tapBrush);
  DeleteObject(currentBrush);
}
