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
// low-pass corner in Hz and the sweep rate in 0.1 Hz. A tap reads what was
// written its delay ago, less the sweep's pull (up to twice the tap's share
// of the sweep depth), the distance taken modulo the ring's length: one of
// 0 or less reads from the ring's far end. Frame n's entry is ring[n mod
// M], so that a tap's reads over a run of frames are consecutive entries.
#include "effects/delay/multi_tap_delay/multi_tap_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/delay/delay_lanes.h"
#include "effects/delay/delay_shared.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/rotating_sine.h"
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
  int64_t back = start - pull;
  if (back > 0 && back <= M) return back;
  back %= M;
  if (back <= 0) back += M;
  return back;
}

// The ring index of the entry a tap reads at the block's frame j: the
// block begins at ring index W, and j - back lies within one ring length
// of it either way.
int64_t RingAt(int64_t W, int64_t j, int64_t back, int64_t M) {
  int64_t at = W + j - back;
  if (at < 0) at += M;
  if (at >= M) at -= M;
  return at;
}

// The sine and the cosine the sweep takes as exact: the module's sweep
// sine and cosine (frame/rotating_sine.h), the one place where every
// modulated command evaluates them.
struct SineCosine {
  double sin;
  double cos;
};
SineCosine ExactSineCosine(double x) { return {ExactSin(x), ExactCos(x)}; }

// The block's steps that run over all of its frames, four lanes at a time
// where the vector unit allows, with the same operations in the same order
// in each lane as in a frame by itself (the lanes of effects/delay/
// delay_lanes.h; the calling-convention warning is off down to the last of
// these steps, as there).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// low and high = (1 + s) -+ bound of count frames, s = s0 x c[t] + c0 x
// s[t] the sine of the restart phase turned on by t steps; lowest and
// highest take in the smallest low and the largest high.
TSY_VECTOR_CLONES void SineIntervals(const double* __restrict stepSin, const double* __restrict stepCos, double s0,
                                     double c0, double bound, uint32_t count, double* __restrict low,
                                     double* __restrict high, double* lowest, double* highest) {
  uint32_t j = 0;
  double least = *lowest, most = *highest;
#if defined(__GNUC__)
  if (count >= 4) {
    Lanes4 leastLanes = {least, least, least, least}, mostLanes = {most, most, most, most};
    for (; j + 4 <= count; j += 4) {
      const Lanes4 one = 1.0 + (s0 * Load<Lanes4>(stepCos + j) + c0 * Load<Lanes4>(stepSin + j));
      const Lanes4 lo = one - bound;
      const Lanes4 hi = one + bound;
      Store(low + j, lo);
      Store(high + j, hi);
      leastLanes = lo < leastLanes ? lo : leastLanes;
      mostLanes = hi > mostLanes ? hi : mostLanes;
    }
    for (int l = 0; l < 4; ++l) {
      least = std::min(least, leastLanes[l]);
      most = std::max(most, mostLanes[l]);
    }
  }
#endif
  for (; j < count; ++j) {
    const double one = 1.0 + (s0 * stepCos[j] + c0 * stepSin[j]);
    low[j] = one - bound;
    high[j] = one + bound;
    least = std::min(least, low[j]);
    most = std::max(most, high[j]);
  }
  *lowest = least;
  *highest = most;
}

// The pulls of one tap over a block: share x (1 + sin) truncated, plus a
// half first in one channel, taken at the low end of each frame's
// interval; unsettled marks the frames where the high end gives another.
TSY_VECTOR_CLONES void TapPulls(const double* __restrict low, const double* __restrict high, uint32_t count,
                                double share, double half, int32_t* __restrict pull, int32_t* __restrict unsettled) {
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

// The tap sums of count frames with every tap at once: acc[j] = 0 +
// from[0][j] x gain[0] + from[1][j] x gain[1] + ..., in tap order; for
// both channels the same with two gains.
TSY_VECTOR_CLONES void SumTaps(const int32_t* const* from, const double* gain, int taps, uint32_t count,
                               double* __restrict acc) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4) {
    Lanes4 sum = {};
    for (int i = 0; i < taps; ++i) sum += __builtin_convertvector(Load<Ints4>(from[i] + j), Lanes4) * gain[i];
    Store(acc + j, sum);
  }
