// The multi-tap delay line.
//
//   in --x gIn--+--> [one-pole] --v--> (+) --> ring[W]
//               |                       ^
//               |                       x fb
//               |                       |
//               |   ring --> taps, each swept and x g_i --> sum --> [one-pole] --w--+
//               |                                                                    |
//               +--x gDry--> (+) <--x gWet-------------------------------------------+
//                             |
//                            out
//
// Delays are in ms, gains and pans in percent, levels in 0.1 dB, the
// low-pass corner in Hz and the sweep rate in 0.1 Hz. The ring is written
// backwards: a tap's read counter starts its delay ahead of the write index
// and both move down by one per frame, so the distance between them stays
// the tap's delay; the sweep pulls each read back by up to twice its share
// of the sweep depth.
#include "effects/delay/multi_tap_delay/multi_tap_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/delay/delay_shared.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/validate.h"

namespace {

constexpr double kRingLimit = 16777216.0;

struct Tap {
  int32_t pos;   // read counter
  double share;  // frames of sweep per unit of (1 + sin)
  double gain;   // one channel
  double gainL;  // both channels
  double gainR;
};

double LevelGain(int32_t level) { return TsGetPercentFromdB(level, 2, 1, kMultiTapSilent) * 1e-4; }

// Flushes filter states that have decayed below one step of the 16-bit
// scale, so that the recursion does not run on in denormals.
double Flush(double value) { return (value > -1.0 && value < 1.0) ? 0.0 : value; }

// (pos - back) mod length, never negative. The sweep reaches back less
// than a ring length, so the division is rarely needed.
inline int32_t RingIndex(int32_t pos, int32_t back, int32_t length) {
  int32_t index = pos - back;
  if (index < 0) index += length;
  if (index < 0 || index >= length) {
    index %= length;
    if (index < 0) index += length;
  }
  return index;
}

int32_t ToRing(double value) {
  if (value > kRingLimit) value = kRingLimit;
  if (value < -kRingLimit) value = -kRingLimit;
  return static_cast<int32_t>(value);
}

// 1 + sin(phase) along the sweep, phase growing by the sweep's step each
// frame as the caller adds it. The sine comes from a rotation by the step,
// restarted from sin and cos of the true phase every kRestart frames, and
// lies within the bound of the exact 1 + sin(phase): the rotation's own
// rounding (a few units in the last place a frame) plus the rounding of
// the caller's phase sums, which the rotation does not see (half a unit of
// the phase each), with a margin of two.
class SweepSine {
 public:
  explicit SweepSine(double step) : step_(step), stepSin_(tsymath::Sin(step)), stepCos_(tsymath::Cos(step)) {}

  // Once per frame, in order, with the frame's phase.
  void Next(double phase) {
    if (left_ == 0) {
      sin_ = tsymath::Sin(phase);
      cos_ = tsymath::Cos(phase);
      left_ = kRestart;
      const double reach = std::fabs(phase) + kRestart * std::fabs(step_);
      bound_ = kRestart * (8.0 * kUnit + reach * kUnit) + 8.0 * kUnit;
    } else {
      const double s = sin_ * stepCos_ + cos_ * stepSin_;
      cos_ = cos_ * stepCos_ - sin_ * stepSin_;
      sin_ = s;
    }
    --left_;
  }
  double low() const { return 1.0 + sin_ - bound_; }
  double high() const { return 1.0 + sin_ + bound_; }

