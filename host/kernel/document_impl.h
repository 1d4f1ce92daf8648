// The inside of a Document: the temp file, the views on its samples (the
// sound's own window, the quick caches, a private read-ahead window), the
// undo log and the lists. Shared by the kernel's source files only.
//
// Temp file layout: a header of kDataOffset bytes (magic, version, format),
// then interleaved signed 16-bit little-endian samples. Sample s (= frame x
// channels + channel) lies at kDataOffset + 2 s; the windows use the same
// byte positions without the header (2 s).
//
// Coherence of the views. Every view keeps, beside the buffer the module
// reads and writes inline, a snapshot of what the file held for that range
// when the view was loaded or last flushed. A flush writes the changed span
// and then updates every other view that overlaps it: a sample that the
// other view has not changed itself (buffer equals snapshot) takes the new
// value, and the snapshot always does. A view whose own change is still
// pending keeps it and writes it later. Loading a view, and every bulk read
// or write, first flushes the dirty views it overlaps, so a host call always
// sees everything written before it.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/records.h"
#include "host/document.h"

static_assert(std::endian::native == std::endian::little, "the temp file holds little-endian samples");

namespace tsyhost {

// Bytes of header before the samples in the temp file.
constexpr uint32_t kDataOffset = 64;
// Samples held by the sound's window and by each quick cache (256 KiB).
constexpr uint32_t kWindowSamples = 128 * 1024;
// Samples held by the window behind reads that leave the sound's window in
// place (GetSampleValue16 with moveWindow 0): such reads are short runs just
// outside the sound's window, so a small window serves them (32 KiB).
constexpr uint32_t kPeekSamples = 16 * 1024;
// Byte positions are 32-bit: a sound holds at most this many samples.
constexpr uint64_t kMaxSamples = 0x7FFFFFFFu;
// Samples moved per block by the bulk services (insert, cut, undo, streams).
constexpr uint32_t kCopySamples = 256 * 1024;
// An insert or cut builds the new temp file under the temp file's name
// with this ending, then renames it over the temp file.
inline constexpr char kRebuildSuffix[] = ".new";

// Failure codes of the editing services.
constexpr int32_t kCancelled = -20;
constexpr int32_t kBadArgument = -1;
constexpr int32_t kNoSpace = -2;
constexpr int32_t kIoError = -3;

class DocumentImpl;

// One view on the sound's samples. first, last and dirty point into the
// record the module reads inline (SoundData or QuickCache), or into the
// view itself for the host's private window.
struct Window {
  DocumentImpl* doc = nullptr;
  int16_t* buffer = nullptr;
  int16_t* snapshot = nullptr;
  uint32_t capacity = 0;  // samples; a whole number of frames
  uint32_t* first = nullptr;
  uint32_t* last = nullptr;
  uint32_t* dirty = nullptr;
  bool backwards = false;  // quick cache for a downward walk
  QuickCache* cache = nullptr;
  // Storage of the private window and of the quick caches.
  uint32_t ownFirst = 0xFFFFFFFFu;
  uint32_t ownLast = 0;
  uint32_t ownDirty = 0;
  void* memory = nullptr;  // GlobalAlloc block of a quick cache

  // Also false for fields that claim more than the buffer holds.
  bool Valid() const { return *first <= *last && ((*last - *first) >> 1) < capacity; }
  uint64_t FirstSample() const { return *first >> 1; }
  uint64_t EndSample() const { return (static_cast<uint64_t>(*last) >> 1) + 1; }
  uint32_t Count() const { return Valid() ? static_cast<uint32_t>(EndSample() - FirstSample()) : 0; }
  bool Holds(uint64_t sample) const { return Valid() && sample >= FirstSample() && sample < EndSample(); }
  void Invalidate() {
    *first = 0xFFFFFFFFu;
    *last = 0;
    *dirty = 0;
  }
};

// The steps an undo entry replays, newest first: the saved sample ranges
// (records 2, 3 and 15) and the inserts and cuts the host made while the
// entry was open. Replaying the host's own journal of inserts and cuts,
// rather than the module's records 4 and 9, keeps the undo exact even when
// a record's position is off by a frame.
struct UndoStep {
  enum class Kind { SavedRange, WholeSound, Insert, Cut };
  Kind kind = Kind::SavedRange;
  uint64_t start = 0;    // samples (Insert, SavedRange, WholeSound); frames (Cut)
  uint64_t count = 0;    // samples (Insert, SavedRange, WholeSound); frames (Cut)
  int32_t channel = -1;  // Cut: -1 both channels, else the one channel that was shifted
  std::string dataPath;  // saved samples (SavedRange, WholeSound, Cut)
};

struct UndoEntry {
  uint32_t serial = 0;
  std::string recordPath;  // the 12-byte records in the order added or written
  std::string text;
  uint32_t sampleRate = 0;
  uint32_t length = 0;
  uint32_t channels = 0;
  std::vector<Region> regions;
  std::vector<uint32_t> playlist;
  std::vector<SampleLoop> loops;
  std::vector<UndoStep> steps;
  bool restorable = true;  // false when samples it needs were not kept
};

// The handle behind SoundData::regionList.
struct RegionListHandle {
  uint32_t magic = 0x4C474552u;  // "REGL"
  DocumentImpl* doc = nullptr;
};

class DocumentImpl {
 public:
  DocumentImpl();
  ~DocumentImpl();
  DocumentImpl(const DocumentImpl&) = delete;
  DocumentImpl& operator=(const DocumentImpl&) = delete;