#endif
  for (; j < count; ++j) {
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) sum += from[i][j] * gain[i];
    acc[j] = sum;
  }
}

TSY_VECTOR_CLONES void SumTapsBoth(const int32_t* const* from, const double* gainL, const double* gainR, int taps,
                                   uint32_t count, double* __restrict accL, double* __restrict accR) {
  uint32_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= count; j += 4) {
    Lanes4 sumL = {}, sumR = {};
    for (int i = 0; i < taps; ++i) {
      const Lanes4 value = __builtin_convertvector(Load<Ints4>(from[i] + j), Lanes4);
      sumL += value * gainL[i];
      sumR += value * gainR[i];
    }
    Store(accL + j, sumL);
    Store(accR + j, sumR);
  }
#endif
  for (; j < count; ++j) {
    double sumL = 0.0, sumR = 0.0;
    for (int i = 0; i < taps; ++i) {
      const double value = from[i][j];
      sumL += value * gainL[i];
      sumR += value * gainR[i];
    }
    accL[j] = sumL;
    accR[j] = sumR;
  }
}

// acc[j] += ring[j] x gain, one tap at a time, and for both channels the
// same with two gains.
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
TSY_VECTOR_CLONES void FlushedProducts(const double* in, const double* other, uint32_t count, double b, double* out) {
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

// out[j] = RoundToSample(w[j] x gWet + x[j] x gDry). The lanes are rounded
// by the same addition RoundToSample makes; where any value lies outside
// the 16-bit range or on a half, the whole block is rounded again by
// RoundToSample itself.
TSY_VECTOR_CLONES void Outputs(const double* __restrict w, const double* __restrict x, uint32_t count, double gWet,
                               double gDry, int16_t* __restrict out) {
  uint32_t j = 0;
#if defined(__GNUC__)
  Mask4 odd = {};
  for (; j + 4 <= count; j += 4)
    RoundLanes(Load<Lanes4>(w + j) * gWet + Load<Lanes4>(x + j) * gDry, odd, out + j);
  if (AnyLane(odd)) j = 0;
#endif
  for (; j < count; ++j) out[j] = RoundToSample(w[j] * gWet + x[j] * gDry);
}

// ToRing of each frame's ring input: one channel w x fb + v, both
// ((wR + wL) x fb + v) x 0.5, v being vR + vL.
TSY_VECTOR_CLONES void RingInputs(const double* __restrict wL, const double* __restrict wR, const double* __restrict v,
                                  uint32_t count, double fb, int32_t* __restrict in) {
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
  for (; j < count; ++j) in[j] = ToRing(wR != nullptr ? ((wR[j] + wL[j]) * fb + v[j]) * 0.5 : wL[j] * fb + v[j]);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// 1 + sin(phase) along the sweep, phase growing by the sweep's step each
// frame as the caller adds it. Every kSpan frames the sweep restarts from
// the exact sine and cosine of the true phase p; t frames on, the sine is
// sin p cos(t step) + cos p sin(t step), from a table of the exact sine and
// cosine of t step. The interval [low, high] holds the 1 + sin(phase) of
// any faithfully (and so of any correctly) rounded sine: its half width
// covers, with a margin of two on each part, the rounding of the caller's
// phase sums, which the table does not see (at most half a unit of the
// phase each: kSpan / 2 x reach units of 2^-52), the rounding of t x step
// (kSpan x step units, for the sine and the cosine of it together), the
// unit in the last place of each of the four table and restart values, of
// the true sine against the rounded one and of the products, the sum,
// 1 + sin and the bounds (8 units in all).
class SweepSine {
 public:
  explicit SweepSine(double step) : step_(step) {
    for (uint32_t t = 0; t < kSpan; ++t) {
      const SineCosine s = ExactSineCosine(t * step);
      stepSin_[t] = s.sin;
      stepCos_[t] = s.cos;
    }
  }

  // The intervals of the next count frames, in order, phase holding their
  // phases; lowest and highest are the smallest low and the largest high.
  void Intervals(const double* phase, uint32_t count, double* low, double* high, double* lowest, double* highest) {
    *lowest = INFINITY;
    *highest = -INFINITY;
    for (uint32_t j = 0; j < count;) {
      if (t_ == kSpan) {
        const SineCosine s = ExactSineCosine(phase[j]);
        sin_ = s.sin;
        cos_ = s.cos;
        t_ = 0;
        const double reach = std::fabs(phase[j]) + kSpan * std::fabs(step_);
        bound_ = kSpan * (reach + 2.0 * std::fabs(step_)) * kUnit + 16.0 * kUnit;
      }
      const uint32_t n = std::min(count - j, kSpan - t_);
      SineIntervals(stepSin_ + t_, stepCos_ + t_, sin_, cos_, bound_, n, low + j, high + j, lowest, highest);
      t_ += n;
      j += n;
    }
  }

 private:
  static constexpr uint32_t kSpan = 256;
  static constexpr double kUnit = 2.220446049250313e-16;  // 2^-52
  double step_;
  double stepSin_[kSpan];
  double stepCos_[kSpan];
  double sin_ = 0.0;
  double cos_ = 1.0;
  double bound_ = 0.0;
  uint32_t t_ = kSpan;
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
  double v[kBlock];   // the filtered input; both channels: vR + vL
  double wL[kBlock];  // the tap sums, then the filtered tap sums (one channel: in wL)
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
  double gain[kMultiTapMaxTaps];  // the taps' gains, side by side
  double gainL[kMultiTapMaxTaps];
  double gainR[kMultiTapMaxTaps];
  int32_t* ring;
  int32_t M;
  uint32_t block;  // frames per block, 1 to kBlock
  double sweepStep;
  double a, b, fb, gWet, gDry, gIn;
};

// The pulls of the block's frames for every tap: a tap's one pull over the
// block in pull, or, where runs stands, one per frame in blk.pull.
struct BlockPulls {
  int32_t pull[kMultiTapMaxTaps] = {};
  bool runs[kMultiTapMaxTaps] = {};
  int32_t at(int i, uint32_t j, const MultiTapBlock& blk) const { return runs[i] ? blk.pull[i][j] : pull[i]; }
};

// The tap sums of the block (in blk.wL and blk.wR). The block is cut
// where any tap's reads are not consecutive (a change of its pull, the
// ring's end), and each piece is summed with every tap at once; where
// there are too many pieces, tap by tap instead.
template <bool kStereo>
void TapSums(const MultiTapRun& r, MultiTapBlock& blk, const BlockPulls& pulls, int64_t W, uint32_t count) {
  constexpr int kMaxCuts = 32;
  const int64_t M = r.M;
  uint32_t cut[kMaxCuts + 1];
  int cuts = 0;
  bool tapByTap = false;
  const auto addCut = [&](int64_t at) {
    if (at <= 0 || at >= count) return;
    if (cuts == kMaxCuts) {
      tapByTap = true;
      return;
    }
    cut[cuts++] = static_cast<uint32_t>(at);
  };
  for (int i = 0; i < r.taps && !tapByTap; ++i) {
    if (!pulls.runs[i]) {
      addCut(M - RingAt(W, 0, ReadBack(r.tap[i].start, pulls.pull[i], M), M));
      continue;
    }
    for (uint32_t j = 0; j < count;) {
      const uint32_t end = RunEnd(blk.pull[i], j, count);
      const int64_t toEnd = M - RingAt(W, j, ReadBack(r.tap[i].start, blk.pull[i][j], M), M);
      if (j + toEnd < end) addCut(j + toEnd);
      addCut(end);
      j = end;
    }
  }

  if (tapByTap) {
    for (uint32_t j = 0; j < count; ++j) {
      blk.wL[j] = 0.0;
      if constexpr (kStereo) blk.wR[j] = 0.0;
    }
    for (int i = 0; i < r.taps; ++i) {
      const Tap& tap = r.tap[i];
      for (uint32_t j = 0; j < count;) {
        const uint32_t end = pulls.runs[i] ? RunEnd(blk.pull[i], j, count) : count;
        int64_t at = RingAt(W, j, ReadBack(tap.start, pulls.at(i, j, blk), M), M);
        while (j < end) {
          const auto n = static_cast<uint32_t>(std::min<int64_t>(end - j, M - at));
          if constexpr (kStereo) {
            AddTapBoth(r.ring + at, n, tap.gainL, tap.gainR, blk.wL + j, blk.wR + j);
          } else {
            AddTap(r.ring + at, n, tap.gain, blk.wL + j);
          }
          j += n;
          at = 0;
        }
      }
    }
    return;
  }

  std::sort(cut, cut + cuts);
  cut[cuts] = count;
  const int32_t* from[kMultiTapMaxTaps];
  uint32_t j = 0;
  for (int c = 0; c <= cuts; ++c) {
    const uint32_t end = cut[c];
    if (end == j) continue;
    for (int i = 0; i < r.taps; ++i)
      from[i] = r.ring + RingAt(W, j, ReadBack(r.tap[i].start, pulls.at(i, j, blk), M), M);
    if constexpr (kStereo) {
      SumTapsBoth(from, r.gainL, r.gainR, r.taps, end - j, blk.wL + j, blk.wR + j);
    } else {
      SumTaps(from, r.gain, r.taps, end - j, blk.wL + j);
    }
    j = end;
  }
}

// The frame loop, block by block, built for each channel layout, sweep
// choice and filter choice. Within a block each step runs over all of its
// frames: the sweep's pulls, the tap sums, the inputs, the filters, the
// outputs and the ring's inputs. Every value is computed as frame by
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
    bool cancelled = false;
    const uint32_t count = progress.StepFrames(start, std::min(r.block, frames - start), &cancelled);
    if (count == 0) return 1;
    const uint32_t f = r.first + start;

    // The pulls. Without a sweep every share is 0 and every pull too.
    BlockPulls pulls;
    if constexpr (kSweeping) {
      for (uint32_t j = 0; j < count; ++j) {
        blk.phase[j] = phase;
        phase += r.sweepStep;
      }
      double lowest, highest;
      sweep.Intervals(blk.phase, count, blk.low, blk.high, &lowest, &highest);
      bool framewise = false;
      for (int i = 0; i < taps; ++i) {
        const double share = r.tap[i].share;
        pulls.pull[i] = static_cast<int32_t>(share * lowest + kHalf);
        if (pulls.pull[i] == static_cast<int32_t>(share * highest + kHalf)) continue;
        if (!framewise) std::memset(blk.unsettled, 0, count * sizeof(int32_t));
        pulls.runs[i] = framewise = true;
        TapPulls(blk.low, blk.high, count, share, kHalf, blk.pull[i], blk.unsettled);
      }
      for (uint32_t j = 0; framewise && j < count; ++j) {
        if (blk.unsettled[j] == 0) [[likely]]
          continue;
        const double s = 1.0 + ExactSineCosine(blk.phase[j]).sin;
        for (int i = 0; i < taps; ++i) {
          if (pulls.runs[i]) blk.pull[i][j] = static_cast<int32_t>(r.tap[i].share * s + kHalf);
        }
      }
    }
    TapSums<kStereo>(r, blk, pulls, W, count);

    // The inputs, the filtered inputs and the filtered tap sums.
    if (const int16_t* window = WindowFrames(sound, f, count)) {
      ReadFrames(window, channels, c0, kStereo, count, r.gIn, blk.xL, blk.xR);
    } else {
      // Read without moving the window, so that the write-back of the
      // block's first part still finds it there.
      for (uint32_t j = 0; j < count; ++j) {
        blk.xL[j] = ReadAheadSample(sound, f + j, c0) * r.gIn;
        if constexpr (kStereo) blk.xR[j] = ReadAheadSample(sound, f + j, 1) * r.gIn;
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
      WriteFrames(window, channels, c0, kStereo, count, blk.outL, blk.outR);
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
  for (int i = 0; i < taps; ++i) {
    run.tap[i] = tap[i];
    run.gain[i] = tap[i].gain;
    run.gainL[i] = tap[i].gainL;
    run.gainR[i] = tap[i].gainR;
  }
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
