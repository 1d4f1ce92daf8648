// Noise Gate: validation, the engine records and the entry procedure.
//
//   params --> GateControl: open level at the threshold, close level 15 %
//              below it, 4 ms hold, attack and release lengths, 20 ms
//              minimum blocks
//          --> GainState: ratio 1.0 (unity curve), closed gain 0, smoothing
//              that shrinks the distance to the target to a tenth over the
//              attack or release time at 20 ms blocks
//          --> RunGainEngine
#include "effects/dynamics/noise_gate/noise_gate.h"

#include <cmath>

#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/validate.h"

int32_t ValidateNoiseGate(HWND, NoiseGateParams* block) {
  ClampSigned(block->threshold, kNoiseGateThresholdRange);
  ClampSigned(block->attack, kNoiseGateAttackRange);
  ClampSigned(block->release, kNoiseGateReleaseRange);
  return 1;
}

void DeriveNoiseGateRecords(const NoiseGateParams* block, uint32_t sampleRate, GateControl* control, GainState* state) {
  const double rate = sampleRate;
  control->holdLength = static_cast<int32_t>(rate * 0.004);
  control->attackLength = static_cast<int32_t>(block->attack * 0.001 * rate);
  control->releaseLength = static_cast<int32_t>(block->release * 0.001 * rate);
  control->openLevel = block->threshold == kGateThresholdSilent
                           ? 1
                           : static_cast<int32_t>(tsymath::Pow(10.0, block->threshold * 0.005) * 32767.0);
  control->closeLevel = static_cast<int32_t>(control->openLevel * 0.85);
  control->gateState = GATE_CLOSED;
  control->minBlockLength = static_cast<int32_t>(rate * 0.02);

  state->ratio = 1.0;
  state->curveThreshold = 1;
  state->closedGain = 0.0;
  state->currentGain = 0.0;
  state->gainCeiling = 1.0;
  state->outputGain = 1.0;
  state->openingCoeff = 1.0 - tsymath::Pow(0.1, 1.0 / (block->attack * 0.05));
  state->releaseCoeff = 1.0 - tsymath::Pow(0.1, 1.0 / (block->release * 0.05));
  state->openCoeff = 1.0 - tsymath::Pow(0.1, 1.3333333333333333);
}

int32_t RunNoiseGate(SoundData* sound, NoiseGateParams* block, uint32_t first, uint32_t frames) {
  GateControl control;
  GainState state;
  DeriveNoiseGateRecords(block, sound->sampleRate, &control, &state);
  return RunGainEngine(sound, &control, &state, first, frames, kNoiseGateName);
}

namespace {

const EffectCommand<NoiseGateParams> kNoiseGateCommand = {
    .dialogId = kNoiseGateDialogId,
    .name = kNoiseGateName,
    .dialogProc = NoiseGateDlgProc,
    .helpId = 2011,
    .format = kNoiseGateFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &NoiseGateDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t NoiseGateProc(SoundData* sound) { return RunEffectProc(sound, kNoiseGateCommand); }
