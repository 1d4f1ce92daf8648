// The Windows host DLL's own start and end: the control classes are
// registered while it is loaded, and the interface's GDI objects released
// when it is unloaded.
#pragma once

#include <string>

#include "frame/host/win32.h"
#include "host/ui/control_state.h"
#include "host/win/gdi.h"

namespace tsyhost {

bool RegisterControlClasses(HINSTANCE instance);
void UnregisterControlClasses(HINSTANCE instance);
// The curve of a TsEnvelope; null for other windows.
EnvelopeCurve* FindEnvelopeCurve(HWND control);
// The hooks through which the modal dialogs of this thread are driven
// (SetModalDialogHandler).
void InstallModalHooks();
void RemoveModalHooks();

// A picture of the window and its visible children as their own window
// procedures draw them (WM_PRINT, WM_PRINTCLIENT) into a bitmap in memory:
// the window need not be shown. False, with the reason, when no picture
// can be made.
bool CaptureWindow(HWND window, gdi::Bitmap* picture, std::string* error);

namespace gdi {
void ReleaseUIObjects();
}  // namespace gdi

}  // namespace tsyhost
