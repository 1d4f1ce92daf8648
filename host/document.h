// Host-side view of one open sound: the temp file, its sample windows, the
// undo log, regions, playlist and sampler loops. This is what the command
// line and the tests use to load, inspect and save a sound; the module sees
// only the SoundData record and the kernel services.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/records.h"

namespace tsyhost {

struct DocumentFormat {
  uint32_t sampleRate = 44100;
  uint32_t channels = 1;       // 1 or 2
  uint32_t bitsPerSample = 16; // 8 or 16; the temp file always holds 16-bit samples
};

// A region of the region list; frames are inclusive.
struct Region {
  uint32_t first = 0;
  uint32_t last = 0;
  std::string name;
  // The words of the RegionEntry given to edlAddEntry, kept as they came;
  // first and last above hold words 2 and 3 and follow later edits. Zero
  // for regions made by the host.
  std::array<uint32_t, 15> entry{};
};

// A standard RIFF sample-loop record.
struct SampleLoop {
  uint32_t cuePointId = 0;
  uint32_t type = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t fraction = 0;
  uint32_t playCount = 0;
};

class DocumentImpl;

class Document {
 public:
  // Creates an empty sound whose temp file lives in tempDir (empty: $TMPDIR
  // or /tmp). Returns null and sets *error when the file cannot be made.
  static std::unique_ptr<Document> Create(const DocumentFormat& format, std::string* error,
                                          const std::string& tempDir = {});
  // Opens a copy of frames first..last of source as a new sound (the
  // preview sound of the preset dialog); the copy is selected as a whole.
  static std::unique_ptr<Document> CreateCopy(Document& source, uint32_t first, uint32_t last, std::string* error);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The record handed to effects. Its hostDocument points back here.
  SoundData* sound();
  static Document* FromSound(const SoundData* sound);

  // Bulk sample access for loading, saving and inspection; coherent with the
  // sample window and the quick caches.
  [[nodiscard]] bool AppendFrames(const int16_t* interleaved, uint32_t frames, std::string* error);
  // Reserves temp-file space for that many frames more (a hint that makes
  // the appends cheaper; see ReserveSpace in host/files.h).
  void ReserveFrames(uint64_t frames);
  [[nodiscard]] bool ReadFrames(uint32_t first, uint32_t frames, int16_t* interleaved);
  [[nodiscard]] bool WriteFrames(uint32_t first, uint32_t frames, const int16_t* interleaved);
  uint32_t length() const;
  uint32_t channels() const;
  uint32_t sampleRate() const;

  // Selection: inclusive frames; the second mark is the last frame.
  void SelectAll();
  void Select(uint32_t first, uint32_t last);
  // Only a cursor: cursorMark is 0xFFFFFFFF and the selection covers the sound.
  void SetCursorOnly(uint32_t position);
  void SetChannelSelect(int32_t channelSelect);

  // Region list, playlist (indices into the region list) and sampler loops.
  std::vector<Region>& regions();
  std::vector<uint32_t>& playlist();
  void SetLoops(const std::vector<SampleLoop>& loops);
  std::vector<SampleLoop> loops() const;

  // Undo log. CheckUndoOK answers checkAnswer (0 save, 1 go on without
  // undo, 2 cancel); HandleUndoError answers handleAnswer.
  void SetUndoAnswers(int32_t checkAnswer, int32_t handleAnswer);
  // Whether undo entries keep the samples that Undo needs (the default).
  // Without them an entry still records what the command did (UndoCount,
  // UndoRecords) and saving it takes neither time nor temp space, but Undo
  // refuses it. For a caller that never undoes what it runs.
  void KeepUndoData(bool keep);
  // Entries are numbered from the oldest (0) to the latest (UndoCount() - 1).
  size_t UndoCount() const;
  std::string UndoText(size_t index) const;
  // The records of an entry in the order they were added or written.
  std::vector<UndoRecord> UndoRecords(size_t index) const;
  // Undoes the latest entry: samples, length, rate, regions, playlist and
  // loops are restored exactly.
  [[nodiscard]] bool Undo(std::string* error);

  // Test hook: temp-file writes beyond this many bytes in total fail as on
  // a full disk (0: no limit). Counted are the writes that need new space:
  // appended frames and the rebuilt file of an insert or cut; overwriting
  // samples in place needs none, as on a real full disk.
  void SetWriteLimit(uint64_t bytes);

  DocumentImpl& impl();

 private:
  explicit Document(std::unique_ptr<DocumentImpl> impl);
  std::unique_ptr<DocumentImpl> impl_;
};

// Locale used by the number formatting services.
struct Locale {
  char decimal = '.';
  char thousands = ',';
  char list = ';';
};
void SetLocale(const Locale& locale);
const Locale& GetLocale();

// The file that GetPrivateProfileInt reads for "TESSALY32D.INI"
// (default: $TSY_INI, else TESSALY32D.INI under the configuration directory).
void SetIniPath(const std::string& path);

// Paths removed when a signal ends the program before its own clean-up (a
// second Ctrl-C): the sounds' temp files and undo directories (with the
// files in them), which the kernel adds itself, and what a caller adds
// (tsyfx: the output's temp file). Fixed storage for a few dozen paths that
// a signal handler can walk; a path that does not fit is not kept.
void RemoveOnSignalExit(const std::string& path);
void ForgetOnSignalExit(const std::string& path);
// Removes every path kept above; async-signal-safe.
void RemoveSignalExitPaths();

// The directory of the sounds' temp files: $TMPDIR, else /tmp; on Windows
// $TSY_TMPDIR, else the system's (GetTempPath).
std::string DefaultTempDir();

// Removes the temp files and undo directories in dir (empty: the default
// temp dir) that killed processes left: those of this host's naming that no
// live process holds any more.
void RemoveStaleTempFiles(const std::string& dir = {});

// Test hook: the n-th allocation from now fails (0: none fails); the same
// as FailAllocationAt in host/faults.h, which counts every allocation the
// module makes through the host.
void FailGlobalAllocAfter(uint32_t n);

}  // namespace tsyhost
