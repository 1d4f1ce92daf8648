// Find: validation, the four searches and the entry procedure.
//
// Every search walks positions p of the range while p < last (the last
// frame is never examined), testing channel 0 before channel 1 at each
// position. Levels come from the threshold as a share of full scale:
//   P = percent of full scale in thousandths (0 dB = 100000), L = P * 0.32767
// Glitch: a step d = |s(p) - s(p-1)| above the slope limit S that is also
// larger than F times the average step over the 2H samples around p.
#include "tools/find/find.h"

#include <cmath>
#include <cstdlib>

#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

constexpr uint32_t kOnlyCursor = 0xFFFFFFFFu;
// Level and largest-peak searches skip this many frames at the start.
constexpr uint32_t kLevelSearchSkip = 50;

// The channels a search examines, channel 0 first.
struct Channels {
  uint32_t ids[2];
  uint32_t count;
};

Channels ExaminedChannels(const SoundData* sound) {
  Channels channels{{0, 0}, 0};
  if ((sound->channelSelect & 1) == 0) channels.ids[channels.count++] = 0;
  // A mono sound has no channel 1 to read, whatever the selection word says.
  if (sound->channelSelect != 0 && sound->channels >= 2) channels.ids[channels.count++] = 1;
  return channels;
}

int32_t Magnitude(int16_t sample) { return std::abs(static_cast<int32_t>(sample)); }

int32_t FoundAt(SoundData* sound, uint32_t position) {
  sound->cursorPos = position;
  sound->cursorMark = position;
  ProgressEnd(&ModuleProgress);
  return 0;
}

int32_t Cancelled() {
  ProgressEnd(&ModuleProgress);
  return 0;
}

int32_t ThresholdPercent(int32_t threshold) { return TsGetPercentFromdB(threshold, 3, 1, 0); }

int32_t ThresholdLevel(int32_t threshold) {
  return static_cast<int32_t>(std::trunc(ThresholdPercent(threshold) * 0.32767));
}

struct Range {
  uint32_t first;
  uint32_t last;  // inclusive; below first when the range is empty
  bool onlyCursor;
};

int32_t SearchLevel(SoundData* sound, const FindParams* block, const Range& range, const Channels& channels) {
  const int32_t level = ThresholdLevel(block->threshold);
  ProgressCounter progress;
  for (uint64_t p = uint64_t{range.first} + kLevelSearchSkip; p < range.last; ++p) {
    if (!progress.Step()) return Cancelled();
    for (uint32_t i = 0; i < channels.count; ++i) {
      if (Magnitude(ReadSample(sound, static_cast<uint32_t>(p), channels.ids[i])) >= level) {
        return FoundAt(sound, static_cast<uint32_t>(p));
      }
    }
  }
  return kFindNothingFound;
}

int32_t SearchEndOfSilence(SoundData* sound, const FindParams* block, const Range& range, const Channels& channels) {
  const int32_t level = ThresholdLevel(block->threshold);
  const auto minimumSilence = static_cast<uint32_t>(std::trunc(sound->sampleRate * 0.06));
  uint32_t quiet[2] = {0, 0};
  ProgressCounter progress;
  for (uint32_t p = range.first; p < range.last; ++p) {
    if (!progress.Step()) return Cancelled();
    for (uint32_t i = 0; i < channels.count; ++i) {
      const int32_t a = Magnitude(ReadSample(sound, p, channels.ids[i]));
      if (a < level) ++quiet[i];
      if (quiet[i] > minimumSilence && a > level) return FoundAt(sound, p);
      if (a > level) quiet[i] = 0;
    }
  }
  return kFindNothingFound;
}

int32_t SearchLargestPeak(SoundData* sound, const Range& range, const Channels& channels) {
  uint32_t best = range.first;
  int32_t peak = 0;
  ProgressCounter progress;
  const uint64_t start = uint64_t{range.first} + (range.onlyCursor ? kLevelSearchSkip : 0);
  for (uint64_t p = start; p < range.last; ++p) {
    if (!progress.Step()) return Cancelled();
    for (uint32_t i = 0; i < channels.count; ++i) {
      const int32_t a = Magnitude(ReadSample(sound, static_cast<uint32_t>(p), channels.ids[i]));
      if (a > peak) {
        peak = a;
        best = static_cast<uint32_t>(p);
      }
    }
  }
  return FoundAt(sound, best);
}

