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
#include <cstring>

#include "effects/delay/delay_shared.h"
#include "frame/effect_proc.h"
#include "frame/sample_window.h"
#include "frame/validate.h"
#include "frame/vector_clones.h"

namespace {

constexpr double kRingLimit = 16777216.0;

// The frames of one block at most. A block is also never longer than the
// shortest distance back that any tap can read, so that each of its reads
// finds a frame written before the block began.
constexpr uint32_t kBlock = 256;

struct Tap {
  int64_t start;  // frames from the write index to the read, before the sweep
  double share;   // frames of sweep per unit of (1 + sin)
  double gain;    // one channel
  double gainL;   // both channels
  double gainR;
};

double LevelGain(int32_t level) { return TsGetPercentFromdB(level, 2, 1, kMultiTapSilent) * 1e-4; }

// Flushes filter states that have decayed below one step of the 16-bit
// scale, so that the recursion does not run on in denormals.
double Flush(double value) { return (value > -1.0 && value < 1.0) ? 0.0 : value; }

int32_t ToRing(double value) {
  if (value > kRingLimit) value = kRingLimit;
  if (value < -kRingLimit) value = -kRingLimit;
  return static_cast<int32_t>(value);
}

// How many frames back a tap reads, with the tap start frames ahead of the
// write and pulled back by pull: start - pull modulo the ring, from 1 to M.
// M is the oldest frame the ring holds, the one the frame being processed
// overwrites once the taps have read.
int64_t ReadBack(int64_t start, int32_t pull, int64_t M) {
  int64_t back = (start - pull) % M;
  if (back <= 0) back += M;
  return back;
}

// The sine and the cosine the sweep takes as exact: the one place where
// the run evaluates them.
struct SineCosine {
  double sin;
  double cos;
};
SineCosine ExactSineCosine(double x) { return {std::sin(x), std::cos(x)}; }

// 1 + sin(phase) along the sweep, phase growing by the sweep's step each
// frame as the caller adds it. The sine comes from a rotation by the step,
// restarted from the exact sine and cosine of the true phase every
// kRestart frames, and the interval [low, high] holds the 1 + sin(phase)
// of any correctly rounded sine: its half width covers the rotation's own
// rounding (a few units of 2^-52 a frame, the rounded sine and cosine of
// the step and of the restart phase included), the rounding of the
// caller's phase sums, which the rotation does not see (at most half a
// unit of the phase each), the half unit between the true and the rounded
// sine and the rounding of 1 + sin and of the bounds themselves, with a
// margin of two on each part.
class SweepSine {
 public:
  explicit SweepSine(double step) : step_(step) {
    const SineCosine s = ExactSineCosine(step);
    stepSin_ = s.sin;
    stepCos_ = s.cos;
  }

