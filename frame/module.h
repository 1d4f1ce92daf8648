// Module-wide state of the plug-in frame and the exported entry.
#pragma once

#include <cstdint>

#include "frame/host/call_convention.h"
#include "frame/host/win32.h"

// The module's own instance handle: set at process attach, 0 after detach.
// Every preset dialog finds its template through it.
extern HINSTANCE ModuleInstance;
// The host's menu bar, taken at menu set-up (messages 4 and 6); never cleared.
extern HMENU HostMenuBar;
// Largest number of regions the region writer adds; read by message 3.
extern uint32_t MaxRegions;

// The record behind p1 of messages 4 and 6. The 32-bit host lays it out as
// two words, its size and the main window; on a 64-bit host the window
// handle is pointer-aligned after the first word, which this struct gives.
struct HostWindowRecord {
  uint32_t size;
  HWND mainWindow;
};

// Called with the host's menu bar at menu set-up (attach 1) and tear-down
// (attach 0). The module adds nothing to the host's menus.
void MenuHook(HMENU menu, int32_t attach);

// Process and thread attach and detach. The Windows loader calls it; on
// other systems the library's constructor and destructor do.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved);

// The one export (by name through frame/exports.def on Windows, through the
// version script frame/exports.map elsewhere). Its result is a pointer-sized
// signed integer: message 100 answers the descriptor's address, which is a
// 32-bit word on the 32-bit host and needs the full width on a 64-bit one.
#ifdef _WIN32
#define TSY_EXPORT
#else
#define TSY_EXPORT __attribute__((visibility("default")))
#endif
extern "C" TSY_EXPORT intptr_t TSY_CALL TessalyPlugIn(uint32_t message, uintptr_t p1, uintptr_t p2, uintptr_t p3);
