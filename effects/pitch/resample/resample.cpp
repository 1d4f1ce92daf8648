// Resample: validation, the preview and the entry procedure.
//
//   whole sound --ResampleRange(0, length)--> new length at newRate
//        --> FixListsAndLoops (regions, playlist, loops) --> sampleRate = newRate
//
// Rates in Hz. The engine never stores the new rate (except when only the
// rate is set); this command does once the run has succeeded.
#include "effects/pitch/resample/resample.h"

#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

constexpr uint32_t kResampleResultFlags = 7;

// Resample works on every frame of the file: say so when the selection is
// less than that.
int32_t ConfirmWholeFile(SoundData* sound) {
  const bool oneChannel = sound->channels == 2 && sound->channelSelect != 2;
  const int64_t selected = static_cast<int64_t>(sound->selEnd) - sound->selStart + 1;
  if (!oneChannel && sound->selStart >= 0 && selected == static_cast<int64_t>(sound->length)) return 0;
  const int32_t answer = TsMsgBox(sound->hwndOwner, 36,
                                  "The %s function will affect all sample data regardless of the current "
                                  "selection.\n\nDo you wish to continue?",
                                  kResampleName);
  return answer == IDYES ? 0 : kResultFailed;
}

const EffectCommand<ResampleParams> kResampleCommand = {
    .dialogId = kResampleDialogId,
    .name = kResampleName,
    .dialogProc = ResampleDlgProc,
    .helpId = 2117,
    .format = kResampleFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &ResampleDialog,
    .resultFlags = kResampleResultFlags,
};

}  // namespace

int32_t ValidateResample(HWND, ResampleParams* block) {
  ClampUnsigned(block->newRate, kResampleRateRange);
  return 1;
}

int32_t RunResamplePreview(HWND dialog, ResampleParams* block) {
  ValidateResample(dialog, block);
  const PresetDialogBlock* request = DialogBlock(dialog);
  if (request == nullptr || request->sound == nullptr || request->preview == nullptr) return 0;
  SoundData* preview = request->preview;
  const auto range = SelectedFrames(preview);
  if (!range) return 0;
  // The excerpt is converted from the edited sound's rate each time.
  preview->sampleRate = request->sound->sampleRate;
  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  const int32_t result = ResampleRange(preview, block, range->first, range->frames, kResampleName);
  if (result == 0) preview->sampleRate = block->newRate;
  ProgressInitEx(nullptr, &ModuleProgress, kResampleName, 0);
  ProgressUnprepare(&ModuleProgress);
  return result == 0 ? 1 : 0;
}

// Its own order after the dialog: the whole-file question, nothing at all
// when the rate stays, the engine over the whole sound, then the lists and
// the new rate. (RunEffectProc would test the unchanged rate before the
// question, so a No would no longer answer -1 there.)
int32_t ResampleProc(SoundData* sound) {
  ResampleParams block;
  if (RunEffectDialog(sound, kResampleCommand, &block) != 0) return kResultFailed;
  if (ConfirmWholeFile(sound) != 0) return kResultFailed;
  if (block.newRate == sound->sampleRate) return 0;

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = ResampleRange(sound, &block, 0, sound->length, kResampleName);
  const uint32_t listFlags = FixListsAfterRun(sound, kResampleName, result == 0 && block.rateOnly == 0);
  if (result == 0) sound->sampleRate = block.newRate;
  if (result != kResultUndoCancelled) sound->resultFlags = listFlags | kResampleResultFlags;
  return result;
}
