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
#include <cstring>

#include "effects/delay/delay_shared.h"
#include "frame/dsp.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

constexpr double kEarlyOffsetsMs[kEarlyReflections] = {0.051, 0.151, 0.078};
constexpr int kMaxCombRings = kReverbMaxCombs + 2;

// The running state of one run: the combs (the twins after the others),
// the pre-delay rings, the input history, the filters and the gains.
struct ReverbState {
  int combCount;  // combs of the mode
  int twinCount;  // right-channel twins (stereo only)
  double* ring[kMaxCombRings];
  int32_t length[kMaxCombRings];
  int32_t pos[kMaxCombRings];
  double gain[kMaxCombRings];
  double damp[kMaxCombRings];
  double* preL;
  double* preR;
  int32_t P;
  int32_t prePos;
  // The input history, linear: H frames before the block, then the
  // block's own (in stereo the sum of both channels).
  double* hist;
  int32_t H;
  EarlyTaps early;
  double a, b;  // high-cut one-pole, also the combs' damping
  bool bassCut;
  BassResonator bass;
  double uPrev, y1, y2;
  double gRev, gDry, gEarly;
};

double LevelGain(int32_t level) { return level <= kReverbSilent ? 0.0 : tsymath::Pow(10.0, level * 0.005); }

}  // namespace

