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

#include <cmath>

#include "frame/dsp.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/validate.h"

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
  uint32_t counter = 1000;

  if (last > t) {
    do {
      if (write > last) break;
      if (++counter > 1000) {
        counter = 0;
        if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(t) - first, 1) == 0) {
          FreeQC(&VibratoCache);
          return FinishRun(sound, 1);
        }
      }
      WriteInterpolated(sound, write, t, plan.channel);
      if (plan.both) WriteInterpolated(sound, write, t, 1);
      phase += step;
      t += 1.0 + swing * tsymath::Sin(phase);
      ++write;
    } while (t < last);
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
