// The module loaded as the host loads it on Windows (LoadLibrary and its
// one export), its resource directory found in the image's ".tsyrsrc"
// section, and the parts of the host's session that the headless window
// layer gives on Linux: the message pump.
#include <cstring>
#include <string>
#include <vector>

#include "host/session.h"

namespace tsyhost {

bool LoadModule(const std::string& path, LoadedModule* module, std::string* error) {
  *module = {};
  const HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    if (error != nullptr) *error = "cannot load '" + path + "': error " + std::to_string(GetLastError());
    return false;
  }
  const FARPROC entry = GetProcAddress(library, "TessalyPlugIn");
  if (entry == nullptr) {
    FreeLibrary(library);
    if (error != nullptr) *error = "'" + path + "' is not a plug-in module: it has no TessalyPlugIn";
    return false;
  }
  module->library = library;
  module->entry = reinterpret_cast<PlugInEntry>(reinterpret_cast<void*>(entry));
  module->instance = library;
  return true;
}

void FreeModule(LoadedModule* module) {
  if (module == nullptr || module->library == nullptr) return;
  FreeLibrary(static_cast<HMODULE>(module->library));
  *module = {};
}

// The section of the loaded image (the instance is its base address).
const rsrc::ResourceDirectory* FindResources(HINSTANCE instance) {
  if (instance == nullptr) return nullptr;
  const auto* base = reinterpret_cast<const uint8_t*>(instance);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
    std::memcpy(name, section->Name, IMAGE_SIZEOF_SHORT_NAME);
    if (std::strcmp(name, rsrc::kSectionName) != 0 || section->Misc.VirtualSize < sizeof(rsrc::ResourceDirectory)) {
      continue;
    }
    const auto* directory = reinterpret_cast<const rsrc::ResourceDirectory*>(base + section->VirtualAddress);
    if (std::memcmp(directory->magic, rsrc::kMagic, sizeof(rsrc::kMagic)) == 0) return directory;
  }
  return nullptr;
}

// Posted messages of this thread; a procedure that posts to itself on
// every message stops the loop after a generous bound.
void PumpMessages() {
  MSG msg;
  for (int delivered = 0; delivered < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++delivered) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string WindowClassName(HWND window) {
  char name[256];
  const int n = GetClassNameA(window, name, sizeof name);
  return n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
}

// The direct children, in the order the system keeps them (a dialog's
// controls in their template's order).
std::vector<HWND> ChildWindows(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

}  // namespace tsyhost