 private:
  static constexpr int kRestart = 256;
  static constexpr double kUnit = 2.220446049250313e-16;  // 2^-52
  double step_;
  double stepSin_;
  double stepCos_;
  double sin_ = 0.0;
  double cos_ = 1.0;
  double bound_ = 0.0;
  int left_ = 0;
};

// The state of one run, carried into the frame loop.
struct MultiTapRun {
  SoundData* sound;
  uint32_t first;
  uint32_t channel;
  Tap tap[kMultiTapMaxTaps];
  int32_t* ring;
  int32_t M;
  double sweepStep;
  double a, b, fb, gWet, gDry, gIn;
};

// The frame loop, built for each tap count, channel layout and sweep
// choice. A tap's whole-frame pull is share x (1 + sin(phase)) truncated
// (plus a half, in mono): where it is the same at both ends of the sweep
// sine's interval it is taken from there, since the products and the
// truncation are monotonic; when any tap's interval holds an integer the
// frame takes std::sin, so every pull is the one the exact sine gives.
template <int kTaps, bool kStereo, bool kSweeping>
int32_t MultiTapFrames(const MultiTapRun& r, uint32_t frames, FrameProgress& progress) {
  SoundData* const sound = r.sound;
  int32_t pos[kTaps];
  double share[kTaps], gain[kTaps], gainL[kTaps], gainR[kTaps];
  for (int i = 0; i < kTaps; ++i) {
    pos[i] = r.tap[i].pos;
    share[i] = r.tap[i].share;
    gain[i] = r.tap[i].gain;
    gainL[i] = r.tap[i].gainL;
    gainR[i] = r.tap[i].gainR;
  }
  int32_t* const ring = r.ring;
  const int32_t M = r.M;
  int32_t W = 0;
  double phase = 0.0;
  SweepSine sweep(r.sweepStep);
  const double a = r.a, b = r.b, fb = r.fb, gWet = r.gWet, gDry = r.gDry, gIn = r.gIn;
  constexpr double kHalf = kStereo ? 0.0 : 0.5;
  double vPrev = 0.0, wPrev = 0.0;
  double vL = 0.0, vR = 0.0, wL = 0.0, wR = 0.0;
  int32_t k[kTaps];
  for (uint32_t n = 0; n < frames; ++n) {
    if (!progress.Step(n)) return 1;
    const uint32_t f = r.first + n;
    if constexpr (kSweeping) {
      sweep.Next(phase);
      const double low = sweep.low();
      const double high = sweep.high();
      bool settled = true;
      for (int i = 0; i < kTaps; ++i) {
        k[i] = static_cast<int32_t>(share[i] * low + kHalf);
        settled &= k[i] == static_cast<int32_t>(share[i] * high + kHalf);
      }
      if (!settled) [[unlikely]] {
        const double s = 1.0 + tsymath::Sin(phase);
        for (int i = 0; i < kTaps; ++i) k[i] = static_cast<int32_t>(share[i] * s + kHalf);
      }
    } else {
      // Without a sweep every share is 0 and the sine would not count.
      for (int i = 0; i < kTaps; ++i) k[i] = static_cast<int32_t>(share[i] * 1.0 + kHalf);
    }
    phase += r.sweepStep;

    if constexpr (!kStereo) {
      const double x = ReadSample(sound, f, r.channel) * gIn;
      const double v = Flush(b * x + a * vPrev);
      vPrev = v;
      double acc = 0.0;
      for (int i = 0; i < kTaps; ++i) {
        acc += ring[RingIndex(pos[i], k[i], M)] * gain[i];
        if (--pos[i] < 0) pos[i] = M - 1;
      }
      const double w = Flush(b * acc + a * wPrev);
      wPrev = w;
      WriteSample(sound, f, r.channel, RoundToSample(w * gWet + x * gDry));
      ring[W] = ToRing(w * fb + v);
    } else {
      const double xL = ReadSample(sound, f, 0) * gIn;
      const double xR = ReadSample(sound, f, 1) * gIn;
      vL = Flush(b * xL + a * vL);
      vR = Flush(b * xR + a * vR);
      double accL = 0.0, accR = 0.0;
      for (int i = 0; i < kTaps; ++i) {
        const double value = ring[RingIndex(pos[i], k[i], M)];
        accL += value * gainL[i];
        accR += value * gainR[i];
        if (--pos[i] < 0) pos[i] = M - 1;
      }
      wL = Flush(b * accL + a * wL);
      wR = Flush(b * accR + a * wR);
      WriteSample(sound, f, 0, RoundToSample(wL * gWet + xL * gDry));
      WriteSample(sound, f, 1, RoundToSample(wR * gWet + xR * gDry));
      ring[W] = ToRing(((wR + wL) * fb + (vR + vL)) * 0.5);
    }
    if (--W < 0) W = M - 1;
  }
  return 0;
}

template <int kTaps>
int32_t MultiTapFramesOf(const MultiTapRun& r, uint32_t frames, FrameProgress& progress, bool stereo,
                         bool sweeping) {
  if (stereo) {
    return sweeping ? MultiTapFrames<kTaps, true, true>(r, frames, progress)
                    : MultiTapFrames<kTaps, true, false>(r, frames, progress);
  }
  return sweeping ? MultiTapFrames<kTaps, false, true>(r, frames, progress)
                  : MultiTapFrames<kTaps, false, false>(r, frames, progress);
}

int32_t RunMultiTapFrames(const MultiTapRun& r, int taps, uint32_t frames, FrameProgress& progress, bool stereo,
                          bool sweeping) {
  switch (taps) {
    case 1:
      return MultiTapFramesOf<1>(r, frames, progress, stereo, sweeping);
    case 2:
      return MultiTapFramesOf<2>(r, frames, progress, stereo, sweeping);
    case 3:
      return MultiTapFramesOf<3>(r, frames, progress, stereo, sweeping);
    case 4:
      return MultiTapFramesOf<4>(r, frames, progress, stereo, sweeping);
    case 5:
      return MultiTapFramesOf<5>(r, frames, progress, stereo, sweeping);
    case 6:
      return MultiTapFramesOf<6>(r, frames, progress, stereo, sweeping);
    case 7:
      return MultiTapFramesOf<7>(r, frames, progress, stereo, sweeping);
    default:
      return MultiTapFramesOf<8>(r, frames, progress, stereo, sweeping);
  }
}

}  // namespace

