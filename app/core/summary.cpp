/*
 * Counts the samples a command pushed to full scale and words the result as a text line or a JSON
 * object. A scan before the command records the full-scale samples in the selected range;
 * afterwards a ClipCounter goes over the new frames, fed either by NewlyClipped's own pass or by
 * another reader, and compares them with that record. Both passes read the document in bounded
 * blocks and share the same visitor, so they agree on channel selection and sample indices. The
 * summary functions format values already gathered and touch no document.
 */
#include "app/core/summary.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

#include "app/core/report.h"

namespace tsyfx {
namespace {

constexpr uint32_t kScanFrames = 65536;

// Both ends of the 16-bit range count, and they are not symmetric: -32767 is not full scale.
bool AtFullScale(int16_t sample) { return sample == 32767 || sample == -32768; }

}  // namespace

// In runs of a fixed length that the compiler turns into vector compares.
bool AnyAtFullScale(const int16_t* samples, size_t n) {
  constexpr size_t kRun = 64;
  size_t i = 0;
  for (; i + kRun <= n; i += kRun) {
    int found = 0;
    for (size_t k = 0; k < kRun; ++k) found |= static_cast<int>(AtFullScale(samples[i + k]));
    if (found != 0) return true;
  }
  // The last n % 64 samples, which do not fill a run; for n below 64 this is the whole scan.
  for (; i < n; ++i) {
    if (AtFullScale(samples[i])) return true;
  }
  return false;
}

namespace {

// Whether the loader saw no full-scale sample in frames [first, first + n).
bool LoadedClean(const FullScaleBlocks* loaded, uint64_t first, uint64_t n) {
  // Without a block map nothing is known to be clean, so the caller has to read the frames.
  if (loaded == nullptr || loaded->blockFrames == 0) return false;
  // The range may straddle blocks: with blockFrames 1000, first 500 and n 600 it covers blocks 0
  // to 1099 / 1000 = 1. n must be at least 1, or first + n - 1 would name the frame before the
  // range. A block beyond the end of the map counts as not clean.
  for (uint64_t b = first / loaded->blockFrames; b <= (first + n - 1) / loaded->blockFrames; ++b) {
    if (b >= loaded->any.size() || loaded->any[b]) return false;
  }
  return true;
}

bool ChannelSelected(int32_t channelSelect, uint32_t channel) {
  return channelSelect == 2 || static_cast<uint32_t>(channelSelect) == channel;
}

// Calls visit(index) for every full-scale sample of the selected channels
// among frames first .. first + frames - 1, interleaved in samples.
template <typename Visit>
void VisitFullScale(const int16_t* samples, uint64_t first, uint32_t frames, uint32_t channels, int32_t channelSelect,
                    Visit visit) {
  // Most blocks hold no full-scale sample at all: a plain scan says so.
  if (!AnyAtFullScale(samples, static_cast<size_t>(frames) * channels)) return;
  // Frames outside, channels inside: the indices passed to visit come out ascending, which the
  // binary search in ClipCounter::Add depends on.
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      if (ChannelSelected(channelSelect, c) && AtFullScale(samples[static_cast<size_t>(i) * channels + c]))
        visit((first + i) * channels + c);
    }
  }
}

// Reads frames first to last of the sound block by block and calls
// use(frame, frames, samples) for each; blocks the loader saw clean are not
// read.
template <typename Use>
void ForBlocks(tsyhost::Document& document, uint32_t first, uint32_t last, const FullScaleBlocks* loaded, Use use) {
  if (document.length() == 0 || first > last) return;
  std::vector<int16_t> buffer(static_cast<size_t>(kScanFrames) * document.channels());
  // The counter is 64 bits wide so that it can step past last even when last is the largest 32-bit
  // value; a 32-bit one would wrap and loop forever. A failed read ends the pass, and the caller
  // keeps what it gathered until then.
  for (uint64_t frame = first; frame <= last;) {
    const auto frames = static_cast<uint32_t>(std::min<uint64_t>(kScanFrames, uint64_t{last} - frame + 1));
    if (!LoadedClean(loaded, frame, frames)) {
      if (!document.ReadFrames(static_cast<uint32_t>(frame), frames, buffer.data())) return;
      use(static_cast<uint32_t>(frame), frames, buffer.data());
    }
    frame += frames;
  }
}

