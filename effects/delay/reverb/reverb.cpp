// The comb reverberator.
//
//   in (mono, or the mid of L and R)
//    |
//    +--> [high-cut one-pole] --> [bass cut: u - resonator(u)] --u--+
//    |                                                              |
//    |     +----------- parallel feedback combs (8 to 10) <---------+
//    |     |  s = ring[pos]; damp = damp a + s b; ring[pos] = (damp + u) g
//    |     v
//    |   sum --> [pre-delay ring] --r--x gRev--+
//    |                                         |
//    +--> history --> 3 early taps --x gEarly--(+)--> out
//    |                                         |
//    +----------------------------x gDry-------+
//
// Levels are in 0.1 dB, the decay in 0.1 s, the pre-delay and every table
// delay in ms, the filter corners in Hz. On stereo material combs 0 and 1
// have right-channel twins of slightly different length, and the early
// reflections are panned; the combs are fed the mid signal.
#include "effects/delay/reverb/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/delay/delay_shared.h"
#include "frame/effect_proc.h"
#include "frame/validate.h"

namespace {

constexpr double kEarlyOffsetsMs[kEarlyReflections] = {0.051, 0.151, 0.078};
constexpr int kMaxCombRings = kReverbMaxCombs + 2;

struct Comb {
  double* ring;
  int32_t length;
  int32_t pos;
  double gain;
  double damp;
};

double LevelGain(int32_t level) { return level <= kReverbSilent ? 0.0 : std::pow(10.0, level * 0.005); }

// One comb: its output adds to acc, its input is the damped output plus u.
inline void RunComb(Comb* comb, double u, double a, double b, double* acc) {
  const double s = comb->ring[comb->pos];
  *acc += s;
  comb->damp = comb->damp * a + s * b;
  comb->ring[comb->pos] = (comb->damp + u) * comb->gain;
  if (++comb->pos >= comb->length) comb->pos = 0;
}

inline int32_t LimitSample(int32_t value) { return std::clamp(value, -32768, 32767); }

}  // namespace

int32_t ValidateReverb(HWND, ReverbParams* block) {
  ClampSigned(block->reverbLevel, kReverbSilent, 0);
  ClampSigned(block->dryLevel, kReverbSilent, 0);
  ClampSigned(block->earlyLevel, kReverbSilent, 0);
  ClampSigned(block->decay, 5, 50);
  ClampSigned(block->highCut, 0, 1);
  ClampSigned(block->lowCut, 0, 1);
  ClampSigned(block->highCutFrequency, 100, 15000);
  ClampSigned(block->lowCutFrequency, 10, 5000);
  ClampSigned(block->reverbMode, 0, kReverbModeCount - 1);
  ClampSigned(block->earlyStyle, 0, kEarlyStyleCount - 1);
  ClampSigned(block->preDelay, 0, 200);
  return 1;
}

void BuildReverbSetup(const ReverbParams* block, ReverbSetup* setup) {
  setup->params = *block;
  const ReverbMode& mode = kReverbModes[std::clamp(block->reverbMode, 0, kReverbModeCount - 1)];
  const EarlyStyle& style = kEarlyStyles[std::clamp(block->earlyStyle, 0, kEarlyStyleCount - 1)];
  for (int k = 0; k < kEarlyReflections; ++k) {
    setup->earlyDelays[k] = style.delays[k];
    setup->earlyGains[k] = style.gains[k];
    setup->earlyPans[k] = style.pans[k];
  }
  for (int i = 0; i < kReverbMaxCombs; ++i) setup->combDelays[i] = mode.combDelays[i];
  setup->combCount = mode.combs;
}

double CombGain(double delaySeconds, double decaySeconds) { return std::pow(0.1, delaySeconds / decaySeconds * 3.0); }

int32_t CombLength(uint32_t sampleRate, double delaySeconds) {
  return std::max(1, static_cast<int32_t>(sampleRate * delaySeconds + 0.5));
}

int32_t PreDelayLength(uint32_t sampleRate, int32_t preDelayMs) {
  return std::max(1, static_cast<int32_t>(preDelayMs * (sampleRate * 0.001)));
}