  // Once per frame, in order, with the frame's phase.
  void Next(double phase) {
    if (left_ == 0) {
      const SineCosine s = ExactSineCosine(phase);
      sin_ = s.sin;
      cos_ = s.cos;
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

// The working arrays of one block of frames.
struct MultiTapBlock {
  double phase[kBlock];  // the sweep's phase of each frame
  double low[kBlock];    // the interval that holds its 1 + sin(phase)
  double high[kBlock];
  int32_t unsettled[kBlock];  // nonzero: some tap's pull needs the exact sine
  int32_t pull[kMultiTapMaxTaps][kBlock];
  double xL[kBlock];  // the input x gIn (one channel: in xL)
  double xR[kBlock];
  double v[kBlock];     // the filtered input; both channels: vR + vL
  double wL[kBlock];    // the tap sums, then the filtered tap sums (one channel: in wL)
  double wR[kBlock];
  int32_t ringIn[kBlock];  // what each frame writes into the ring
  int16_t outL[kBlock];
  int16_t outR[kBlock];
};

// The state of one run, carried into the frame loop. The ring runs
// forward: frame n's entry is ring[n mod M], and a tap reading back d
// frames at frame n takes the entry of frame n - d (zero before the first).
struct MultiTapRun {
  SoundData* sound;
  uint32_t first;
  uint32_t channel;
  int taps;
  Tap tap[kMultiTapMaxTaps];
  int32_t* ring;
  int32_t M;
  uint32_t block;  // frames per block, 1 to kBlock
  double sweepStep;
  double a, b, fb, gWet, gDry, gIn;
};

// The block's steps that run over all of its frames, four lanes at a time
// where the vector unit allows, with the same operations in the same order
// in each lane as in a frame by itself.
#if defined(__GNUC__)
using Lanes4 = double __attribute__((vector_size(32)));
using Ints4 = int32_t __attribute__((vector_size(16)));

// Load answers a wide vector by value; it is always built into its caller,
// so no call between the clones ever passes one and the calling-convention
// note does not apply (its warning is off down to the last of these steps).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
template <typename T>
[[gnu::always_inline]] inline T Load(const void* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}
template <typename T>
[[gnu::always_inline]] inline void Store(void* to, const T& value) {
  std::memcpy(to, &value, sizeof value);
}
#endif

// The pulls of one tap over a block: share x (1 + sin) truncated, plus a
// half first in one channel, taken at the low end of each frame's
// interval; unsettled marks the frames where the high end gives another.
TSY_VECTOR_CLONES void TapPulls(const double* __restrict low, const double* __restrict high, uint32_t count,
                                double share, double half, int32_t* __restrict pull,
                                int32_t* __restrict unsettled) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4) {
    const Ints4 k = __builtin_convertvector(share * Load<Lanes4>(low + j) + half, Ints4);
    const Ints4 other = __builtin_convertvector(share * Load<Lanes4>(high + j) + half, Ints4);
    Store(pull + j, k);
    Store(unsettled + j, Load<Ints4>(unsettled + j) | (k ^ other));
  }
#endif
  for (; j < count; ++j) {
    const auto k = static_cast<int32_t>(share * low[j] + half);
    pull[j] = k;
    unsettled[j] |= k ^ static_cast<int32_t>(share * high[j] + half);
  }
}

// The end of the run of equal pulls that begins at from: the first frame
// after it with another pull, or count.
uint32_t RunEnd(const int32_t* pull, uint32_t from, uint32_t count) {
  const int32_t p = pull[from];
  uint32_t end = from + 1;
#if defined(__GNUC__)
  for (; end + 8 <= count; end += 8) {
    const Ints4 d = (Load<Ints4>(pull + end) ^ p) | (Load<Ints4>(pull + end + 4) ^ p);
    if ((d[0] | d[1] | d[2] | d[3]) != 0) break;
  }
#endif
  while (end < count && pull[end] == p) ++end;
  return end;
}

// acc[j] += ring[j] x gain, and for both channels the same with two gains.
TSY_VECTOR_CLONES void AddTap(const int32_t* __restrict ring, uint32_t count, double gain, double* __restrict acc) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4)
    Store(acc + j, Load<Lanes4>(acc + j) + __builtin_convertvector(Load<Ints4>(ring + j), Lanes4) * gain);
#endif
  for (; j < count; ++j) acc[j] += ring[j] * gain;
}

TSY_VECTOR_CLONES void AddTapBoth(const int32_t* __restrict ring, uint32_t count, double gainL, double gainR,
                                  double* __restrict accL, double* __restrict accR) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4) {
    const Lanes4 value = __builtin_convertvector(Load<Ints4>(ring + j), Lanes4);
    Store(accL + j, Load<Lanes4>(accL + j) + value * gainL);
    Store(accR + j, Load<Lanes4>(accR + j) + value * gainR);
  }
#endif
  for (; j < count; ++j) {
    const double value = ring[j];
    accL[j] += value * gainL;
    accR[j] += value * gainR;
  }
}

// out[j] = Flush(b x in[j]), plus Flush(b x other[j]) where other is
// given; out may be in.
TSY_VECTOR_CLONES void FlushedProducts(const double* in, const double* other, uint32_t count, double b,
                                       double* out) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4) {
    const Lanes4 x = Load<Lanes4>(in + j) * b;
    Lanes4 sum = (x > -1.0 && x < 1.0) ? Lanes4{} : x;
    if (other != nullptr) {
      const Lanes4 y = Load<Lanes4>(other + j) * b;
      sum += (y > -1.0 && y < 1.0) ? Lanes4{} : y;
    }
    Store(out + j, sum);
  }
#endif
  for (; j < count; ++j) out[j] = other != nullptr ? Flush(b * in[j]) + Flush(b * other[j]) : Flush(b * in[j]);
}

