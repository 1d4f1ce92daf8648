// The headless window layer: windows are plain objects that keep their
// state (class, id, text, style, rectangle, words, timers, a backing
// bitmap) and answer messages synchronously through their window
// procedures. Nothing is ever shown; automation drives the controls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/host/resources.h"
#include "frame/host/win32.h"
#include "host/ui/control_state.h"
#include "host/win/gdi.h"

namespace tsyhost::win {

// The classes the layer knows. Names are matched without regard to case.
enum class WindowKind {
  Generic,  // the host's own frame windows
  Dialog,   // "#32770"
  Button,   // push button, check box, radio button or group box by style
  Edit,
  Static,
  ComboBox,
  Fader,       // TsFader: vertical level control
  Spinner,     // TsSpinner: up/down arrows beside an edit
  Trackbar,    // TsTrackbar: horizontal slider
  HostStatic,  // TsStatic: a text line in the host's font
  Envelope,    // TsEnvelope: an editable curve over a background
};

struct ComboItem {
  std::string text;
  LONG_PTR data = 0;
};

struct Timer {
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
};

using tsyhost::EnvelopePoint;
using tsyhost::RangeState;

struct EnvelopeState : EnvelopeCurve {
  // The bitmap handed with HCM_ENVSETBACKGROUND: the control owns the
  // handle from then on and keeps the picture, so that it is still drawn
  // when the sender deletes the handle itself.
  HBITMAP background = nullptr;
  std::shared_ptr<gdi::Bitmap> backgroundPicture;
};

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::Generic;
  std::string className;
  int id = 0;
  std::string text;
  DWORD style = 0;
  bool enabled = true;
  bool visible = false;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;
  RECT rect{};  // relative to the parent's client area; screen coordinates for top-level windows
  HFONT font = nullptr;
  WNDPROC proc = nullptr;       // current window procedure (subclassing replaces it)
  WNDPROC classProc = nullptr;  // the class's own procedure
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  LONG_PTR userData = 0;               // GWLP_USERDATA
  std::map<int, LONG_PTR> extraWords;  // non-negative indices: dialog words and window extra bytes
  std::map<UINT_PTR, Timer> timers;
  bool invalid = true;
  bool erase = true;
  HBITMAP backing = nullptr;
  bool destroyed = false;
  // Dialogs.
  bool ended = false;
  INT_PTR endResult = 0;
  // Controls.
  uint32_t check = BST_UNCHECKED;
  int textLimit = 30000;
  std::vector<ComboItem> items;
  int curSel = -1;
  RangeState range;
  EnvelopeState envelope;
};

// The window behind a handle; null for a handle that is not (or no longer)
// a window.
Window* Find(HWND hwnd);

WindowKind KindOfClass(const std::string& className);
WNDPROC ClassProc(WindowKind kind);

// Creates a window of a known class; null for an unknown class. Child
// windows get their rectangle relative to the parent.
HWND CreateHostWindow(const std::string& className, const std::string& text, DWORD style, int x, int y, int width,
                      int height, HWND parent, int id, HINSTANCE instance);
// Creates a dialog and all its controls from a template (no WM_INITDIALOG
// yet). Dialog units become pixels through kDialogUnitPixels. Null with
// *error set when a control's class is unknown.
HWND CreateDialogFromTemplate(HINSTANCE instance, const rsrc::DialogTemplate& tmpl, HWND parent, HWND owner,
                              DLGPROC proc, std::string* error);
// Pixels per dialog unit, both directions.
inline constexpr int kDialogUnitPixels = 2;

// Destroys the window and its children: WM_DESTROY to each (the parent
// first), timers killed, posted messages dropped.
void DestroyHostWindow(HWND hwnd);

// Posted messages, delivered when the host's modal loops pump them.
void DeliverPostedMessages();

// The backing bitmap of a window at its current client size.
HBITMAP BackingBitmap(Window& window);

// Screen origin of a window's client area.
POINT ScreenOrigin(const Window& window);

// Number of live windows (tests check that dialogs leave none behind).
size_t LiveWindowCount();

// Control procedures (controls.cpp).
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT RangeControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EnvelopeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DialogProcWrapper(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT GenericProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Releases what a control owns when it is destroyed (controls.cpp).
void ReleaseControlResources(Window& window);

// The auto radio buttons of the group that holds button.
std::vector<HWND> RadioGroup(HWND button);

}  // namespace tsyhost::win
