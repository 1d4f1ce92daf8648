// The KERNEL part of the Win32 subset: global memory, the private-profile
// reader and the old-style file calls over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

#include "frame/host/win32.h"
#include "host/document.h"
#include "host/faults.h"
#include "host/files.h"
#include "host/kernel/document_impl.h"

namespace {

// ---------------------------------------------------------------------------
// Global memory. A fixed block's handle is its address; a movable block's
// handle is a separate word that GlobalLock turns into the address, with a
// lock count. Every handle handed out is known, so a stale or foreign one
// fails instead of corrupting memory.

struct Block {
  void* data = nullptr;
  size_t bytes = 0;
  bool movable = false;
  uint32_t locks = 0;
};

struct Heap {
  std::mutex mutex;
  std::unordered_map<void*, Block> blocks;  // by handle
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

void* NewData(size_t bytes, bool zero) {
  // One byte at least, so that every block has a distinct address.
  void* data = std::malloc(std::max<size_t>(bytes, 1));
  if (data != nullptr && zero) std::memset(data, 0, std::max<size_t>(bytes, 1));
  return data;
}

// ---------------------------------------------------------------------------
// INI files.

std::string& IniOverride() {
  static std::string path;
  return path;
}

std::string ConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] != '\0') return std::string(xdg) + "/tessaly";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/tessaly";
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& text) {
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return std::string();
  const size_t to = text.find_last_not_of(" \t\r\n");
  return text.substr(from, to - from + 1);
}

// "TESSALY32D.INI" in any case is the host's own file; another bare name
// lives in the same configuration directory; a path is taken as it is.
std::string IniPath(const char* file) {
  const std::string name = file;
  if (SameTextIgnoringCase(name, "TESSALY32D.INI")) {
    if (!IniOverride().empty()) return IniOverride();
    const char* env = std::getenv("TSY_INI");
    if (env != nullptr && env[0] != '\0') return env;
    return ConfigDir() + "/TESSALY32D.INI";
  }
  if (name.find('/') != std::string::npos) return name;
  return ConfigDir() + "/" + name;
}

// The value of key in section, as the first occurrence in the file has it.
bool FindIniValue(const std::string& path, const std::string& section, const std::string& key, std::string* value) {
  // A FIFO or device in its place is not read (it could block for ever);
  // like a missing file it leaves every value at its default.
  std::string contents;
  if (!tsyhost::ReadRegularFile(path, &contents, nullptr)) return false;
  std::istringstream in(contents);
  std::string line;
  bool inSection = false;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      const size_t close = text.find(']');
      inSection = close != std::string::npos && SameTextIgnoringCase(Trim(text.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = text.find('=');
    if (equals == std::string::npos || !SameTextIgnoringCase(Trim(text.substr(0, equals)), key)) continue;
    std::string found = Trim(text.substr(equals + 1));
    if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') && found.back() == found.front()) {
      found = found.substr(1, found.size() - 2);
    }
    *value = found;
    return true;
  }
  return false;
}

// As Win32 reads it: blanks, an optional sign, then the leading decimal
// digits (none gives 0), wrapped to 32 bits.
UINT IniInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + (text[i] - '0');
  return negative ? 0u - value : value;
}

bool FullWrite(int fd, const void* buffer, size_t bytes) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (bytes > 0) {
    const ssize_t n = write(fd, in, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// A count of 0 cuts the file at the current position, as on Win32.
UINT WriteOut(int fd, const void* buffer, UINT bytes) {
  if (bytes == 0) {
    const off_t position = lseek(fd, 0, SEEK_CUR);
    return position >= 0 && ftruncate(fd, position) == 0 ? 0 : static_cast<UINT>(HFILE_ERROR);
  }
  if (buffer == nullptr || !FullWrite(fd, buffer, bytes)) return static_cast<UINT>(HFILE_ERROR);
  return bytes;
}

}  // namespace

namespace tsyhost {

void SetIniPath(const std::string& path) { IniOverride() = path; }

void FailGlobalAllocAfter(uint32_t n) { FailAllocationAt(n); }

size_t LiveGlobalBlocks() {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  return heap.blocks.size();
}

}  // namespace tsyhost

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  if (tsyhost::AllocationFails()) return nullptr;
  Block block;
  block.bytes = bytes;
  block.movable = (flags & GMEM_MOVEABLE) != 0;
  block.data = NewData(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (block.data == nullptr) return nullptr;
  void* handle = block.data;
  if (block.movable) {
    handle = std::malloc(1);
    if (handle == nullptr) {
      std::free(block.data);
      return nullptr;
    }
  }
  heap.blocks[handle] = block;
  return handle;
}

// Keeps the contents; GMEM_ZEROINIT clears what grows. A locked movable
// block moves only when GMEM_MOVEABLE is given; the handle of a movable
// block stays, a fixed block answers its new address.
HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto it = heap.blocks.find(mem);
  if (it == heap.blocks.end() || tsyhost::AllocationFails()) return nullptr;
  Block block = it->second;
  if (block.movable && block.locks > 0 && (flags & GMEM_MOVEABLE) == 0) return nullptr;
  void* data = std::realloc(block.data, std::max<size_t>(bytes, 1));
  if (data == nullptr) return nullptr;
  if ((flags & GMEM_ZEROINIT) != 0 && bytes > block.bytes) {
    std::memset(static_cast<uint8_t*>(data) + block.bytes, 0, bytes - block.bytes);
  }
  block.data = data;
  block.bytes = bytes;
  if (block.movable) {
    it->second = block;
    return mem;
  }
  heap.blocks.erase(it);
  heap.blocks[data] = block;
  return data;
}

