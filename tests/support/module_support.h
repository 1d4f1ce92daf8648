// Shared helpers of the module tests: sounds made from samples, commands run
// with a scripted preset dialog, captured message boxes, INI files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/records.h"
#include "host/document.h"
#include "host/session.h"

namespace tsytest {

// The result flags a command that rewrote the selected samples sets (263,
// 0x107), as the host reads them; and a flags word that no command sets,
// put in before a run that must leave the flags alone.
inline constexpr uint32_t kRewriteFlags = 0x107;
inline constexpr uint32_t kUntouchedFlags = 0xDEAD;

// A sound holding the interleaved samples, all selected, both channels of a stereo sound chosen.
std::unique_ptr<tsyhost::Document> MakeDocument(const std::vector<int16_t>& interleaved, uint32_t channels,
                                                uint32_t sampleRate = 44100);
// Every sample of the sound, interleaved.
std::vector<int16_t> ReadAll(tsyhost::Document& document);

// The same value in every sample.
std::vector<int16_t> Constant(uint32_t frames, uint32_t channels, int16_t value);
// A ramp that differs in every sample: sample i is (i * step) wrapped into the 16-bit range, channel 1 negated.
std::vector<int16_t> Ramp(uint32_t frames, uint32_t channels, int32_t step = 37);

// Loads each built-in preset (0 to presets - 1) into the command's dialog
// and reads it back, with '.' and with ',' decimals: the block is
// expected(preset), the sound as it was.
void ExpectPresetsRoundTripTheDialog(EffectProcFn proc, tsyhost::Document& document, size_t presets,
                                     const std::function<std::vector<uint32_t>(size_t preset)>& expected);

// Runs run with the host's progress bar cancelled from its updates-th
// update on; answers run's result. The cancel is cleared again afterwards.
int32_t RunCancelledAfter(uint32_t updates, const std::function<int32_t()>& run);

// Runs run (a command or an engine on the document's sound) with the undo
// step declined: the host's undo check answers cancel (2), its undo error
// handler handleAnswer. Expects -21 and the sound as it was: samples,
// length, rate, result flags and undo entries. The answers are 0 again after.
void ExpectDeclinedUndoChangesNothing(tsyhost::Document& document, const std::function<int32_t()>& run,
                                      int32_t handleAnswer = 0);

// Runs an EffectProc with the host's preset dialog doing what request says.
int32_t RunCommand(EffectProcFn proc, tsyhost::Document& document, const tsyhost::PresetRequest& request);
tsyhost::PresetRequest AcceptPreset(const std::string& preset);
// The dialog's outcome of a request that lists the presets and cancels
// (the command answers -1).
tsyhost::PresetOutcome ListPresets(EffectProcFn proc, tsyhost::Document& document);

// Message boxes shown while alive (text and style); questions answered No
// unless said otherwise.
class MessageCapture {
 public:
  explicit MessageCapture(tsyhost::QuestionPolicy policy = tsyhost::QuestionPolicy::No);
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;
  const std::vector<std::pair<std::string, uint32_t>>& messages() const { return messages_; }

 private:
  std::vector<std::pair<std::string, uint32_t>> messages_;
};

// The host's locale as it was, put back at the end of the scope; PointLocale
// shows numbers meanwhile with '.' decimals, ',' thousands and ';' lists.
class SavedLocale {
 public:
  SavedLocale() : saved_(tsyhost::GetLocale()) {}
  ~SavedLocale() { tsyhost::SetLocale(saved_); }
  SavedLocale(const SavedLocale&) = delete;
  SavedLocale& operator=(const SavedLocale&) = delete;

 private:
  tsyhost::Locale saved_;
};
class PointLocale : public SavedLocale {
 public:
  PointLocale() { tsyhost::SetLocale({'.', ',', ';'}); }
};

// The host's test hooks of a run cleared at the start and at the end of the
// scope: no cancel pending or armed, no preset request.
class ClearedHooks {
 public:
  ClearedHooks() { Clear(); }
  ~ClearedHooks() { Clear(); }
  ClearedHooks(const ClearedHooks&) = delete;
  ClearedHooks& operator=(const ClearedHooks&) = delete;

 private:
  static void Clear();
};

// A bitmap in the screen's colour format selected into a memory DC, to read
// a drawing back pixel by pixel (the bitmap compatible with a memory DC of
// its own is one bit per pixel on Windows).
class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height);
  ~MemoryCanvas();
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A directory removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file below the directory and answers its path.
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

}  // namespace tsytest
