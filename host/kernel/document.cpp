// Document: one open sound in its temp file, and the coherent access to its
// samples that every view and bulk service goes through.
#include "host/document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "host/faults.h"
#include "host/files.h"
#include "host/kernel/audio_stream.h"
#include "host/kernel/document_impl.h"

namespace tsyhost {

namespace {

constexpr char kTempMagic[8] = {'T', 'S', 'Y', 'T', 'M', 'P', '1', '6'};

// The sound's default time display format: h:mm:ss.mmm.
constexpr int32_t kDefaultTimeFormat = 1;

}  // namespace

std::string DefaultTempDir() {
#ifdef _WIN32
  // TMPDIR is not the Windows convention (and Wine keeps its own files
  // there); a temp dir of tsyfx's own can be named apart.
  if (const char* own = std::getenv("TSY_TMPDIR"); own != nullptr && own[0] != '\0') return own;
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(sizeof(path), path);
  if (n > 1 && n < sizeof(path)) return std::string(path, n - 1);  // without the closing backslash
#endif
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && dir[0] != '\0') return dir;
  return "/tmp";
}

namespace {

// A sound's files in the temp dir carry the owner's process id:
// "tsy-<pid>-XXXXXX.tmp" (and, while an insert or cut rebuilds it, the same
// name with kRebuildSuffix) and the undo directory "tsy-undo-<pid>-XXXXXX".
// The owner holds an exclusive advisory lock (flock) on the temp file and
// on the undo directory for as long as the sound is open; the kernel drops
// it when the process ends in any way, so files of this form without the
// lock were left by a process that was killed.
// On Windows, the in-use lock is the share mode: the C runtime opens files
// without FILE_SHARE_DELETE, and the undo directory is held open the same
// way, so no other process can remove either while the sound is open.
constexpr char kTempPrefix[] = "tsy-";
constexpr char kTempSuffix[] = ".tmp";
constexpr char kUndoPrefix[] = "tsy-undo-";
constexpr size_t kUniqueChars = 6;  // the XXXXXX of mkstemps and mkdtemp

std::string OwnedName(const char* prefix, const char* suffix) {
  return std::string(prefix) + std::to_string(getpid()) + "-" + std::string(kUniqueChars, 'X') + suffix;
}

// True when name is prefix, digits, '-', kUniqueChars letters or digits and
// suffix: a name that OwnedName makes.
bool IsOwnedName(const std::string& name, const std::string& prefix, const std::string& suffix) {
  if (name.size() < prefix.size() + 2 + kUniqueChars + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = middle.size() - kUniqueChars - 1;
  if (dash == 0 || middle[dash] != '-') return false;
  for (size_t i = 0; i < middle.size(); ++i) {
    const auto c = static_cast<unsigned char>(middle[i]);
    if (i < dash ? !std::isdigit(c) : i > dash && !std::isalnum(c)) return false;
  }
  return true;
}

// Takes the in-use lock on an open file or directory. False when it was
// removed as a stale one before the lock was held: the caller makes another.
// Where the file system has no such locks the file stays unlocked, and no
// sweep ever takes it for stale either.
bool HoldInUseLock(int fd) {
#ifdef _WIN32
  (void)fd;  // held by the share mode the file was opened with
  return true;
#else
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return true;
  }
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_nlink > 0;
#endif
}

#ifdef _WIN32
// Opens a directory as a descriptor (open() takes none on Windows), shared
// for reading and writing but not for removal.
int OpenDirectory(const char* path) {
  const HANDLE handle = CreateFileA(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    errno = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}
#else
int OpenDirectory(const char* path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
#endif

#ifndef _WIN32

// Opens path when it is ours and nobody holds its in-use lock: the lock is
// then held (the answer is the descriptor, else -1), and the path still
// names the same file.
int OpenIfStale(const std::string& path, bool directory) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
  if (fd < 0) return -1;
  struct stat held {};
  struct stat named {};
  const bool ours =
      fstat(fd, &held) == 0 && held.st_uid == geteuid() && (directory ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode));
  if (!ours || flock(fd, LOCK_EX | LOCK_NB) != 0 || lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino) {
    close(fd);
    return -1;
  }
  return fd;
}
#endif

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Index of the first and last sample where the buffer differs from the
// snapshot; false when they are equal.
bool ChangedSpan(const int16_t* buffer, const int16_t* snapshot, uint32_t count, uint32_t* first, uint32_t* last) {
  uint32_t i = 0;
  while (i < count && buffer[i] == snapshot[i]) ++i;
  if (i == count) return false;
  uint32_t j = count - 1;
  while (buffer[j] == snapshot[j]) --j;
  *first = i;
  *last = j;
  return true;
}

std::unordered_set<DocumentImpl*>& LiveDocuments() {
  static std::unordered_set<DocumentImpl*> documents;
  return documents;
}

std::unordered_map<int, DocumentImpl*>& TempHandles() {
  static std::unordered_map<int, DocumentImpl*> handles;
  return handles;
}

bool SameBytes(const void* a, size_t aBytes, const void* b, size_t bBytes) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  return x < y + bBytes && y < x + aBytes;
}

}  // namespace