int32_t ValidateMultiTap(HWND, MultiTapParams* block) {
  ClampSigned(block->taps, kMultiTapTapsRange);
  for (int i = 0; i < kMultiTapMaxTaps; ++i) {
    ClampSigned(block->tapDelays[i], kMultiTapDelayRange);
    ClampSigned(block->tapGains[i], kMultiTapGainRange);
    ClampSigned(block->tapPans[i], kMultiTapPanRange);
  }
  ClampSigned(block->wetLevel, kMultiTapLevelRange);
  ClampSigned(block->dryLevel, kMultiTapLevelRange);
  ClampSigned(block->feedback, kMultiTapFeedbackRange);
  ClampSigned(block->inputGain, kMultiTapLevelRange);
  ClampSigned(block->lowpass, kFlagRange);
  ClampSigned(block->lowpassFrequency, kMultiTapLowpassFrequencyRange);
  ClampSigned(block->rate, kMultiTapRateRange);
  ClampSigned(block->depth, kMultiTapDepthRange);
  return 1;
}

int32_t RunMultiTap(SoundData* sound, const MultiTapParams* params, uint32_t first, uint32_t frames, const char* name) {
  if (MakeUndoStep(name, sound, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;

  const double rate = sound->sampleRate;
  const int taps = std::clamp(params->taps, 1, kMultiTapMaxTaps);
  const auto [stereo, channel] = PlanChannels(sound);

  const double sweepStep = dsp::kTwoPi / ((10.0 / params->rate) * rate);
  const double sweepDepth = params->depth * 3e-05 * rate;
  const bool sweeping = sweepDepth != 0.0;

  Tap tap[kMultiTapMaxTaps] = {};
  double sum = 0.0;
  for (int i = 0; i < taps; ++i) {
    const double g = params->tapGains[i] * 0.01;
    const int32_t p = params->tapPans[i];
    tap[i].share = kMultiTapTapConstants[i].sweepShare * sweepDepth;
    tap[i].gain = g;
    if (p > 0) {
      tap[i].gainR = g;
      tap[i].gainL = g * (100 - p) / 100;
    } else {
      tap[i].gainL = g;
      tap[i].gainR = g * (100 + p) / 100;
    }
    sum += stereo ? tap[i].gainL + tap[i].gainR : g;
  }
  if (sum < 1.0) sum = 1.0;
  const double fb = params->feedback / (sum * 100.0);

  const double gWet = LevelGain(params->wetLevel);
  const double gDry = LevelGain(params->dryLevel);
  const double gIn = LevelGain(params->inputGain);

  double a = 0.0;
  if (params->lowpass != 0 && static_cast<uint32_t>(params->lowpassFrequency) <= sound->sampleRate / 2)
    a = tsymath::Exp(-dsp::kTwoPi * params->lowpassFrequency / rate);
  const double b = 1.0 - a;

  const int64_t perMs = static_cast<int64_t>(rate * 0.001);
  int64_t longest = 0;
  int64_t start[kMultiTapMaxTaps] = {};
  for (int i = 0; i < taps; ++i) {
    const double offset = kMultiTapTapConstants[i].positionOffsetMs * rate * 0.001;
    start[i] = params->tapDelays[i] * perMs + static_cast<int64_t>(offset);
    longest = std::max(longest, start[i]);
  }
  // A little room beyond the longest tap, and four times the sweep depth
  // for the sweep to reach back into.
  const int64_t length = std::max<int64_t>(1, longest * 105 / 100 + static_cast<int64_t>(sweepDepth * 4.0));
  const HostBlock ringMemory = length <= INT32_MAX ? DelayBlock<int32_t>(static_cast<uint64_t>(length)) : HostBlock();
  int32_t* const ring = ringMemory.as<int32_t>();
  if (ring == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const int32_t M = static_cast<int32_t>(length);
  for (int i = 0; i < taps; ++i) tap[i].pos = RingIndex(static_cast<int32_t>(start[i]), 0, M);

  MultiTapRun run{};
  run.sound = sound;
  run.first = first;
  run.channel = channel;
  for (int i = 0; i < taps; ++i) run.tap[i] = tap[i];
  run.ring = ring;
  run.M = M;
  run.sweepStep = sweepStep;
  run.a = a;
  run.b = b;
  run.fb = fb;
  run.gWet = gWet;
  run.gDry = gDry;
  run.gIn = gIn;

  ProgressInitEx(nullptr, &ModuleProgress, name, frames);
  FrameProgress progress;
  const int32_t result = RunMultiTapFrames(run, taps, frames, progress, stereo, sweeping);

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return result;
}

int32_t ProcessMultiTap(SoundData* sound, MultiTapParams* block, uint32_t first, uint32_t frames) {
  return RunMultiTap(sound, block, first, frames, kMultiTapName);
}

namespace {

const EffectCommand<MultiTapParams> kMultiTapCommand = {
    .dialogId = kMultiTapDialogId,
    .name = kMultiTapName,
    .dialogProc = MultiTapDlgProc,
    .helpId = kMultiTapHelpId,
    .format = kMultiTapFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &MultiTapDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t MultiTapProc(SoundData* sound) { return RunEffectProc(sound, kMultiTapCommand); }
