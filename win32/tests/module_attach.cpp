// The module's objects linked into a test program: no loader calls their
// DllMain, so the program attaches them itself before the tests run, with
// its own instance (which holds the module's resources).
#include "frame/host/win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved);

namespace {

const bool attached = DllMain(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr) != FALSE;

}  // namespace
