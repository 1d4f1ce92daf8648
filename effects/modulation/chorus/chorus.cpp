// Chorus: validation, processing and the entry procedure.
#include "effects/modulation/chorus/chorus.h"

#include "effects/modulation/modulated_delay.h"
#include "frame/effect_proc.h"
#include "frame/validate.h"

// Clamps a chorus block in place, hands it to the shared modulated delay line and describes the
// command to RunEffectProc. Validation ignores its window and returns 1 whatever it changed, so
// out-of-range values are corrected rather than refused. invert is left as it is, since a non-zero
// value already counts as set.
int32_t ValidateChorus(HWND, ChorusParams* block) {
  ClampSigned(block->depth, kChorusDepthRange);
  ClampSigned(block->delay, kChorusDelayRange);
  ClampSigned(block->rate, kChorusRateRange);
  ClampSigned(block->chorusLevel, kChorusLevelRange);
  ClampSigned(block->dryLevel, kChorusLevelRange);
  ClampSigned(block->feedback, kChorusFeedbackRange);
  ClampSigned(block->inputGain, kChorusLevelRange);
  ClampSigned(block->attenuate, kFlagRange);
  ClampSigned(block->attenuateFrequency, kChorusAttenuateFrequencyRange);
  ClampSigned(block->size, kChorusSizeRange);
  return 1;
}

int32_t RunChorus(SoundData* sound, ChorusParams* block, uint32_t first, uint32_t frames) {
  return RunModulatedDelay(sound, block, first, frames, kChorusName);
}

namespace {

// kChorusFormat holds eleven %d for the eleven fields of ChorusParams, so the two change together.
const EffectCommand<ChorusParams> kChorusCommand = {
    .dialogId = kChorusDialogId,
    .name = kChorusName,
    .dialogProc = ChorusDlgProc,
    .helpId = 2004,
    .format = kChorusFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &ChorusDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t ChorusProc(SoundData* sound) { return RunEffectProc(sound, kChorusCommand); }