// out[j] = RoundToSample(w[j] x gWet + x[j] x gDry). Four lanes that all
// lie inside the 16-bit range and off the halves are rounded by the same
// addition RoundToSample makes; any other four by RoundToSample itself.
TSY_VECTOR_CLONES void Outputs(const double* __restrict w, const double* __restrict x, uint32_t count, double gWet,
                               double gDry, int16_t* __restrict out) {
  uint32_t j = 0;
#if defined(__GNUC__)
  constexpr double kRound = 6755399441055744.0;  // 1.5 x 2^52
  for (; j + 4 <= count; j += 4) {
    const Lanes4 value = Load<Lanes4>(w + j) * gWet + Load<Lanes4>(x + j) * gDry;
    const Lanes4 nearest = (value + kRound) - kRound;
    const Lanes4 rest = value - nearest;
    const auto plain = value < 32766.5 && value > -32767.5 && rest != 0.5 && rest != -0.5;
    if ((plain[0] & plain[1] & plain[2] & plain[3]) != 0) [[likely]] {
      const Ints4 whole = __builtin_convertvector(nearest, Ints4);
      for (int l = 0; l < 4; ++l) out[j + l] = static_cast<int16_t>(whole[l]);
    } else {
      for (int l = 0; l < 4; ++l) out[j + l] = RoundToSample(value[l]);
    }
  }
#endif
  for (; j < count; ++j) out[j] = RoundToSample(w[j] * gWet + x[j] * gDry);
}

// ToRing of each frame's ring input: one channel w x fb + v, both
// ((wR + wL) x fb + v) x 0.5, v being vR + vL.
TSY_VECTOR_CLONES void RingInputs(const double* __restrict wL, const double* __restrict wR,
                                  const double* __restrict v, uint32_t count, double fb, int32_t* __restrict in) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4) {
    Lanes4 value = wR != nullptr ? ((Load<Lanes4>(wR + j) + Load<Lanes4>(wL + j)) * fb + Load<Lanes4>(v + j)) * 0.5
                                 : Load<Lanes4>(wL + j) * fb + Load<Lanes4>(v + j);
    value = value > kRingLimit ? kRingLimit : value;
    value = value < -kRingLimit ? -kRingLimit : value;
    Store(in + j, __builtin_convertvector(value, Ints4));
  }
#endif
  for (; j < count; ++j)
    in[j] = ToRing(wR != nullptr ? ((wR[j] + wL[j]) * fb + v[j]) * 0.5 : wL[j] * fb + v[j]);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Adds the frames from .. to - 1 of the block that begins at ring index W
// of one tap, reading back `back` frames: consecutive ring entries, in one
// piece or two where they pass the ring's end.
template <bool kStereo>
void AddTapRun(const MultiTapRun& r, MultiTapBlock& blk, const Tap& tap, int64_t W, int64_t back, uint32_t from,
               uint32_t to) {
  const int64_t M = r.M;
  int64_t at = W + from - back;
  if (at < 0) at += M;
  if (at >= M) at -= M;
  uint32_t j = from;
  while (j < to) {
    const auto n = static_cast<uint32_t>(std::min<int64_t>(to - j, M - at));
    if constexpr (kStereo) {
      AddTapBoth(r.ring + at, n, tap.gainL, tap.gainR, blk.wL + j, blk.wR + j);
    } else {
      AddTap(r.ring + at, n, tap.gain, blk.wL + j);
    }
    j += n;
    at = 0;
  }
}

