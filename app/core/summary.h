// What `run` tells after a command: the sound's shape before and after, the
// samples the command clipped, and the line or JSON object that says it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/document.h"

namespace tsyfx {

struct SoundShape {
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t frames = 0;
};
SoundShape ShapeOf(tsyhost::Document& document);

// The samples at full scale (-32768 or 32767) in the processed range before
// a command: frames first to last of the selected channels. Their positions
// are listed up to kListedFullScale of them, so that memory stays flat
// however loud the sound is.
inline constexpr uint64_t kListedFullScale = 1u << 19;
struct FullScaleScan {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t length = 0;        // the sound's frames
  int32_t channelSelect = 2;  // 0 left, 1 right, 2 both
  uint32_t channels = 0;
  uint64_t count = 0;             // samples at full scale
  bool listed = true;             // samples holds all of them
  std::vector<uint32_t> samples;  // frame * channels + channel, ascending
};
// Which blocks of a sound hold a sample at full scale, as the loader saw
// them (block b: frames b x blockFrames to (b + 1) x blockFrames - 1). It
// lets the scan before a command pass over the other blocks unread; it is
// true of the sound only until the sound changes.
struct FullScaleBlocks {
  uint32_t blockFrames = 0;
  std::vector<bool> any;
};
// Whether any of n samples is at full scale.
bool AnyAtFullScale(const int16_t* samples, size_t n);

FullScaleScan ScanFullScale(tsyhost::Document& document, const FullScaleBlocks* loaded = nullptr);

// Samples at full scale in the processed range after the command that were
// not before. When the length stayed and the positions are listed, sample
// by sample; otherwise (positions moved, or more than kListedFullScale of
// them) the growth of the count, over the range moved by the change of
// length.
uint64_t NewlyClipped(tsyhost::Document& document, const FullScaleScan& before);

// NewlyClipped from the frames of the sound after the command, handed to it
// in ascending order by a pass that reads them anyway (the save).
class ClipCounter {
 public:
  ClipCounter(const FullScaleScan& before, uint32_t length, uint32_t channels);
  // The frames counted: first() to last(), none when empty().
  bool empty() const { return empty_; }
  uint32_t first() const { return first_; }
  uint32_t last() const { return last_; }
  void Add(uint32_t firstFrame, uint32_t frames, const int16_t* samples);
  uint64_t Count() const;

 private:
  const FullScaleScan& before_;
  uint32_t channels_;
  uint32_t first_ = 0;
  uint32_t last_ = 0;
  bool exact_ = false;
  bool empty_ = true;
  uint64_t found_ = 0;
};

// "24-bit", "32-bit float", "8-bit", "Vorbis"...: the input's sample format
// when it is not 16-bit PCM, else empty.
std::string InputSampleFormat(int sndfileFormat);
// The input's bits per sample (8, 16, 24, 32, 64), 0 for a compressed format.
int InputBits(int sndfileFormat);

struct RunSummary {
  std::string command;
  std::string input;                  // empty: the built-in sample
  std::optional<std::string> output;  // none: nothing was written
  SoundShape before;
  SoundShape after;
  uint64_t clipped = 0;        // by the command
  uint64_t clippedOnLoad = 0;  // converting the input to 16 bits
  std::string inputFormat;     // InputSampleFormat, or empty
  int inputBits = 16;
  std::optional<uint32_t> cursor;  // where the command left the cursor, when it moved it
  std::string cursorText;
  std::string reportJson;       // a report's record as JSON, or empty
  std::string reportUnitsJson;  // its values in units (DialogRecordUnitsJson), or empty
  std::string extraJson;        // further members ("\"regions\": [...]"), or empty
};

// "no samples clipped", "1 sample clipped", "12 samples clipped".
std::string ClipText(uint64_t clipped);

// "wrote out.wav: stereo, 44100 Hz, 132300 frames (3.000 s), no samples
// clipped"; lengths and rates as "before -> after" when they changed.
std::string SummaryLine(const RunSummary& summary);
// The same as one JSON object on one line.
std::string SummaryJson(const RunSummary& summary);

}  // namespace tsyfx
