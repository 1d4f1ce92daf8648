// Amplitude Modulation: validation, processing and the entry procedure.
//
//   x[f] --(*)--> limit +-32767 --> truncate --> y[f]
//           ^
//           m[k] = gDry + gMod * sin(2 pi k / N)     (sine)
//           m[k] = gDry + gMod or gDry, flipping every N/2 frames (square)
//
// N = sampleRate / frequency in frames; gains are linear ratios of the
// levels (0 dB = 1.0, -Inf. = 0). With outOfPhase on a stereo selection the
// right channel takes the cosine (a quarter period on) or the other level.
#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"

#include <cmath>

#include "effects/modulation/one_period_sine.h"
#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

constexpr double kLimit = 32767.0;

double LevelGain(int32_t level) { return TsGetPercentFromdB(level, 3, 2, kLevelSilent) * 1e-5; }

inline void ModulateSample(SoundData* sound, uint32_t frame, uint32_t channel, double gain) {
  double value = ReadSample(sound, frame, channel) * gain;
  if (value > kLimit) {
    value = kLimit;
  } else if (value < -kLimit) {
    value = -kLimit;
  }
  WriteSample(sound, frame, channel, static_cast<int16_t>(value));
}

// The modulator's period in whole frames; 0 when it is too short (or the
// rate or frequency is 0) to modulate.
uint32_t ModulatorPeriod(uint32_t sampleRate, uint32_t frequency) {
  const double period = static_cast<double>(sampleRate) / (static_cast<double>(frequency) * 0.1);
  if (!(period >= 2.0)) return 0;
  if (period >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(period);
}

}  // namespace

int32_t ValidateAmplitudeModulation(HWND, AmplitudeModulationParams* block) {
  ClampUnsigned(block->frequency, kAmplitudeModulationFrequencyRange);
  ClampSigned(block->modulatedLevel, kAmplitudeModulationLevelRange);
  ClampSigned(block->dryLevel, kAmplitudeModulationLevelRange);
  ClampSigned(block->shape, kAmplitudeModulationShapeRange);
  return 1;
}

namespace {

// What one run needs besides the sound.
struct Modulation {
  uint32_t first;
  uint32_t frames;
  uint32_t period;   // N, frames
  uint32_t channel;  // the channel processed first
  bool both;         // channel 1 follows
  bool outOfPhase;
  double gMod;
  double gDry;
};

template <typename Wave>
int32_t ModulateSineWith(SoundData* sound, const Modulation& run, const Wave& wave) {
  ProgressCounter progress;
  const uint32_t end = run.first + run.frames;
  uint32_t k = 0;
  for (uint32_t frame = run.first; frame != end; ++frame) {
    if (!progress.Step()) return kResultFailed;
    double gain = wave.Sin(k) * run.gMod + run.gDry;
    if (++k == run.period) k = 0;
    ModulateSample(sound, frame, run.channel, gain);
    if (run.both) {
      if (run.outOfPhase) gain = wave.Cos(k) * run.gMod + run.gDry;
      ModulateSample(sound, frame, 1, gain);
    }
  }
  return 0;
}

int32_t ModulateSine(SoundData* sound, const Modulation& run) {
  const ComputedSine computed = SineOfPeriod(run.period);
  if (!TablesPeriod(run.frames, run.period)) return ModulateSineWith(sound, run, computed);

  // The right channel's cosine is tabled after the sine.
  const bool cosine = run.both && run.outOfPhase;
  const HostBlock memory = TabulatePeriod(run.period, cosine ? 2 : 1, [&](uint32_t wave, uint32_t k) {
    return wave == 0 ? computed.Sin(k) : computed.Cos(k);
  });
  if (!memory) return ModulateSineWith(sound, run, computed);
  const double* table = memory.as<double>();
  const TabledSine tabled = {table, cosine ? table + run.period : table};
  return ModulateSineWith(sound, run, tabled);
}

int32_t ModulateSquare(SoundData* sound, const Modulation& run) {
  const double high = run.gDry + run.gMod;
  const double low = run.gDry;
  const uint32_t half = run.period / 2;
  ProgressCounter progress;
  const uint32_t end = run.first + run.frames;
  double level = high;
  uint32_t k = 0;
  for (uint32_t frame = run.first; frame != end; ++frame) {
    if (!progress.Step()) return kResultFailed;
    if (++k == half) {
      k = 0;
      level = level == high ? low : high;
    }
    ModulateSample(sound, frame, run.channel, level);
    if (run.both) ModulateSample(sound, frame, 1, run.outOfPhase ? (level == high ? low : high) : level);
  }
  return 0;
}

}  // namespace

int32_t RunAmplitudeModulation(SoundData* sound, AmplitudeModulationParams* block, uint32_t first, uint32_t frames) {
  if (MakeUndoStep(kAmplitudeModulationName, sound, first, frames) == UndoStep::kCancelled) {
    return kResultUndoCancelled;
  }

  Modulation run;
  run.period = ModulatorPeriod(sound->sampleRate, block->frequency);
  if (run.period < 2) return 0;
  run.first = first;
  run.frames = frames;
  run.gMod = LevelGain(block->modulatedLevel);
  run.gDry = LevelGain(block->dryLevel);
  const ChannelPlan plan = PlanChannels(sound);
  run.channel = plan.channel;
  run.both = plan.both;
  run.outOfPhase = block->outOfPhase == 1;

  ProgressInitEx(nullptr, &ModuleProgress, kAmplitudeModulationName, frames);
  int32_t result = 0;
  if (block->shape == kShapeSine) {
    result = ModulateSine(sound, run);
  } else if (block->shape == kShapeSquare) {
    result = ModulateSquare(sound, run);
  }
  if (result != 0) return result;  // cancelled: at once

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return 0;
}

namespace {

const EffectCommand<AmplitudeModulationParams> kAmplitudeModulationCommand = {
    .dialogId = kAmplitudeModulationDialogId,
    .name = kAmplitudeModulationName,
    .dialogProc = AmplitudeModulationDlgProc,
    .helpId = 2003,
    .format = kAmplitudeModulationFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &AmplitudeModulationDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t AmplitudeModulationProc(SoundData* sound) { return RunEffectProc(sound, kAmplitudeModulationCommand); }