int32_t ValidateReverb(HWND, ReverbParams* block) {
  ClampSigned(block->reverbLevel, kReverbLevelRange);
  ClampSigned(block->dryLevel, kReverbLevelRange);
  ClampSigned(block->earlyLevel, kReverbLevelRange);
  ClampSigned(block->decay, kReverbDecayRange);
  ClampSigned(block->highCut, kFlagRange);
  ClampSigned(block->lowCut, kFlagRange);
  ClampSigned(block->highCutFrequency, kReverbHighCutFrequencyRange);
  ClampSigned(block->lowCutFrequency, kReverbLowCutFrequencyRange);
  ClampSigned(block->reverbMode, kReverbModeRange);
  ClampSigned(block->earlyStyle, kEarlyStyleRange);
  ClampSigned(block->preDelay, kReverbPreDelayRange);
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

double CombGain(double delaySeconds, double decaySeconds) { return tsymath::Pow(0.1, delaySeconds / decaySeconds * 3.0); }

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
  r.c1 = 2.0 * tsymath::Exp(-dsp::kPi * width) * tsymath::Cos(dsp::kTwoPi * f);
  r.c2 = tsymath::Exp(-dsp::kTwoPi * width);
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

namespace {

// Frames are taken in blocks: first the inputs and the filtered comb input
// of the block, then the combs, a few side by side, then the pre-delay,
// the early reflections and the output. Each stage's frames depend on each
// other only through a few filter states, so the processor overlaps them.
constexpr uint32_t kBlock = 2048;

// The working arrays of a block. Once the combs are summed, left and right
// take the pre-delay's output and shared and x the early reflections.
struct ReverbBlock {
  int32_t xL[kBlock];
  int32_t xR[kBlock];
  int16_t outL[kBlock];
  int16_t outR[kBlock];
  double x[kBlock];
  double u[kBlock];
  double shared[kBlock];  // combs that feed both sides (one channel: every comb)
  double left[kBlock];    // stereo: combs 0 and 1
  double right[kBlock];   // stereo: their twins
};

// Two doubles side by side, in one vector register where the processor
// has them.
using Lanes = double __attribute__((vector_size(16)));

// G combs, from index first on, over count frames of the block: each comb
// reads its ring, damps what it read with the high-cut one-pole and writes
// back (damp + u) x g; what they read adds to acc. The combs run side by
// side, so that their filter states stay in registers and their
// recursions overlap; the block is cut where a ring wraps.

template <int G>
void RunCombGroup(ReverbState& st, int first, const double* __restrict u, double* __restrict acc, uint32_t count) {
  double damp[G], gain[G];
  int32_t pos[G], length[G];
  double* ring[G];
  for (int j = 0; j < G; ++j) {
    damp[j] = st.damp[first + j];
    gain[j] = st.gain[first + j];
    pos[j] = st.pos[first + j];
    length[j] = st.length[first + j];
    ring[j] = st.ring[first + j];
  }
  const double a = st.a, b = st.b;
  Lanes pairDamp[G / 2 + 1], pairGain[G / 2 + 1];
  for (int p = 0; p < G / 2; ++p) {
    pairDamp[p] = Lanes{damp[2 * p], damp[2 * p + 1]};
    pairGain[p] = Lanes{gain[2 * p], gain[2 * p + 1]};
  }
  double lastDamp = damp[G - 1];
  uint32_t k = 0;
  while (k < count) {
    uint32_t run = count - k;
    double* __restrict at[G];
    for (int j = 0; j < G; ++j) {
      run = std::min(run, static_cast<uint32_t>(length[j] - pos[j]));
      at[j] = ring[j] + pos[j];
    }
    for (uint32_t t = 0; t < run; ++t) {
      const double uk = u[k + t];
      // Two combs in each pair of lanes: the same operations in the same
      // order as one at a time, half as many instructions.
      Lanes sum = {0.0, 0.0};
#pragma GCC unroll 4
      for (int p = 0; p < G / 2; ++p) {
        const Lanes s = {at[2 * p][t], at[2 * p + 1][t]};
        sum += s;
        pairDamp[p] = pairDamp[p] * a + s * b;
        const Lanes w = (pairDamp[p] + uk) * pairGain[p];
        at[2 * p][t] = w[0];
        at[2 * p + 1][t] = w[1];
      }
      double total = sum[0] + sum[1];
      if constexpr (G % 2 == 1) {
        const double s = at[G - 1][t];
        total += s;
        lastDamp = lastDamp * a + s * b;
        at[G - 1][t] = (lastDamp + uk) * gain[G - 1];
      }
      acc[k + t] += total;
    }
    for (int j = 0; j < G; ++j) {
      pos[j] += static_cast<int32_t>(run);
      if (pos[j] >= length[j]) pos[j] = 0;
    }
    k += run;
  }
  for (int p = 0; p < G / 2; ++p) {
    damp[2 * p] = pairDamp[p][0];
    damp[2 * p + 1] = pairDamp[p][1];
  }
  if constexpr (G % 2 == 1) damp[G - 1] = lastDamp;
  for (int j = 0; j < G; ++j) {
    st.damp[first + j] = damp[j];
    st.pos[first + j] = pos[j];
  }
}

// Combs first .. last - 1 into acc, up to eight at a time.
void RunCombs(ReverbState& st, int first, int last, const double* u, double* acc, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) acc[k] = 0.0;
  int i = first;
  for (; i + 8 <= last; i += 8) RunCombGroup<8>(st, i, u, acc, count);
  switch (last - i) {
    case 7:
      RunCombGroup<4>(st, i, u, acc, count);
      RunCombGroup<3>(st, i + 4, u, acc, count);
      break;
    case 6:
      RunCombGroup<6>(st, i, u, acc, count);
      break;
    case 5:
      RunCombGroup<5>(st, i, u, acc, count);
      break;
    case 4:
      RunCombGroup<4>(st, i, u, acc, count);
      break;
    case 3:
      RunCombGroup<3>(st, i, u, acc, count);
      break;
    case 2:
      RunCombGroup<2>(st, i, u, acc, count);
      break;
    case 1:
      RunCombGroup<1>(st, i, u, acc, count);
      break;
    default:
      break;
  }
}

// The block's inputs and the filtered comb input u. The filter states are
// kept in locals over the block: the sample calls may reach the host, and
// the state's address is known outside.
template <bool Stereo>
void ReverbInput(ReverbState& st, ReverbBlock& block, SoundData* sound, uint32_t first, uint32_t count,
                 uint32_t channel) {
  const double a = st.a, b = st.b;
  const bool bassCut = st.bassCut;
  const BassResonator bass = st.bass;
  double uPrev = st.uPrev, y1 = st.y1, y2 = st.y2;
  const uint32_t channels = sound->channels;
  if (const int16_t* window = WindowFrames(sound, first, count)) {
    for (uint32_t k = 0; k < count; ++k) {
      block.xL[k] = window[k * channels + (Stereo ? 0 : channel)];
      if constexpr (Stereo) block.xR[k] = window[k * channels + 1];
    }
  } else {
    for (uint32_t k = 0; k < count; ++k) {
      block.xL[k] = ReadSample(sound, first + k, Stereo ? 0 : channel);
      if constexpr (Stereo) block.xR[k] = ReadSample(sound, first + k, 1);
    }
  }
  for (uint32_t k = 0; k < count; ++k) {
    if constexpr (Stereo) {
      block.x[k] = (block.xL[k] + block.xR[k]) * 0.5;
    } else {
      block.x[k] = block.xL[k];
    }
    double u = a * uPrev + b * block.x[k];
    if (u > -0.5 && u < 0.5) u = 0.0;
    uPrev = u;
    if (bassCut) {
      const double y = bass.gain * u - bass.c2 * y2 + bass.c1 * y1;
      y2 = y1;
      y1 = y;
      u -= y;
    }
    block.u[k] = u;
  }
  st.uPrev = uPrev;
  st.y1 = y1;
  st.y2 = y2;
}

// The pre-delay, the early reflections and the output of the block, each
// as a loop of its own over the block.
template <bool Stereo>
void ReverbOutput(ReverbState& st, ReverbBlock& block, SoundData* sound, uint32_t first, uint32_t count,
                  uint32_t channel) {
  // The pre-delay: the comb sum goes in, the entry P - 1 frames old comes
  // out.
  double* const preL = st.preL;
  double* const preR = st.preR;
  const int32_t P = st.P;
  int32_t prePos = st.prePos;
  for (uint32_t k = 0; k < count; ++k) {
    if constexpr (Stereo) {
      preL[prePos] = block.shared[k] + block.left[k];
      preR[prePos] = block.shared[k] + block.right[k];
    } else {
      preL[prePos] = block.shared[k];
    }
    if (++prePos >= P) prePos = 0;
    block.left[k] = preL[prePos];
    if constexpr (Stereo) block.right[k] = preR[prePos];
  }
  st.prePos = prePos;

  // Early reflections: the input E frames back. The history holds the H
  // frames before the block followed by the block's own, so that frame k
  // finds it at H + k - E. The inputs are 16-bit samples already, so they
  // need no limiting, and the integer products are exact in doubles.
  double* const hist = st.hist;
  const int32_t H = st.H;
  for (uint32_t k = 0; k < count; ++k) {
    if constexpr (Stereo) {
      hist[H + k] = static_cast<double>(block.xL[k]) + block.xR[k];
    } else {
      hist[H + k] = block.xL[k];
    }
  }
  double* const eL = block.shared;  // the comb sums are no longer needed
  double* const eR = block.x;       // nor, in stereo, the mid signal
  const double* const h3 = hist + H - st.early.delay[2];
  const double* const h2 = hist + H - st.early.delay[1];
  const double* const h1 = hist + H - st.early.delay[0];
  const double gL3 = st.early.gainL[2], gL2 = st.early.gainL[1], gL1 = st.early.gainL[0];
  const double gR3 = st.early.gainR[2], gR2 = st.early.gainR[1], gR1 = st.early.gainR[0];
  for (uint32_t k = 0; k < count; ++k) {
    eL[k] = h3[k] * gL3 + h2[k] * gL2 + h1[k] * gL1;
    if constexpr (Stereo) eR[k] = h3[k] * gR3 + h2[k] * gR2 + h1[k] * gR1;
  }
  // The last H frames stay for the next block.
  std::memmove(hist, hist + count, static_cast<size_t>(H) * sizeof(double));

  // The output, rounded and limited.
  const double gEarly = st.gEarly, gRev = st.gRev, gDry = st.gDry;
  for (uint32_t k = 0; k < count; ++k) {
    if constexpr (Stereo) {
      block.outL[k] = RoundToSample(eL[k] * gEarly + block.left[k] * gRev + block.xL[k] * gDry);
      block.outR[k] = RoundToSample(eR[k] * gEarly + block.right[k] * gRev + block.xR[k] * gDry);
    } else {
      block.outL[k] = RoundToSample(eL[k] * gEarly + block.left[k] * gRev + block.xL[k] * gDry);
    }
  }

  const uint32_t channels = sound->channels;
  if (int16_t* window = WindowFrames(sound, first, count)) {
    for (uint32_t k = 0; k < count; ++k) {
      window[k * channels + (Stereo ? 0 : channel)] = block.outL[k];
      if constexpr (Stereo) window[k * channels + 1] = block.outR[k];
    }
    sound->cacheDirty = 1;
  } else {
    for (uint32_t k = 0; k < count; ++k) {
      WriteSample(sound, first + k, Stereo ? 0 : channel, block.outL[k]);
      if constexpr (Stereo) WriteSample(sound, first + k, 1, block.outR[k]);
    }
  }
}

// The frames of one run. 0 done, 1 cancelled.
template <bool Stereo>
int32_t ReverbFrames(ReverbState& st, ReverbBlock& block, SoundData* sound, uint32_t first, uint32_t frames,
                     uint32_t channel) {
  FrameProgress progress;
  for (uint32_t start = 0; start < frames; start += kBlock) {
    uint32_t count = std::min(kBlock, frames - start);
    // The progress rule is kept frame by frame: a cancel ends the block
    // before the frame at which it came.
    bool cancelled = false;
    for (uint32_t k = 0; k < count; ++k) {
      if (!progress.Step(start + k)) {
        count = k;
        cancelled = true;
        break;
      }
    }
    ReverbInput<Stereo>(st, block, sound, first + start, count, channel);
    // One channel: every comb. Both: combs 2 and up feed both sides, then
    // combs 0 and 1 the left and their twins the right.
    if constexpr (Stereo) {
      RunCombs(st, st.twinCount, st.combCount, block.u, block.shared, count);
      RunCombs(st, 0, st.twinCount, block.u, block.left, count);
      RunCombs(st, st.combCount, st.combCount + st.twinCount, block.u, block.right, count);
    } else {
      RunCombs(st, 0, st.combCount, block.u, block.shared, count);
    }
    ReverbOutput<Stereo>(st, block, sound, first + start, count, channel);
    if (cancelled) return 1;
  }
  return 0;
}

}  // namespace

