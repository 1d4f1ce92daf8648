// The messages of the host's range controls and envelope (see
// control_state.h).
#include "host/ui/control_state.h"

#include <algorithm>

#include "frame/host/tsyusr32.h"

namespace tsyhost {

namespace {

// The value comes in as 64 bits and is narrowed only once it lies within the bounds. Crossed
// bounds collapse to lo, because std::clamp is undefined when hi < lo: Clamp(5, 10, 3) gives 10.
int32_t Clamp(int64_t value, int32_t lo, int32_t hi) {
  if (hi < lo) hi = lo;
  return static_cast<int32_t>(std::clamp<int64_t>(value, lo, hi));
}

}  // namespace

POINT EnvelopePixel(const EnvelopeCurve& e, const RECT& client, int32_t x, int32_t y) {
  const int w = std::max<int>(client.right - 1, 1), h = std::max<int>(client.bottom - 1, 1);
  // The spans are taken in 64 bits, since two 32-bit bounds can lie further apart than an int32_t
  // holds, and kept at 1 or more so that equal or crossed bounds never divide by zero.
  const int64_t dx = std::max<int64_t>(int64_t{e.xMax} - e.xMin, 1);
  const int64_t dy = std::max<int64_t>(int64_t{e.yMax} - e.yMin, 1);
  // Pixel rows grow downwards, so yMin lands on the bottom row h and yMax on row 0. With a client
  // height of 101 and an axis of 0 to 200, y = 50 gives 100 - 50 * 100 / 200 = 75.
  return {static_cast<LONG>((int64_t{x} - e.xMin) * w / dx), static_cast<LONG>(h - (int64_t{y} - e.yMin) * h / dy)};
}

ControlAnswer RangeMessage(RangeState& r, bool spinner, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The bounds follow each other: a lower bound above the upper one moves
  // the upper one with it (and the other way round), so that they can be
  // given in either order.
  switch (msg) {
    case HCM_GETPOS:
      return {true, r.pos, false};
    case HCM_SETMIN:
      r.min = static_cast<int32_t>(lParam);
      // From 0..10 with pos 4, a minimum of 20 gives 20..20 and pos 20; a maximum of 50 sent next
      // opens it to 20..50.
      if (r.max < r.min) r.max = r.min;
      r.pos = Clamp(r.pos, r.min, r.max);
      return {true, 0, wParam != 0};
    case HCM_SETMAX:
      r.max = static_cast<int32_t>(lParam);
      if (r.min > r.max) r.min = r.max;
      r.pos = Clamp(r.pos, r.min, r.max);
      return {true, 0, wParam != 0};
    case HCM_SETPOS:
      r.pos = Clamp(static_cast<int32_t>(lParam), r.min, r.max);
      return {true, 0, true};
    case HCM_SETBUDDY:
      if (spinner) {
        r.buddy = reinterpret_cast<HWND>(wParam);
        r.buddyFlags = lParam;
      }
      return {true, 0, false};
    default:
      return {};
  }
}

ControlAnswer EnvelopeMessage(EnvelopeCurve& e, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case HCM_ENVSETMAXPOINTS:
      e.maxPoints = static_cast<uint32_t>(std::max<LPARAM>(lParam, 1));
      // Points are dropped from the end, and a later, larger limit does not bring them back.
      if (e.points.size() > e.maxPoints) e.points.resize(e.maxPoints);
      return {true, 0, false};
    case HCM_ENVSETMINPOINTS:
      e.minPoints = static_cast<uint32_t>(std::max<LPARAM>(lParam, 0));
      return {true, 0, false};
    case HCM_ENVGETPOINTS: {
      // Copies at most the capacity and answers the number copied.
      const auto capacity = static_cast<size_t>(static_cast<uint32_t>(wParam));
      auto* out = reinterpret_cast<EnvelopePoint*>(lParam);
      const size_t n = out != nullptr ? std::min(capacity, e.points.size()) : 0;
      for (size_t i = 0; i < n; ++i) out[i] = e.points[i];
      return {true, static_cast<LRESULT>(n), false};
    }
    case HCM_ENVSETPOINTS: {
      const auto* in = reinterpret_cast<const EnvelopePoint*>(lParam);
      // A null array counts as no points and so empties the curve; points past maxPoints are left
      // out.
      const size_t n = in != nullptr ? std::min<size_t>(static_cast<uint32_t>(wParam), e.maxPoints) : 0;
      e.points.assign(in, in + n);
      return {true, 0, true};
    }
    case HCM_ENVSETYMIN:
      e.yMin = static_cast<int32_t>(lParam);
      return {true, 0, false};
    case HCM_ENVSETYMAX:
      e.yMax = static_cast<int32_t>(lParam);
      return {true, 0, false};
    case HCM_ENVSETXMIN:
      e.xMin = static_cast<int32_t>(lParam);
      return {true, 0, false};
    case HCM_ENVSETXMAX:
      e.xMax = static_cast<int32_t>(lParam);
      return {true, 0, false};
    case HCM_ENVCHANGE:
      e.changeNotify = reinterpret_cast<HWND>(lParam);
      return {true, 0, false};
    case HCM_ENVCURSOR:
      e.cursorNotify = reinterpret_cast<HWND>(lParam);
      return {true, 0, false};
    default:
      // Other messages of this range are kept by number, a repeat replacing the earlier
      // parameters. HCM_ENVSETBACKGROUND is excluded and gets the empty answer below.
      if (msg >= 0x600 && msg < 0x700 && msg != HCM_ENVSETBACKGROUND) {
        e.other[msg] = {wParam, lParam};
        return {true, 0, false};
      }
      return {};
  }
}

}  // namespace tsyhost
