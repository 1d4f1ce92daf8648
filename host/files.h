// Files the program reads and writes, under one set of rules:
//
// - A file is read only when it is a regular file. A FIFO, device, socket or
//   directory is refused before anything could block on it.
// - A file is written whole through a temporary file beside it and a rename,
//   so a failure leaves the old file as it was. A symbolic link (or a chain
//   of them) is written through: the temporary file goes beside the final
//   target and is renamed onto it, and the link stays a link. A target that
//   exists and is not a regular file is refused; nothing replaces it.
// - A file that is replaced keeps its permissions (and, where the process
//   may set them, its owner and group); a new one gets 0666 less the umask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tsyhost {

// Where the last directory separator of path is ('/', and on Windows '\\'
// too), or npos.
size_t LastPathSeparator(const std::string& path);

// Whether both paths name one existing file (the same device and inode; on
// Windows the same volume and file index), through links too.
bool SameFile(const std::string& a, const std::string& b);

// Why a read or write failed, in a few words ("no space left on the
// device" for ENOSPC, ...), for messages of the form "PATH: cannot write:
// REASON".
std::string FileErrorText(int error);

// Opens an existing file for reading without blocking on it. Answers the
// descriptor (blocking mode, close-on-exec), or -1 with the reason in
// *error; *missing, when given, is set when the file does not exist.
[[nodiscard]] int OpenRegularFile(const std::string& path, std::string* error, bool* missing = nullptr);

// Reserves disk space for bytes more beyond the end of the file open on fd,
// without changing its size: a hint that makes the writes that follow
// cheaper where the file system allocates ahead (Linux); elsewhere, or when
// it cannot, nothing happens. Space reserved and never written stays taken
// until the file is shortened or removed: reserve no more than will be
// written.
void ReserveSpace(int fd, uint64_t bytes);

// The path a write of path ends up at: path itself, or the final target of
// the symbolic links it names (relative links resolve against the link's
// directory). False on a loop or a link that cannot be read.
[[nodiscard]] bool ResolveWriteTarget(const std::string& path, std::string* target, std::string* error);

// Whether a write of path may go ahead: *target (when given) is the file it
// replaces or creates; false, with the reason, when that exists and is not
// a regular file. Lets a caller refuse before it does any work.
[[nodiscard]] bool CheckWriteTarget(const std::string& path, std::string* target, std::string* error);

// A whole-file write: Begin, write to fd() (or with Write), Commit. Until
// Commit succeeds the target is untouched, and the temporary file is
// removed when the object goes away.
class AtomicWrite {
 public:
  AtomicWrite() = default;
  ~AtomicWrite();
  AtomicWrite(const AtomicWrite&) = delete;
  AtomicWrite& operator=(const AtomicWrite&) = delete;

  // Resolves path, refuses a target that is not a regular file and creates
  // the temporary file beside the target. Errors are the reason only; the
  // caller names the file.
  [[nodiscard]] bool Begin(const std::string& path, std::string* error);
  int fd() const { return fd_; }
  // The file that Commit replaces (path with its links resolved).
  const std::string& target() const { return target_; }

  // Writes all of data; on failure the reason is in *error and Failure().
  [[nodiscard]] bool Write(const void* data, size_t size, std::string* error);
  // Records a write error (an errno value) met by a writer that uses fd()
  // directly; the first one is kept.
  void NoteFailure(int error) {
    if (failure_ == 0) failure_ = error;
  }
  int Failure() const { return failure_; }

  // Starts writing what has been written so far to disk and does not wait
  // for it, so that Commit's flush has less left to wait for (Linux; a
  // no-op elsewhere).
  void StartFlush();

  // Flushes the data to disk, sets the permissions and renames the
  // temporary file onto the target.
  [[nodiscard]] bool Commit(std::string* error);

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int failure_ = 0;
  bool committed_ = false;
};

// Reads a whole regular file (see OpenRegularFile). A missing file answers
// false with *missing set.
[[nodiscard]] bool ReadRegularFile(const std::string& path, std::string* contents, std::string* error,
                                   bool* missing = nullptr);

}  // namespace tsyhost
