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

#include "effects/delay/delay_lanes.h"
#include "effects/delay/delay_shared.h"
#include "frame/dsp.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/progress.h"
#include "frame/sample_window.h"
#include "frame/selection.h"
#include "frame/validate.h"
#include "frame/vector_clones.h"

namespace {

constexpr double kEarlyOffsetsMs[kEarlyReflections] = {0.051, 0.151, 0.078};
constexpr int kMaxCombRings = kReverbMaxCombs + 2;

// Keeps the branch it stands in a branch: the compiler would otherwise
// compute both sides and select, which puts the test on the path of a
// recursion, where a foreseen branch costs nothing.
[[gnu::always_inline]] inline void KeepBranch() {
#if defined(__GNUC__)
  asm volatile("");
#endif
}

// The filters of the combs' input, a frame at a time: the high-cut
// one-pole, whose output is silenced within half a step of zero, then,
// where set, the bass cut, which takes away the resonator's output.
struct InputFilter {
  double a, b;
  BassResonator bass;
  double uPrev, y1, y2;

  template <bool BassCut>
  [[gnu::always_inline]] double Step(double x) {
    double u = a * uPrev + b * x;
    if (u > -0.5 && u < 0.5) {
      u = 0.0;
      KeepBranch();
    }
    uPrev = u;
    if constexpr (BassCut) {
      const double y = bass.gain * u - bass.c2 * y2 + bass.c1 * y1;
      y2 = y1;
      y1 = y;
      u -= y;
    }
    return u;
  }
};

// The order in which the combs' outputs of a frame are added: in groups
// of up to eight (seven as four and three), each group's even and odd
// members summed apart and the two sums then added, an odd member out
// last; the group totals are added to 0 in order.
struct CombGroups {
  int count;
  int first[3];
  int size[3];
};

// The groups of combs first .. last - 1 (at most ten).
CombGroups GroupCombs(int first, int last) {
  CombGroups groups{};
  auto add = [&groups](int from, int size) {
    groups.first[groups.count] = from;
    groups.size[groups.count] = size;
    ++groups.count;
  };
  int i = first;
  for (; i + 8 <= last; i += 8) add(i, 8);
  if (last - i == 7) {
    add(i, 4);
    add(i + 4, 3);
  } else if (last > i) {
    add(i, last - i);
  }
  return groups;
}

// The running state of one run: the combs (the twins after the others,
// then unused lanes up to a multiple of four, which stay silent), the
// pre-delay rings, the input history, the filters and the gains.
struct ReverbState {
  int combCount;  // combs of the mode
  int twinCount;  // right-channel twins (stereo only)
  double* ring[kMaxCombRings];
  int32_t length[kMaxCombRings];
  int32_t pos[kMaxCombRings];
  double gain[kMaxCombRings];
  double damp[kMaxCombRings];
  CombGroups sharedGroups;  // combs that feed both sides (one channel: every comb)
  CombGroups leftGroups;    // stereo: combs 0 and 1
  CombGroups rightGroups;   // stereo: their twins
  double* preL;
  double* preR;
  int32_t P;
  int32_t prePos;
  // The input history, linear (in stereo the sum of both channels): the
  // block's frames go in at histEnd, after at least the H frames before
  // them; when the room after the history is used up, its last H frames
  // move back to the start.
  double* hist;
  int32_t H;
  int32_t histEnd;
  EarlyTaps early;
  InputFilter filter;  // its one-pole is also the combs' damping
  bool bassCut;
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
// of the block, then the combs, then the pre-delay, the early reflections
// and the output, each stage a loop of its own over the block. Only the
// input filters and the combs' damping carry a recursion from frame to
// frame; the other steps run four frames at a time where the vector unit
// allows, each lane with the operations of a frame by itself. A block's
// working arrays stay in the first-level cache from stage to stage.
constexpr uint32_t kBlock = 256;
// The room for blocks after the input history: it moves back once every
// so many blocks.
constexpr uint32_t kHistoryRoom = 32 * kBlock;

// The working arrays of a block.
struct ReverbBlock {
  double xL[kBlock];  // the inputs (one channel: xL)
  double xR[kBlock];
  double x[kBlock];       // stereo: the combs' input before the filters
  double u[kBlock];       // ... and after them
  double shared[kBlock];  // combs that feed both sides (one channel: every comb)
  double left[kBlock];    // stereo: combs 0 and 1
  double right[kBlock];   // stereo: their twins
  double rL[kBlock];      // the pre-delay's outputs
  double rR[kBlock];
  double spare[kBlock];  // the ring of the unused lanes of the last comb quartet
  int16_t outL[kBlock];
  int16_t outR[kBlock];
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// One group of G combs over the t < run frames of a stretch in which no
// ring wraps: the group's total of what its combs read at frame t goes to
// acc[t] (the first group) or is added to it. It is taken from the rings
// before the combs write, which they do only where they have read, one
// entry per frame.
template <int G>
[[gnu::always_inline]] inline void GroupSum(const double* const* at, uint32_t run, bool first,
                                            double* __restrict acc) {
  const double* ring[G];
  for (int j = 0; j < G; ++j) ring[j] = at[j];
  uint32_t t = 0;
#if defined(__GNUC__)
  for (; t + 4 <= run; t += 4) {
    Lanes4 even = {}, odd = {};
    for (int p = 0; p + 1 < G; p += 2) {
      even += Load<Lanes4>(ring[p] + t);
      odd += Load<Lanes4>(ring[p + 1] + t);
    }
    Lanes4 total = even + odd;
    if constexpr (G % 2 == 1) total += Load<Lanes4>(ring[G - 1] + t);
    Store(acc + t, first ? Lanes4{} + total : Load<Lanes4>(acc + t) + total);
  }
#endif
  for (; t < run; ++t) {
    double even = 0.0, odd = 0.0;
    for (int p = 0; p + 1 < G; p += 2) {
      even += ring[p][t];
      odd += ring[p + 1][t];
    }
    double total = even + odd;
    if constexpr (G % 2 == 1) total += ring[G - 1][t];
    acc[t] = (first ? 0.0 : acc[t]) + total;
  }
}

// GroupSum of the size given, from 1 to G.
template <int G>
[[gnu::always_inline]] inline void GroupSumOfSize(int size, const double* const* at, uint32_t run, bool first,
                                                  double* acc) {
  if constexpr (G > 1) {
    if (size < G) return GroupSumOfSize<G - 1>(size, at, run, first, acc);
  }
  GroupSum<G>(at, run, first, acc);
}

// acc[t] = the sum of what the combs of the groups read at frame t, in
// the groups' order.
TSY_VECTOR_CLONES void CombSums(const double* const* at, const CombGroups& groups, uint32_t run,
                                double* __restrict acc) {
  if (groups.count == 0) {
    for (uint32_t t = 0; t < run; ++t) acc[t] = 0.0;
    return;
  }
  for (int g = 0; g < groups.count; ++g) {
    const double* const* ring = at + groups.first[g];
    GroupSumOfSize<8>(groups.size[g], ring, run, g == 0, acc);
  }
}

#if defined(__GNUC__)
// r0 .. r3, four lanes each, as a 4 x 4 matrix turned over: lane i of the
// new r_j is lane j of the old r_i.
[[gnu::always_inline]] inline void Transpose(Lanes4& r0, Lanes4& r1, Lanes4& r2, Lanes4& r3) {
  const Lanes4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
  const Lanes4 t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
  const Lanes4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
  const Lanes4 t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
  r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
#endif

// The combs of Q quartets over a stretch of run frames in which no ring
// wraps: each reads its ring at[j][t], damps what it read with the high-cut
// one-pole and writes back (damp + u) x g, u the filtered input x of the
// frame. Four frames of a quartet are read as four vectors of one comb each
// and turned over, so that each frame's step does the four combs side by
// side; what they write is turned back. The input filter runs four frames
// ahead of the combs in the same loop, so that its recursion overlaps
// theirs.
template <int Q, bool BassCut>
[[gnu::always_inline]] inline void CombQuartets(double* const* at, double* damp, const double* gain,
                                                InputFilter& filter, const double* __restrict x, double* __restrict u,
                                                uint32_t run) {
  InputFilter f = filter;  // in registers over the stretch
  const double a = f.a, b = f.b;
  uint32_t t = 0;
  uint32_t ready = 0;  // frames whose u is known
#if defined(__GNUC__)
  Lanes4 d[Q], g[Q];
  for (int q = 0; q < Q; ++q) {
    d[q] = Load<Lanes4>(damp + 4 * q);
    g[q] = Load<Lanes4>(gain + 4 * q);
  }
  for (; ready < std::min(run, 4u); ++ready) u[ready] = f.Step<BassCut>(x[ready]);
  for (; t + 4 <= run; t += 4) {
    const double u0 = u[t], u1 = u[t + 1], u2 = u[t + 2], u3 = u[t + 3];
    for (const uint32_t ahead = std::min(run, t + 8); ready < ahead; ++ready) u[ready] = f.Step<BassCut>(x[ready]);
#pragma GCC unroll 3
    for (int q = 0; q < Q; ++q) {
      double* const* ring = at + 4 * q;
      Lanes4 f0 = Load<Lanes4>(ring[0] + t), f1 = Load<Lanes4>(ring[1] + t);
      Lanes4 f2 = Load<Lanes4>(ring[2] + t), f3 = Load<Lanes4>(ring[3] + t);
      Transpose(f0, f1, f2, f3);
      d[q] = d[q] * a + f0 * b;
      f0 = (d[q] + u0) * g[q];
      d[q] = d[q] * a + f1 * b;
      f1 = (d[q] + u1) * g[q];
      d[q] = d[q] * a + f2 * b;
      f2 = (d[q] + u2) * g[q];
      d[q] = d[q] * a + f3 * b;
      f3 = (d[q] + u3) * g[q];
      Transpose(f0, f1, f2, f3);
      Store(ring[0] + t, f0);
      Store(ring[1] + t, f1);
      Store(ring[2] + t, f2);
      Store(ring[3] + t, f3);
    }
  }
  for (int q = 0; q < Q; ++q) Store(damp + 4 * q, d[q]);
#endif
  for (; ready < run; ++ready) u[ready] = f.Step<BassCut>(x[ready]);
  for (; t < run; ++t) {
    for (int j = 0; j < 4 * Q; ++j) {
      const double s = at[j][t];
      damp[j] = damp[j] * a + s * b;
      at[j][t] = (damp[j] + u[t]) * gain[j];
    }
  }
  filter = f;
}

template <bool BassCut>
[[gnu::always_inline]] inline void CombQuartetsOf(int quartets, double* const* at, double* damp, const double* gain,
                                                  InputFilter& filter, const double* x, double* u, uint32_t run) {
  switch (quartets) {
    case 1:
      CombQuartets<1, BassCut>(at, damp, gain, filter, x, u, run);
      break;
    case 2:
      CombQuartets<2, BassCut>(at, damp, gain, filter, x, u, run);
      break;
    default:
      CombQuartets<3, BassCut>(at, damp, gain, filter, x, u, run);
      break;
  }
}

TSY_VECTOR_CLONES void RunCombQuartets(int quartets, bool bassCut, double* const* at, double* damp, const double* gain,
                                       InputFilter& filter, const double* x, double* u, uint32_t run) {
  if (bassCut) {
    CombQuartetsOf<true>(quartets, at, damp, gain, filter, x, u, run);
  } else {
    CombQuartetsOf<false>(quartets, at, damp, gain, filter, x, u, run);
  }
}

// The early reflections of one output: the input history as far back as
// each reflection (h_i[k] for frame k) and the gains in percent.
struct Reflections {
  const double* h3;
  const double* h2;
  const double* h1;
  double g3, g2, g1;
};

// out[k] = RoundToSample(e x gEarly + r[k] x gRev + x[k] x gDry), e the
// early reflections h3[k] x g3 + h2[k] x g2 + h1[k] x g1; where any value
// of the block lies outside the 16-bit range or on a half, the whole block
// is rounded by RoundToSample itself. The history holds 16-bit samples (or
// sums of two), so it needs no limiting, and the integer products are
// exact in doubles.
TSY_VECTOR_CLONES void ReverbOutputs(const Reflections& early, const double* __restrict r, const double* __restrict x,
                                     uint32_t count, double gEarly, double gRev, double gDry,
                                     int16_t* __restrict out) {
  const double* const h3 = early.h3;
  const double* const h2 = early.h2;
  const double* const h1 = early.h1;
  const double g3 = early.g3, g2 = early.g2, g1 = early.g1;
  uint32_t k = 0;
#if defined(__GNUC__)
  Mask4 odd = {};
  for (; k + 4 <= count; k += 4) {
    const Lanes4 e = Load<Lanes4>(h3 + k) * g3 + Load<Lanes4>(h2 + k) * g2 + Load<Lanes4>(h1 + k) * g1;
    RoundLanes(e * gEarly + Load<Lanes4>(r + k) * gRev + Load<Lanes4>(x + k) * gDry, odd, out + k);
  }
  if (AnyLane(odd)) k = 0;
#endif
  for (; k < count; ++k) {
    const double e = h3[k] * g3 + h2[k] * g2 + h1[k] * g1;
    out[k] = RoundToSample(e * gEarly + r[k] * gRev + x[k] * gDry);
  }
}

// The history entries of the block: xL[k] + xR[k], or xL[k] alone.
TSY_VECTOR_CLONES void HistoryOf(const double* __restrict xL, const double* __restrict xR, uint32_t count,
                                 double* __restrict h) {
  if (xR != nullptr) {
    for (uint32_t k = 0; k < count; ++k) h[k] = xL[k] + xR[k];
  } else {
    for (uint32_t k = 0; k < count; ++k) h[k] = xL[k];
  }
}

// The mid signal (xL[k] + xR[k]) x 0.5.
TSY_VECTOR_CLONES void MidOf(const double* __restrict xL, const double* __restrict xR, uint32_t count,
                             double* __restrict x) {
  for (uint32_t k = 0; k < count; ++k) x[k] = (xL[k] + xR[k]) * 0.5;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The block's inputs, and the combs' input before the filters: the one
// channel, or the mid of both.
template <bool Stereo>
void ReverbInput(ReverbBlock& block, SoundData* sound, uint32_t first, uint32_t count, uint32_t channel) {
  const uint32_t channels = sound->channels;
  if (const int16_t* window = WindowFrames(sound, first, count)) {
    ReadFrames(window, channels, channel, Stereo, count, 1.0, block.xL, block.xR);
  } else {
    for (uint32_t k = 0; k < count; ++k) {
      block.xL[k] = ReadSample(sound, first + k, Stereo ? 0 : channel);
      if constexpr (Stereo) block.xR[k] = ReadSample(sound, first + k, 1);
    }
  }
  if constexpr (Stereo) MidOf(block.xL, block.xR, count, block.x);
}

// The combs over the block's frames, cut where a ring wraps. One channel:
// every comb into shared. Both: combs 2 and up into shared, combs 0 and 1
// into left and their twins into right.
template <bool Stereo>
void ReverbCombs(ReverbState& st, ReverbBlock& block, uint32_t count) {
  const int rings = st.combCount + st.twinCount;
  const int quartets = (rings + 3) / 4;
  double* at[kMaxCombRings];
  for (int j = rings; j < 4 * quartets; ++j) at[j] = block.spare;
  for (uint32_t k = 0; k < count;) {
    uint32_t run = count - k;
    for (int j = 0; j < rings; ++j) run = std::min(run, static_cast<uint32_t>(st.length[j] - st.pos[j]));
    for (int j = 0; j < rings; ++j) at[j] = st.ring[j] + st.pos[j];
    CombSums(at, st.sharedGroups, run, block.shared + k);
    if constexpr (Stereo) {
      CombSums(at, st.leftGroups, run, block.left + k);
      CombSums(at, st.rightGroups, run, block.right + k);
    }
    RunCombQuartets(quartets, st.bassCut, at, st.damp, st.gain, st.filter, (Stereo ? block.x : block.xL) + k,
                    block.u + k, run);
    for (int j = 0; j < rings; ++j) {
      st.pos[j] += static_cast<int32_t>(run);
      if (st.pos[j] >= st.length[j]) st.pos[j] = 0;
    }
    k += run;
  }
}

// The pre-delay ring of P entries: frame k stores in[k] (plus other[k]
// where given) at the position, which then advances (wrapping to the
// start), and takes out the entry at the new position, P - 1 frames old
// (with P = 1 the value just stored). Between wraps the frames store and
// take out consecutive entries, each taken out one frame before it is
// stored over.
void PreDelay(double* ring, int32_t P, int32_t& pos, const double* __restrict in, const double* __restrict other,
              uint32_t count, double* __restrict out) {
  for (uint32_t k = 0; k < count;) {
    if (pos == P - 1) {
      ring[pos] = other != nullptr ? in[k] + other[k] : in[k];
      pos = 0;
      out[k] = ring[0];
      ++k;
      continue;
    }
    const uint32_t n = std::min(count - k, static_cast<uint32_t>(P - 1 - pos));
    std::memcpy(out + k, ring + pos + 1, n * sizeof(double));
    double* const to = ring + pos;
    if (other != nullptr) {
      for (uint32_t i = 0; i < n; ++i) to[i] = in[k + i] + other[k + i];
    } else {
      std::memcpy(to, in + k, n * sizeof(double));
    }
    pos += static_cast<int32_t>(n);
    k += n;
  }
}

// The pre-delay, the early reflections and the output of the block.
template <bool Stereo>
void ReverbOutput(ReverbState& st, ReverbBlock& block, SoundData* sound, uint32_t first, uint32_t count,
                  uint32_t channel) {
  int32_t pos = st.prePos;
  if constexpr (Stereo) {
    PreDelay(st.preL, st.P, pos, block.shared, block.left, count, block.rL);
    pos = st.prePos;
    PreDelay(st.preR, st.P, pos, block.shared, block.right, count, block.rR);
  } else {
    PreDelay(st.preL, st.P, pos, block.shared, nullptr, count, block.rL);
  }
  st.prePos = pos;

  // The block's history after the H frames before it, where frame k finds
  // the input E frames back at h[k - E].
  if (st.histEnd + count > st.H + kHistoryRoom) {
    std::memmove(st.hist, st.hist + st.histEnd - st.H, static_cast<size_t>(st.H) * sizeof(double));
    st.histEnd = st.H;
  }
  const double* const h = st.hist + st.histEnd;
  HistoryOf(block.xL, Stereo ? block.xR : nullptr, count, st.hist + st.histEnd);
  st.histEnd += static_cast<int32_t>(count);
  const EarlyTaps& t = st.early;
  const Reflections left = {h - t.delay[2], h - t.delay[1], h - t.delay[0], double(t.gainL[2]), double(t.gainL[1]),
                            double(t.gainL[0])};
  ReverbOutputs(left, block.rL, block.xL, count, st.gEarly, st.gRev, st.gDry, block.outL);
  if constexpr (Stereo) {
    const Reflections right = {h - t.delay[2], h - t.delay[1], h - t.delay[0], double(t.gainR[2]), double(t.gainR[1]),
                               double(t.gainR[0])};
    ReverbOutputs(right, block.rR, block.xR, count, st.gEarly, st.gRev, st.gDry, block.outR);
  }

  const uint32_t channels = sound->channels;
  if (int16_t* window = WindowFrames(sound, first, count)) {
    WriteFrames(window, channels, channel, Stereo, count, block.outL, block.outR);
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
    // The progress rule is kept frame by frame: a cancel ends the block
    // before the frame at which it came.
    bool cancelled = false;
    const uint32_t count = progress.StepFrames(start, std::min(kBlock, frames - start), &cancelled);
    ReverbInput<Stereo>(block, sound, first + start, count, Stereo ? 0 : channel);
    ReverbCombs<Stereo>(st, block, count);
    ReverbOutput<Stereo>(st, block, sound, first + start, count, Stereo ? 0 : channel);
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
  if (stereo) {
    st.sharedGroups = GroupCombs(st.twinCount, st.combCount);
    st.leftGroups = GroupCombs(0, st.twinCount);
    st.rightGroups = GroupCombs(st.combCount, rings);
  } else {
    st.sharedGroups = GroupCombs(0, st.combCount);
  }
  st.P = PreDelayLength(R, p.preDelay);
  doubles += static_cast<uint64_t>(st.P) * (stereo ? 2 : 1);
  st.early = ComputeEarlyTaps(&setup, R, stereo);
  st.H = st.early.delay[2];

  // The rings, the pre-delay and the history in one block, the working
  // arrays of a block of frames in another.
  st.histEnd = st.H;
  doubles += static_cast<uint64_t>(st.H) + kHistoryRoom;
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

  st.filter.a = 0.0;
  if (p.highCut != 0 && static_cast<uint32_t>(p.highCutFrequency) < R)
    st.filter.a = tsymath::Exp(-dsp::kFourPi * p.highCutFrequency / R);
  st.filter.b = 1.0 - st.filter.a;

  st.bassCut = p.lowCut != 0;
  if (st.bassCut) {
    double f = static_cast<double>(p.lowCutFrequency) / R;
    f = f < 0.011337868480725623 ? f * 0.45454545454545453 : f * 0.30303030303030304;
    st.filter.bass = DesignBassResonator(f, 0.1);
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
