// The POSIX file calls of the host kernel, on the Win32 file API, for the
// Windows build, which includes this header into every kernel source. A
// file descriptor is the C runtime's; positioned reads and writes go to its
// Win32 handle with the offset in an OVERLAPPED record, and every file is
// opened in binary mode and not inherited (all the kernel's open() calls
// name O_CLOEXEC). Temp names are made with exclusive creation, as mkstemps
// and mkdtemp make them.
#pragma once

#ifdef _WIN32

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/host/win32.h"

#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef LOCK_EX
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
#endif

namespace tsywin32 {

// The errno value of a Win32 error code, for the messages the POSIX code
// paths make (FileErrorText).
inline int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

// One Win32 read or write of at most 1 GiB at offset; answers the bytes
// moved, 0 at the end of the file, -1 with errno set on failure.
inline ssize_t TransferAt(int fd, void* buffer, size_t bytes, uint64_t offset, bool write) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD want = bytes > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(bytes);
  DWORD done = 0;
  const BOOL ok = write ? WriteFile(handle, buffer, want, &done, &at) : ReadFile(handle, buffer, want, &done, &at);
  if (!ok) {
    const DWORD error = GetLastError();
    if (!write && error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOf(error);
    return -1;
  }
  return static_cast<ssize_t>(done);
}

// Replaces the six X before the last suffixLength characters of templ with
// a fresh name and calls make(templ) until it succeeds or fails for another
// reason than an existing name.
template <typename Make>
inline bool MakeUnique(char* templ, size_t suffixLength, Make make) {
  const size_t length = std::strlen(templ);
  if (length < 6 + suffixLength || std::memcmp(templ + length - suffixLength - 6, "XXXXXX", 6) != 0) {
    errno = EINVAL;
    return false;
  }
  char* x = templ + length - suffixLength - 6;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint64_t v = (GetTickCount64() << 20) ^ (uint64_t{GetCurrentProcessId()} << 40) ^ ++counter * 0x9E3779B97F4A7C15u;
    v ^= v >> 29;
    for (int i = 0; i < 6; ++i, v /= 36) x[i] = kLetters[v % 36];
    if (make(templ)) return true;
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace tsywin32

inline ssize_t pread(int fd, void* buffer, size_t bytes, off_t offset) {
  return tsywin32::TransferAt(fd, buffer, bytes, static_cast<uint64_t>(offset), false);
}

inline ssize_t pwrite(int fd, const void* buffer, size_t bytes, off_t offset) {
  return tsywin32::TransferAt(fd, const_cast<void*>(buffer), bytes, static_cast<uint64_t>(offset), true);
}

inline int mkstemps(char* templ, int suffixLength) {
  int fd = -1;
  const bool made = tsywin32::MakeUnique(templ, static_cast<size_t>(suffixLength), [&fd](const char* name) {
    fd = _open(name, _O_RDWR | _O_CREAT | _O_EXCL | O_CLOEXEC, _S_IREAD | _S_IWRITE);
    return fd >= 0;
  });
  return made ? fd : -1;
}

inline char* mkdtemp(char* templ) {
  const bool made = tsywin32::MakeUnique(templ, 0, [](const char* name) { return _mkdir(name) == 0; });
  return made ? templ : nullptr;
}

// flock on the whole file through LockFileEx: exclusive or shared, and
// with LOCK_NB failing at once (EWOULDBLOCK) when another handle holds it.
// The lock goes with the handle's close, as flock's with the descriptor.
inline int flock(int fd, int operation) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED whole{};
  BOOL ok;
  if ((operation & LOCK_UN) != 0) {
    ok = UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
  } else {
    const DWORD flags = ((operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                        ((operation & LOCK_NB) != 0 ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    ok = LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole);
  }
  if (!ok) {
    const DWORD error = GetLastError();
    errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : tsywin32::ErrnoOf(error);
    return -1;
  }
  return 0;
}

// mkdir with a mode, which Windows directories do not take.
inline int mkdir(const char* path, int /*mode*/) { return _mkdir(path); }

#endif  // _WIN32