int32_t SearchGlitch(SoundData* sound, const FindParams* block, const Range& range, const Channels& channels) {
  // Below about 667 Hz the 1.5 ms half window would hold no frame; one frame
  // keeps the average step defined.
  uint32_t half = static_cast<uint32_t>(std::trunc(sound->sampleRate * 0.0015));
  if (half == 0) half = 1;
  const double factor = (100.0 - block->sensitivity) * 0.1 + 0.5;
  const auto slopeLimit =
      static_cast<int32_t>(std::trunc(ThresholdPercent(block->threshold) * 0.32767 * (20000.0 / sound->sampleRate)));

  int32_t previous[2] = {0, 0};
  for (uint32_t i = 0; i < channels.count; ++i) previous[i] = ReadSample(sound, range.first, channels.ids[i]);

  ProgressCounter progress;
  for (uint64_t p = uint64_t{range.first} + 1; p < range.last; ++p) {
    if (!progress.Step()) return Cancelled();
    const auto pos = static_cast<uint32_t>(p);
    int32_t current[2] = {0, 0};
    for (uint32_t i = 0; i < channels.count; ++i) {
      const uint32_t channel = channels.ids[i];
      current[i] = ReadSample(sound, pos, channel);
      const int32_t step = std::abs(current[i] - previous[i]);
      if (step <= slopeLimit || p < uint64_t{range.first} + half) continue;
      if (p + half > sound->length) return kFindNothingFound;
      double sum = 0.0;
      int32_t before = ReadSample(sound, pos - half, channel);
      for (uint32_t j = pos - half + 1; j <= pos + half - 1; ++j) {
        const int32_t sample = ReadSample(sound, j, channel);
        sum += std::abs(sample - before);
        before = sample;
      }
      if (std::trunc(sum / (half * 2.0) * factor) < step) return FoundAt(sound, pos);
    }
    previous[0] = current[0];
    previous[1] = current[1];
  }
  return kFindNothingFound;
}

}  // namespace

int32_t ValidateFind(HWND, FindParams* block) {
  switch (block->searchType) {
    case kSearchGlitch:
      ClampSigned(block->threshold, kFindGlitchThresholdRange);
      break;
    case kSearchLevelAtOrAbove:
      ClampSigned(block->threshold, kFindThresholdRange);
      break;
    case kSearchEndOfSilence:
      ClampSigned(block->threshold, kFindSilenceThresholdRange);
      break;
    default:  // the largest peak, or a type still to be clamped: no level
      break;
  }
  ClampSigned(block->sensitivity, kFindSensitivityRange);
  ClampSigned(block->searchType, kFindSearchTypeRange);
  return 1;
}

int32_t SearchEvent(SoundData* sound, FindParams* block, uint32_t first, uint32_t frames) {
  Range range{first, 0, sound->cursorMark == kOnlyCursor};
  uint32_t total = frames;
  if (range.onlyCursor) {
    // Only a cursor: from the cursor to the end of the sound.
    range.first = sound->cursorPos;
    total = sound->length > sound->cursorPos ? sound->length - sound->cursorPos : 0;
  }
  // An empty range leaves last below first, so no position is examined.
  range.last = total > 0 ? range.first + total - 1 : range.first;
  ProgressInitEx(nullptr, &ModuleProgress, kFindName, total);

  const Channels channels = ExaminedChannels(sound);
  switch (block->searchType) {
    case kSearchGlitch:
      return SearchGlitch(sound, block, range, channels);
    case kSearchLevelAtOrAbove:
      return SearchLevel(sound, block, range, channels);
    case kSearchEndOfSilence:
      return SearchEndOfSilence(sound, block, range, channels);
    case kSearchLargestPeak:
      return SearchLargestPeak(sound, range, channels);
    default:
      return kFindNothingFound;
  }
}

namespace {

constexpr uint32_t kFindDialogFlags = 4;
constexpr uint32_t kFindResultFlags = 276;

const EffectCommand<FindParams> kFindCommand = {
    .dialogId = kFindDialogId,
    .name = kFindName,
    .dialogProc = FindDlgProc,
    .helpId = 2205,
    .format = kFindFormat,
    .dialogFlags = kFindDialogFlags,
    .dialog = &FindDialog,
    .resultFlags = kFindResultFlags,
};

}  // namespace

int32_t FindProc(SoundData* sound) {
  FindParams block;
  if (RunEffectDialog(sound, kFindCommand, &block) != 0) return kResultFailed;

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  int32_t result = kFindNothingFound;
  if (const auto range = SelectedFrames(sound)) result = SearchEvent(sound, &block, range->first, range->frames);
  ProgressUnprepare(&ModuleProgress);

  if (result == kFindNothingFound) TsMsgBox(nullptr, 64, "No events of the specified type were located.");
  sound->resultFlags = kFindResultFlags;
  return result;
}