BassResonator DesignBassResonator(double f, double q) {
  if (f < 0.0004) f = 0.0004;
  if (f > 0.49) f = 0.49;
  const double width = f / q;
  BassResonator r;
  r.c1 = 2.0 * std::exp(-3.14159265356 * width) * std::cos(6.28318530718 * f);
  r.c2 = std::exp(-6.28318530718 * width);
  r.gain = r.c2 - r.c1 + 1.0;
  return r;
}

EarlyTaps ComputeEarlyTaps(const ReverbSetup* setup, uint32_t sampleRate, bool stereo) {
  const double ms = sampleRate * 0.001;
  EarlyTaps t{};
  for (int k = 0; k < kEarlyReflections; ++k) {
    t.delay[k] = std::max(1, static_cast<int32_t>((setup->earlyDelays[k] + kEarlyOffsetsMs[k]) * ms));
    const int32_t gain = setup->earlyGains[k];
    if (stereo) {
      const int32_t p = setup->earlyPans[k];
      t.gainL[k] = static_cast<int32_t>((1.0 - (p + 100) * 0.005) * gain);
      t.gainR[k] = static_cast<int32_t>(gain * (p + 100) * 0.005);
    } else {
      t.gainL[k] = gain;
      t.gainR[k] = gain;
    }
  }
  // The history ring is as long as the third reflection: keep the longest
  // there.
  auto swap = [&t](int i, int j) {
    std::swap(t.delay[i], t.delay[j]);
    std::swap(t.gainL[i], t.gainL[j]);
    std::swap(t.gainR[i], t.gainR[j]);
  };
  if (t.delay[1] < t.delay[0]) swap(0, 1);
  if (t.delay[1] > t.delay[2]) swap(1, 2);
  return t;
}

