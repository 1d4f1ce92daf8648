/*
 * Opens and reads regular files, and replaces files so that the target name changes over in one
 * step. An AtomicWrite goes through Begin, which resolves links and creates a temp file, then
 * Write, then Commit, which renames the temp file over the target. Without a successful Commit the
 * destructor removes the temp file. Failures come back as text in an error string that may be
 * null.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/document.h"

namespace tsyhost {
namespace {

// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

// "a FIFO", "a directory", ... for a file that is not a regular one.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

std::string NotRegular(mode_t mode) { return "it is " + KindOf(mode) + ", not a regular file"; }

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// "a.wav" gives ".", "/a.wav" gives "/", and "/d/a.wav" gives "/d".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// mkstemp with close-on-exec; answers the descriptor and the name.
int MakeTemp(const std::string& pattern, std::string* name) {
  // mkostemp writes the chosen name over the trailing X's, so it needs a writable, terminated copy
  // of the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) *name = buffer.data();
  return fd;
}

}  // namespace

size_t LastPathSeparator(const std::string& path) { return path.find_last_of('/'); }

// Compares device and inode, so different spellings, symbolic links and hard links of one file
// match. Answers false when either path cannot be looked up.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string FileErrorText(int error) {
  switch (error) {
    case ENOSPC:
      return "no space left on the device";
    case EDQUOT:
      return "the disk quota is used up";
    case EFBIG:
      return "the file would grow beyond the largest size allowed";
    default:
      return std::strerror(error);
  }
}

// Asks for blocks past the current end without changing the file's size. It is only a hint: a
// failure is ignored, and later writes report a lack of space themselves.
void ReserveSpace(int fd, uint64_t bytes) {
#if defined(__linux__)
  struct stat info {};
  if (bytes == 0 || fstat(fd, &info) != 0) return;
  (void)fallocate(fd, FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(bytes));
#else
  (void)fd;
  (void)bytes;
#endif
}

// Answers a blocking descriptor that the caller closes, or -1. missing becomes true only when the
// path does not exist, not for other failures.
int OpenRegularFile(const std::string& path, std::string* error, bool* missing) {
  if (missing != nullptr) *missing = false;
  // Looking first keeps a device from being opened at all; the check of the
  // opened descriptor catches a file swapped in between.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (missing != nullptr) *missing = errno == ENOENT;
    SetError(error, FileErrorText(errno));
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, NotRegular(st.st_mode));
    return -1;
  }
  // O_NONBLOCK keeps open from waiting for a writer if a FIFO has taken the file's place since the
  // stat.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (missing != nullptr) *missing = errno == ENOENT;
    SetError(error, FileErrorText(errno));
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, NotRegular(st.st_mode));
    close(fd);
    return -1;
  }
  // Non-blocking mode was wanted for the open alone; callers get ordinary blocking reads.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    SetError(error, FileErrorText(errno));
    close(fd);
    return -1;
  }
  return fd;
}

// After a read error, contents keeps what was read up to then, so callers must go by the result.
bool ReadRegularFile(const std::string& path, std::string* contents, std::string* error, bool* missing) {
  contents->clear();
  const int fd = OpenRegularFile(path, error, missing);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(error, FileErrorText(errno));
      close(fd);
      return false;
    }
    if (n == 0) break;
    contents->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Follows links by hand so that a later rename replaces the file at the end of the chain and not
// the link itself.
bool ResolveWriteTarget(const std::string& path, std::string* target, std::string* error) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      // Not there (yet): a new file, or a link that points to one.
      *target = current;
      return true;
    }
    // Forty links are followed; a forty-first is refused.
    if (hops == kMaxLinkHops) {
      SetError(error, "too many levels of symbolic links");
      return false;
    }
    // The spare bytes reveal truncation: a link of size 10 gets 12 bytes, and a result that fills
    // them all is rejected below. Some file systems report size 0 for a link, hence the fallback.
    std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      SetError(error, n < 0 ? FileErrorText(errno) : "the symbolic link changed while it was read");
      return false;
    }
    const std::string to(link.data(), static_cast<size_t>(n));
    if (to.empty()) {
      SetError(error, "the symbolic link is empty");
      return false;
    }
    // A relative link counts from the directory that holds it: "/a/l" pointing to "x" becomes
    // "/a/x".
    current = to[0] == '/' || current.find('/') == std::string::npos ? to : DirectoryOf(current) + "/" + to;
  }
}

// A target that does not exist yet passes. target is written only on success.
bool CheckWriteTarget(const std::string& path, std::string* target, std::string* error) {
  std::string resolved;
  if (!ResolveWriteTarget(path, &resolved, error)) return false;
  struct stat st {};
  if (stat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    SetError(error, resolved == path
                        ? NotRegular(st.st_mode)
                        : "it leads to " + resolved + ", which is " + KindOf(st.st_mode) + ", not a regular file");
    return false;
  }
  if (target != nullptr) *target = resolved;
  return true;
}

// The path is unregistered after the unlink, so a signal in between still finds it listed.
AtomicWrite::~AtomicWrite() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  if (!temp_.empty()) ForgetOnSignalExit(temp_);
}

bool AtomicWrite::Begin(const std::string& path, std::string* error) {
  if (path.empty()) {
    SetError(error, "no file name");
    return false;
  }
  if (!CheckWriteTarget(path, &target_, error)) return false;
  const std::string dir = DirectoryOf(target_);
  // The temp file lies in the target's own directory because rename cannot cross file systems.
  fd_ = MakeTemp(dir + "/." + BaseOf(target_) + ".tsy-XXXXXX", &temp_);
  // A name near the longest allowed leaves no room for the temp file's.
  if (fd_ < 0 && errno == ENAMETOOLONG) fd_ = MakeTemp(dir + "/.tsy-XXXXXX", &temp_);
  if (fd_ < 0) {
    SetError(error, FileErrorText(errno));
    return false;
  }
  // A second Ctrl-C ends the program before this object goes away.
  RemoveOnSignalExit(temp_);
  return true;
}

bool AtomicWrite::Write(const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves no bytes counts as a full disk. The failure is remembered so that Commit
    // refuses an incomplete file.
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

// Starts writing dirty pages out without waiting, which leaves less for the fsync in Commit. It
// does not replace that fsync.
void AtomicWrite::StartFlush() {
#if defined(__linux__)
  if (fd_ >= 0) (void)sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool AtomicWrite::Commit(std::string* error) {
  auto fail = [&](int code) {
    SetError(error, FileErrorText(code));
    return false;
  };
  // Covers a Begin that failed or was not called, and a second Commit.
  if (fd_ < 0 || committed_) return fail(EBADF);
  if (failure_ != 0) return fail(failure_);
  struct stat old {};
  const bool replacing = stat(target_.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    SetError(error, NotRegular(old.st_mode));
    return false;
  }
  if (replacing) {
    // The owner first: changing it may clear set-id bits that the mode
    // then restores. Who may not give files away keeps their own.
    struct stat mine {};
    if (fstat(fd_, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
      // The second call leaves the owner alone and tries just the group, which a process may set
      // to one it belongs to.
      if (fchown(fd_, old.st_uid, old.st_gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Keeping the process's own owner and group is all that is left.
      }
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fchmod(fd_, replacing ? old.st_mode & 07777 : NewFileMode()) != 0 || fsync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  // Cleared before the close so that the destructor does not close the same number again.
  fd_ = -1;
  if (close(fd) != 0) return fail(errno);
  if (rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
  // From here the temp name is gone, and the destructor must not unlink it.
  committed_ = true;
  return true;
}

}  // namespace tsyhost
