// Auto Region: validation, the tempo and level analyses and the entry
// procedure.
//
// Level mode reads the selection in 30 ms windows per channel. A window
// whose peak exceeds K times the previous window's (K from the attack
// sensitivity) starts a region at a zero crossing just before the loud
// sample, provided the 100 ms from there rise above the minimum level;
// inside a region a window below R times the region's peak ends it (and,
// with the release point, closes a region there). Boundaries keep a gap of
// minBeat (40 ms before the first). Regions always tile the whole sound.
#include "tools/auto_region/auto_region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"
#include "tools/auto_region/add_region.h"

namespace {

constexpr uint32_t kAutoRegionHelpId = 2212;
constexpr uint32_t kAutoRegionResultFlags = 192;
constexpr uint32_t kStyleInformation = 64;
// Yes/No with a question icon, No the default button.
constexpr uint32_t kStyleQuestionNoDefault = 292;
constexpr int32_t kYes = 6;
// A sample this loud ends the onset search whatever the threshold (10 % of full scale).
constexpr int32_t kOnsetLoud = 32767 * 10 / 100;

int32_t Magnitude(int16_t sample) { return std::abs(static_cast<int32_t>(sample)); }

int32_t Sample(SoundData* sound, int32_t frame, int32_t channel) {
  return ReadSample(sound, static_cast<uint32_t>(frame), static_cast<uint32_t>(channel));
}

int32_t Scale(int64_t value, int64_t numerator, int64_t denominator) {
  return static_cast<int32_t>(value * numerator / denominator);
}

void SetUpTracker(LevelTracker* tracker, const SoundData* sound, const AutoRegionParams* block, uint32_t first,
                  uint32_t frames, int32_t channel) {
  *tracker = LevelTracker{};
  tracker->lastStart = static_cast<int32_t>(first);
  tracker->channel = channel;
  tracker->window = Scale(sound->sampleRate, 30, 1000);
  tracker->last = static_cast<int32_t>(int64_t{first} + frames - 1);
  tracker->lookAhead = Scale(sound->sampleRate, 100, 1000);
  tracker->floor = Scale(32767, block->minLevel, 1000);
}

// The attack factor in percent: 100 at sensitivity 100, 496 at 1.
int32_t AttackFactor(const AutoRegionParams* block) { return (125 - block->attack) * 4; }

// The onset before the first sample louder than threshold in the window:
// the earlier of the last two zero crossings met, or the window's first
// frame when fewer than two were met.
int32_t FindOnset(SoundData* sound, const LevelTracker* tracker, int32_t windowEnd, int32_t threshold) {
  int32_t found = tracker->position;
  int32_t latest = tracker->position;
  int32_t s0 = Sample(sound, tracker->position, tracker->channel);
  // The window's peak exceeds the threshold, so a sample within it ends
  // the search; the bound keeps the reads inside the window regardless.
  for (int32_t k = tracker->position; k < windowEnd;) {
    ++k;
    const int32_t s = Sample(sound, k, tracker->channel);
    if (int64_t{s} * s0 <= 0) {
      found = latest;
      latest = k;
    }
    s0 = s;
    if (std::abs(s) > threshold || std::abs(s) > kOnsetLoud) break;
  }
  return found;
}

// Places a boundary at frame, as the region writer's end of the previous region.
void PlaceBoundary(SoundData* sound, LevelTracker* tracker, int32_t frame) {
  tracker->lastStart = frame;
  AddRegion(sound, frame);
  ++tracker->count;
}

}  // namespace

int32_t ReleaseFromPosition(int32_t position) { return position <= 9 ? position : (position * 5 - 45) * 2; }

int32_t ValidateAutoRegion(HWND, AutoRegionParams* block) {
  if (block->minBeat == 0) block->minBeat = 1;
  ClampUnsigned(block->minBeat, kAutoRegionMinBeatRange);
  ClampSigned(block->minLevel, kAutoRegionMinLevelRange);
  ClampSigned(block->attack, kAutoRegionAttackRange);
  ClampSigned(block->release, kAutoRegionReleaseRange);
  ClampSigned(block->measures, kAutoRegionMeasuresRange);
  ClampSigned(block->beats, kAutoRegionBeatsRange);
  return 1;
}