// The frame loop, block by block, built for each channel layout, sweep
// choice and filter choice. Within a block each step runs over all of its
// frames: the sweep's pulls, each tap's reads, the inputs, the filters,
// the outputs and the ring's inputs. Every value is computed as frame by
// frame, with the same operations in the same order.
//
// A tap's whole-frame pull is share x (1 + sin(phase)) truncated (plus a
// half, in mono): where it is the same at both ends of the sweep sine's
// interval it is taken from there, since the products and the truncation
// are monotonic; when any tap's interval holds an integer the frame takes
// the exact sine, so every pull is the one the exact sine gives. A tap
// whose pull is the same at the lowest and the highest end of the whole
// block keeps it over the block.
//
// Without the filter (a = 0) the filter states drop out: a x state is a
// zero, and adding a zero changes no value that the flush lets through.
template <bool kStereo, bool kSweeping, bool kFiltered>
int32_t MultiTapFrames(const MultiTapRun& r, MultiTapBlock& blk, uint32_t frames, FrameProgress& progress) {
  SoundData* const sound = r.sound;
  const uint32_t channels = sound->channels;
  const uint32_t c0 = kStereo ? 0 : r.channel;
  const int taps = r.taps;
  const int64_t M = r.M;
  constexpr double kHalf = kStereo ? 0.0 : 0.5;
  const double a = r.a, b = r.b;
  SweepSine sweep(r.sweepStep);
  double phase = 0.0;
  double vL = 0.0, vR = 0.0, wL = 0.0, wR = 0.0;
  int64_t W = 0;  // the ring index of the block's first frame
  for (uint32_t start = 0; start < frames; start += r.block) {
    uint32_t count = std::min(r.block, frames - start);
    // The progress rule is kept frame by frame: a cancel ends the block
    // before the frame at which it came.
    bool cancelled = false;
    for (uint32_t j = 0; j < count; ++j) {
      if (!progress.Step(start + j)) {
        count = j;
        cancelled = true;
        break;
      }
    }
    if (count == 0) return 1;
    const uint32_t f = r.first + start;

    // The pulls: a tap's one pull over the block, or one per frame (where
    // runs stands).
    int32_t pull[kMultiTapMaxTaps] = {};
    bool runs[kMultiTapMaxTaps] = {};
    if constexpr (kSweeping) {
      double lowest = 0.0, highest = 0.0;
      for (uint32_t j = 0; j < count; ++j) {
        sweep.Next(phase);
        blk.phase[j] = phase;
        blk.low[j] = sweep.low();
        blk.high[j] = sweep.high();
        blk.unsettled[j] = 0;
        lowest = j == 0 ? blk.low[j] : std::min(lowest, blk.low[j]);
        highest = j == 0 ? blk.high[j] : std::max(highest, blk.high[j]);
        phase += r.sweepStep;
      }
      bool framewise = false;
      for (int i = 0; i < taps; ++i) {
        const double share = r.tap[i].share;
        pull[i] = static_cast<int32_t>(share * lowest + kHalf);
        if (pull[i] == static_cast<int32_t>(share * highest + kHalf)) continue;
        runs[i] = framewise = true;
        TapPulls(blk.low, blk.high, count, share, kHalf, blk.pull[i], blk.unsettled);
      }
      for (uint32_t j = 0; framewise && j < count; ++j) {
        if (blk.unsettled[j] == 0) [[likely]]
          continue;
        const double s = 1.0 + ExactSineCosine(blk.phase[j]).sin;
        for (int i = 0; i < taps; ++i) {
          if (runs[i]) blk.pull[i][j] = static_cast<int32_t>(r.tap[i].share * s + kHalf);
        }
      }
    }
    // Without a sweep every share is 0 and every pull too.

    // The tap sums.
    for (uint32_t j = 0; j < count; ++j) {
      blk.wL[j] = 0.0;
      if constexpr (kStereo) blk.wR[j] = 0.0;
    }
    for (int i = 0; i < taps; ++i) {
      const Tap& tap = r.tap[i];
      if (!runs[i]) {
        AddTapRun<kStereo>(r, blk, tap, W, ReadBack(tap.start, pull[i], M), 0, count);
        continue;
      }
      const int32_t* const pulls = blk.pull[i];
      for (uint32_t j = 0; j < count;) {
        const uint32_t end = RunEnd(pulls, j, count);
        AddTapRun<kStereo>(r, blk, tap, W, ReadBack(tap.start, pulls[j], M), j, end);
        j = end;
      }
    }

    // The inputs, the filtered inputs and the filtered tap sums.
    if (const int16_t* window = WindowFrames(sound, f, count)) {
      for (uint32_t j = 0; j < count; ++j) {
        blk.xL[j] = window[j * channels + c0] * r.gIn;
        if constexpr (kStereo) blk.xR[j] = window[j * channels + 1] * r.gIn;
      }
    } else {
      for (uint32_t j = 0; j < count; ++j) {
        blk.xL[j] = ReadSample(sound, f + j, c0) * r.gIn;
        if constexpr (kStereo) blk.xR[j] = ReadSample(sound, f + j, 1) * r.gIn;
      }
    }
    if constexpr (kFiltered) {
      for (uint32_t j = 0; j < count; ++j) {
        vL = Flush(b * blk.xL[j] + a * vL);
        wL = Flush(b * blk.wL[j] + a * wL);
        blk.wL[j] = wL;
        if constexpr (kStereo) {
          vR = Flush(b * blk.xR[j] + a * vR);
          wR = Flush(b * blk.wR[j] + a * wR);
          blk.wR[j] = wR;
          blk.v[j] = vR + vL;
        } else {
          blk.v[j] = vL;
        }
      }
    } else {
      FlushedProducts(blk.xL, kStereo ? blk.xR : nullptr, count, b, blk.v);
      FlushedProducts(blk.wL, nullptr, count, b, blk.wL);
      if constexpr (kStereo) FlushedProducts(blk.wR, nullptr, count, b, blk.wR);
    }

    // The outputs and the ring's inputs.
    Outputs(blk.wL, blk.xL, count, r.gWet, r.gDry, blk.outL);
    if constexpr (kStereo) Outputs(blk.wR, blk.xR, count, r.gWet, r.gDry, blk.outR);
    RingInputs(blk.wL, kStereo ? blk.wR : nullptr, blk.v, count, r.fb, blk.ringIn);
    if (int16_t* window = WindowFrames(sound, f, count)) {
      for (uint32_t j = 0; j < count; ++j) {
        window[j * channels + c0] = blk.outL[j];
        if constexpr (kStereo) window[j * channels + 1] = blk.outR[j];
      }
      sound->cacheDirty = 1;
    } else {
      for (uint32_t j = 0; j < count; ++j) {
        WriteSample(sound, f + j, c0, blk.outL[j]);
        if constexpr (kStereo) WriteSample(sound, f + j, 1, blk.outR[j]);
      }
    }
    const auto head = static_cast<uint32_t>(std::min<int64_t>(count, M - W));
    std::memcpy(r.ring + W, blk.ringIn, head * sizeof(int32_t));
    std::memcpy(r.ring, blk.ringIn + head, (count - head) * sizeof(int32_t));
    W += count;
    if (W >= M) W -= M;
    if (cancelled) return 1;
  }
  return 0;
}

