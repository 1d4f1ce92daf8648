// Shared helpers of the module tests: sounds made from samples, commands run
// with a scripted preset dialog, captured message boxes, INI files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/records.h"
#include "host/document.h"
#include "host/session.h"

namespace tsytest {

// A sound holding the interleaved samples, all selected, both channels of a stereo sound chosen.
std::unique_ptr<tsyhost::Document> MakeDocument(const std::vector<int16_t>& interleaved, uint32_t channels,
                                                uint32_t sampleRate = 44100);
// Every sample of the sound, interleaved.
std::vector<int16_t> ReadAll(tsyhost::Document& document);

// The same value in every sample.
std::vector<int16_t> Constant(uint32_t frames, uint32_t channels, int16_t value);
// A ramp that differs in every sample: sample i is (i * step) wrapped into the 16-bit range, channel 1 negated.
std::vector<int16_t> Ramp(uint32_t frames, uint32_t channels, int32_t step = 37);

// Runs an EffectProc with the host's preset dialog doing what request says.
int32_t RunCommand(EffectProcFn proc, tsyhost::Document& document, const tsyhost::PresetRequest& request);
tsyhost::PresetRequest AcceptPreset(const std::string& preset);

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
