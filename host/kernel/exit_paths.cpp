// The paths removed when a signal ends the program before its own clean-up
// could run. The store is a fixed array of slots that the signal handler
// walks with nothing but async-signal-safe calls: each slot is claimed and
// released through its atomic state, so a handler that interrupts a
// registration sees either a whole path or none.
#include <fcntl.h>
#include <limits.h>
#ifndef _WIN32
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/host/win32.h"
#include "host/document.h"

namespace tsyhost {

namespace {

constexpr int kSlots = 32;

enum SlotState : int { kFree = 0, kWriting = 1, kKept = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

Slot slots[kSlots];

#ifdef _WIN32
// Removes a file, or a directory with the files in it (the undo directory
// holds no subdirectories). The console's control handler runs on a thread
// of its own, where the file API may be used as anywhere.
void RemovePath(const char* path) {
  if (DeleteFileA(path)) return;
  char name[2 * PATH_MAX + 2];
  const size_t length = std::strlen(path);
  std::memcpy(name, path, length);
  std::memcpy(name + length, "\\*", 3);
  WIN32_FIND_DATAA entry;
  const HANDLE find = FindFirstFileA(name, &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      const size_t n = std::strlen(entry.cFileName);
      if (length + 1 + n >= sizeof name) continue;
      name[length] = '\\';
      std::memcpy(name + length + 1, entry.cFileName, n + 1);
      DeleteFileA(name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryA(path);
}
#else
// Removes a file, or a directory with the files in it (the undo directory
// holds no subdirectories). Directory entries are read with getdents64,
// which unlike readdir allocates nothing; after removals the listing is
// read again from the start until no entry is left.
void RemovePath(const char* path) {
  if (unlink(path) == 0 || (errno != EISDIR && errno != EPERM)) return;
#ifdef SYS_getdents64
  const int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    struct Entry {
      uint64_t inode;
      int64_t offset;
      unsigned short length;
      unsigned char type;
      char name[1];
    };
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      if (lseek(dir, 0, SEEK_SET) != 0) break;
      for (;;) {
        const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
          const char* name = entry->name;
          if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && unlinkat(dir, name, 0) == 0) {
            removed = true;
          }
          at += entry->length;
        }
      }
      if (!removed) break;
    }
    close(dir);
  }
#endif
  rmdir(path);
}
#endif

}  // namespace

void RemoveOnSignalExit(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (Slot& slot : slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kKept);
    return;
  }
}

void ForgetOnSignalExit(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.state.load() != kKept || path != slot.path) continue;
    int expected = kKept;
    if (slot.state.compare_exchange_strong(expected, kWriting)) {
      slot.state.store(kFree);
      return;
    }
  }
}

void RemoveSignalExitPaths() {
  const int savedErrno = errno;
  for (Slot& slot : slots) {
    if (slot.state.load() == kKept) RemovePath(slot.path);
  }
  errno = savedErrno;
}

}  // namespace tsyhost