int32_t ScanWindow(SoundData* sound, int32_t start, LevelTracker* tracker) {
  tracker->position = start;
  tracker->peak = 0;
  if (tracker->last <= start) return start;
  // A window of no frames (a rate below 34 Hz) still reads one.
  const int64_t end = std::min<int64_t>(int64_t{start} + std::max(tracker->window, 1), tracker->last);
  int32_t k = start;
  while (k < end) {
    ++k;
    tracker->peak = std::max(
        tracker->peak, Magnitude(ReadSample(sound, static_cast<uint32_t>(k), static_cast<uint32_t>(tracker->channel))));
  }
  return k;
}

int32_t LookAheadPeak(SoundData* sound, const LevelTracker* tracker) {
  int32_t peak = tracker->peak;
  const int64_t end = std::min<int64_t>(int64_t{tracker->position} + tracker->lookAhead, tracker->last);
  for (int64_t k = int64_t{tracker->position} + 1; k <= end; ++k) {
    peak =
        std::max(peak, Magnitude(ReadSample(sound, static_cast<uint32_t>(k), static_cast<uint32_t>(tracker->channel))));
  }
  return peak;
}

int32_t StepTracker(SoundData* sound, int32_t windowEnd, LevelTracker* tracker, const AutoRegionParams* block) {
  int32_t result = windowEnd;
  const int32_t gap =
      tracker->count == 0 ? Scale(sound->sampleRate, 40, 1000) : Scale(sound->sampleRate, block->minBeat, 100);
  const int32_t factor = AttackFactor(block);

  if (int64_t{tracker->position} - tracker->lastStart > gap) {
    if (tracker->state == 0) {
      const int32_t threshold = Scale(tracker->prevPeak, factor, 100);
      if (tracker->peak > threshold) {
        const int32_t found = FindOnset(sound, tracker, windowEnd, threshold);
        tracker->regionPeak = LookAheadPeak(sound, tracker);
        if (tracker->regionPeak > tracker->floor) {
          PlaceBoundary(sound, tracker, found);
          tracker->state = 1;
          result = found;
        }
      }
    } else {
      const int32_t releaseLevel = Scale(tracker->regionPeak, ReleaseFromPosition(block->release), 1000);
      if (tracker->peak < releaseLevel) {
        tracker->state = 0;
        if (block->useReleasePoint != 0 && LookAheadPeak(sound, tracker) < releaseLevel) {
          PlaceBoundary(sound, tracker, windowEnd - 1);
        }
      } else if (tracker->peak > Scale(tracker->regionPeak, factor, 100)) {
        tracker->regionPeak = LookAheadPeak(sound, tracker);
        PlaceBoundary(sound, tracker, tracker->position);
        tracker->state = 1;
        result = tracker->position;
      }
    }
  }

  if (tracker->regionPeak < tracker->peak) tracker->regionPeak = tracker->peak;
  tracker->prevPeak = tracker->peak;
  return result;
}

int32_t RunAutoRegionTempo(SoundData* sound, AutoRegionParams* block, uint32_t first, uint32_t frames) {
  if (block->beats == 0 && block->measures == 0) return 0;
  if (TsUndo_BuildUndoNoDataChange(sound, kAutoRegionName, first, frames) == 2) return kResultUndoCancelled;

  const double beat = 60.0 / sound->tempo * sound->sampleRate;
  const int32_t beatsPerMeasure = static_cast<int32_t>(sound->timeSignature >> 16);
  const double period = beat * beatsPerMeasure * block->measures + beat * block->beats;
  const uint64_t length = sound->length;

  ResetRegions(sound);
  ProgressInitEx(nullptr, &ModuleProgress, kAutoRegionName, sound->length);
  // A period below one frame (no tempo, or no beats in a measure) gives no
  // boundaries; the sound becomes one region. One longer than the sound
  // does the same.
  if (std::isfinite(period) && period >= 1.0 && period < static_cast<double>(length)) {
    const auto step = static_cast<uint64_t>(period);
    for (uint64_t p = 0; p < length; p += step) {
      AddRegion(sound, static_cast<int32_t>(p));
      if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(p + step), 1) == 0) return kResultFailed;
    }
  }
  AddRegion(sound, static_cast<int32_t>(length) - 1);
  ProgressEnd(&ModuleProgress);
  return 0;
}

