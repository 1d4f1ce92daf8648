// Subclassing a control: its window procedure is replaced and the previous
// one returned, to be called for the messages the new one leaves and put
// back when the dialog ends. The procedure is typed, so one without the
// system's callback convention does not compile.
#pragma once

#include "frame/host/win32.h"

inline WNDPROC SetWindowProc(HWND window, WNDPROC proc) {
  return reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}