std::string Seconds(uint32_t frames, uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", rate ? static_cast<double>(frames) / rate : 0.0);
  return text;
}

// Bare number for JSON, without the unit. A zero rate gives 0.000000, since the inf or nan of a
// division by zero would not be valid JSON.
std::string SecondsNumber(uint32_t frames, uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", rate ? static_cast<double>(frames) / rate : 0.0);
  return text;
}

std::string Samples(uint64_t n) { return std::to_string(n) + (n == 1 ? " sample" : " samples"); }

}  // namespace

SoundShape ShapeOf(tsyhost::Document& document) {
  return {document.channels(), document.sound()->sampleRate, document.length()};
}

// Takes the range from the document's selection: negative ends become 0 and last is held to the
// final frame. For an empty sound last stays unclamped, which does no harm because ForBlocks
// returns at once when the length is 0.
FullScaleScan ScanFullScale(tsyhost::Document& document, const FullScaleBlocks* loaded) {
  FullScaleScan scan;
  const SoundData* sound = document.sound();
  scan.length = document.length();
  scan.channels = document.channels();
  scan.channelSelect = sound->channelSelect;
  scan.first = static_cast<uint32_t>(std::max<int32_t>(sound->selStart, 0));
  scan.last = static_cast<uint32_t>(std::max<int32_t>(sound->selEnd, 0));
  if (scan.length > 0) scan.last = std::min(scan.last, scan.length - 1);
  const auto note = [&](uint64_t i) {
    // Sample number kListedFullScale + 1 drops the whole list, since a partial one could not tell
    // old positions from new; counting goes on. Swapping with an empty vector releases the memory,
    // which clear() would keep.
    if (++scan.count > kListedFullScale && scan.listed) {
      scan.listed = false;
      std::vector<uint32_t>().swap(scan.samples);
    }
    if (scan.listed) scan.samples.push_back(static_cast<uint32_t>(i));
  };
  ForBlocks(document, scan.first, scan.last, loaded, [&](uint32_t frame, uint32_t frames, const int16_t* samples) {
    VisitFullScale(samples, frame, frames, scan.channels, scan.channelSelect, note);
  });
  return scan;
}

// Keeps a reference to before, which must outlive the counter. With a length of 0 the counter
// stays empty and Add ignores whatever it is given.
ClipCounter::ClipCounter(const FullScaleScan& before, uint32_t length, uint32_t channels)
    : before_(before), channels_(channels) {
  if (length == 0) return;
  // Positions can be compared one by one only if an index still means the same frame and channel,
  // hence the same length and channel count, and only if the list is complete.
  exact_ = length == before.length && channels == before.channels && before.listed;
  if (exact_) {
    first_ = before.first;
    last_ = before.last;
  } else {
    // The end of the range moves with the length. For a range of 100 to 199 in 1000 frames,
    // growing to 1050 gives 199 + 50 = 249; shrinking to 900 gives 99, which lies before first and
    // leaves the counter empty. The sum is signed 64-bit because it can drop below zero.
    first_ = std::min(before.first, length - 1);
    last_ = static_cast<uint32_t>(
        std::clamp<int64_t>(int64_t{before.last} + int64_t{length} - before.length, 0, length - 1));
  }
  empty_ = first_ > last_;
}

