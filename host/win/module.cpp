// Loading the module and finding its resources. The module keeps one
// ResourceDirectory in its ".tsyrsrc" section; the host finds the loaded
// object that holds an instance address, reads that file's section headers
// and takes the section's run-time address, as a Windows loader finds a
// module's resources from its instance handle.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/session.h"

namespace tsyhost {

namespace {

// Maps an instance address to the directory FindResources found for it, null when it found none.
// The map is allocated once and not destroyed at exit, so lookups made during static destruction
// still find it.
std::map<uintptr_t, const rsrc::ResourceDirectory*>& Cache() {
  static auto* cache = new std::map<uintptr_t, const rsrc::ResourceDirectory*>;
  return *cache;
}

struct ObjectLookup {
  uintptr_t address = 0;
  bool found = false;
  uintptr_t bias = 0;
  std::string path;
};

// Callback for dl_iterate_phdr: a nonzero return stops the walk, so it returns 1 at the object
// whose loaded segment holds the address and 0 to go on to the next one.
int FindObject(dl_phdr_info* info, size_t, void* data) {
  auto* lookup = static_cast<ObjectLookup*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    // The range is half open: a segment at 0x1000 with p_memsz 0x500 holds 0x14FF but not 0x1500.
    // The size in memory is used rather than the size in the file, so zero-filled data counts too.
    if (lookup->address >= start && lookup->address < start + ph.p_memsz) {
      lookup->found = true;
      lookup->bias = info->dlpi_addr;
      lookup->path = info->dlpi_name != nullptr ? info->dlpi_name : "";
      return 1;
    }
  }
  return 0;
}

// pread may return fewer bytes than asked, so this loops until the whole size has arrived. An
// error or the end of the file gives false, and the buffer may then be partly filled.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = pread(fd, out, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The link-time address of a named section of an ELF file, or 0.
uintptr_t SectionAddress(const std::string& path, const char* wanted, size_t* size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  ElfW(Ehdr) header;
  if (!ReadAt(fd, 0, &header, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return 0;
  // The entry size must match because the table is read below straight into an array of Shdr, and
  // the name table's index must lie inside that array before it is used.
  if (header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum) {
    return 0;
  }
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr)))) return 0;
  const ElfW(Shdr)& names = sections[header.e_shstrndx];
  if (names.sh_size == 0 || names.sh_size > (1u << 24)) return 0;
  // The extra zero byte ends the last name even if the file's table does not, so strcmp below
  // stays inside the buffer for each offset under sh_size.
  std::vector<char> strings(names.sh_size + 1, '\0');
  if (!ReadAt(fd, names.sh_offset, strings.data(), names.sh_size)) return 0;
  for (const ElfW(Shdr) & section : sections) {
    if (section.sh_name >= names.sh_size) continue;
    // A section with address 0 is not mapped at run time, and 0 is also this function's answer for
    // failure, so such a section is passed over. The size is written only on a match.
    if (std::strcmp(&strings[section.sh_name], wanted) == 0 && section.sh_addr != 0) {
      *size = section.sh_size;
      return section.sh_addr;
    }
  }
  return 0;
}

}  // namespace

// Fills the module only when every step succeeds; on failure it stays empty and the library is
// closed again. RTLD_NOW makes unresolved symbols fail here instead of at a later call.
bool LoadModule(const std::string& path, LoadedModule* module, std::string* error) {
  *module = {};
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    if (error != nullptr) *error = "cannot load '" + path + "': " + (why != nullptr ? why : "unknown error");
    return false;
  }
  void* entry = dlsym(library, "TessalyPlugIn");
  if (entry == nullptr) {
    dlclose(library);
    if (error != nullptr) *error = "'" + path + "' is not a plug-in module: it has no TessalyPlugIn";
    return false;
  }
  // The instance is the base address of the object that holds the entry point. FindResources takes
  // the same address as its key and searches the loaded segments for it.
  Dl_info info{};
  if (dladdr(entry, &info) == 0 || info.dli_fbase == nullptr) {
    dlclose(library);
    if (error != nullptr) *error = "cannot find the instance of '" + path + "'";
    return false;
  }
  module->library = library;
  module->entry = reinterpret_cast<PlugInEntry>(entry);
  module->instance = static_cast<HINSTANCE>(info.dli_fbase);
  return true;
}

void FreeModule(LoadedModule* module) {
  if (module == nullptr || module->library == nullptr) return;
  // The address may be reused by the next object loaded.
  Cache().erase(reinterpret_cast<uintptr_t>(module->instance));
  dlclose(module->library);
  *module = {};
}

// Returns a pointer into the module's own mapped memory, so it is valid only until FreeModule
// closes the library. The file supplies just the section's address and size.
const rsrc::ResourceDirectory* FindResources(HINSTANCE instance) {
  if (instance == nullptr) return nullptr;
  const auto key = reinterpret_cast<uintptr_t>(instance);
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  ObjectLookup lookup;
  lookup.address = key;
  dl_iterate_phdr(FindObject, &lookup);
  const rsrc::ResourceDirectory* directory = nullptr;
  if (lookup.found) {
    // The main program has no name in the list.
    const std::string path = lookup.path.empty() ? "/proc/self/exe" : lookup.path;
    size_t size = 0;
    const uintptr_t address = SectionAddress(path, rsrc::kSectionName, &size);
    if (address != 0 && size >= sizeof(rsrc::ResourceDirectory)) {
      // The section address is relative to the object's load bias: with bias 0x7F0000000000 and
      // section address 0x3000 the directory is at 0x7F0000003000. The size check above keeps the
      // magic comparison inside the section.
      const auto* candidate = reinterpret_cast<const rsrc::ResourceDirectory*>(lookup.bias + address);
      if (std::memcmp(candidate->magic, rsrc::kMagic, sizeof(rsrc::kMagic)) == 0) directory = candidate;
    }
  }
  // A failed search is stored as null too, so later calls for that instance do not open the file
  // again.
  cache[key] = directory;
  return directory;
}

}  // namespace tsyhost

extern "C" {

BOOL GetModuleHandleEx(DWORD flags, const void* address, HMODULE* module) {
  if (module == nullptr) return FALSE;
  *module = nullptr;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) {
    // By name: only the main program (no name) is known; it is the first
    // object of the loader's list.
    if (address != nullptr) return FALSE;
    uintptr_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
            if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
            // Rounds the first loaded segment down to its page: with 4096-byte pages 0x401234
            // becomes 0x401000. The callback returns 1 at once, so the walk ends at the first
            // object.
            const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            *static_cast<uintptr_t*>(data) = (info->dlpi_addr + info->dlpi_phdr[i].p_vaddr) & ~(page - 1);
            break;
          }
          return 1;
        },
        &base);
    *module = reinterpret_cast<HMODULE>(base);
    return base != 0 ? TRUE : FALSE;
  }
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return FALSE;
  *module = static_cast<HMODULE>(info.dli_fbase);
  return TRUE;
}

int LoadString(HINSTANCE instance, UINT id, char* buffer, int max) {
  if (buffer == nullptr || max <= 0) return 0;
  buffer[0] = '\0';
  const std::string text = tsyhost::LoadModuleString(instance, id);
  // One byte is kept for the terminator: with max 8, a 12-character text gives 7 characters and a
  // result of 7. With max 1 the result is an empty string and 0.
  const size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // extern "C"