int32_t RunReverb(SoundData* sound, const ReverbParams* params, uint32_t first, uint32_t frames, const char* name) {
  ReverbSetup setup;
  BuildReverbSetup(params, &setup);
  const ReverbParams& p = setup.params;
  const uint32_t R = sound->sampleRate;
  const ChannelPlan plan = PlanChannels(sound);
  const bool stereo = plan.both;
  const uint32_t channel = plan.channel;
  const double decaySeconds = p.decay * 0.1;

  ReverbState st{};
  // Combs, then their right-channel twins.
  st.combCount = std::clamp(setup.combCount, 1, kReverbMaxCombs);
  st.twinCount = stereo ? std::min(2, st.combCount) : 0;
  const int rings = st.combCount + st.twinCount;
  uint64_t doubles = 0;
  for (int i = 0; i < rings; ++i) {
    const double ms =
        i < st.combCount ? setup.combDelays[i] : setup.combDelays[i - st.combCount] * kTwinScale[i - st.combCount];
    const double d = ms * 0.001;
    st.gain[i] = CombGain(d, decaySeconds);
    st.length[i] = CombLength(R, d);
    doubles += static_cast<uint64_t>(st.length[i]);
  }
  st.P = PreDelayLength(R, p.preDelay);
  doubles += static_cast<uint64_t>(st.P) * (stereo ? 2 : 1);
  st.early = ComputeEarlyTaps(&setup, R, stereo);
  st.H = st.early.delay[2];

  // The rings, the pre-delay and the history in one block, the working
  // arrays of a block of frames in another.
  doubles += static_cast<uint64_t>(st.H) + kBlock;
  const HostBlock ringMemory = DelayBlock<double>(doubles);
  double* memory = ringMemory.as<double>();
  HostBlock blockMemory;
  if (memory != nullptr) blockMemory = DelayBlock<ReverbBlock>(1);
  ReverbBlock* block = blockMemory.as<ReverbBlock>();
  if (block == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  double* next = memory;
  for (int i = 0; i < rings; ++i) {
    st.ring[i] = next;
    next += st.length[i];
  }
  st.preL = next;
  st.preR = stereo ? next + st.P : nullptr;
  st.hist = next + st.P * (stereo ? 2 : 1);

  st.gRev = LevelGain(p.reverbLevel);
  st.gDry = LevelGain(p.dryLevel);
  st.gEarly = LevelGain(p.earlyLevel) * 0.01;

  st.a = 0.0;
  if (p.highCut != 0 && static_cast<uint32_t>(p.highCutFrequency) < R)
    st.a = tsymath::Exp(-dsp::kFourPi * p.highCutFrequency / R);
  st.b = 1.0 - st.a;

  st.bassCut = p.lowCut != 0;
  if (st.bassCut) {
    double f = static_cast<double>(p.lowCutFrequency) / R;
    f = f < 0.011337868480725623 ? f * 0.45454545454545453 : f * 0.30303030303030304;
    st.bass = DesignBassResonator(f, 0.1);
  }

  if (MakeUndoStep(name, sound, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;
  ProgressInitEx(nullptr, &ModuleProgress, name, frames);
  const int32_t result = stereo ? ReverbFrames<true>(st, *block, sound, first, frames, 0)
                                : ReverbFrames<false>(st, *block, sound, first, frames, channel);

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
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