void* GlobalLock(HGLOBAL mem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto it = heap.blocks.find(mem);
  if (it == heap.blocks.end()) return nullptr;
  if (it->second.movable) ++it->second.locks;
  return it->second.data;
}

// TRUE while the block stays locked, FALSE when the last lock went (and for
// fixed blocks, which are never locked).
BOOL GlobalUnlock(HGLOBAL mem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto it = heap.blocks.find(mem);
  if (it == heap.blocks.end() || !it->second.movable || it->second.locks == 0) return FALSE;
  return --it->second.locks > 0 ? TRUE : FALSE;
}

// Null on success; the handle itself when it is not a block.
HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto it = heap.blocks.find(mem);
  if (it == heap.blocks.end()) return mem;
  std::free(it->second.data);
  if (it->second.movable) std::free(mem);
  heap.blocks.erase(it);
  return nullptr;
}

size_t GlobalSize(HGLOBAL mem) {
  Heap& heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto it = heap.blocks.find(mem);
  return it == heap.blocks.end() ? 0 : it->second.bytes;
}

// A missing file, section or key, or an empty value, gives the default.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
  if (section == nullptr || key == nullptr || file == nullptr) return static_cast<UINT>(defaultValue);
  std::string value;
  if (!FindIniValue(IniPath(file), section, key, &value) || value.empty()) return static_cast<UINT>(defaultValue);
  return IniInteger(value);
}

// mode: OF_READ, OF_WRITE or OF_READWRITE (the share bits are ignored).
HFILE _lopen(const char* path, int mode) {
  if (path == nullptr) return HFILE_ERROR;
  int flags = O_RDONLY;
  if ((mode & 3) == OF_WRITE) flags = O_WRONLY;
  if ((mode & 3) == OF_READWRITE) flags = O_RDWR;
  tsyhost::DocumentImpl* owner = tsyhost::TempFileOwner(path);
  if (owner != nullptr) owner->FlushAll();
  const int fd = open(path, flags | O_CLOEXEC);
  if (fd >= 0 && owner != nullptr) tsyhost::NoteTempHandle(fd, owner);
  return fd >= 0 ? fd : HFILE_ERROR;
}

// Creates or empties the file for reading and writing; attribute 1 makes it
// read-only for later opens.
HFILE _lcreat(const char* path, int attributes) {
  if (path == nullptr) return HFILE_ERROR;
  const mode_t permissions = (attributes & 1) != 0 ? 0444 : 0644;
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
  return fd >= 0 ? fd : HFILE_ERROR;
}

// Bytes read (fewer at the end of the file), or HFILE_ERROR.
UINT _lread(HFILE file, void* buffer, UINT bytes) {
  if (file < 0 || (buffer == nullptr && bytes > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (tsyhost::DocumentImpl* owner = tsyhost::TempHandleOwner(file)) owner->FlushAll();
  tsyhost::ScratchWindows(buffer, bytes);
  auto* out = static_cast<uint8_t*>(buffer);
  UINT done = 0;
  while (done < bytes) {
    const ssize_t n = read(file, out + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return static_cast<UINT>(HFILE_ERROR);
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

// Bytes written, or HFILE_ERROR. A count of 0 cuts the file at the current
// position, as on Win32.
UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
  if (file < 0) return static_cast<UINT>(HFILE_ERROR);
  // Pending window changes are older than this write; afterwards the
  // windows reload what it wrote.
  tsyhost::DocumentImpl* owner = tsyhost::TempHandleOwner(file);
  if (owner != nullptr) owner->FlushAll();
  const UINT result = WriteOut(file, buffer, bytes);
  if (owner != nullptr) owner->InvalidateAll();
  return result;
}

// The new position, or HFILE_ERROR (also beyond the 32-bit range).
LONG _llseek(HFILE file, LONG offset, int origin) {
  int whence = SEEK_SET;
  if (origin == FILE_CURRENT) whence = SEEK_CUR;
  if (origin == FILE_END) whence = SEEK_END;
  if (file < 0 || (origin != FILE_BEGIN && origin != FILE_CURRENT && origin != FILE_END)) return HFILE_ERROR;
  const off_t position = lseek(file, offset, whence);
  if (position < 0 || position > 0x7FFFFFFF) return HFILE_ERROR;
  return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file) {
  if (file < 0) return HFILE_ERROR;
  tsyhost::ForgetUndoHandle(file);
  tsyhost::ForgetTempHandle(file);
  return close(file) == 0 ? 0 : HFILE_ERROR;
}

}  // extern "C"
