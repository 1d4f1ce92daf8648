// The state of the host's range controls (fader, spinner, trackbar) and of
// its envelope, and the messages that set and read it. Both window layers
// keep this state in the control's window: the headless one in its window
// object, the Windows one behind the window's extra bytes.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "frame/host/win32.h"

namespace tsyhost {

struct EnvelopePoint {
  int32_t x;
  int32_t y;
};

struct RangeState {
  int32_t min = 0;
  int32_t max = 100;
  int32_t pos = 0;
  HWND buddy = nullptr;
  LPARAM buddyFlags = 0;
};

// The envelope's curve and axes, without its background picture, which
// each window layer keeps in its own way.
struct EnvelopeCurve {
  std::vector<EnvelopePoint> points;
  uint32_t maxPoints = 16;
  uint32_t minPoints = 2;
  int32_t xMin = 0, xMax = 100, yMin = 0, yMax = 100;
  HWND changeNotify = nullptr;
  HWND cursorNotify = nullptr;
  std::map<UINT, std::pair<WPARAM, LPARAM>> other;  // messages kept as they came (0x619, 0x61C, ...)
};

// What a control message did: handled (else the window procedure passes
// it on), the answer, and whether the control must be drawn again.
struct ControlAnswer {
  bool handled = false;
  LRESULT result = 0;
  bool repaint = false;
};

// HCM_GETPOS, HCM_SETMIN, HCM_SETMAX, HCM_SETPOS and (spinners only)
// HCM_SETBUDDY.
ControlAnswer RangeMessage(RangeState& r, bool spinner, UINT msg, WPARAM wParam, LPARAM lParam);
// The envelope's messages except HCM_ENVSETBACKGROUND; other messages of
// the host's range 0x600-0x6FF are kept in `other`.
ControlAnswer EnvelopeMessage(EnvelopeCurve& e, UINT msg, WPARAM wParam, LPARAM lParam);

// Where the envelope draws the point (x, y) of its axes in a client
// rectangle: the minimum of y at the bottom.
POINT EnvelopePixel(const EnvelopeCurve& e, const RECT& client, int32_t x, int32_t y);

// The state of a fader, spinner or trackbar; null for other windows. Given
// by the window layer.
RangeState* FindRangeState(HWND control);

}  // namespace tsyhost