void ClipCounter::Add(uint32_t firstFrame, uint32_t frames, const int16_t* samples) {
  if (empty_ || frames == 0) return;
  // Cuts the block down to the counted range, so callers may pass blocks that reach outside it.
  // With first_ at 100, a block of frames 0 to 255 is counted from frame 100, and start skips 100
  // * channels_ samples.
  const uint64_t from = std::max<uint64_t>(firstFrame, first_);
  const uint64_t to = std::min<uint64_t>(uint64_t{firstFrame} + frames - 1, last_);
  if (from > to) return;
  const int16_t* start = samples + (from - firstFrame) * channels_;
  const auto n = static_cast<uint32_t>(to - from + 1);
  if (exact_) {
    VisitFullScale(start, from, n, channels_, before_.channelSelect, [&](uint64_t i) {
      if (!std::binary_search(before_.samples.begin(), before_.samples.end(), static_cast<uint32_t>(i))) ++found_;
    });
  } else {
    VisitFullScale(start, from, n, channels_, before_.channelSelect, [&](uint64_t) { ++found_; });
  }
}

// In exact mode Add has already left out the old positions. Otherwise found_ is a total: 55 after
// 40 before gives 15, and a total that fell gives 0 instead of wrapping around.
uint64_t ClipCounter::Count() const {
  if (exact_) return found_;
  return found_ > before_.count ? found_ - before_.count : 0;
}

uint64_t NewlyClipped(tsyhost::Document& document, const FullScaleScan& before) {
  ClipCounter counter(before, document.length(), document.channels());
  if (!counter.empty()) {
    // No block map is passed: it describes the sound as loaded, not as the command left it.
    ForBlocks(document, counter.first(), counter.last(), nullptr,
              [&](uint32_t frame, uint32_t frames, const int16_t* samples) { counter.Add(frame, frames, samples); });
  }
  return counter.Count();
}

namespace {

struct SampleFormatName {
  int subtype;
  const char* name;
  int bits;  // 0: compressed
};

constexpr SampleFormatName kSampleFormats[] = {
    {SF_FORMAT_PCM_16, "16-bit", 16},       {SF_FORMAT_PCM_S8, "8-bit", 8},      {SF_FORMAT_PCM_U8, "8-bit", 8},
    {SF_FORMAT_PCM_24, "24-bit", 24},       {SF_FORMAT_PCM_32, "32-bit", 32},    {SF_FORMAT_FLOAT, "32-bit float", 32},
    {SF_FORMAT_DOUBLE, "64-bit float", 64}, {SF_FORMAT_ULAW, "u-law", 8},        {SF_FORMAT_ALAW, "A-law", 8},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM", 0},  {SF_FORMAT_MS_ADPCM, "MS ADPCM", 0}, {SF_FORMAT_GSM610, "GSM 6.10", 0},
    {SF_FORMAT_VORBIS, "Vorbis", 0},        {SF_FORMAT_OPUS, "Opus", 0},         {SF_FORMAT_DWVW_12, "12-bit DWVW", 12},
    {SF_FORMAT_DWVW_24, "24-bit DWVW", 24}, {SF_FORMAT_DPCM_8, "8-bit DPCM", 8},
};

// The mask strips the container bits, so a 24-bit WAV and a 24-bit AIFF find the same entry.
// Returns null for a subtype the table lacks.
const SampleFormatName* FindSampleFormat(int sndfileFormat) {
  for (const SampleFormatName& name : kSampleFormats) {
    if (name.subtype == (sndfileFormat & SF_FORMAT_SUBMASK)) return &name;
  }
  return nullptr;
}

}  // namespace

