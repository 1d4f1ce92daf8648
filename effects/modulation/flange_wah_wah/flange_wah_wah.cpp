// Flange/Wah-Wah: validation, the dispatcher by mode and the entry procedure.
#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"

#include "effects/modulation/modulated_delay.h"
#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"

// Clamps the flange block in place and picks the processing by its mode. Flange is translated into
// a chorus block for the modulated delay line, while phaser and wah-wah share RunPhaserWah. The
// result of either routine is returned unchanged.
int32_t ValidateFlange(HWND, FlangeParams* block) {
  ClampSigned(block->depth, kFlangeDepthRange);
  ClampSigned(block->resonance, kFlangeResonanceRange);
  ClampSigned(block->rate, kFlangeRateRange);
  ClampSigned(block->wetLevel, kFlangeLevelRange);
  ClampSigned(block->dryLevel, kFlangeLevelRange);
  ClampSigned(block->mode, kFlangeModeRange);
  ClampSigned(block->centerFrequency, kFlangeCenterFrequencyRange);
  return 1;
}

int32_t RunFlange(SoundData* sound, const FlangeParams* block) {
  const auto range = SelectedFrames(sound);
  // Without a selected range the call returns 0, the same value as a finished run, and no
  // processing starts.
  if (!range) return 0;
  const uint32_t first = range->first;
  const uint32_t frames = range->frames;

  switch (block->mode) {
    case kModeFlange: {
      // A 1.0 ms delay swept by the depth, with 50 % feedback and one voice.
      const ChorusParams chorus = {
          .delay = 10,
          .rate = block->rate,
          .depth = block->depth,
          .chorusLevel = block->wetLevel,
          .dryLevel = block->dryLevel,
          .feedback = 50,
          .inputGain = 0,
          .attenuate = 0,
          .attenuateFrequency = 5000,
          .size = 1,
          .invert = 0,
      };
      // This block does not pass through ValidateChorus, whose level range ends at 0, so a
      // wetLevel of 120 is handed on as +12 dB.
      return RunModulatedDelay(sound, &chorus, first, frames, kFlangeName);
    }
    case kModePhaser:
      return RunPhaserWah(sound, block, first, frames, kPhaserName);
    case kModeWahWah:
      return RunPhaserWah(sound, block, first, frames, kWahWahName);
    default:
      // ValidateFlange clamps the mode to 0 to 2, so only a block that was not validated gets
      // here; the sound is left alone.
      return 0;
  }
}

// The two unnamed range arguments are there to fit the dialog table's process entry; RunFlange
// fetches the selection itself.
int32_t RunFlangeSelection(SoundData* sound, FlangeParams* block, uint32_t, uint32_t) {
  return RunFlange(sound, block);
}

namespace {

const EffectCommand<FlangeParams> kFlangeCommand = {
    .dialogId = kFlangeDialogId,
    .name = kFlangeName,
    .dialogProc = FlangeDlgProc,
    .helpId = 2009,
    .format = kFlangeFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &FlangeDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t FlangeProc(SoundData* sound) { return RunEffectProc(sound, kFlangeCommand); }
