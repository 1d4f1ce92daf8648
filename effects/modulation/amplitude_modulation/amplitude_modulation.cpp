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

#include <algorithm>
#include <cmath>

#include "effects/modulation/one_period_sine.h"
#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"
#include "frame/vector_clones.h"
#include "frame/vector_lanes.h"

namespace {

constexpr double kLimit = 32767.0;

double LevelGain(int32_t level) { return TsGetPercentFromdB(level, 3, 2, kLevelSilent) * 1e-5; }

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

// Frames per block: the progress rule reports at most every 1000 frames.
constexpr uint32_t kBlockFrames = 1000;

// sample x gain, limited to +-32767 and truncated toward zero. (The limits
// as a max and a min: the same for every value that is not NaN, and no
// product here is.)
inline int16_t Scaled(int16_t sample, double gain) {
  const double value = std::min(std::max(sample * gain, -kLimit), kLimit);
  return static_cast<int16_t>(static_cast<int32_t>(value));
}

// Scaled for count consecutive samples, each with its own gain, four lanes
// at a time where the vector unit allows.
TSY_VECTOR_CLONES void ScaleSamples(int16_t* data, const double* gains, uint32_t count) {
  uint32_t j = 0;
#if defined(TSY_HAVE_LANES)
  const Lanes4 high = {kLimit, kLimit, kLimit, kLimit};
  const Lanes4 low = -high;
  for (; j + 4 <= count; j += 4) {
    Shorts4 samples;
    Lanes4 gain;
    LoadLanes(samples, data + j);
    LoadLanes(gain, gains + j);
    Lanes4 value = __builtin_convertvector(samples, Lanes4) * gain;
    value = value < low ? low : value;
    value = value > high ? high : value;
    StoreLanes(data + j, __builtin_convertvector(__builtin_convertvector(value, Ints4), Shorts4));
  }
#endif
  for (; j < count; ++j) data[j] = Scaled(data[j], gains[j]);
}

// The same for one channel of a stereo sound: every second sample.
void ScaleEverySecond(int16_t* data, const double* gains, uint32_t count) {
  for (uint32_t j = 0; j < count; ++j) data[2 * j] = Scaled(data[2 * j], gains[j]);
}

// The gains of one block: first[i] for the channel processed first,
// second[i] for channel 1 when both are (then also interleaved in
// frames[2 i] and frames[2 i + 1], so that a run of whole frames scales in
// one pass).
struct BlockGains {
  double first[kBlockFrames];
  double second[kBlockFrames];
  double frames[2 * kBlockFrames];
};

// Scales frames [frame, frame + n) by the block's gains: runs the sound's
// window holds in place, any other frame through the host (channel first,
// then channel 1), which moves the window.
void ModulateBlock(SoundData* sound, const Modulation& run, uint32_t frame, uint32_t n, const BlockGains& gains) {
  const uint32_t channels = sound->channels;
  for (uint32_t i = 0; i < n;) {
    int16_t* data = nullptr;
    int16_t* last = nullptr;
    uint32_t held = WindowRun(sound, frame + i, run.channel, n - i, &data);
    if (run.both) held = std::min(held, WindowRun(sound, frame + i, 1, n - i, &last));
    if (held == 0) {
      WriteSample(sound, frame + i, run.channel, Scaled(ReadSample(sound, frame + i, run.channel), gains.first[i]));
      if (run.both) WriteSample(sound, frame + i, 1, Scaled(ReadSample(sound, frame + i, 1), gains.second[i]));
      ++i;
      continue;
    }
    if (run.both) {
      ScaleSamples(data, gains.frames + 2 * i, 2 * held);
    } else if (channels == 1) {
      ScaleSamples(data, gains.first + i, held);
    } else {
      ScaleEverySecond(data, gains.first + i, held);
    }
    sound->cacheDirty = 1;
    i += held;
  }
}

// Runs the range block by block, reporting as the frame loop does;
// gain(first, second) gives the next frame's gains, in frame order.
template <typename Gain>
int32_t ModulateWith(SoundData* sound, const Modulation& run, Gain gain) {
  ProgressCounter progress;
  BlockGains gains;
  const uint32_t end = run.first + run.frames;
  for (uint32_t frame = run.first; frame != end;) {
    uint32_t n = std::min(progress.Quiet(), end - frame);
    if (n == 0) {
      if (!progress.Step()) return kResultFailed;
      n = 1;
    } else {
      progress.Skip(n);
    }
    for (uint32_t i = 0; i < n; ++i) gain(gains.first[i], gains.second[i]);
    if (run.both) {
      for (uint32_t i = 0; i < n; ++i) {
        gains.frames[2 * i] = gains.first[i];
        gains.frames[2 * i + 1] = gains.second[i];
      }
    }
    ModulateBlock(sound, run, frame, n, gains);
    frame += n;
  }
  return 0;
}

template <typename Wave>
int32_t ModulateSineWith(SoundData* sound, const Modulation& run, const Wave& wave) {
  uint32_t k = 0;
  return ModulateWith(sound, run, [&](double& first, double& second) {
    first = wave.Sin(k) * run.gMod + run.gDry;
    if (++k == run.period) k = 0;
    second = run.both && run.outOfPhase ? wave.Cos(k) * run.gMod + run.gDry : first;
  });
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
  double level = high;
  uint32_t k = 0;
  return ModulateWith(sound, run, [&](double& first, double& second) {
    if (++k == half) {
      k = 0;
      level = level == high ? low : high;
    }
    first = level;
    second = run.outOfPhase ? (level == high ? low : high) : level;
  });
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