  bool Open(const DocumentFormat& format, const std::string& tempDir, std::string* error);

  uint64_t Samples() const { return static_cast<uint64_t>(sound.length) * sound.channels; }
  uint32_t Channels() const { return sound.channels; }

  // Raw file access (sample units, no coherence).
  bool ReadRaw(uint64_t first, uint64_t count, int16_t* out);
  bool WriteRaw(uint64_t first, uint64_t count, const int16_t* data);

  // Coherent bulk access: flushes the views it overlaps first; a write
  // updates the views afterwards. Ranges must lie inside the sound.
  bool ReadCoherent(uint64_t first, uint64_t count, int16_t* out);
  bool WriteCoherent(uint64_t first, uint64_t count, const int16_t* data);

  // Views.
  void Register(Window* window);
  void Unregister(Window* window);
  bool Flush(Window& window);
  void FlushAll();
  void FlushOverlapping(uint64_t first, uint64_t count, const Window* except);
  void InvalidateAll();
  // Places the window over the sample and loads it. backwards: the sample
  // is the last frame held.
  bool Place(Window& window, uint64_t sample, bool backwards);
  // Serves a read without moving the sound's window.
  int16_t Peek(uint64_t sample);

  // Structural edits (sample units for insert, frames for cut). They keep
  // the file unchanged on cancel or failure and journal themselves into
  // the open undo entry.
  int32_t Insert(uint64_t position, uint64_t count, ProgressCallbackFn callback);
  int32_t Cut(uint64_t firstFrame, uint64_t frames, int32_t channel, ProgressCallbackFn callback);

  // Lists.
  void RebuildSamplerChunk();

  // Undo.
  UndoEntry* OpenEntry() { return entryOpen && !undo.empty() ? &undo.back() : nullptr; }
  void CloseEntry() { entryOpen = false; }
  void DropHistory();
  void DropEntry(UndoEntry& entry);
  bool AppendRecord(UndoEntry& entry, const UndoRecord& record);
  std::string UndoPath(const std::string& name) const { return undoDir + "/" + name; }
  // Saves samples [first, first + count) into a new file of the undo directory.
  int32_t SaveSamples(uint64_t first, uint64_t count, const std::string& path, ProgressCallbackFn callback);
  bool RestoreSamples(uint64_t first, uint64_t count, const std::string& path);
  bool UndoLatest(std::string* error);

  SoundData sound;
  Document* owner = nullptr;

  std::string tempDir;
  std::string path;
  std::string undoDir;
  int fd = -1;
  int undoLock = -1;  // holds the undo directory's in-use lock

  uint64_t writeLimit = 0;  // bytes of new temp-file space; 0 unlimited
  uint64_t written = 0;
  // How the selection follows the sound's length as frames are appended.
  enum class Selection { Whole, Cursor, Explicit };
  Selection selection = Selection::Whole;

  std::vector<int16_t> mainBuffer;
  std::vector<int16_t> mainSnapshot;
  Window mainWindow;
  std::vector<int16_t> peekBuffer;
  std::vector<int16_t> peekSnapshot;
  Window peekWindow;
  std::vector<Window*> views;
  std::vector<TsAudioStream*> streams;

  std::vector<Region> regions;
  std::vector<uint32_t> playlist;
  std::vector<SampleLoop> loops;
  std::vector<uint8_t> samplerChunk;
  RegionListHandle regionHandle;

  std::vector<UndoEntry> undo;
  bool entryOpen = false;
  bool replaying = false;
  uint32_t nextSerial = 1;
  int32_t checkAnswer = 0;
  int32_t handleAnswer = 0;
  bool keepUndoData = true;

  // Counts bytes that need new space in the temp directory (the rebuilt
  // file of an insert or cut, appended frames) against the write limit.
  bool Charge(uint64_t bytes);
};

DocumentImpl* ImplFromSound(const SoundData* sound);
// The quick cache's view, or null when the cache is not open.
Window* WindowFromCache(const QuickCache* cache);
// Flushes nothing; frees the view of a quick cache (the document is closing).
void ReleaseCacheWindow(Window* window);

// The temp file as the module opens it itself (_lopen on tempFileName):
// reading it sees every pending window change, writing it leaves no window
// stale, and reading into a window's buffer (the module's scratch use of
// cacheData) empties that window, so the next access reloads it.
DocumentImpl* TempFileOwner(const char* path);
void NoteTempHandle(int file, DocumentImpl* doc);
DocumentImpl* TempHandleOwner(int file);
void ForgetTempHandle(int file);
void ScratchWindows(const void* buffer, size_t bytes);

// Undo file handles handed to the module (OpenUndoFile).
void RegisterUndoHandle(HFILE file, DocumentImpl* doc);
bool IsUndoHandle(HFILE file);
void ForgetUndoHandle(HFILE file);
void ForgetUndoHandlesOf(DocumentImpl* doc);

// Full-buffer POSIX helpers that retry short transfers.
bool PreadAll(int fd, void* buffer, size_t bytes, uint64_t offset);
bool PwriteAll(int fd, const void* buffer, size_t bytes, uint64_t offset);

}  // namespace tsyhost
