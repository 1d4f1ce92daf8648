// The Windows host DLL's own start and end: the control classes are
// registered while it is loaded, and the interface's GDI objects released
// when it is unloaded.
#pragma once

#include "frame/host/win32.h"
#include "host/ui/control_state.h"

namespace tsyhost {

bool RegisterControlClasses(HINSTANCE instance);
void UnregisterControlClasses(HINSTANCE instance);
// The curve of a TsEnvelope; null for other windows.
EnvelopeCurve* FindEnvelopeCurve(HWND control);
// The hooks through which the modal dialogs of this thread are driven
// (SetModalDialogHandler).
void InstallModalHooks();
void RemoveModalHooks();

namespace gdi {
void ReleaseUIObjects();
}  // namespace gdi

}  // namespace tsyhost