int32_t RunAutoRegionLevel(SoundData* sound, AutoRegionParams* block, uint32_t first, uint32_t frames) {
  if (TsUndo_BuildUndoNoDataChange(sound, kAutoRegionName, first, frames) == 2) return kResultUndoCancelled;

  // A mono sound has only channel 0, whatever the selection word says.
  const bool stereo = sound->channelSelect == 2 && sound->channels == 2;
  const int32_t channelA = stereo ? 0 : (sound->channels == 2 ? std::clamp(sound->channelSelect, 0, 1) : 0);
  LevelTracker a;
  LevelTracker b;
  SetUpTracker(&a, sound, block, first, frames, channelA);
  SetUpTracker(&b, sound, block, first, frames, 1);

  ResetRegions(sound);
  ProgressInitEx(nullptr, &ModuleProgress, kAutoRegionName, frames);

  int32_t pos = ScanWindow(sound, static_cast<int32_t>(first), &a);
  if (stereo) ScanWindow(sound, static_cast<int32_t>(first), &b);

  int32_t counter = 10;
  while (a.last > pos) {
    if (counter >= 10) {
      counter = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(pos) - first, 1) == 0) return kResultFailed;
    }
    ++counter;
    const int32_t end = ScanWindow(sound, pos, &a);
    if (!stereo) {
      pos = StepTracker(sound, end, &a, block);
      continue;
    }
    ScanWindow(sound, pos, &b);
    a.lastStart = b.lastStart = std::max(a.lastStart, b.lastStart);
    const int32_t stepA = StepTracker(sound, end, &a, block);
    a.lastStart = b.lastStart = std::max(a.lastStart, b.lastStart);
    const int32_t stepB = StepTracker(sound, end, &b, block);
    pos = std::min(stepA, stepB);
  }

  AddRegion(sound, static_cast<int32_t>(sound->length) - 1);
  ProgressEnd(&ModuleProgress);
  return 0;
}

namespace {

const EffectCommand<AutoRegionParams> kAutoRegionCommand = {
    .dialogId = kAutoRegionDialogId,
    .name = kAutoRegionName,
    .dialogProc = AutoRegionDlgProc,
    .helpId = kAutoRegionHelpId,
    .format = kAutoRegionFormat,
    .dialogFlags = 0,
    .dialog = &AutoRegionDialog,
    .resultFlags = kAutoRegionResultFlags,
};

}  // namespace

int32_t AutoRegionProc(SoundData* sound) {
  AutoRegionParams block;
  if (RunEffectDialog(sound, kAutoRegionCommand, &block) != 0) return kResultFailed;

  if (block.useTempo != 0 && block.measures == 0 && block.beats == 0) {
    TsMsgBox(sound->hwndOwner, kStyleInformation, "Measures and Beats are both zero. No action will be taken.");
    return kResultFailed;
  }
  if (sound->regionList != nullptr && Info_GetCount(sound->regionList) > 0 &&
      TsMsgBox(sound->hwndOwner, kStyleQuestionNoDefault,
               "The %s function will clear the current Regions List and Playlist.\n\nDo you wish to continue?",
               kAutoRegionName) != kYes) {
    return kResultFailed;
  }

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  int32_t result = 0;
  // Without a selection there is nothing to analyse.
  if (const auto range = SelectedFrames(sound)) {
    const uint32_t first = range->first;
    const uint32_t frames = range->frames;
    result = block.useTempo != 0 ? RunAutoRegionTempo(sound, &block, first, frames)
                                 : RunAutoRegionLevel(sound, &block, first, frames);
  }
  ProgressUnprepare(&ModuleProgress);
  if (result != kResultUndoCancelled) sound->resultFlags = kAutoRegionResultFlags;
  return result;
}
