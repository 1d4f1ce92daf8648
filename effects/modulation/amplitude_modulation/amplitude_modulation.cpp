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

#include "frame/effect_proc.h"
#include "frame/validate.h"

namespace {

constexpr double kTwoPi = 6.28318530718;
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
  ClampUnsigned(block->frequency, 1, 50000);
  ClampSigned(block->modulatedLevel, kLevelSilent, 0);
  ClampSigned(block->dryLevel, kLevelSilent, 0);
  ClampSigned(block->shape, kShapeSine, kShapeSquare);
  return 1;
}

int32_t RunAmplitudeModulation(SoundData* sound, AmplitudeModulationParams* block, uint32_t first, uint32_t frames) {
  if (CreateUndo(kAmplitudeModulationName, sound, first, frames, 2) == 2) return -21;

  const uint32_t period = ModulatorPeriod(sound->sampleRate, block->frequency);
  if (period < 2) return 0;

  const double step = kTwoPi / period;
  const double gMod = LevelGain(block->modulatedLevel);
  const double gDry = LevelGain(block->dryLevel);
  const uint32_t channel = sound->channelSelect == 0 || sound->channelSelect == 1 ? sound->channelSelect : 0;
  const bool both = sound->channelSelect == 2;
  const bool outOfPhase = block->outOfPhase == 1;

  ProgressInitEx(nullptr, &ModuleProgress, kAmplitudeModulationName, frames);
  ProgressCounter progress;
  const uint32_t end = first + frames;

  if (block->shape == kShapeSine) {
    uint32_t k = 0;
    for (uint32_t frame = first; frame != end; ++frame) {
      if (!progress.Step()) return -1;
      double gain = std::sin(k * step) * gMod + gDry;
      if (++k == period) k = 0;
      ModulateSample(sound, frame, channel, gain);
      if (both) {
        if (outOfPhase) gain = std::cos(k * step) * gMod + gDry;
        ModulateSample(sound, frame, 1, gain);
      }
    }
  } else if (block->shape == kShapeSquare) {
    const double high = gDry + gMod;
    const double low = gDry;
    const uint32_t half = period / 2;
    double level = high;
    uint32_t k = 0;
    for (uint32_t frame = first; frame != end; ++frame) {
      if (!progress.Step()) return -1;
      if (++k == half) {
        k = 0;
        level = level == high ? low : high;
      }
      ModulateSample(sound, frame, channel, level);
      if (both) ModulateSample(sound, frame, 1, outOfPhase ? (level == high ? low : high) : level);
    }
  }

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