template <bool kStereo>
int32_t MultiTapFramesOf(const MultiTapRun& r, MultiTapBlock& blk, uint32_t frames, FrameProgress& progress,
                         bool sweeping, bool filtered) {
  if (sweeping) {
    return filtered ? MultiTapFrames<kStereo, true, true>(r, blk, frames, progress)
                    : MultiTapFrames<kStereo, true, false>(r, blk, frames, progress);
  }
  return filtered ? MultiTapFrames<kStereo, false, true>(r, blk, frames, progress)
                  : MultiTapFrames<kStereo, false, false>(r, blk, frames, progress);
}

}  // namespace

int32_t ValidateMultiTap(HWND, MultiTapParams* block) {
  ClampSigned(block->taps, 1, kMultiTapMaxTaps);
  for (int i = 0; i < kMultiTapMaxTaps; ++i) {
    ClampSigned(block->tapDelays[i], 1, 2500);
    ClampSigned(block->tapGains[i], -100, 100);
    ClampSigned(block->tapPans[i], -100, 100);
  }
  ClampSigned(block->wetLevel, kMultiTapLevelRange);
  ClampSigned(block->dryLevel, kMultiTapLevelRange);
  ClampSigned(block->feedback, 0, 150);
  ClampSigned(block->inputGain, kMultiTapLevelRange);
  ClampSigned(block->lowpass, 0, 1);
  ClampSigned(block->lowpassFrequency, kMultiTapLowpassFrequencyRange);
  ClampSigned(block->rate, kMultiTapRateRange);
  ClampSigned(block->depth, 0, 100);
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
    a = std::exp(-dsp::kTwoPi * params->lowpassFrequency / rate);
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
  HostBlock blockMemory;
  if (ring != nullptr) blockMemory = DelayBlock<MultiTapBlock>(1);
  MultiTapBlock* const block = blockMemory.as<MultiTapBlock>();
  if (block == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const int32_t M = static_cast<int32_t>(length);

  // The block length: the shortest distance back that any tap reads at any
  // pull the sweep can give it (from share x 0 to share x 2, truncated).
  const double half = stereo ? 0.0 : 0.5;
  int64_t nearest = kBlock;
  for (int i = 0; i < taps; ++i) {
    tap[i].start = start[i];
    int32_t least = 0, most = 0;
    if (sweeping) {
      const auto k0 = static_cast<int32_t>(tap[i].share * 0.0 + half);
      const auto k2 = static_cast<int32_t>(tap[i].share * 2.0 + half);
      least = std::min(k0, k2);
      most = std::max(k0, k2);
    }
    for (int64_t k = least; k <= most && k - least < M; ++k)
      nearest = std::min(nearest, ReadBack(start[i], static_cast<int32_t>(k), M));
  }

  MultiTapRun run{};
  run.sound = sound;
  run.first = first;
  run.channel = channel;
  run.taps = taps;
  for (int i = 0; i < taps; ++i) run.tap[i] = tap[i];
  run.ring = ring;
  run.M = M;
  run.block = static_cast<uint32_t>(nearest);
  run.sweepStep = sweepStep;
  run.a = a;
  run.b = b;
  run.fb = fb;
  run.gWet = gWet;
  run.gDry = gDry;
  run.gIn = gIn;

  ProgressInitEx(nullptr, &ModuleProgress, name, frames);
  FrameProgress progress;
  const bool filtered = a != 0.0;
  const int32_t result = stereo ? MultiTapFramesOf<true>(run, *block, frames, progress, sweeping, filtered)
                                : MultiTapFramesOf<false>(run, *block, frames, progress, sweeping, filtered);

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
