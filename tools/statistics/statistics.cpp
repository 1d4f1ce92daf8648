// Statistics: one pass over the selection, then the report dialog.
#include "tools/statistics/statistics.h"

#include <cmath>
#include <cstring>

#include "frame/module.h"
#include "frame/protocol.h"
#include "frame/selection.h"

namespace {

// Measures the selected frames in one pass and shows the outcome in a modal dialog. StatisticsProc
// finds the selection and owns the two records; ComputeStatistics feeds the frames to one
// accumulator per channel, whose totals become the records after the last frame. The dialog opens
// only when the pass has run to its end. No more than the first two channels are measured.
constexpr double kFullScale = 3.0517578125e-5;  // 1 / 32768

struct Accumulator {
  double sum = 0.0;
  double sumOfSquares = 0.0;
  int32_t maximum = 0;
  uint32_t maximumPosition = 0;
  int32_t minimum = 0;
  uint32_t minimumPosition = 0;
  int32_t previous = 1;  // so that the first frame never counts as a crossing
  uint32_t crossings = 0;

  // Seeds both extremes with a real sample, so that a selection wholly above or below zero does
  // not report 0. The sums stay untouched because the pass adds this frame itself.
  void Start(int32_t sample, uint32_t frame) {
    maximum = minimum = sample;
    maximumPosition = minimumPosition = frame;
  }

  void Add(int32_t sample, uint32_t frame) {
    sum += sample;
    sumOfSquares += static_cast<double>(sample) * sample;
    if (sample > maximum) {
      maximum = sample;
      maximumPosition = frame;
    } else if (sample < minimum) {
      minimum = sample;
      minimumPosition = frame;
    }
    // Counts upward crossings only: -3, 0, 5, -1, 4 gives two, at 5 and at 4.
    if (previous <= 0 && sample >= 1) ++crossings;
    previous = sample;
  }

  void Fill(ChannelStatistics* record, uint32_t frames, uint32_t sampleRate) const {
    record->maximum = maximum;
    record->maximumPosition = static_cast<int32_t>(maximumPosition);
    record->minimum = minimum;
    record->minimumPosition = static_cast<int32_t>(minimumPosition);
    record->average = static_cast<int32_t>(std::trunc(sum / frames));
    record->rms = std::sqrt(sumOfSquares / frames) * kFullScale;
    // 100 crossings in 22050 frames at 44100 Hz give 2 * 100 * 100 = 20000, that is 200.00 Hz.
    record->zeroCrossingRate =
        static_cast<int32_t>(std::trunc(static_cast<double>(sampleRate) / frames * crossings * 100.0));
  }
};

}  // namespace

int32_t ComputeStatistics(SoundData* sound, ChannelStatistics* records, uint32_t first, uint32_t frames) {
  ProgressInitEx(nullptr, &ModuleProgress, kStatisticsName, frames);
  const bool stereo = sound->channels >= 2;
  Accumulator channels[2];
  channels[0].Start(ReadSample(sound, first, 0), first);
  if (stereo) channels[1].Start(ReadSample(sound, first, 1), first);

  uint32_t counter = 0;
  for (uint32_t done = 0; done < frames; ++done) {
    // The first call comes at done = 1000, then every 1000 frames; a 0 from it abandons the pass
    // before any record is filled.
    if (counter >= 1000) {
      counter = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, done, 1) == 0) return kResultFailed;
    }
    ++counter;
    const uint32_t frame = first + done;
    channels[0].Add(ReadSample(sound, frame, 0), frame);
    if (stereo) channels[1].Add(ReadSample(sound, frame, 1), frame);
  }

  const uint32_t measured = stereo ? 2 : 1;
  for (uint32_t c = 0; c < measured; ++c) {
    channels[c].Fill(&records[c], frames, sound->sampleRate);
    records[c].cursor = static_cast<int32_t>(sound->cursorPos);
    records[c].valueAtCursor =
        sound->length <= sound->cursorPos ? kValueEndOfSample : ReadSample(sound, sound->cursorPos, c);
  }
  // Past the end both columns say so, the mono one's right column too.
  if (sound->length <= sound->cursorPos) records[1].valueAtCursor = kValueEndOfSample;
  ProgressEnd(&ModuleProgress);
  return 0;
}

int32_t StatisticsProc(SoundData* sound) {
  ChannelStatistics records[2];
  // A mono sound leaves the second record's measurements unwritten, yet the dialog shows them, so
  // they must read as zero.
  std::memset(records, 0, sizeof(records));
  // Without a selection there is nothing to measure.
  const auto range = SelectedFrames(sound);
  if (!range) return 0;

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = ComputeStatistics(sound, records, range->first, range->frames);
  ProgressUnprepare(&ModuleProgress);
  if (result != 0) return 0;

  records[0].sound = sound;
  records[1].sound = sound;
  // The records live in this stack frame; the pointer stays valid because the call returns only
  // once the dialog has ended.
  DialogBoxParam(ModuleInstance, MAKEINTRESOURCE(kStatisticsDialogId), sound->hwndOwner, StatisticsDlgProc,
                 reinterpret_cast<LPARAM>(records));
  return 0;
}
