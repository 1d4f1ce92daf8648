// The zero-crossing stretcher.
//
// Compress, forwards in place behind the read position:
//   | lead-in | seg L | next L | K unchanged | to a rising crossing | seg ...
//   --> | lead-in | seg crossfaded into next (L) | K unchanged | ... |  cut
// Expand, backwards into space inserted after the range, in two passes that
// take the same decisions: the first counts the output, the second writes.
//   | seg b+1..top | K unchanged | to a falling crossing | seg ...
//   --> | first half | first half crossfaded into the second | second half | ...
#include "effects/time/zero_crossing_stretch.h"

#include <algorithm>
#include <cstdint>

#include "effects/time/stretch_caches.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "frame/dsp.h"
#include "frame/host/win32.h"
#include "frame/host_block.h"
#include "frame/protocol.h"

namespace {

constexpr uint32_t kRatioSame = 10000;
constexpr double kLeadInSeconds = 0.03;
// The realigning copy ends at the latest after this many frames.
constexpr uint32_t kLongestRealign = 501;

// Base segment durations in seconds by direction and mode (0 "C01.", 1 "C02.").
constexpr double kCompressSeconds[2] = {0.022, 0.015};
constexpr double kExpandSeconds[2] = {0.044, 0.019};

// The value the crossings are found on: the sample, or on a stereo sound
// half of each channel (each halved toward zero).
int32_t Detect(const int16_t* frame, uint32_t channels) {
  if (channels < 2) return frame[0];
  return frame[0] / 2 + frame[1] / 2;
}

void ReadFrame(int64_t frame, uint32_t channels, int16_t* out) {
  for (uint32_t c = 0; c < channels; ++c) out[c] = ReadSampleQC(&StretchReadCache, static_cast<uint32_t>(frame), c);
}

int32_t DetectAt(int64_t frame, uint32_t channels) {
  if (frame < 0) return 0;
  int16_t values[2] = {0, 0};
  ReadFrame(frame, std::min<uint32_t>(channels, 2), values);
  return Detect(values, channels);
}

// The forward walk of Compress: the read position runs ahead of the
// write position, so everything read is still the input.
struct CompressWalk {
  SoundData* sound;
  uint32_t ch;
  int64_t end;
  int64_t read;
  int64_t write;

