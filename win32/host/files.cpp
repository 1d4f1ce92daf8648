// The file rules of host/files.h on the Win32 file API (the Linux build's
// are host/kernel/files.cpp):
//
// - A file is read only when it is a file on a disk: GetFileType tells a
//   console, a device (NUL, COM1) or a pipe apart before a byte is read, and
//   nothing is opened in the device namespace (\\.\...), where opening a
//   pipe by name would take one of its server's instances.
// - A write goes to a temp file beside the target and replaces it with
//   ReplaceFile, which keeps the replaced file's attributes and security
//   (or MoveFileEx for a new file) after both are closed.
// - A symbolic link (a reparse point) is written through to its final target
//   (GetFinalPathNameByHandle); one whose target is missing, or a junction
//   to a directory, is refused, since where a write would go is unknown.
// - A target that exists and is not a file on a disk is refused.
// Paths are in the ANSI code page, as every other file call of the program
// (the C runtime, libsndfile) takes them; both '\' and '/' separate.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "frame/host/win32.h"
#include "host/document.h"
#include "host/files.h"
#include "host/kernel/win32_posix.h"

namespace tsyhost {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = LastPathSeparator(path);
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = LastPathSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool InDeviceNamespace(const std::string& path) {
  return path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
         path[2] == '.' && (path[3] == '\\' || path[3] == '/');
}

std::string LastErrorText() { return FileErrorText(tsywin32::ErrnoOf(GetLastError())); }

// What a handle is, when it is no file on a disk (empty for a disk file).
std::string KindOf(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "a directory";
      }
      return {};
    }
    case FILE_TYPE_CHAR:
      return "a character device";
    case FILE_TYPE_PIPE:
      return "a pipe";
    default:
      return "not a plain file";
  }
}

std::string NotRegular(const std::string& kind) { return "it is " + kind + ", not a regular file"; }

// Opens path (following links) for its attributes only, directories too.
HANDLE OpenForAttributes(const std::string& path) {
  return CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool Missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The final path of an open handle, without the \\?\ prefix where the
// plain form names the same file.
bool FinalPath(HANDLE handle, std::string* path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= sizeof buffer) return false;
  std::string final(buffer, n);
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) {
    final = "\\\\" + final.substr(8);
  } else if (final.rfind("\\\\?\\", 0) == 0 && final.size() < MAX_PATH + 4) {
    final = final.substr(4);
  }
  *path = final;
  return true;
}

}  // namespace

size_t LastPathSeparator(const std::string& path) { return path.find_last_of("/\\"); }

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2]{};
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    if (InDeviceNamespace(*paths[i])) return false;
    const HANDLE handle = OpenForAttributes(*paths[i]);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Devices have no file index: NUL is no file that another name shares.
    const BOOL ok = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info[i]);
    CloseHandle(handle);
    if (!ok) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string FileErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return "no space left on the device";
    case EFBIG:
      return "the file would grow beyond the largest size allowed";
    default:
      return std::strerror(error);
  }
}

// NTFS allocates as it writes; nothing to gain here.
void ReserveSpace(int, uint64_t) {}

int OpenRegularFile(const std::string& path, std::string* error, bool* missing) {
  if (missing != nullptr) *missing = false;
  if (InDeviceNamespace(path)) {
    SetError(error, NotRegular("a device"));
    return -1;
  }
  const HANDLE handle =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (missing != nullptr) *missing = Missing(code);
    SetError(error, FileErrorText(tsywin32::ErrnoOf(code)));
    return -1;
  }
  const std::string kind = KindOf(handle);
  if (!kind.empty()) {
    CloseHandle(handle);
    SetError(error, NotRegular(kind));
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    SetError(error, FileErrorText(EMFILE));
  }
  return fd;
}

bool ReadRegularFile(const std::string& path, std::string* contents, std::string* error, bool* missing) {
  contents->clear();
  const int fd = OpenRegularFile(path, error, missing);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const int n = _read(fd, buffer, sizeof buffer);
    if (n < 0) {
      SetError(error, FileErrorText(errno));
      _close(fd);
      return false;
    }
    if (n == 0) break;
    contents->append(buffer, static_cast<size_t>(n));
  }
  _close(fd);
  return true;
}

