/* TSYKRN32.DLL and TSYUSR32.DLL hold nothing of their own: their .def
   files forward every export to TSYHOST.DLL. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
