// The exported entry TessalyPlugIn, the module's instance handle and the
// region limit read from the host's INI file.
#include "frame/effect_table.h"
#include "frame/module.h"
#include "resources/directory.h"

HINSTANCE ModuleInstance = nullptr;
HMENU HostMenuBar = nullptr;
uint32_t MaxRegions = 0;

// The resource directory lives in its own section and nothing in the code
// reads it; this reference keeps it in a statically linked copy of the
// module, where an unreferenced object would be left out of the link.
[[gnu::used]] static const void* const kKeepResources = &ModuleResourceDirectory;

namespace {

constexpr uint32_t kMinRegions = 10;
constexpr uint32_t kMaxRegions = 8192;

void ReadMaxRegions() {
  // Read as unsigned: a negative entry is a huge value and ends at the top.
  uint32_t value = GetPrivateProfileInt("Tessaly", "MaxRegions", 500, "TESSALY32D.INI");
  if (value < kMinRegions) {
    value = kMinRegions;
  } else if (value >= kMaxRegions) {
    value = kMaxRegions;
  }
  MaxRegions = value;
}

void AttachMenus(uintptr_t p1) {
  if (p1 == 0) return;
  const auto* record = reinterpret_cast<const HostWindowRecord*>(p1);
  HostMenuBar = GetMenu(record->mainWindow);
  MenuHook(HostMenuBar, 1);
}

void DetachMenus() {
  if (HostMenuBar != nullptr) MenuHook(HostMenuBar, 0);
}

}  // namespace

void MenuHook(HMENU, int32_t) {}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    ModuleInstance = instance;
  } else if (reason == DLL_PROCESS_DETACH) {
    ModuleInstance = nullptr;
  }
  return TRUE;
}

extern "C" intptr_t TSY_CALL TessalyPlugIn(uint32_t message, uintptr_t p1, uintptr_t, uintptr_t) {
  switch (message) {
    case 3:
      ReadMaxRegions();
      return 0;
    case 4:
    case 6:
      AttachMenus(p1);
      return 0;
    case 5:
    case 7:
      DetachMenus();
      return 0;
    case 100:
      return reinterpret_cast<intptr_t>(&ModuleDescriptor);
    default:
      return -1;
  }
}

#ifndef _WIN32
// Process attach and detach as the host's loader reports them: the
// instance handle is the module that holds this function.
__attribute__((constructor)) static void ModuleAttach() {
  HMODULE instance = nullptr;
  GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                    reinterpret_cast<const void*>(&ModuleAttach), &instance);
  DllMain(instance, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) static void ModuleDetach() { DllMain(ModuleInstance, DLL_PROCESS_DETACH, nullptr); }
#endif
