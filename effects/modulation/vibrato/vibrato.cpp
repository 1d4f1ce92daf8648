// Vibrato: validation, processing, the seam fades and the entry procedure.
//
//   t(0) = first,  t(w + 1) = t(w) + 1 + D sin(phi(w + 1)),  phi += 2 pi rate / sampleRate
//   out[w] = in[t] interpolated linearly between frames t and t + 1
//
// D is the depth as a fraction of normal speed. The source is read through
// a quick cache (a window of its own) while the result is written through
// the sound's sample window just behind it. When the read position reaches
// the end of the selection, more than four unwritten frames are either cut
// (trim) or joined by a fade out and a fade in of a millisecond each.
#include "effects/modulation/vibrato/vibrato.h"

#include <algorithm>
#include <cstring>

#include "frame/dsp.h"
#include "frame/effect_proc.h"
#include "frame/rotating_sine.h"
#include "frame/validate.h"
#include "frame/vector_lanes.h"

namespace {

// Unwritten frames at the end that are left as they are.
constexpr int64_t kTailLeftAlone = 4;

// The quick cache of a run; the host fills it.
QuickCache VibratoCache;

// Set by a run that cut the end, with the cut in ModuleListFix.
bool VibratoCutEnd = false;

inline void WriteInterpolated(SoundData* sound, uint32_t write, double t, uint32_t channel) {
  const auto k = static_cast<uint32_t>(t);
  const int32_t s0 = ReadSampleQC(&VibratoCache, k, channel);
  const int32_t s1 = ReadSampleQC(&VibratoCache, k + 1, channel);
  const double value = s0 + (t - k) * (s1 - s0);
  WriteSample(sound, write, channel, static_cast<int16_t>(value + 0.5));
}

// Frames between progress reports: one before frames 0, 1001, 2002, ...
constexpr uint32_t kProgressFrames = 1001;

// The sweep of one block of frames: each frame's read position, its phase
// (after its step) and its sine with a margin.
struct VibratoSweep {
  double positions[kProgressFrames];
  double phases[kProgressFrames + kSweepSinesPad];
  double sines[kProgressFrames + kSweepSinesPad];
  double margins[kProgressFrames + kSweepSinesPad];
};

// t + 1 + D sin(phase) of frame j. The sum is monotonic in the sine, so
// where both ends of the sine's margin give one sum, that is the sum of
// the exact sine; elsewhere the exact sine decides.
inline double NextPosition(double t, double swing, const VibratoSweep& sweep, uint32_t j) {
  const double low = t + (1.0 + swing * (sweep.sines[j] - sweep.margins[j]));
  const double high = t + (1.0 + swing * (sweep.sines[j] + sweep.margins[j]));
  if (low == high) [[likely]]
    return low;
  return t + (1.0 + swing * ExactSin(sweep.phases[j]));
}

inline int16_t Interpolate(int32_t s0, int32_t s1, double fraction) {
  const double value = s0 + fraction * (s1 - s0);
  return static_cast<int16_t>(value + 0.5);
}

// Frames write .. write + count - 1 at their read positions. Where the
// quick cache holds frames k and k + 1 and the sample window holds the
// frame written, the samples are read and written in place, as
// ReadSampleQC and WriteSample do inside their windows; a frame elsewhere
// goes through them, in their order, and may move the windows.
template <bool kBoth>
void WriteFrames(SoundData* sound, uint32_t channel, uint32_t write, const double* positions, uint32_t count) {
  const uint32_t high = kBoth ? 1 : channel;
  uint32_t j = 0;
  while (j < count) {
    // The windows as they are now: the samples written in place cannot
    // move them.
    const uint32_t readFirst = VibratoCache.first;
    const uint32_t readLast = VibratoCache.last;
    const int16_t* const readBuffer = VibratoCache.buffer;
    const uint32_t readChannels = VibratoCache.channels;
    const uint32_t writeFirst = sound->cacheFirst;
    const uint32_t writeLast = sound->cacheLast;
    int16_t* const writeBuffer = sound->cacheData;
    const uint32_t writeChannels = sound->channels;
    uint32_t inPlace = j;
    for (; inPlace < count; ++inPlace) {
      const double t = positions[inPlace];
      const auto k = static_cast<uint32_t>(t);
      const uint32_t frame = write + inPlace;
      const uint32_t readLow = (k * readChannels + channel) * 2;
      const uint32_t readHigh = ((k + 1) * readChannels + high) * 2;
      const uint32_t writeLow = (frame * writeChannels + channel) * 2;
      const uint32_t writeHigh = (frame * writeChannels + high) * 2;
      if (readLow < readFirst || readHigh > readLast || writeLow < writeFirst || writeHigh > writeLast) break;
      const int16_t* in = readBuffer + ((readLow - readFirst) >> 1);
      int16_t* out = writeBuffer + ((writeLow - writeFirst) >> 1);
      const double fraction = t - k;
#if defined(__GNUC__)
      if (kBoth && readChannels == 2) {
        // Frames k and k + 1 of a stereo sound are four samples in a row:
        // both channels at once, with Interpolate's steps in each lane.
        Shorts4 pair;
        std::memcpy(&pair, in, sizeof pair);
        const Ints4 wide = __builtin_convertvector(pair, Ints4);
        const Ints2 s0 = __builtin_shufflevector(wide, wide, 0, 1);
        const Ints2 s1 = __builtin_shufflevector(wide, wide, 2, 3);
        const Lanes2 value = __builtin_convertvector(s0, Lanes2) + fraction * __builtin_convertvector(s1 - s0, Lanes2);
        const Shorts2 rounded = __builtin_convertvector(__builtin_convertvector(value + 0.5, Ints2), Shorts2);
        std::memcpy(out, &rounded, sizeof rounded);
        continue;
      }
#endif
      out[0] = Interpolate(in[0], in[readChannels], fraction);
      if constexpr (kBoth) out[1] = Interpolate(in[1], in[readChannels + 1], fraction);
    }
    if (inPlace > j) sound->cacheDirty = 1;
    j = inPlace;
    if (j == count) break;
    WriteInterpolated(sound, write + j, positions[j], channel);
    if (kBoth) WriteInterpolated(sound, write + j, positions[j], 1);
    ++j;
  }
}

inline void FadeSample(SoundData* sound, uint32_t frame, uint32_t channel, int64_t numerator, int64_t n) {
  WriteSample(sound, frame, channel, static_cast<int16_t>(ReadSample(sound, frame, channel) * numerator / n));
}

int32_t FinishRun(SoundData* sound, int32_t result) {
  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return result;
}

int32_t ConfirmVibrato(SoundData* sound, const VibratoParams* block) {
  if (sound->channels != 2 || sound->channelSelect == 2 || block->trim == 0) return 0;
  const int32_t answer = TsMsgBox(sound->hwndOwner, 36,
                                  "If a cut is required, the %s function will affect both channels.\n\n"
                                  "Do you wish to continue?",
                                  kVibratoName);
  return answer == IDYES ? 0 : -1;
}

}  // namespace

