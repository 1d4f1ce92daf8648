// The host's control classes on the system's USER32 and GDI32: TsFader,
// TsSpinner, TsTrackbar, TsStatic and TsEnvelope, registered as global
// classes when the host DLL loads, so that every module's dialog templates
// can name them. Each control keeps its state behind its window (its first
// extra word), made at WM_NCCREATE and freed at WM_NCDESTROY; the messages
// are those of host/ui/control_state.h, shared with the headless layer.
#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "frame/host/tsyusr32.h"
#include "frame/subclass.h"
#include "host/ui/control_state.h"
#include "host/win/gdi.h"
#include "win32/host/host_dll.h"

namespace tsyhost {

namespace {

// Runs and draws five window classes whose procedures differ only in the Kind they are
// instantiated with. ControlProc passes a message to ControlMessage, which changes the window's
// state and says whether to repaint; unhandled paint messages end in Paint, which only reads that
// state. FindRangeState and FindEnvelopeCurve hand out pointers into the same state, so a change
// made through them shows only at the next repaint. The brushes, pens and fonts come from a
// mutex-guarded cache, which keeps ownership of them.
enum class Kind { Fader, Spinner, Trackbar, Static, Envelope };

// One layout serves every kind; fields that a kind has no use for keep their initial values.
struct ControlWindow {
  Kind kind;
  RangeState range;
  EnvelopeCurve envelope;
  HBITMAP background = nullptr;  // owned from HCM_ENVSETBACKGROUND on
  // Borrowed: whoever sent WM_SETFONT still owns it, so it is not deleted with the window.
  HFONT font = nullptr;          // WM_SETFONT
};

constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kKnob = RGB(64, 64, 64);

// Null before WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it.
ControlWindow* StateOf(HWND hwnd) { return reinterpret_cast<ControlWindow*>(GetWindowLongPtrA(hwnd, 0)); }

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  const RECT rect{left, top, right, bottom};
  FillRect(dc, &rect, gdi::UIBrush(color));
}

// Position as a share of the range: 25 in 0..100 gives 0.25. An empty or reversed range gives 0,
// which avoids a division by zero.
double RangeFraction(const RangeState& r) {
  if (r.max <= r.min) return 0.0;
  return static_cast<double>(r.pos - r.min) / static_cast<double>(r.max - r.min);
}

// Draws the control into dc, its client area's corner at the DC's origin.
void Paint(HWND hwnd, HDC dc, const ControlWindow& c) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.right, height = client.bottom;
  switch (c.kind) {
    case Kind::Fader: {  // upright: the maximum at the top
      Fill(dc, 0, 0, width, height, gdi::kFaceColor);
      Fill(dc, width / 2 - 1, 4, width / 2 + 2, height - 4, kShadow);
      // At height 108 and fraction 0.25, y is 4 + 0.75 * 100 = 79, and the knob covers rows 76 to
      // 81, since FillRect leaves out the bottom edge.
      const int y = 4 + static_cast<int>((1.0 - RangeFraction(c.range)) * (height - 8));
      Fill(dc, 2, y - 3, width - 2, y + 3, kKnob);
      break;
    }
    case Kind::Trackbar: {  // flat: the minimum at the left
      Fill(dc, 0, 0, width, height, gdi::kFaceColor);
      Fill(dc, 4, height / 2 - 1, width - 4, height / 2 + 2, kShadow);
      const int x = 4 + static_cast<int>(RangeFraction(c.range) * (width - 8));
      Fill(dc, x - 3, 2, x + 3, height - 2, kKnob);
      break;
    }
    case Kind::Spinner: {
      Fill(dc, 0, 0, width, height, gdi::kFaceColor);
      // With an odd height the lower half takes the extra row: 21 splits into 10 and 11.
      const RECT up{0, 0, width, height / 2}, down{0, height / 2, width, height};
      FrameRect(dc, &up, gdi::UIBrush(kShadow));
      FrameRect(dc, &down, gdi::UIBrush(kShadow));
      break;
    }
    case Kind::Static: {
      Fill(dc, 0, 0, width, height, gdi::kFaceColor);
      // Text beyond 511 characters is cut off in the drawing.
      char text[512] = {};
      GetWindowTextA(hwnd, text, sizeof text);
      const HGDIOBJ old = c.font != nullptr ? SelectObject(dc, c.font) : nullptr;
      SetBkMode(dc, TRANSPARENT);
      RECT rect = client;
      DrawTextA(dc, text, -1, &rect, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
      if (old != nullptr) SelectObject(dc, old);
      break;
    }
    case Kind::Envelope: {
      Fill(dc, 0, 0, width, height, RGB(255, 255, 255));
      if (c.background != nullptr) {
        // A bitmap can be blitted only from a memory DC it is selected into. It must be selected
        // out again before that DC goes, or a later DeleteObject on it would fail. It is drawn
        // unscaled from the top left corner, and the white fill shows wherever it does not reach.
        HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(source, c.background);
        BITMAP info{};
        GetObjectA(c.background, sizeof info, &info);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
      }
      FrameRect(dc, &client, gdi::UIBrush(kShadow));
      const HGDIOBJ oldPen = SelectObject(dc, gdi::UIPen(RGB(0, 0, 160)));
      for (size_t i = 0; i < c.envelope.points.size(); ++i) {
        const POINT at = EnvelopePixel(c.envelope, client, c.envelope.points[i].x, c.envelope.points[i].y);
        if (i == 0) {
          MoveToEx(dc, at.x, at.y, nullptr);
        } else {
          LineTo(dc, at.x, at.y);
        }
        // A 5 by 5 square centred on the point. FillRect leaves the DC's current position alone,
        // so the next LineTo still starts from this point.
        Fill(dc, at.x - 2, at.y - 2, at.x + 3, at.y + 3, RGB(0, 0, 160));
      }
      SelectObject(dc, oldPen);
      break;
    }
  }
}

// An empty answer sends the message on to ControlProc's paint and default handling.
ControlAnswer ControlMessage(HWND hwnd, ControlWindow& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (c.kind) {
    case Kind::Fader:
    case Kind::Spinner:
    case Kind::Trackbar:
      return RangeMessage(c.range, c.kind == Kind::Spinner, msg, wParam, lParam);
    case Kind::Envelope:
      if (msg == HCM_ENVSETBACKGROUND) {
        const auto bitmap = reinterpret_cast<HBITMAP>(lParam);
        // Setting the same bitmap again must not delete it, as it stays in use; a null handle just
        // drops the old one.
        if (c.background != nullptr && c.background != bitmap) DeleteObject(c.background);
        c.background = bitmap;
        return {true, 0, true};
      }
      return EnvelopeMessage(c.envelope, msg, wParam, lParam);
    case Kind::Static:
      if (msg == WM_SETFONT) {
        c.font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the sender's redraw flag.
        return {true, 0, LOWORD(lParam) != 0};
      }
      if (msg == WM_GETFONT) return {true, reinterpret_cast<LRESULT>(c.font), false};
      if (msg == WM_SETTEXT) {
        // The default procedure stores the text, which Paint later reads back with GetWindowTextA,
        // so it must run before the repaint is asked for.
        const LRESULT result = DefWindowProcA(hwnd, msg, wParam, lParam);
        return {true, result, true};
      }
      return {};
  }
  return {};
}

// Each Kind gives a procedure with its own address, by which the Find functions recognise a
// control's class.
template <Kind K>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* state = new (std::nothrow) ControlWindow();
    // FALSE here makes the window's creation fail.
    if (state == nullptr) return FALSE;
    state->kind = K;
    // Stored before the default handling, so that a message sent during it already finds the
    // state.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  ControlWindow* c = StateOf(hwnd);
  if (c == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The envelope owns the background it was handed.
    if (c->background != nullptr) DeleteObject(c->background);
    // Cleared before the delete, so that a later message finds null and not freed memory.
    SetWindowLongPtrA(hwnd, 0, 0);
    delete c;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  const ControlAnswer answer = ControlMessage(hwnd, *c, msg, wParam, lParam);
  if (answer.handled) {
    if (answer.repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return answer.result;
  }
  if (ControlPaint::IsPaintMessage(msg)) {
    const ControlPaint paint(hwnd, msg, wParam);
    Paint(hwnd, paint.dc(), *c);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;  // WM_PAINT fills the whole control
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct ClassRow {
  const char* name;
  WNDPROC proc;
};
constexpr ClassRow kClasses[] = {
    {"TsFader", ControlProc<Kind::Fader>},       {"TsSpinner", ControlProc<Kind::Spinner>},
    {"TsTrackbar", ControlProc<Kind::Trackbar>}, {"TsStatic", ControlProc<Kind::Static>},
    {"TsEnvelope", ControlProc<Kind::Envelope>},
};

}  // namespace

bool RegisterControlClasses(HINSTANCE instance) {
  for (const ClassRow& row : kClasses) {
    WNDCLASSA wc{};
    // The drawing is laid out from the client size, so a change of width or height must redraw
    // everything.
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = row.proc;
    // Room for the state pointer; the system zeroes it, which StateOf's null test relies on.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = row.name;
    if (RegisterClassA(&wc) == 0) return false;
  }
  return true;
}

void UnregisterControlClasses(HINSTANCE instance) {
  for (const ClassRow& row : kClasses) UnregisterClassA(row.name, instance);
}

RangeState* FindRangeState(HWND control) {
  if (control == nullptr || !IsWindow(control)) return nullptr;
  // Asks for the class's procedure, not the window's, so a subclassed control is still recognised.
  // The check must precede StateOf, as another class may keep something else in its extra bytes.
  // The pointer returned is valid until WM_NCDESTROY.
  const auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(control, GCLP_WNDPROC));
  if (proc != ControlProc<Kind::Fader> && proc != ControlProc<Kind::Spinner> && proc != ControlProc<Kind::Trackbar>) {
    return nullptr;
  }
  ControlWindow* c = StateOf(control);
  return c != nullptr ? &c->range : nullptr;
}

EnvelopeCurve* FindEnvelopeCurve(HWND control) {
  if (control == nullptr || !IsWindow(control)) return nullptr;
  if (reinterpret_cast<WNDPROC>(GetClassLongPtrA(control, GCLP_WNDPROC)) != ControlProc<Kind::Envelope>) return nullptr;
  ControlWindow* c = StateOf(control);
  return c != nullptr ? &c->envelope : nullptr;
}

namespace gdi {

// The interface's fonts, brushes and pens: made once, kept for the life of
// the host DLL (as stock objects are), one per colour.
namespace {
// Guards all three maps, but only during lookup and creation, not while a caller draws with a
// handle.
std::mutex objectsMutex;
std::map<int32_t, HFONT> fonts;
std::map<COLORREF, HBRUSH> brushes;
std::map<COLORREF, HPEN> pens;
}  // namespace

HFONT UIFont(int32_t which) {
  const std::lock_guard<std::mutex> lock(objectsMutex);
  HFONT& font = fonts[which];
  // A failed creation leaves null in the map, so the next call tries again; UIBrush and UIPen do
  // the same.
  if (font == nullptr) {
    // 8 pt "MS Shell Dlg" at 96 dots per inch, as the dialog templates.
    font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
  }
  return font;
}

HBRUSH UIBrush(COLORREF color) {
  const std::lock_guard<std::mutex> lock(objectsMutex);
  HBRUSH& brush = brushes[color];
  if (brush == nullptr) brush = CreateSolidBrush(color);
  return brush;
}

HPEN UIPen(COLORREF color) {
  const std::lock_guard<std::mutex> lock(objectsMutex);
  HPEN& pen = pens[color];
  if (pen == nullptr) pen = CreatePen(PS_SOLID, 1, color);
  return pen;
}

// Handles given out earlier are dead after this, so nothing may still draw with them. The maps are
// emptied so that a later request makes a new object.
void ReleaseUIObjects() {
  const std::lock_guard<std::mutex> lock(objectsMutex);
  for (auto& [which, font] : fonts) DeleteObject(font);
  for (auto& [color, brush] : brushes) DeleteObject(brush);
  for (auto& [color, pen] : pens) DeleteObject(pen);
  fonts.clear();
  brushes.clear();
  pens.clear();
}

}  // namespace gdi

}  // namespace tsyhost
