// The scroll logic of the host's fader, trackbar and spinner classes.
//
// Directions: faders and spinners stand upright, so "up" raises the value:
// SB_LINEUP / SB_PAGEUP add the line / page step, SB_TOP goes to the
// maximum and SB_BOTTOM to the minimum. Trackbars lie flat with the
// minimum at the left, as Windows trackbars do: SB_LINEUP (= SB_LINELEFT)
// and SB_PAGEUP subtract, SB_TOP goes to the minimum, SB_BOTTOM to the
// maximum. SB_THUMBPOSITION and SB_THUMBTRACK take the position from the
// high word of wParam, read as signed when the control's range reaches
// below 0 and as unsigned otherwise. SB_ENDSCROLL (8), the spinner's code 9
// and unknown codes leave the value. Every answer lies in the control's
// range, and the control is set to it.
#include <algorithm>

#include "frame/host/tsyusr32.h"
#include "host/ui/control_state.h"

namespace {

using tsyhost::FindRangeState;
using tsyhost::RangeState;

int32_t ClampToRange(int64_t value, const RangeState& r) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, r.min, std::max(r.min, r.max)));
}

// The new value for a scroll code, or `current` when the code leaves it.
int64_t Scrolled(WPARAM wParam, int32_t current, const RangeState& r, int32_t line, int32_t page, bool upRaises) {
  const int64_t sign = upRaises ? 1 : -1;
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      return current + sign * line;
    case SB_LINEDOWN:
      return current - sign * line;
    case SB_PAGEUP:
      return current + sign * page;
    case SB_PAGEDOWN:
      return current - sign * page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return r.min < 0 ? static_cast<int64_t>(static_cast<int16_t>(HIWORD(wParam))) : HIWORD(wParam);
    case SB_TOP:
      return upRaises ? r.max : r.min;
    case SB_BOTTOM:
      return upRaises ? r.min : r.max;
    default:
      return current;
  }
}

int32_t ScrollRange(HWND control, WPARAM wParam, int32_t line, int32_t page, bool upRaises) {
  const RangeState* r = FindRangeState(control);
  if (r == nullptr) return 0;
  const int32_t value = ClampToRange(Scrolled(wParam, r->pos, *r, line, page, upRaises), *r);
  SendMessage(control, HCM_SETPOS, 1, value);
  return value;
}

}  // namespace

extern "C" {

int32_t Fader_DefScrollProc(UINT, WPARAM wParam, HWND control, int32_t lineStep, int32_t pageStep) {
  return ScrollRange(control, wParam, lineStep, pageStep, true);
}

int32_t Trackbar_DefScrollProc(UINT, WPARAM wParam, HWND control, int32_t lineStep, int32_t pageStep) {
  return ScrollRange(control, wParam, lineStep, pageStep, false);
}

int32_t Spinner_DefScrollProc(UINT, WPARAM wParam, LPARAM lParam, int32_t lineStep, int32_t pageStep, int32_t current) {
  const auto control = reinterpret_cast<HWND>(lParam);
  const RangeState* r = FindRangeState(control);
  if (r == nullptr) return current;
  const int64_t scrolled = Scrolled(wParam, current, *r, lineStep, pageStep, true);
  // A code that leaves the value answers it as it came (the caller may
  // have just read it from the edit); the control shows it within range.
  const int32_t value = scrolled == current ? current : ClampToRange(scrolled, *r);
  SendMessage(control, HCM_SETPOS, 1, value);
  return value;
}

}  // extern "C"