int32_t ValidateVibrato(HWND, VibratoParams* block) {
  ClampSigned(block->depth, kVibratoDepthRange);
  ClampSigned(block->rate, kVibratoRateRange);
  return 1;
}

void FadeRange(SoundData* sound, uint32_t from, uint32_t to, int32_t direction, int32_t channelSelect) {
  if (to <= from) return;
  const int64_t n = to - from;
  const bool stereo = sound->channels >= 2;
  const bool both = channelSelect == 2 && stereo;
  const uint32_t channel = channelSelect == 1 && stereo ? 1 : 0;
  for (int64_t k = 0; k <= n; ++k) {
    const auto frame = static_cast<uint32_t>(from + k);
    const int64_t numerator = direction == kFadeIn ? k : n - k;
    FadeSample(sound, frame, both ? 0 : channel, numerator, n);
    if (both) FadeSample(sound, frame, 1, numerator, n);
  }
}

int32_t RunVibrato(SoundData* sound, const VibratoParams* block, uint32_t first, uint32_t frames, const char* name) {
  const UndoStep undo = MakeUndoStep(name, sound, first, frames);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  VibratoCutEnd = false;
  ProgressInitEx(nullptr, &ModuleProgress, name, frames);

  if (AllocQC(sound, &VibratoCache, 0, 0) == 0) {
    ProgressEnd(&ModuleProgress);
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  const ChannelPlan plan = PlanChannels(sound);
  const uint32_t last = first + frames - 1;
  const double step = dsp::kTwoPi / (sound->sampleRate / (block->rate * 0.1));
  const double swing = block->depth * 0.001;
  double t = first;
  double phase = 0.0;
  uint32_t write = first;

  if (last > t) {
    VibratoSweep sweep;
    bool more = true;
    while (more && write <= last) {
      if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(t) - first, 1) == 0) {
        FreeQC(&VibratoCache);
        return FinishRun(sound, 1);
      }
      const auto n = static_cast<uint32_t>(std::min<uint64_t>(kProgressFrames, uint64_t{last} - write + 1));
      SweepSines(phase, step, n, sweep.phases, sweep.sines, sweep.margins);
      // The read positions of the block first, then its frames.
      uint32_t done = 0;
      while (done < n && more) {
        sweep.positions[done] = t;
        t = NextPosition(t, swing, sweep, done);
        ++done;
        more = t < last;
      }
      if (plan.both) {
        WriteFrames<true>(sound, 0, write, sweep.positions, done);
      } else {
        WriteFrames<false>(sound, plan.channel, write, sweep.positions, done);
      }
      write += done;
    }
  }
  FreeQC(&VibratoCache);

  // The first frame that holds no processed material.
  auto end = static_cast<uint32_t>(t);
  if (end > write) end = write;
  if (static_cast<int64_t>(last) - kTailLeftAlone <= end) return FinishRun(sound, 0);

  if (block->trim != 0) {
    // The cut works on the temp file: the written window goes there first.
    FlushBuffer(sound);
    const int32_t cut = CutSpace(sound, end, last, 2);
    if (cut == kResultCancelled) return FinishRun(sound, kResultCancelled);
    if (cut != 0) {
      ReportTempShrinkError(sound);
      return FinishRun(sound, kResultFailed);
    }
    if (undo == UndoStep::kSaved) {
      const uint32_t channels = sound->channels;
      const UndoRecord record = {9, end * channels, (last - end + 1) * channels};
      // The samples are cut either way; without the record the undo entry
      // still restores the range it saved.
      (void)WriteUndoRecord(sound, &record);
    }
    // Regions, playlist entries and loops after the cut move back with it.
    if ((sound->flags & SoundData::kFlagNoListFix) == 0) {
      ModuleListFix = {};
      ModuleListFix.mode = 1;
      ModuleListFix.start = end;
      ModuleListFix.count = last - end + 1;
      ModuleListFix.ratio = 1.0;
      ModuleListFix.shift = -static_cast<int32_t>(last - end + 1);
      VibratoCutEnd = true;
    }
  } else {
    const uint32_t m = sound->sampleRate / 1000;
    const uint32_t fadeOutFrom = static_cast<int64_t>(end) - m > first ? end - m : first;
    const uint32_t fadeInTo = static_cast<int64_t>(end) + m < last ? end + m : last;
    FadeRange(sound, fadeOutFrom, end, kFadeOut, sound->channelSelect);
    FadeRange(sound, end, fadeInTo, kFadeIn, sound->channelSelect);
  }
  return FinishRun(sound, 0);
}

int32_t RunVibratoSelection(SoundData* sound, VibratoParams* block, uint32_t first, uint32_t frames) {
  return RunVibrato(sound, block, first, frames, kVibratoName);
}

namespace {

constexpr uint32_t kVibratoResultFlags = 7;

// After a cut of the end the host moves what followed it; its answer joins
// the result flags.
bool VibratoMovedLists(const SoundData*, const VibratoParams*, int32_t result) { return result == 0 && VibratoCutEnd; }

const EffectCommand<VibratoParams> kVibratoCommand = {
    .dialogId = kVibratoDialogId,
    .name = kVibratoName,
    .dialogProc = VibratoDlgProc,
    .helpId = 2015,
    .format = kVibratoFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &VibratoDialog,
    .resultFlags = kVibratoResultFlags,
    .confirm = ConfirmVibrato,
    .listsMoved = VibratoMovedLists,
};

}  // namespace

int32_t VibratoProc(SoundData* sound) { return RunEffectProc(sound, kVibratoCommand); }