int32_t RunReverb(SoundData* sound, const ReverbParams* params, uint32_t first, uint32_t frames, const char* name) {
  ReverbSetup setup;
  BuildReverbSetup(params, &setup);
  const ReverbParams& p = setup.params;
  const uint32_t R = sound->sampleRate;
  const bool stereo = sound->channels == 2 && sound->channelSelect == 2;
  const uint32_t channel = (sound->channelSelect == 1 && sound->channels == 2) ? 1 : 0;
  const double decaySeconds = p.decay * 0.1;

  // Combs, then their right-channel twins.
  Comb combs[kMaxCombRings] = {};
  const int combCount = std::clamp(setup.combCount, 1, kReverbMaxCombs);
  const int twinCount = stereo ? std::min(2, combCount) : 0;
  uint64_t doubles = 0;
  for (int i = 0; i < combCount + twinCount; ++i) {
    const double d =
        (i < combCount ? setup.combDelays[i] : setup.combDelays[i - combCount] * kTwinScale[i - combCount]) * 0.001;
    combs[i].gain = CombGain(d, decaySeconds);
    combs[i].length = CombLength(R, d);
    doubles += static_cast<uint64_t>(combs[i].length);
  }
  const int32_t P = PreDelayLength(R, p.preDelay);
  doubles += static_cast<uint64_t>(P) * (stereo ? 2 : 1);
  const EarlyTaps early = ComputeEarlyTaps(&setup, R, stereo);
  const int32_t H = early.delay[2];

  HGLOBAL ringHandle = nullptr, historyHandle = nullptr;
  double* rings = AllocDelayBlock<double>(&ringHandle, doubles);
  int32_t* history = rings != nullptr
                         ? AllocDelayBlock<int32_t>(&historyHandle, static_cast<uint64_t>(H) * (stereo ? 2 : 1))
                         : nullptr;
  if (history == nullptr) {
    FreeDelayBlock(&ringHandle);
    ShowLowMemory(nullptr, 0);
    return -1;
  }
  double* next = rings;
  for (int i = 0; i < combCount + twinCount; ++i) {
    combs[i].ring = next;
    next += combs[i].length;
  }
  double* preL = next;
  double* preR = stereo ? next + P : nullptr;
  int32_t* histL = history;
  int32_t* histR = stereo ? history + H : nullptr;

  const double gRev = LevelGain(p.reverbLevel);
  const double gDry = LevelGain(p.dryLevel);
  const double gEarly = LevelGain(p.earlyLevel) * 0.01;

  double a = 0.0;
  if (p.highCut != 0 && static_cast<uint32_t>(p.highCutFrequency) < R)
    a = std::exp(-12.56637061436 * p.highCutFrequency / R);
  const double b = 1.0 - a;

  const bool bassCut = p.lowCut != 0;
  BassResonator bass{};
  if (bassCut) {
    double f = static_cast<double>(p.lowCutFrequency) / R;
    f = f < 0.011337868480725623 ? f * 0.45454545454545453 : f * 0.30303030303030304;
    bass = DesignBassResonator(f, 0.1);
  }

  if (CreateUndo(name, sound, first, frames, 2) == 2) {
    FreeDelayBlock(&historyHandle);
    FreeDelayBlock(&ringHandle);
    return -21;
  }
  ProgressInitEx(nullptr, &ModuleProgress, name, frames);

  double uPrev = 0.0, y1 = 0.0, y2 = 0.0;
  int32_t prePos = 0, histPos = 0;
  DelayProgress progress;
  int32_t result = 0;
  for (uint32_t n = 0; n < frames; ++n) {
    if (!progress.Step(n)) {
      result = 1;
      break;
    }
    const uint32_t f = first + n;
    int32_t xL, xR = 0;
    double x;
    if (stereo) {
      xL = ReadSample(sound, f, 0);
      xR = ReadSample(sound, f, 1);
      x = (xL + xR) * 0.5;
    } else {
      xL = ReadSample(sound, f, channel);
      x = xL;
    }

    double u = a * uPrev + b * x;
    if (u > -0.5 && u < 0.5) u = 0.0;
    uPrev = u;
    if (bassCut) {
      const double y = bass.gain * u - bass.c2 * y2 + bass.c1 * y1;
      y2 = y1;
      y1 = y;
      u -= y;
    }

    double acc = 0.0, accR = 0.0;
    if (stereo) {
      for (int i = twinCount; i < combCount; ++i) RunComb(&combs[i], u, a, b, &acc);
      accR = acc;
      for (int i = 0; i < twinCount; ++i) RunComb(&combs[i], u, a, b, &acc);
      for (int i = 0; i < twinCount; ++i) RunComb(&combs[combCount + i], u, a, b, &accR);
    } else {
      for (int i = 0; i < combCount; ++i) RunComb(&combs[i], u, a, b, &acc);
    }

    preL[prePos] = acc;
    if (stereo) preR[prePos] = accR;
    if (++prePos >= P) prePos = 0;
    const double r = preL[prePos];
    const double rR = stereo ? preR[prePos] : 0.0;

    // Early reflections read the input history E frames back.
    int32_t eL = 0, eR = 0;
    for (int k = kEarlyReflections - 1; k >= 0; --k) {
      int32_t at = histPos - early.delay[k];
      if (at < 0) at += H;
      const int32_t h = stereo ? histL[at] + histR[at] : histL[at];
      eL += h * early.gainL[k];
      eR += h * early.gainR[k];
    }

    if (stereo) {
      WriteSample(sound, f, 0, RoundToSample(eL * gEarly + r * gRev + xL * gDry));
      WriteSample(sound, f, 1, RoundToSample(eR * gEarly + rR * gRev + xR * gDry));
      histL[histPos] = LimitSample(xL);
      histR[histPos] = LimitSample(xR);
    } else {
      WriteSample(sound, f, channel, RoundToSample(eL * gEarly + r * gRev + x * gDry));
      histL[histPos] = LimitSample(xL);
    }
    if (++histPos >= H) histPos = 0;
  }

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  FreeDelayBlock(&historyHandle);
  FreeDelayBlock(&ringHandle);
  return result;
}

int32_t ProcessReverb(SoundData* sound, ReverbParams* block, uint32_t first, uint32_t frames) {
  return RunReverb(sound, block, first, frames, kReverbName);
}

namespace {

const EffectCommand<ReverbParams> kReverbCommand = {
    .dialogId = kReverbDialogId,
    .name = kReverbName,
    .dialogProc = ReverbDlgProc,
    .helpId = kReverbHelpId,
    .format = kReverbFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &ReverbDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t ReverbProc(SoundData* sound) { return RunEffectProc(sound, kReverbCommand); }
