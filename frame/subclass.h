// Subclassing a control: its window procedure is replaced and the previous
// one returned, to be called for the messages the new one leaves and put
// back when the dialog ends. The procedure is typed, so one without the
// system's callback convention does not compile.
#pragma once

#include "frame/host/win32.h"

inline WNDPROC SetWindowProc(HWND window, WNDPROC proc) {
  return reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

// The DC a subclassed control draws into: for WM_PAINT its own, between
// BeginPaint and EndPaint; for WM_PRINTCLIENT the one the message gives (a
// picture of the window being made).
class ControlPaint {
 public:
  ControlPaint(HWND window, UINT message, WPARAM wParam) : window_(window), printing_(message == WM_PRINTCLIENT) {
    dc_ = printing_ ? reinterpret_cast<HDC>(wParam) : BeginPaint(window, &paint_);
  }
  ~ControlPaint() {
    if (!printing_) EndPaint(window_, &paint_);
  }
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;
  HDC dc() const { return dc_; }

  static bool IsPaintMessage(UINT message) { return message == WM_PAINT || message == WM_PRINTCLIENT; }

 private:
  HWND window_;
  bool printing_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};