bool ResolveWriteTarget(const std::string& path, std::string* target, std::string* error) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    *target = path;
    return true;
  }
  // A link: the file it finally leads to, which must be there.
  const HANDLE handle = OpenForAttributes(path);
  if (handle == INVALID_HANDLE_VALUE) {
    SetError(error, Missing(GetLastError()) ? "it is a symbolic link whose target is missing" : LastErrorText());
    return false;
  }
  std::string final;
  const bool found = FinalPath(handle, &final);
  CloseHandle(handle);
  if (!found) {
    SetError(error, "the target of the symbolic link cannot be found");
    return false;
  }
  *target = final;
  return true;
}

bool CheckWriteTarget(const std::string& path, std::string* target, std::string* error) {
  if (InDeviceNamespace(path)) {
    SetError(error, NotRegular("a device"));
    return false;
  }
  std::string resolved;
  if (!ResolveWriteTarget(path, &resolved, error)) return false;
  const HANDLE handle = OpenForAttributes(resolved);
  if (handle != INVALID_HANDLE_VALUE) {
    const std::string kind = KindOf(handle);
    CloseHandle(handle);
    if (!kind.empty()) {
      SetError(error, resolved == path ? NotRegular(kind)
                                       : "it leads to " + resolved + ", which is " + kind + ", not a regular file");
      return false;
    }
  }
  if (target != nullptr) *target = resolved;
  return true;
}

AtomicWrite::~AtomicWrite() {
  if (fd_ >= 0) _close(fd_);
  if (!temp_.empty() && !committed_) DeleteFileA(temp_.c_str());
  if (!temp_.empty()) ForgetOnSignalExit(temp_);
}

bool AtomicWrite::Begin(const std::string& path, std::string* error) {
  if (path.empty()) {
    SetError(error, "no file name");
    return false;
  }
  if (!CheckWriteTarget(path, &target_, error)) return false;
  std::string dir = DirectoryOf(target_);
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  for (const std::string& stem : {dir + "." + BaseOf(target_) + ".tsy-XXXXXX", dir + ".tsy-XXXXXX"}) {
    std::string name = stem;
    const bool made = tsywin32::MakeUnique(name.data(), 0, [this](const char* candidate) {
      fd_ = _open(candidate, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
      return fd_ >= 0;
    });
    if (made) {
      temp_ = name;
      break;
    }
    // A name near the longest allowed leaves no room for the temp file's.
    if (errno != ENAMETOOLONG && errno != EINVAL && errno != ENOENT) break;
  }
  if (fd_ < 0) {
    SetError(error, FileErrorText(errno));
    return false;
  }
  // The console's close or a second Ctrl-C ends the program before this
  // object goes away.
  RemoveOnSignalExit(temp_);
  return true;
}

bool AtomicWrite::Write(const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = _write(fd_, bytes, chunk);
    if (n <= 0) {
      NoteFailure(n < 0 ? errno : ENOSPC);
      SetError(error, FileErrorText(failure_));
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void AtomicWrite::StartFlush() {}

bool AtomicWrite::Commit(std::string* error) {
  auto fail = [&](int code) {
    SetError(error, FileErrorText(code));
    return false;
  };
  if (fd_ < 0 || committed_) return fail(EBADF);
  if (failure_ != 0) return fail(failure_);
  if (_commit(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) return fail(errno);
  const HANDLE old = OpenForAttributes(target_);
  bool replacing = false;
  if (old != INVALID_HANDLE_VALUE) {
    const std::string kind = KindOf(old);
    CloseHandle(old);
    if (!kind.empty()) {
      SetError(error, NotRegular(kind));
      return false;
    }
    replacing = true;
  }
  // ReplaceFile keeps the old file's attributes and security descriptor;
  // where the file system cannot (or the file went away meanwhile), the
  // temp file is moved over it as it is.
  if (!(replacing && ReplaceFileA(target_.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                  nullptr)) &&
      !MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(tsywin32::ErrnoOf(GetLastError()));
  }
  committed_ = true;
  return true;
}

}  // namespace tsyhost