DocumentImpl* TempFileOwner(const char* file) {
  if (file == nullptr) return nullptr;
  for (DocumentImpl* d : LiveDocuments()) {
    if (d->path == file) return d;
  }
  return nullptr;
}

void NoteTempHandle(int file, DocumentImpl* doc) { TempHandles()[file] = doc; }

DocumentImpl* TempHandleOwner(int file) {
  auto it = TempHandles().find(file);
  return it != TempHandles().end() ? it->second : nullptr;
}

void ForgetTempHandle(int file) { TempHandles().erase(file); }

void ScratchWindows(const void* buffer, size_t bytes) {
  if (bytes == 0) return;
  for (DocumentImpl* d : LiveDocuments()) {
    for (Window* view : d->views) {
      if (SameBytes(buffer, bytes, view->buffer, size_t{view->capacity} * 2)) {
        d->Flush(*view);
        view->Invalidate();
      }
    }
  }
}

bool PreadAll(int fd, void* buffer, size_t bytes, uint64_t offset) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (bytes > 0) {
    const ssize_t n = pread(fd, out, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    bytes -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool PwriteAll(int fd, const void* buffer, size_t bytes, uint64_t offset) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (bytes > 0) {
    const ssize_t n = pwrite(fd, in, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in += n;
    bytes -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// ---------------------------------------------------------------------------
// DocumentImpl

DocumentImpl::DocumentImpl() {
  std::memset(&sound, 0, sizeof(sound));
  mainBuffer.assign(kWindowSamples, 0);
  mainSnapshot.assign(kWindowSamples, 0);
  peekBuffer.assign(kPeekSamples, 0);
  peekSnapshot.assign(kPeekSamples, 0);

  mainWindow.doc = this;
  mainWindow.buffer = mainBuffer.data();
  mainWindow.snapshot = mainSnapshot.data();
  mainWindow.capacity = kWindowSamples;
  mainWindow.first = &sound.cacheFirst;
  mainWindow.last = &sound.cacheLast;
  mainWindow.dirty = &sound.cacheDirty;
  mainWindow.Invalidate();

  peekWindow.doc = this;
  peekWindow.buffer = peekBuffer.data();
  peekWindow.snapshot = peekSnapshot.data();
  peekWindow.capacity = kPeekSamples;
  peekWindow.first = &peekWindow.ownFirst;
  peekWindow.last = &peekWindow.ownLast;
  peekWindow.dirty = &peekWindow.ownDirty;
  peekWindow.Invalidate();

  views = {&mainWindow, &peekWindow};
  regionHandle.doc = this;
  LiveDocuments().insert(this);
}

DocumentImpl::~DocumentImpl() {
  LiveDocuments().erase(this);
  for (auto it = TempHandles().begin(); it != TempHandles().end();) {
    it = it->second == this ? TempHandles().erase(it) : std::next(it);
  }
  for (TsAudioStream* stream : streams) stream->doc = nullptr;
  for (Window* view : std::vector<Window*>(views)) {
    if (view->cache != nullptr) ReleaseCacheWindow(view);
  }
  ForgetUndoHandlesOf(this);
#ifdef _WIN32
  // Windows removes no file or directory that is held open without sharing
  // removal: both are closed first.
  if (fd >= 0) close(fd);
  fd = -1;
  if (undoLock >= 0) close(undoLock);
  undoLock = -1;
#endif
  if (!path.empty()) {
    unlink(path.c_str());
    ForgetOnSignalExit(path);
  }
  if (fd >= 0) close(fd);
  if (!undoDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(undoDir, ignored);
    ForgetOnSignalExit(undoDir);
  }
  if (undoLock >= 0) close(undoLock);
}

bool DocumentImpl::Open(const DocumentFormat& format, const std::string& dir, std::string* error) {
  if (format.channels != 1 && format.channels != 2) {
    SetError(error, "a sound has 1 or 2 channels");
    return false;
  }
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
    SetError(error, "a sound has 8 or 16 bits per sample");
    return false;
  }
  if (format.sampleRate == 0) {
    SetError(error, "the sample rate must be above 0");
    return false;
  }
  tempDir = dir.empty() ? DefaultTempDir() : dir;

  const std::string name = tempDir + "/" + OwnedName(kTempPrefix, kTempSuffix);
  if (name.size() + std::strlen(kRebuildSuffix) >= sizeof(sound.tempFileName)) {
    SetError(error, "the temp directory's path is too long: " + tempDir);
    return false;
  }
  // A sweep of another process may take a file for stale in the moment
  // before its lock is held; then another is made.
  constexpr int kAttempts = 4;
  for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    fd = mkstemps(templ.data(), static_cast<int>(std::strlen(kTempSuffix)));
    if (fd < 0) {
      SetError(error, "cannot create a temp file in " + tempDir + ": " + std::strerror(errno));
      return false;
    }
    path = templ.data();
    if (!HoldInUseLock(fd)) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    SetError(error, "cannot keep a temp file in " + tempDir);
    path.clear();
    return false;
  }
  RemoveOnSignalExit(path);

  const std::string undoName = tempDir + "/" + OwnedName(kUndoPrefix, "");
  for (int attempt = 0; attempt < kAttempts && undoLock < 0; ++attempt) {
    std::vector<char> undoTempl(undoName.begin(), undoName.end());
    undoTempl.push_back('\0');
    if (mkdtemp(undoTempl.data()) == nullptr) {
      SetError(error, "cannot create the undo directory in " + tempDir + ": " + std::strerror(errno));
      return false;
    }
    undoLock = OpenDirectory(undoTempl.data());
    // Another start's sweep may take the directory for stale before its
    // lock is held: make another.
    if (undoLock < 0 && errno == ENOENT) continue;
    if (undoLock < 0) {
      SetError(error, "cannot open the undo directory in " + tempDir + ": " + std::strerror(errno));
      rmdir(undoTempl.data());
      return false;
    }
    undoDir = undoTempl.data();
    if (!HoldInUseLock(undoLock)) {
      close(undoLock);
      undoLock = -1;
      undoDir.clear();
    }
  }
  if (undoLock < 0) {
    SetError(error, "cannot keep an undo directory in " + tempDir);
    return false;
  }
  RemoveOnSignalExit(undoDir);

  uint8_t header[kDataOffset] = {};
  std::memcpy(header, kTempMagic, sizeof(kTempMagic));
  const uint32_t fields[4] = {1, format.channels, format.sampleRate, format.bitsPerSample};
  std::memcpy(header + 8, fields, sizeof(fields));
  if (!PwriteAll(fd, header, sizeof(header), 0)) {
    SetError(error, "cannot write the temp file " + path + ": " + std::strerror(errno));
    return false;
  }

  sound.sampleRate = format.sampleRate;
  sound.channels = format.channels;
  sound.bitsPerSample = format.bitsPerSample;
  sound.length = 0;
  sound.graphChannel = format.channels == 2 ? 2 : 0;
  sound.timeFormat = kDefaultTimeFormat;
  sound.tempo = 120.0;
  sound.timeSignature = (4u << 16) | 4u;
  sound.regionList = &regionHandle;
  sound.samplerChunk = nullptr;
  sound.channelSelect = format.channels == 2 ? 2 : 0;
  sound.selStart = 0;
  sound.selEnd = -1;
  sound.cursorPos = 0;
  sound.cursorMark = 0xFFFFFFFFu;
  sound.dataOffset = kDataOffset;
  sound.flags = 0;
  sound.flags2 = 0;
  sound.resultFlags = 0;
  std::snprintf(sound.tempFileName, sizeof(sound.tempFileName), "%s", path.c_str());
  sound.cacheData = mainBuffer.data();
  sound.cacheSize = kWindowSamples * 2;
  mainWindow.Invalidate();
  return true;
}

bool DocumentImpl::Charge(uint64_t bytes) {
  if (TempSpaceFails()) return false;
  if (writeLimit == 0) return true;
  if (written + bytes > writeLimit) return false;
  written += bytes;
  return true;
}

bool DocumentImpl::ReadRaw(uint64_t first, uint64_t count, int16_t* out) {
  if (count == 0) return true;
  return PreadAll(fd, out, count * 2, kDataOffset + first * 2);
}

bool DocumentImpl::WriteRaw(uint64_t first, uint64_t count, const int16_t* data) {
  if (count == 0) return true;
  if (PwriteAll(fd, data, count * 2, kDataOffset + first * 2)) return true;
  std::fprintf(stderr, "tsyhost: cannot write the temp file %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

void DocumentImpl::Register(Window* window) { views.push_back(window); }

void DocumentImpl::Unregister(Window* window) {
  views.erase(std::remove(views.begin(), views.end(), window), views.end());
}

namespace {

// Hands samples [first, first + count) as now written to the file to the
// views that overlap them (see the coherence rule in document_impl.h).
void Propagate(std::vector<Window*>& views, const Window* source, uint64_t first, uint64_t count, const int16_t* data) {
  const uint64_t end = first + count;
  for (Window* view : views) {
    if (view == source || !view->Valid()) continue;
    const uint64_t from = std::max(first, view->FirstSample());
    const uint64_t to = std::min(end, view->EndSample());
    if (from >= to) continue;
    int16_t* buffer = view->buffer + (from - view->FirstSample());
    int16_t* snapshot = view->snapshot + (from - view->FirstSample());
    const int16_t* in = data + (from - first);
    // A clean view takes every sample; a dirty one keeps its own changes.
    const bool clean = *view->dirty == 0;
    for (uint64_t i = 0; i < to - from; ++i) {
      if (clean || buffer[i] == snapshot[i]) buffer[i] = in[i];
      snapshot[i] = in[i];
    }
  }
}

bool Overlaps(const Window& view, uint64_t first, uint64_t count) {
  return view.Valid() && first < view.EndSample() && view.FirstSample() < first + count;
}

}  // namespace

bool DocumentImpl::Flush(Window& window) {
  if (*window.dirty == 0) return true;
  *window.dirty = 0;
  if (!window.Valid()) return true;
  // Never beyond the sound's end, whatever the fields say.
  const uint64_t samples = Samples();
  if (window.FirstSample() >= samples) return true;
  const auto held = static_cast<uint32_t>(std::min<uint64_t>(window.Count(), samples - window.FirstSample()));
  uint32_t from = 0;
  uint32_t to = 0;
  if (!ChangedSpan(window.buffer, window.snapshot, held, &from, &to)) return true;
  const uint64_t first = window.FirstSample() + from;
  const uint32_t count = to - from + 1;
  const bool ok = WriteRaw(first, count, window.buffer + from);
  if (ok) {
    std::memcpy(window.snapshot + from, window.buffer + from, count * 2);
    Propagate(views, &window, first, count, window.buffer + from);
  }
  return ok;
}

void DocumentImpl::FlushAll() {
  for (Window* view : std::vector<Window*>(views)) Flush(*view);
}

void DocumentImpl::FlushOverlapping(uint64_t first, uint64_t count, const Window* except) {
  for (Window* view : std::vector<Window*>(views)) {
    if (view != except && *view->dirty != 0 && Overlaps(*view, first, count)) Flush(*view);
  }
}

void DocumentImpl::InvalidateAll() {
  for (Window* view : views) view->Invalidate();
}

bool DocumentImpl::ReadCoherent(uint64_t first, uint64_t count, int16_t* out) {
  if (first + count > Samples()) return false;
  if (count == 0) return true;
  FlushOverlapping(first, count, nullptr);
  return ReadRaw(first, count, out);
}

bool DocumentImpl::WriteCoherent(uint64_t first, uint64_t count, const int16_t* data) {
  if (first + count > Samples()) return false;
  if (count == 0) return true;
  FlushOverlapping(first, count, nullptr);
  if (!WriteRaw(first, count, data)) return false;
  Propagate(views, nullptr, first, count, data);
  return true;
}

bool DocumentImpl::Place(Window& window, uint64_t sample, bool backwards) {
  const uint64_t total = Samples();
  Flush(window);
  if (sample >= total) {
    window.Invalidate();
    return false;
  }
  const uint64_t channels = sound.channels;
  const uint64_t frameStart = sample / channels * channels;
  uint64_t start = frameStart;
  uint64_t end = std::min<uint64_t>(frameStart + window.capacity, total);
  if (backwards) {
    end = frameStart + channels;
    start = end > window.capacity ? end - window.capacity : 0;
  }
  const uint64_t count = end - start;
  FlushOverlapping(start, count, &window);
  if (!ReadRaw(start, count, window.buffer)) {
    window.Invalidate();
    return false;
  }
  std::memcpy(window.snapshot, window.buffer, count * 2);
  *window.first = static_cast<uint32_t>(start * 2);
  *window.last = static_cast<uint32_t>((end - 1) * 2);
  *window.dirty = 0;
  return true;
}

int16_t DocumentImpl::Peek(uint64_t sample) {
  // A change still pending in a quick cache is newer than the file.
  for (Window* view : views) {
    if (view == &peekWindow || *view->dirty == 0 || !view->Holds(sample)) continue;
    const uint64_t i = sample - view->FirstSample();
    if (view->buffer[i] != view->snapshot[i]) return view->buffer[i];
  }
  if (!peekWindow.Holds(sample) && !Place(peekWindow, sample, false)) return 0;
  return peekWindow.buffer[sample - peekWindow.FirstSample()];
}

void DocumentImpl::RebuildSamplerChunk() {
  samplerChunk.clear();
  if (loops.empty()) {
    sound.samplerChunk = nullptr;
    return;
  }
  // RIFF "smpl" body: manufacturer, product, sample period (ns), MIDI unity
  // note, pitch fraction, SMPTE format, SMPTE offset, loop count, sampler
  // data bytes; then the 24-byte loop records.
  const uint32_t period = sound.sampleRate != 0 ? static_cast<uint32_t>(1000000000.0 / sound.sampleRate + 0.5) : 0;
  std::vector<uint32_t> words = {0, 0, period, 60, 0, 0, 0, static_cast<uint32_t>(loops.size()), 0};
  for (const SampleLoop& loop : loops) {
    words.insert(words.end(), {loop.cuePointId, loop.type, loop.start, loop.end, loop.fraction, loop.playCount});
  }
  samplerChunk.resize(words.size() * 4);
  std::memcpy(samplerChunk.data(), words.data(), samplerChunk.size());
  sound.samplerChunk = samplerChunk.data();
}

DocumentImpl* ImplFromSound(const SoundData* sound) {
  Document* document = Document::FromSound(sound);
  if (document == nullptr) return nullptr;
  DocumentImpl& impl = document->impl();
  return &impl.sound == sound ? &impl : nullptr;
}

// ---------------------------------------------------------------------------
// Document

Document::Document(std::unique_ptr<DocumentImpl> impl) : impl_(std::move(impl)) {}

Document::~Document() = default;

std::unique_ptr<Document> Document::Create(const DocumentFormat& format, std::string* error,
                                           const std::string& tempDir) {
  auto impl = std::make_unique<DocumentImpl>();
  if (!impl->Open(format, tempDir, error)) return nullptr;
  std::unique_ptr<Document> document(new Document(std::move(impl)));
  document->impl_->owner = document.get();
  document->impl_->sound.hostDocument = document.get();
  return document;
}

std::unique_ptr<Document> Document::CreateCopy(Document& source, uint32_t first, uint32_t last, std::string* error) {
  DocumentImpl& from = source.impl();
  if (first > last || last >= from.sound.length) {
    SetError(error, "the range to copy lies outside the sound");
    return nullptr;
  }
  DocumentFormat format;
  format.sampleRate = from.sound.sampleRate;
  format.channels = from.sound.channels;
  format.bitsPerSample = from.sound.bitsPerSample;
  std::unique_ptr<Document> copy = Create(format, error, from.tempDir);
  if (copy == nullptr) return nullptr;

  const uint32_t channels = format.channels;
  std::vector<int16_t> block(kCopySamples / channels * channels);
  const uint32_t blockFrames = static_cast<uint32_t>(block.size() / channels);
  for (uint64_t frame = first; frame <= last;) {
    const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(blockFrames, uint64_t{last} + 1 - frame));
    if (!from.ReadCoherent(frame * channels, uint64_t{frames} * channels, block.data())) {
      SetError(error, "cannot read the sound to copy");
      return nullptr;
    }
    if (!copy->AppendFrames(block.data(), frames, error)) return nullptr;
    frame += frames;
  }
  SoundData& to = copy->impl_->sound;
  to.hwndOwner = from.sound.hwndOwner;
  to.graphChannel = from.sound.graphChannel;
  to.timeFormat = from.sound.timeFormat;
  to.tempo = from.sound.tempo;
  to.timeSignature = from.sound.timeSignature;
  to.channelSelect = from.sound.channelSelect;
  to.flags = from.sound.flags;
  to.flags2 = from.sound.flags2;
  copy->SelectAll();
  return copy;
}

SoundData* Document::sound() { return &impl_->sound; }

Document* Document::FromSound(const SoundData* sound) {
  return sound != nullptr ? static_cast<Document*>(sound->hostDocument) : nullptr;
}

bool Document::AppendFrames(const int16_t* interleaved, uint32_t frames, std::string* error) {
  DocumentImpl& d = *impl_;
  if (frames == 0) return true;
  const uint64_t samples = uint64_t{frames} * d.sound.channels;
  if (d.Samples() + samples > kMaxSamples) {
    SetError(error, "the sound would exceed the largest temp file (2^31 samples)");
    return false;
  }
  if (!d.Charge(samples * 2) || !PwriteAll(d.fd, interleaved, samples * 2, kDataOffset + d.Samples() * 2)) {
    SetError(error, "cannot write the temp file " + d.path + ": no space left");
    // Drop whatever part of the frames reached the file.
    if (ftruncate(d.fd, static_cast<off_t>(kDataOffset + d.Samples() * 2)) != 0) {
      SetError(error, "cannot write the temp file " + d.path);
    }
    return false;
  }
  d.sound.length += frames;
  // A whole-sound selection, or the selection behind a lone cursor, grows
  // with the sound.
  if (d.selection == DocumentImpl::Selection::Whole) SelectAll();
  if (d.selection == DocumentImpl::Selection::Cursor) SetCursorOnly(d.sound.cursorPos);
  return true;
}

void Document::ReserveFrames(uint64_t frames) { ReserveSpace(impl_->fd, frames * impl_->sound.channels * 2); }

bool Document::ReadFrames(uint32_t first, uint32_t frames, int16_t* interleaved) {
  DocumentImpl& d = *impl_;
  if (uint64_t{first} + frames > d.sound.length) return false;
  return d.ReadCoherent(uint64_t{first} * d.sound.channels, uint64_t{frames} * d.sound.channels, interleaved);
}

bool Document::WriteFrames(uint32_t first, uint32_t frames, const int16_t* interleaved) {
  DocumentImpl& d = *impl_;
  if (uint64_t{first} + frames > d.sound.length) return false;
  return d.WriteCoherent(uint64_t{first} * d.sound.channels, uint64_t{frames} * d.sound.channels, interleaved);
}

uint32_t Document::length() const { return impl_->sound.length; }
uint32_t Document::channels() const { return impl_->sound.channels; }
uint32_t Document::sampleRate() const { return impl_->sound.sampleRate; }

void Document::SelectAll() {
  SoundData& s = impl_->sound;
  impl_->selection = DocumentImpl::Selection::Whole;
  s.selStart = 0;
  s.selEnd = static_cast<int32_t>(s.length) - 1;
  s.cursorPos = 0;
  s.cursorMark = s.length - 1;  // 0xFFFFFFFF for an empty sound: only a cursor
}

void Document::Select(uint32_t first, uint32_t last) {
  SoundData& s = impl_->sound;
  impl_->selection = DocumentImpl::Selection::Explicit;
  s.selStart = static_cast<int32_t>(first);
  s.selEnd = static_cast<int32_t>(last);
  s.cursorPos = first;
  s.cursorMark = last;
}

void Document::SetCursorOnly(uint32_t position) {
  SoundData& s = impl_->sound;
  impl_->selection = DocumentImpl::Selection::Cursor;
  s.selStart = 0;
  s.selEnd = static_cast<int32_t>(s.length) - 1;
  s.cursorPos = position;
  s.cursorMark = 0xFFFFFFFFu;
}

void Document::SetChannelSelect(int32_t channelSelect) { impl_->sound.channelSelect = channelSelect; }

std::vector<Region>& Document::regions() { return impl_->regions; }
std::vector<uint32_t>& Document::playlist() { return impl_->playlist; }

void Document::SetLoops(const std::vector<SampleLoop>& loops) {
  impl_->loops = loops;
  impl_->RebuildSamplerChunk();
}

std::vector<SampleLoop> Document::loops() const { return impl_->loops; }

void Document::SetWriteLimit(uint64_t bytes) {
  impl_->writeLimit = bytes;
  impl_->written = 0;
}

DocumentImpl& Document::impl() { return *impl_; }

namespace {

// The names in dir, read before any is removed.
std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

}  // namespace

#ifdef _WIN32
// On Windows the owner's process id in the name decides: the temp file is
// closed for a moment while a rebuild replaces it (Windows renames nothing
// onto an open file), so that a file can be removed says nothing about its
// owner. Files whose owner no longer runs were left by a killed process.
// A reused id keeps the files until that process ends too; another user's
// live process, which may not be opened, keeps them as well. What an owner
// still holds open cannot be removed in any case (no FILE_SHARE_DELETE).
namespace {

bool OwnerRuns(const std::string& name, size_t prefixLength) {
  const auto pid = static_cast<DWORD>(std::strtoul(name.c_str() + prefixLength, nullptr, 10));
  if (pid == GetCurrentProcessId()) return true;
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace

void RemoveStaleTempFiles(const std::string& dir) {
  const std::string where = dir.empty() ? DefaultTempDir() : dir;
  std::error_code ec;
  const std::string rebuildSuffix = std::string(kTempSuffix) + kRebuildSuffix;
  for (const std::string& name : EntryNames(where)) {
    const std::string path = where + "\\" + name;
    if (IsOwnedName(name, kUndoPrefix, "")) {
      if (!OwnerRuns(name, std::strlen(kUndoPrefix))) std::filesystem::remove_all(path, ec);
    } else if (IsOwnedName(name, kTempPrefix, kTempSuffix) || IsOwnedName(name, kTempPrefix, rebuildSuffix)) {
      if (!OwnerRuns(name, std::strlen(kTempPrefix))) DeleteFileA(path.c_str());
    }
  }
}
#else
void RemoveStaleTempFiles(const std::string& dir) {
  const std::string where = dir.empty() ? DefaultTempDir() : dir;
  std::error_code ec;
  const std::string rebuildSuffix = std::string(kTempSuffix) + kRebuildSuffix;
  for (const std::string& name : EntryNames(where)) {
    const std::string path = where + "/" + name;
    if (IsOwnedName(name, kUndoPrefix, "")) {
      const int lock = OpenIfStale(path, true);
      if (lock < 0) continue;
      std::filesystem::remove_all(path, ec);
      close(lock);
    } else if (IsOwnedName(name, kTempPrefix, kTempSuffix)) {
      const int lock = OpenIfStale(path, false);
      if (lock < 0) continue;
      unlink((path + kRebuildSuffix).c_str());
      unlink(path.c_str());
      close(lock);
    } else if (IsOwnedName(name, kTempPrefix, rebuildSuffix)) {
      // A rebuild whose temp file is gone; while its owner lives, the temp
      // file is there.
      const std::string temp = path.substr(0, path.size() - std::strlen(kRebuildSuffix));
      struct stat st {};
      if (lstat(temp.c_str(), &st) != 0 && errno == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_uid == geteuid()) {
        unlink(path.c_str());
      }
    }
  }
}
#endif

}  // namespace tsyhost