  // One frame copied unchanged.
  void CopyFrame() {
    for (uint32_t c = 0; c < ch; ++c) {
      WriteSample(sound, static_cast<uint32_t>(write), c,
                  ReadSampleQC(&StretchReadCache, static_cast<uint32_t>(read), c));
    }
    ++read;
    ++write;
  }
};

// The segment from the read position: at least s frames, ending at a
// rising crossing, at most 2 s + 1. The read position moves past it;
// answers its length.
int64_t ScanRisingSegment(CompressWalk& k, int64_t minSegment) {
  const int64_t maxSegment = 2 * minSegment;
  int64_t count = 0;
  do {
    const int64_t f = k.read;
    ++count;
    ++k.read;
    if (count > maxSegment) break;
    if (count >= minSegment && DetectAt(f - 1, k.ch) <= 0 && DetectAt(f, k.ch) >= 0) break;
  } while (k.read < k.end);
  return count;
}

// The segment of count frames from frame a crossfaded into the frames that
// follow it: 2 L in, L out. Everything read lies at or above the write
// position, so the input is still unchanged where it is read.
void CrossfadeSegment(CompressWalk& k, int64_t a, int64_t count) {
  int16_t in[2];
  const double step = 1.0 / static_cast<double>(count);
  double rising = 0.0;
  double falling = 1.0;
  for (int64_t i = 0; i < count && k.read < k.end; ++i) {
    for (uint32_t c = 0; c < k.ch; ++c) in[c] = ReadSampleQC(&StretchReadCache, static_cast<uint32_t>(a + i), c);
    for (uint32_t c = 0; c < k.ch; ++c) {
      const int16_t next = ReadSampleQC(&StretchReadCache, static_cast<uint32_t>(k.read), c);
      WriteSample(k.sound, static_cast<uint32_t>(k.write), c, dsp::TruncateToSample(next * rising + in[c] * falling));
    }
    ++k.read;
    ++k.write;
    rising += step;
    falling -= step;
  }
}

// On to the next rising crossing, copying at most kLongestRealign frames.
void CopyToRisingCrossing(CompressWalk& k) {
  uint32_t copied = 0;
  bool crossing = false;
  do {
    crossing = DetectAt(k.read - 1, k.ch) <= 0 && DetectAt(k.read, k.ch) >= 0;
    k.CopyFrame();
    ++copied;
  } while (!crossing && copied < kLongestRealign && k.read < k.end);
}

// What was not rewritten, write .. end, cut (with its undo record unless
// the undo step was declined). 0 when nothing was to cut or the cut worked.
int32_t CutUnwritten(SoundData* sound, int64_t write, int64_t end, bool undoDeclined) {
  if (write >= end) return 0;
  const uint32_t ch = sound->channels;
  const int32_t cut = CutSpace(sound, static_cast<uint32_t>(write), static_cast<uint32_t>(end), 2);
  if (cut == kResultCancelled) return kResultCancelled;
  if (cut != 0) {
    ReportTempShrinkError(sound);
    return kResultFailed;
  }
  if (!undoDeclined) {
    const UndoRecord record{9, static_cast<uint32_t>(write) * ch, static_cast<uint32_t>(end - write + 1) * ch};
    // The cut cannot be taken back here; a lost record leaves the host an
    // incomplete entry.
    (void)WriteUndoRecord(sound, &record);
  }
  return 0;
}

int32_t Compress(SoundData* sound, const CrossingSizes& z, uint32_t start, uint32_t length, const char* name,
                 bool undoDeclined) {
  const int64_t end = int64_t{start} + length - 1;
  if (!AllocQC(sound, &StretchReadCache, 0, 0)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const int64_t first = int64_t{start} + z.leadIn;
  CompressWalk k{sound, sound->channels, end, first, first};
  ProgressInitEx(nullptr, &ModuleProgress, name, static_cast<uint32_t>(end - start));
  SegmentProgress progress;
  int32_t result = 0;
  while (k.read < end) {
    if (!progress.Step(static_cast<uint32_t>(k.read - start))) {
      result = 1;
      break;
    }
    const int64_t a = k.read;
    const int64_t count = ScanRisingSegment(k, z.minSegment);
    CrossfadeSegment(k, a, count);

    // The unchanged stretch that sets the ratio.
    const int64_t unchanged = static_cast<int64_t>(z.stretchFactor * static_cast<double>(count));
    const int64_t stop = std::min(k.read + unchanged, end);
    while (k.read < stop) k.CopyFrame();

    if (k.read < end) CopyToRisingCrossing(k);
  }
  FlushBuffer(sound);
  GetSampleValue16(sound, 0, 0, 1);
  ProgressEnd(&ModuleProgress);
  FreeQC(&StretchReadCache);

  // What was not rewritten (all of it after a cancel) goes.
  const int32_t cut = CutUnwritten(sound, k.write, end, undoDeclined);
  return cut != 0 ? cut : result;
}

// One backward walk over the range. Counting, it only adds up the output
// frames; writing, it puts them from position out downward. The frames of
// the current segment (at most 2 s + 1) are kept in segment, so every input
// frame is read once, in order, before anything can be written over it.
struct ExpandWalk {
  SoundData* sound;
  const CrossingSizes* z;
  int64_t start;
  int64_t end;
  uint32_t length;
  int32_t aboveEnd;  // detection value of the frame after the range, as it was before the run
  int16_t* segment;
};

// The segment scan: frames from *position top down into the segment buffer,
// to the stopping frame b, which ends the segment at a falling crossing (or
// by length) and begins what follows. The walk goes on from b: *position
// becomes b and *aboveValue the detection value of frame b + 1. Answers the
// frames read, b included.
int64_t ScanSegment(const ExpandWalk& w, int64_t* position, int32_t* aboveValue) {
  const uint32_t ch = w.sound->channels;
  const int64_t minSegment = w.z->minSegment;
  const int64_t maxSegment = 2 * minSegment;
  int64_t p = *position;
  int32_t above = *aboveValue;
  int64_t count = 0;
  int32_t aboveB = above;
  for (;;) {
    int16_t* frame = w.segment + count * ch;
    ReadFrame(p, ch, frame);
    const int32_t value = Detect(frame, ch);
    ++count;
    --p;
    const bool stop = count > maxSegment || (count >= minSegment && value >= 0 && above <= 0) || p <= w.start;
    aboveB = above;
    above = value;
    if (stop) break;
  }
  *position = p + 1;
  *aboveValue = aboveB;
  return count;
}

// The segment s of L + 1 frames (s[k] is frame top - k) written top down
// from output frame q: the second half unchanged, then the first half
// crossfaded back in, then the first half again.
void WriteDoubledSegment(const int16_t* s, int64_t L, uint32_t ch, int64_t q) {
  const int64_t h = L / 2;
  for (int64_t j = 0; j < L - h; ++j) {
    for (uint32_t c = 0; c < ch; ++c) {
      WriteSampleQC(&StretchWriteCache, static_cast<uint32_t>(q - j), c, s[j * ch + c]);
    }
  }
  const int64_t qb = q - L;
  const double step = h > 0 ? 1.0 / static_cast<double>(h) : 0.0;
  double late = 0.0;
  double early = 1.0;
  for (int64_t j = 0; j < L; ++j) {
    const uint32_t at = static_cast<uint32_t>(qb + h - j);
    for (uint32_t c = 0; c < ch; ++c) {
      int16_t v = s[j * ch + c];
      // A segment of one frame (no half to fade) simply repeats.
      if (j < L - h && h > 0) v = dsp::AddHalfToSample(s[j * ch + c] * late + s[(L - h + j) * ch + c] * early);
      WriteSampleQC(&StretchWriteCache, at, c, v);
    }
    if (j < L - h) {
      late += step;
      early -= step;
    }
  }
}

// false when the user cancelled. total: the output frames written or counted.
bool Walk(const ExpandWalk& w, bool writing, int64_t out, int64_t* total) {
  const uint32_t ch = w.sound->channels;
  const uint32_t progressBase = writing ? w.length : 0;
  int64_t p = w.end;
  int64_t q = out;
  int64_t produced = 0;
  int32_t above = w.aboveEnd;
  SegmentProgress progress;
  bool cancelled = false;
  auto put = [&](const int16_t* frame) {
    if (writing) {
      for (uint32_t c = 0; c < ch; ++c) WriteSampleQC(&StretchWriteCache, static_cast<uint32_t>(q), c, frame[c]);
    }
    --q;
    ++produced;
  };
  while (p > w.start) {
    if (!progress.Step(progressBase + static_cast<uint32_t>(w.end - p))) {
      cancelled = true;
      break;
    }
    const int64_t count = ScanSegment(w, &p, &above);
    const int64_t b = p;
    const int64_t L = count - 1;
    const int64_t h = L / 2;
    const int16_t* s = w.segment;  // s[k] is frame top - k; s[L] is frame b

    if (writing) WriteDoubledSegment(s, L, ch, q);
    q -= 2 * L - h;
    produced += 2 * L - h;

    // The unchanged stretch below the segment, not below start + 1.
    int16_t frame[2];
    auto take = [&](int64_t f) {
      if (f == b) {
        std::copy(s + L * ch, s + L * ch + ch, frame);
      } else {
        ReadFrame(f, ch, frame);
      }
    };
    const int64_t unchanged = static_cast<int64_t>(w.z->stretchFactor * static_cast<double>(L));
    const int64_t lowest = std::max(w.start, b - unchanged);
    while (p > lowest) {
      take(p);
      put(frame);
      above = Detect(frame, ch);
      --p;
    }
    // On past the next falling crossing, or to the frame at start.
    uint32_t copied = 0;
    for (;;) {
      take(p);
      put(frame);
      ++copied;
      const int32_t value = Detect(frame, ch);
      const bool crossing = value >= 0 && above <= 0;
      above = value;
      const bool atStart = p == w.start;
      --p;
      if (crossing || copied >= kLongestRealign || atStart) break;
    }
  }
  *total = produced;
  return !cancelled;
}

int32_t Expand(SoundData* sound, const CrossingSizes& z, uint32_t start, uint32_t length, const char* name,
               bool undoDeclined) {
  const uint32_t ch = sound->channels;
  const int64_t end = int64_t{start} + length - 1;
  if (!AllocQC(sound, &StretchReadCache, 1, 0)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const size_t segmentBytes = (size_t{2} * z.minSegment + 2) * ch * sizeof(int16_t);
  HostBlock memory = HostBlock::Allocate(segmentBytes);
  int16_t* segment = memory.as<int16_t>();
  auto release = [&] {
    memory.Free();
    FreeQC(&StretchReadCache);
  };
  if (segment == nullptr) {
    release();
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const ExpandWalk walk{sound, &z, start, end, length, DetectAt(end + 1, ch), segment};

  // Pass 1: how long the range becomes.
  ProgressInitEx(nullptr, &ModuleProgress, name, 2 * length);
  int64_t total = 0;
  if (!Walk(walk, false, 0, &total)) {
    release();
    return kResultCancelled;
  }
  ProgressEnd(&ModuleProgress);
  // The range becomes total + 1 frames: the frame at start stays where it is.
  const int64_t grow = total - length + 1;
  if (grow <= 0) {
    release();
    return 0;
  }
  // Sample positions are 32-bit byte offsets of the temp file.
  if ((uint64_t{sound->length} + static_cast<uint64_t>(grow)) * ch * 2 > UINT32_MAX) {
    release();
    ReportNoTempSpace(sound);
    return kResultFailed;
  }
  const int32_t inserted = InsertSpace(sound, static_cast<uint32_t>(end + 1) * ch, static_cast<uint32_t>(grow) * ch);
  if (inserted == kResultCancelled) {
    release();
    return kResultCancelled;
  }
  if (inserted != 0) {
    ReportNoTempSpace(sound);
    release();
    return kResultFailed;
  }
  // Recorded at once, so that undo also takes the space out again when the
  // run cannot go on.
  if (!undoDeclined) {
    UndoRecord record{4, static_cast<uint32_t>(end + 1), static_cast<uint32_t>(grow)};
    AddUndoOperation(sound, &record, 0, nullptr);
  }
  if (!AllocQC(sound, &StretchWriteCache, 1, 0)) {
    release();
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  // Pass 2: the same decisions, written from the new end downward.
  ProgressInitEx(nullptr, &ModuleProgress, name, 2 * length);
  int64_t written = 0;
  const int32_t result = Walk(walk, true, int64_t{start} + total, &written) ? 0 : 1;
  FlushBufferQC(&StretchWriteCache);
  GetSampleValue16(sound, 0, 0, 1);
  FreeQC(&StretchWriteCache);
  release();
  ProgressEnd(&ModuleProgress);
  return result;
}

}  // namespace

bool CrossingStretchSizes(uint32_t sampleRate, uint32_t ratio, int32_t mode, CrossingSizes* sizes) {
  if (ratio == kRatioSame) return false;
  const double r = ratio * 0.0001;
  if (r > 1.5 || r < 0.5) return false;
  const int32_t m = mode == 1 ? 1 : 0;
  const double rate = sampleRate;
  sizes->expand = r > 1.0;
  const double seconds = sizes->expand ? kExpandSeconds[m] : kCompressSeconds[m];
  // At least one frame, whatever the rate.
  sizes->minSegment = std::max<uint32_t>(1, static_cast<uint32_t>(rate * seconds));
  sizes->leadIn = static_cast<uint32_t>(rate * kLeadInSeconds);
  sizes->stretchFactor = sizes->expand ? (1.5 - r) / (r - 1.0) : (1.0 - 2.0 * r) / (r - 1.0);
  return true;
}

int32_t CrossingStretch(SoundData* sound, const TimeCompressExpandParams* block, uint32_t start, uint32_t length,
                        const char* name) {
  CrossingSizes z;
  if (!CrossingStretchSizes(sound->sampleRate, block->finalLength, block->stretchMode, &z)) return 0;
  if (length == 0) return 0;
  const UndoStep undo = MakeUndoStep(name, sound, start, length);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  const bool undoDeclined = undo == UndoStep::kDeclined;
  if (z.expand) return Expand(sound, z, start, length, name, undoDeclined);
  return Compress(sound, z, start, length, name, undoDeclined);
}