// A format without subtype bits, such as the default 0 of SoundFileInfo, is treated as 16-bit,
// here and in InputBits. An unlisted subtype still gets a name, so it is not mistaken for 16-bit.
std::string InputSampleFormat(int sndfileFormat) {
  if ((sndfileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 || (sndfileFormat & SF_FORMAT_SUBMASK) == 0) return {};
  const SampleFormatName* name = FindSampleFormat(sndfileFormat);
  return name != nullptr ? name->name : "non-16-bit";
}

// An unlisted subtype yields 0 just as a compressed one does; SummaryJson writes either as null.
int InputBits(int sndfileFormat) {
  if ((sndfileFormat & SF_FORMAT_SUBMASK) == 0) return 16;
  const SampleFormatName* name = FindSampleFormat(sndfileFormat);
  return name != nullptr ? name->bits : 0;
}

std::string ClipText(uint64_t clipped) { return clipped == 0 ? "no samples clipped" : Samples(clipped) + " clipped"; }

std::string SummaryLine(const RunSummary& s) {
  std::string line = "wrote " + s.output.value_or("");
  line += s.after.channels == 1   ? ": mono, "
          : s.after.channels == 2 ? ": stereo, "
                                  : ": " + std::to_string(s.after.channels) + " channels, ";
  if (s.before.rate != s.after.rate) line += std::to_string(s.before.rate) + " -> ";
  line += std::to_string(s.after.rate) + " Hz, ";
  // A change of rate alone also shows both sides, because the duration changes: 44100 frames going
  // from 44100 to 22050 Hz read "44100 -> 44100 frames (1.000 s -> 2.000 s)".
  if (s.before.frames != s.after.frames || s.before.rate != s.after.rate) {
    line += std::to_string(s.before.frames) + " -> " + std::to_string(s.after.frames) + " frames (" +
            Seconds(s.before.frames, s.before.rate) + " -> " + Seconds(s.after.frames, s.after.rate) + ")";
  } else {
    line += std::to_string(s.after.frames) + " frames (" + Seconds(s.after.frames, s.after.rate) + ")";
  }
  // "no samples clipped" appears only when both counts are zero; otherwise each nonzero count gets
  // its own phrase.
  if (s.clipped == 0 && s.clippedOnLoad == 0) return line + ", " + ClipText(0);
  if (s.clipped > 0) line += ", " + ClipText(s.clipped);
  if (s.clippedOnLoad > 0) line += ", " + Samples(s.clippedOnLoad) + " clipped on loading";
  return line;
}

// Strings go through JsonString, but reportJson, reportUnitsJson and extraJson are inserted as
// they are. The first two must each be a complete JSON value, while extraJson must be a list of
// members without outer braces or a leading comma.
std::string SummaryJson(const RunSummary& s) {
  std::string json = "{\"command\": " + JsonString(s.command);
  json += ", \"input\": " + (s.input.empty() ? std::string("null") : JsonString(s.input));
  json += ", \"output\": " + (s.output ? JsonString(*s.output) : std::string("null"));
  json += ", \"channels\": " + std::to_string(s.after.channels);
  json += ", \"rateBefore\": " + std::to_string(s.before.rate) + ", \"rate\": " + std::to_string(s.after.rate);
  json += ", \"framesBefore\": " + std::to_string(s.before.frames) + ", \"frames\": " + std::to_string(s.after.frames);
  json += ", \"secondsBefore\": " + SecondsNumber(s.before.frames, s.before.rate) +
          ", \"seconds\": " + SecondsNumber(s.after.frames, s.after.rate);
  json += ", \"clipped\": " + std::to_string(s.clipped) + ", \"clippedOnLoad\": " + std::to_string(s.clippedOnLoad);
  json += ", \"inputFormat\": " + JsonString(s.inputFormat.empty() ? "16-bit" : s.inputFormat);
  json += ", \"inputBits\": " + (s.inputBits > 0 ? std::to_string(s.inputBits) : std::string("null"));
  if (s.cursor) json += ", \"cursor\": " + std::to_string(*s.cursor) + ", \"cursorTime\": " + JsonString(s.cursorText);
  if (!s.reportJson.empty()) json += ", \"report\": " + s.reportJson;
  if (!s.reportUnitsJson.empty()) json += ", \"reportUnits\": " + s.reportUnitsJson;
  if (!s.extraJson.empty()) json += ", " + s.extraJson;
  return json + "}";
}

}  // namespace tsyfx
