// TSYHOST.DLL, the host stand-in on Windows (kernel and user-interface
// services; TSYKRN32.DLL and TSYUSR32.DLL forward to it).
#include "win32/host/host_dll.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      if (!tsyhost::RegisterControlClasses(instance)) return FALSE;
      tsyhost::InstallModalHooks();
      return TRUE;
    case DLL_PROCESS_DETACH:
      // At process end (reserved non-null) the system takes everything back.
      if (reserved == nullptr) {
        tsyhost::RemoveModalHooks();
        tsyhost::UnregisterControlClasses(instance);
        tsyhost::gdi::ReleaseUIObjects();
      }
      return TRUE;
    default:
      return TRUE;
  }
}
