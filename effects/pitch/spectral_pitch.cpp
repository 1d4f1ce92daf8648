// The spectral pitch engine.
//
//   input --> window (Hann, sinc-folded when longer than N) --> FFT
//         --> per bin: amplitude, frequency from the phase change per hop
//         --> oscillator bank at frequency x P, amplitude ramped over a hop
//         --> output, then the rescale pass to the input's peak
#include "effects/pitch/spectral_pitch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if defined(__x86_64__) && defined(__ELF__)
#include <immintrin.h>
#define TSY_SPECTRAL_WIDE 1
#endif

#include "frame/dsp.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "frame/vector_lanes.h"

namespace {

using dsp::kPi;
using dsp::kTwoPi;
constexpr int32_t kTableSize = 8192;
constexpr int32_t kMaxLanes = 8;  // the widest oscillator bank's vector (RunBank8)
// Frames read and handed to the analysers ahead of the bank: the slots of
// the ring between them.
constexpr int32_t kAheadFrames = 64;
// Frames handed to the bank threads and not yet written: the slots of the
// ring between them.
constexpr int32_t kBankFrames = 32;
// Analysers or bank threads of a run, at most each; trackers (and slices
// of the bins), at most; all of them by default, at most.
constexpr int32_t kMaxCrew = 4;
constexpr int32_t kMaxSlices = 2;
constexpr uint32_t kMaxHelpers = 7;
// Frames handed to the trackers before the calling thread waits for them.
constexpr uint64_t kTrackLag = 8;

constexpr const char* kSpectralName = "Pitch Shift";
constexpr const char* kRescaleName = "Reconstructing";

// The work storage of one run.
struct SpectralWork {
  double* window = nullptr;
  double* input = nullptr;
  double* transform = nullptr;
  // What carries from frame to frame for each bin.
  double* lastAmplitude = nullptr;
  double* oscPhase = nullptr;
  double* lastPhase = nullptr;
  double* amplitude = nullptr;  // the bins' amplitudes while a frame is converted
  float* table = nullptr;
  // The ring of frames between the reader and the analysis: each slot's
  // input frame (Nw samples) and, once analysed, its bins (amplitude,
  // phase).
  double* slotSamples = nullptr;
  double* slotBins = nullptr;
};

void FreeWork(SpectralWork* w) {
  std::free(w->window);
  std::free(w->input);
  std::free(w->transform);
  std::free(w->lastAmplitude);
  std::free(w->oscPhase);
  std::free(w->lastPhase);
  std::free(w->table);
  std::free(w->amplitude);
  std::free(w->slotSamples);
  std::free(w->slotBins);
  *w = {};
}

template <typename T>
T* AllocZero(int32_t count) {
  return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

bool AllocWork(SpectralWork* w, int32_t n, int32_t nw) {
  w->window = AllocZero<double>(nw);
  w->input = AllocZero<double>(nw);
  w->transform = AllocZero<double>(n);
  w->lastAmplitude = AllocZero<double>(n + 1);
  w->oscPhase = AllocZero<double>(n + 1);
  w->lastPhase = AllocZero<double>(n / 2 + 1);
  w->table = AllocZero<float>(kTableSize);
  w->amplitude = AllocZero<double>(n / 2 + 1);
  w->slotSamples = AllocZero<double>(kAheadFrames * nw);
  w->slotBins = AllocZero<double>(kAheadFrames * (n + 2));
  return w->window && w->input && w->transform && w->lastAmplitude && w->oscPhase && w->lastPhase && w->table &&
         w->amplitude && w->slotSamples && w->slotBins;
}

void ZeroChannelState(SpectralWork* w, int32_t n, int32_t nw) {
  for (int32_t i = 0; i < nw; ++i) w->input[i] = 0.0;
  for (int32_t i = 0; i < n; ++i) w->transform[i] = 0.0;
  for (int32_t i = 0; i < n + 1; ++i) w->lastAmplitude[i] = w->oscPhase[i] = 0.0;
  for (int32_t i = 0; i <= n / 2; ++i) w->lastPhase[i] = 0.0;
}

void MakeWindow(double* a, int32_t n, int32_t nw) {
  for (int32_t i = 0; i < nw; ++i) a[i] = 0.5 - 0.5 * tsymath::Cos(kTwoPi * i / (nw - 1));
  if (nw > n) {
    for (int32_t i = 0; i < nw; ++i) {
      const double x = i - (nw - 1) / 2.0;
      if (x != 0.0) a[i] *= n * tsymath::Sin(kPi * x / n) / (kPi * x);
    }
  }
  double sum = 0.0;
  for (int32_t i = 0; i < nw; ++i) sum += a[i];
  if (sum != 0.0) {
    for (int32_t i = 0; i < nw; ++i) a[i] *= 2.0 / sum;
  }
}

// The oscillator bank. Each oscillator adds a x table[trunc(position)] to
// out[i] for i < samples, then advances its position by its increment,
// wrapped into 0 .. 8192 by whole table lengths, and its amplitude a by its
// step. Every out[i] takes the oscillators' terms one after another in the
// order given, whatever form runs: the sums round as the plain loop's do.
//
// The wide forms run one oscillator per vector lane, so that each lane's
// position and ramp keep their own serial sums, and turn the lanes' terms
// for a run of samples into one vector per oscillator before adding them
// to out[i .. i + lanes) in the lanes' order. They wrap a position with
// one subtraction and one addition of 8192, which is what the plain loop's
// repeated ones come to while the position starts in 0 .. 8192 and
// |increment| is at most 8191: a group of lanes with a larger or undefined
// increment goes through the plain loop. Unused lanes carry amplitude and
// step 0 and add zeros.
//
// A position's step: advanced by its increment, wrapped by whole table
// lengths.
inline double Advance(double position, double increment) {
  position += increment;
  while (position >= kTableSize) position -= kTableSize;
  while (position < 0.0) position += kTableSize;
  return position;
}

void RunOscillator(const float* table, double* out, int32_t samples, double* positionAt, double increment, double a,
                   double step) {
  double position = *positionAt;
  for (int32_t i = 0; i < samples; ++i) {
    int32_t index = static_cast<int32_t>(position);
    if (index < 0) index = 0;
    if (index > kTableSize - 1) index = kTableSize - 1;
    out[i] += a * table[index];
    position = Advance(position, increment);
    a += step;
  }
  *positionAt = position;
}

struct BankLanes {
  double* position;
  const double* increment;
  const double* amplitude;
  const double* step;
  int32_t sounding;  // the oscillators
  int32_t count;     // they and the unused lanes: a whole number of groups of kMaxLanes
};

void RunPlain(const float* table, double* out, int32_t samples, int32_t from, int32_t to, const BankLanes& bank) {
  for (int32_t k = from; k < to; ++k) {
    RunOscillator(table, out, samples, &bank.position[k], bank.increment[k], bank.amplitude[k], bank.step[k]);
  }
}

// The positions alone of lanes from .. to - 1, as RunPlain leaves them.
void AdvancePlain(int32_t samples, int32_t from, int32_t to, const BankLanes& bank) {
  for (int32_t k = from; k < to; ++k) {
    double position = bank.position[k];
    for (int32_t i = 0; i < samples; ++i) position = Advance(position, bank.increment[k]);
    bank.position[k] = position;
  }
}

#ifdef TSY_SPECTRAL_WIDE
bool OneWrapIsExact(const double* increment, int32_t lanes) {
  for (int32_t l = 0; l < lanes; ++l) {
    if (!(std::fabs(increment[l]) <= kTableSize - 1)) return false;
  }
  return true;
}

bool Rising(const double* increment, int32_t lanes) {
  for (int32_t l = 0; l < lanes; ++l) {
    if (!(increment[l] >= 0.0)) return false;
  }
  return true;
}

// GCC 12 sees the placeholder operand of its AVX-512 intrinsics as possibly
// uninitialised once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The wide forms take one or two groups of lanes through the samples side
// by side: a lane's position is a chain of dependent steps from sample to
// sample, and two independent chains keep the vector unit busy while each
// waits. The wrap's two candidates are formed from the advanced position
// together and one of the three is kept (position + 8192 can only be
// wanted when position - 8192 is not). When every increment of the groups
// is in 0 .. 8191 (rising positions, the usual case), a position stays in
// 0 .. 8192 exclusive from its start in 0 .. 8191: it never needs the
// addition, nor its index the limit.
struct Oscillators8 {
  __m512d position, a, increment, step;
};

// A position's step with one wrap, eight lanes.
template <bool kRising>
__attribute__((target("avx512f"), always_inline)) inline __m512d Advance8(__m512d position, __m512d increment) {
  const __m512d size = _mm512_set1_pd(kTableSize);
  const __m512d p = _mm512_add_pd(position, increment);
  if (kRising) return _mm512_mask_sub_pd(p, _mm512_cmp_pd_mask(p, size, _CMP_GE_OQ), p, size);
  const __m512d kept = _mm512_mask_mov_pd(p, _mm512_cmp_pd_mask(p, size, _CMP_GE_OQ), _mm512_sub_pd(p, size));
  return _mm512_mask_mov_pd(kept, _mm512_cmp_pd_mask(p, _mm512_setzero_pd(), _CMP_LT_OQ), _mm512_add_pd(p, size));
}

template <bool kRising>
__attribute__((target("avx512f"), always_inline)) inline __m512d Next8(const float* table, Oscillators8& l) {
  __m256i index = _mm512_cvttpd_epi32(l.position);
  if (!kRising) index = _mm256_min_epi32(index, _mm256_set1_epi32(kTableSize - 1));
  const __m512d term = _mm512_mul_pd(l.a, _mm512_cvtps_pd(_mm256_i32gather_ps(table, index, 4)));
  l.position = Advance8<kRising>(l.position, l.increment);
  l.a = _mm512_add_pd(l.a, l.step);
  return term;
}

// Rows r[s] (sample s of eight lanes) to columns (lane l's eight samples),
// added to sum in the lanes' order.
__attribute__((target("avx512f"), always_inline)) inline __m512d AddColumns8(__m512d sum, const __m512d* r) {
  __m512d t[8], u[8];
#pragma GCC unroll 8
  for (int s = 0; s < 8; s += 2) {
    t[s] = _mm512_unpacklo_pd(r[s], r[s + 1]);
    t[s + 1] = _mm512_unpackhi_pd(r[s], r[s + 1]);
  }
#pragma GCC unroll 8
  for (int s = 0; s < 8; s += 4) {
    u[s] = _mm512_shuffle_f64x2(t[s], t[s + 2], 0x88);
    u[s + 1] = _mm512_shuffle_f64x2(t[s], t[s + 2], 0xDD);
    u[s + 2] = _mm512_shuffle_f64x2(t[s + 1], t[s + 3], 0x88);
    u[s + 3] = _mm512_shuffle_f64x2(t[s + 1], t[s + 3], 0xDD);
  }
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[0], u[4], 0x88));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[2], u[6], 0x88));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[1], u[5], 0x88));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[3], u[7], 0x88));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[0], u[4], 0xDD));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[2], u[6], 0xDD));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[1], u[5], 0xDD));
  sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u[3], u[7], 0xDD));
  return sum;
}

template <int kGroups, bool kRising>
__attribute__((target("avx512f"))) void RunGroups8(const float* table, double* out, int32_t samples,
                                                   const BankLanes& bank, int32_t g) {
  Oscillators8 lanes[kGroups];
  for (int h = 0; h < kGroups; ++h) {
    const int32_t at = g + 8 * h;
    lanes[h] = {_mm512_loadu_pd(bank.position + at), _mm512_loadu_pd(bank.amplitude + at),
                _mm512_loadu_pd(bank.increment + at), _mm512_loadu_pd(bank.step + at)};
  }
  int32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    __m512d r[kGroups][8];
#pragma GCC unroll 8
    for (int s = 0; s < 8; ++s) {
#pragma GCC unroll 2
      for (int h = 0; h < kGroups; ++h) r[h][s] = Next8<kRising>(table, lanes[h]);
    }
    __m512d sum = _mm512_loadu_pd(out + i);
#pragma GCC unroll 2
    for (int h = 0; h < kGroups; ++h) sum = AddColumns8(sum, r[h]);
    _mm512_storeu_pd(out + i, sum);
  }
  for (; i < samples; ++i) {
    for (int h = 0; h < kGroups; ++h) {
      double terms[8];
      _mm512_storeu_pd(terms, Next8<kRising>(table, lanes[h]));
      for (int l = 0; l < 8; ++l) out[i] += terms[l];
    }
  }
  for (int h = 0; h < kGroups; ++h) _mm512_storeu_pd(bank.position + g + 8 * h, lanes[h].position);
}

// Eight oscillators a lane group (AVX-512).
template <int kGroups, bool kRising>
struct Groups8 {
  static void Run(const float* table, double* out, int32_t samples, const BankLanes& bank, int32_t g) {
    RunGroups8<kGroups, kRising>(table, out, samples, bank, g);
  }
};

// Four oscillators a lane group (AVX2), two groups side by side.
struct Oscillators4 {
  __m256d position, a, increment, step;
};

template <bool kRising>
__attribute__((target("avx2"), always_inline)) inline __m256d Advance4(__m256d position, __m256d increment) {
  const __m256d size = _mm256_set1_pd(kTableSize);
  const __m256d p = _mm256_add_pd(position, increment);
  const __m256d kept = _mm256_blendv_pd(p, _mm256_sub_pd(p, size), _mm256_cmp_pd(p, size, _CMP_GE_OQ));
  if (kRising) return kept;
  return _mm256_blendv_pd(kept, _mm256_add_pd(p, size), _mm256_cmp_pd(p, _mm256_setzero_pd(), _CMP_LT_OQ));
}

template <bool kRising>
__attribute__((target("avx2"), always_inline)) inline __m256d Next4(const float* table, Oscillators4& l) {
  __m128i index = _mm256_cvttpd_epi32(l.position);
  if (!kRising) index = _mm_min_epi32(index, _mm_set1_epi32(kTableSize - 1));
  const __m256d term = _mm256_mul_pd(l.a, _mm256_cvtps_pd(_mm_i32gather_ps(table, index, 4)));
  l.position = Advance4<kRising>(l.position, l.increment);
  l.a = _mm256_add_pd(l.a, l.step);
  return term;
}

__attribute__((target("avx2"), always_inline)) inline __m256d AddColumns4(__m256d sum, const __m256d* r) {
  const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t0, t2, 0x20));
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t1, t3, 0x20));
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t0, t2, 0x31));
  sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t1, t3, 0x31));
  return sum;
}

template <int kGroups, bool kRising>
__attribute__((target("avx2"))) void RunGroups4(const float* table, double* out, int32_t samples, const BankLanes& bank,
                                                int32_t g) {
  Oscillators4 lanes[kGroups];
  for (int h = 0; h < kGroups; ++h) {
    const int32_t at = g + 4 * h;
    lanes[h] = {_mm256_loadu_pd(bank.position + at), _mm256_loadu_pd(bank.amplitude + at),
                _mm256_loadu_pd(bank.increment + at), _mm256_loadu_pd(bank.step + at)};
  }
  int32_t i = 0;
  for (; i + 4 <= samples; i += 4) {
    __m256d r[kGroups][4];
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
#pragma GCC unroll 2
      for (int h = 0; h < kGroups; ++h) r[h][s] = Next4<kRising>(table, lanes[h]);
    }
    __m256d sum = _mm256_loadu_pd(out + i);
#pragma GCC unroll 2
    for (int h = 0; h < kGroups; ++h) sum = AddColumns4(sum, r[h]);
    _mm256_storeu_pd(out + i, sum);
  }
  for (; i < samples; ++i) {
    for (int h = 0; h < kGroups; ++h) {
      double terms[4];
      _mm256_storeu_pd(terms, Next4<kRising>(table, lanes[h]));
      for (int l = 0; l < 4; ++l) out[i] += terms[l];
    }
  }
  for (int h = 0; h < kGroups; ++h) _mm256_storeu_pd(bank.position + g + 4 * h, lanes[h].position);
}

template <int kGroups, bool kRising>
struct Groups4 {
  static void Run(const float* table, double* out, int32_t samples, const BankLanes& bank, int32_t g) {
    RunGroups4<kGroups, kRising>(table, out, samples, bank, g);
  }
};

// The groups of kLanes oscillators in order: a group with an increment
// beyond the one-wrap bound through the plain loop, otherwise two groups
// side by side where there are two (rising or not), else one.
template <int kLanes, template <int, bool> class Groups>
void RunGroups(const float* table, double* out, int32_t samples, const BankLanes& bank) {
  int32_t g = 0;
  while (g < bank.count) {
    if (!OneWrapIsExact(bank.increment + g, kLanes)) {
      RunPlain(table, out, samples, g, g + kLanes, bank);
      g += kLanes;
    } else if (g + 2 * kLanes <= bank.count && OneWrapIsExact(bank.increment + g + kLanes, kLanes)) {
      if (Rising(bank.increment + g, 2 * kLanes)) {
        Groups<2, true>::Run(table, out, samples, bank, g);
      } else {
        Groups<2, false>::Run(table, out, samples, bank, g);
      }
      g += 2 * kLanes;
    } else {
      Groups<1, false>::Run(table, out, samples, bank, g);
      g += kLanes;
    }
  }
}

void RunBank8(const float* table, double* out, int32_t samples, const BankLanes& bank) {
  RunGroups<8, Groups8>(table, out, samples, bank);
}

void RunBank4(const float* table, double* out, int32_t samples, const BankLanes& bank) {
  RunGroups<4, Groups4>(table, out, samples, bank);
}

// The positions alone of kGroups groups of lanes within the one-wrap
// bound, side by side through the samples: a position's chain of steps is
// serial, the groups' chains are independent, so the vector unit need not
// wait for one.
template <int kGroups, bool kRising>
__attribute__((target("avx512f"))) void AdvanceBlock8(int32_t samples, double* position, const double* increment) {
  __m512d p[kGroups], step[kGroups];
  for (int h = 0; h < kGroups; ++h) {
    p[h] = _mm512_loadu_pd(position + 8 * h);
    step[h] = _mm512_loadu_pd(increment + 8 * h);
  }
  for (int32_t i = 0; i < samples; ++i) {
#pragma GCC unroll 8
    for (int h = 0; h < kGroups; ++h) p[h] = Advance8<kRising>(p[h], step[h]);
  }
  for (int h = 0; h < kGroups; ++h) _mm512_storeu_pd(position + 8 * h, p[h]);
}

template <int kGroups, bool kRising>
__attribute__((target("avx2"))) void AdvanceBlock4(int32_t samples, double* position, const double* increment) {
  __m256d p[kGroups], step[kGroups];
  for (int h = 0; h < kGroups; ++h) {
    p[h] = _mm256_loadu_pd(position + 4 * h);
    step[h] = _mm256_loadu_pd(increment + 4 * h);
  }
  for (int32_t i = 0; i < samples; ++i) {
#pragma GCC unroll 4
    for (int h = 0; h < kGroups; ++h) p[h] = Advance4<kRising>(p[h], step[h]);
  }
  for (int h = 0; h < kGroups; ++h) _mm256_storeu_pd(position + 4 * h, p[h]);
}

using AdvanceBlock = void (*)(int32_t samples, double* position, const double* increment);

// Blocks of 1 .. kMost groups, rising or not.
template <int kMost, template <int, bool> class Block>
struct AdvanceBlocks {
  template <size_t... kIndex>
  static constexpr std::array<std::array<AdvanceBlock, kMost>, 2> Make(std::index_sequence<kIndex...>) {
    return {{{Block<kIndex + 1, false>::kRun...}, {Block<kIndex + 1, true>::kRun...}}};
  }
  static constexpr std::array<std::array<AdvanceBlock, kMost>, 2> kTable = Make(std::make_index_sequence<kMost>{});
};

template <int kGroups, bool kRising>
struct Block8 {
  static constexpr AdvanceBlock kRun = AdvanceBlock8<kGroups, kRising>;
};
template <int kGroups, bool kRising>
struct Block4 {
  static constexpr AdvanceBlock kRun = AdvanceBlock4<kGroups, kRising>;
};

// A run of `groups` consecutive groups within the one-wrap bound, in
// blocks of at most kMost.
template <int kLanes, int kMost, template <int, bool> class Block>
void AdvanceRun(int32_t samples, double* position, const double* increment, int32_t groups) {
  const auto& blocks = AdvanceBlocks<kMost, Block>::kTable[Rising(increment, groups * kLanes) ? 1 : 0];
  for (int32_t g = 0; g < groups; g += kMost) {
    const int32_t size = std::min(kMost, groups - g);
    blocks[size - 1](samples, position + g * kLanes, increment + g * kLanes);
  }
}

// The positions alone, as the bank of kLanes a group leaves them: a group
// beyond the one-wrap bound by AdvancePlain, each run of groups within it
// by kRun (rising or not: for rising lanes the two forms are the same
// steps).
template <int kLanes, void (*kRun)(int32_t, double*, const double*, int32_t)>
void AdvanceGroups(int32_t samples, const BankLanes& bank) {
  int32_t g = 0;
  while (g < bank.count) {
    if (!OneWrapIsExact(bank.increment + g, kLanes)) {
      AdvancePlain(samples, g, g + kLanes, bank);
      g += kLanes;
      continue;
    }
    int32_t end = g + kLanes;
    while (end < bank.count && OneWrapIsExact(bank.increment + end, kLanes)) end += kLanes;
    kRun(samples, bank.position + g, bank.increment + g, (end - g) / kLanes);
    g = end;
  }
}
#pragma GCC diagnostic pop
#endif

using BankRunner = void (*)(const float* table, double* out, int32_t samples, const BankLanes& bank);
// Leaves in bank.position what the bank leaves there, adding nothing.
using PositionRunner = void (*)(int32_t samples, const BankLanes& bank);

void RunBankPlain(const float* table, double* out, int32_t samples, const BankLanes& bank) {
  RunPlain(table, out, samples, 0, bank.sounding, bank);
}

void AdvanceBankPlain(int32_t samples, const BankLanes& bank) { AdvancePlain(samples, 0, bank.sounding, bank); }

SpectralBankForm g_bankForm = SpectralBankForm::kWidest;

bool CanRun(SpectralBankForm form) {
  switch (form) {
    case SpectralBankForm::kWidest:
    case SpectralBankForm::kPlain:
      return true;
    case SpectralBankForm::kEight:
#ifdef TSY_SPECTRAL_WIDE
      return __builtin_cpu_supports("avx512f");
#else
      return false;
#endif
    case SpectralBankForm::kFour:
#ifdef TSY_SPECTRAL_WIDE
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

struct BankForm {
  BankRunner run;
  PositionRunner advance;
};

// The chosen form, or the widest the processor runs.
BankForm ChooseBank() {
#ifdef TSY_SPECTRAL_WIDE
  constexpr BankForm kEight = {RunBank8, AdvanceGroups<8, AdvanceRun<8, 8, Block8>>};
  constexpr BankForm kFour = {RunBank4, AdvanceGroups<4, AdvanceRun<4, 4, Block4>>};
  if (g_bankForm == SpectralBankForm::kEight) return kEight;
  if (g_bankForm == SpectralBankForm::kFour) return kFour;
  if (g_bankForm == SpectralBankForm::kWidest) {
    if (CanRun(SpectralBankForm::kEight)) return kEight;
    if (CanRun(SpectralBankForm::kFour)) return kFour;
  }
#endif
  return {RunBankPlain, AdvanceBankPlain};
}

// A bin's amplitude, hypot(re, im); hypot(x, +-0) is |x| and hypot(+-0, y)
// is |y|, exactly.
double Amplitude(double re, double im) {
  return im == 0.0 ? std::fabs(re) : re == 0.0 ? std::fabs(im) : tsymath::Hypot(re, im);
}

#ifdef TSY_SPECTRAL_WIDE
// The amplitudes of bins 1 .. count - 1 (transform[2k], transform[2k + 1])
// four at a time, into amplitude[k]. For parts whose magnitudes lie within
// 2^-400 .. 2^400 and are less than 2^54 apart, these are the steps of GNU
// libc's hypot (2.35 and later, its form without fused multiply-add): with
// x the larger and y the smaller magnitude, h = sqrt(x x + y y), corrected
// once by (t1 + t2) / 2h, with one of two forms of t1 and t2 as h <= 2y;
// so the results are those of tsymath::Hypot, which takes the same steps,
// as the engine's test checks. Other bins go to it one by one.
__attribute__((target("avx2"))) void Amplitudes(const double* transform, int32_t count, double* amplitude) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d four = _mm256_set1_pd(4.0);
  int32_t k = 1;
  for (; k + 4 <= count; k += 4) {
    const __m256d lo = _mm256_loadu_pd(transform + 2 * k);
    const __m256d hi = _mm256_loadu_pd(transform + 2 * k + 4);
    // The unpacked lanes hold bins k, k + 2, k + 1, k + 3; put them in order.
    const __m256d x = _mm256_and_pd(_mm256_permute4x64_pd(_mm256_unpacklo_pd(lo, hi), 0xD8), magnitude);
    const __m256d y = _mm256_and_pd(_mm256_permute4x64_pd(_mm256_unpackhi_pd(lo, hi), 0xD8), magnitude);
    const __m256d swap = _mm256_cmp_pd(x, y, _CMP_LT_OQ);
    const __m256d ax = _mm256_blendv_pd(x, y, swap);
    const __m256d ay = _mm256_blendv_pd(y, x, swap);
    const __m256d inside = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ax, _mm256_set1_pd(0x1p+400), _CMP_LT_OQ),
                                                       _mm256_cmp_pd(ay, _mm256_set1_pd(0x1p-400), _CMP_GT_OQ)),
                                         _mm256_cmp_pd(ay, _mm256_mul_pd(ax, _mm256_set1_pd(0x1p-54)), _CMP_GT_OQ));
    const __m256d h = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ax, ax), _mm256_mul_pd(ay, ay)));
    const __m256d near = _mm256_cmp_pd(h, _mm256_mul_pd(two, ay), _CMP_LE_OQ);
    const __m256d dy = _mm256_sub_pd(h, ay);
    const __m256d t1y = _mm256_mul_pd(ax, _mm256_sub_pd(_mm256_mul_pd(two, dy), ax));
    const __m256d t2y = _mm256_mul_pd(_mm256_sub_pd(dy, _mm256_mul_pd(two, _mm256_sub_pd(ax, ay))), dy);
    const __m256d dx = _mm256_sub_pd(h, ax);
    const __m256d t1x = _mm256_mul_pd(_mm256_mul_pd(two, dx), _mm256_sub_pd(ax, _mm256_mul_pd(two, ay)));
    const __m256d t2x =
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(four, dx), ay), ay), _mm256_mul_pd(dx, dx));
    const __m256d t1 = _mm256_blendv_pd(t1x, t1y, near);
    const __m256d t2 = _mm256_blendv_pd(t2x, t2y, near);
    _mm256_storeu_pd(amplitude + k, _mm256_sub_pd(h, _mm256_div_pd(_mm256_add_pd(t1, t2), _mm256_mul_pd(two, h))));
    const int outside = ~_mm256_movemask_pd(inside) & 0xF;
    if (outside != 0) {
      for (int l = 0; l < 4; ++l) {
        if (outside & (1 << l)) amplitude[k + l] = Amplitude(transform[2 * (k + l)], transform[2 * (k + l) + 1]);
      }
    }
  }
  for (; k < count; ++k) amplitude[k] = Amplitude(transform[2 * k], transform[2 * k + 1]);
}
#endif

int16_t Limit16(double v) {
  const double t = std::trunc(v);
  if (t > 32767.0) return 32767;
  if (t < -32768.0) return -32768;
  return static_cast<int16_t>(t);
}

// Scales the processed channels by inputPeak / outputPeak in thousandths.
int32_t RescaleRange(SoundData* sound, uint32_t first, uint32_t count, int32_t inputPeak, int32_t outputPeak) {
  if (outputPeak == 0) return 0;
  const int64_t gain = static_cast<int64_t>(std::trunc(static_cast<double>(inputPeak) / outputPeak * 1000.0));
  const uint32_t lo = sound->channelSelect >= 2 ? 0 : static_cast<uint32_t>(sound->channelSelect);
  const uint32_t hi = sound->channelSelect >= 2 ? 1 : lo;
  ProgressInitEx(nullptr, &ModuleProgress, kRescaleName, count);
  uint32_t since = 501;
  for (uint32_t i = 0; i < count; ++i) {
    if (since >= 501) {
      since = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, i, 1) == 0) {
        ProgressEnd(&ModuleProgress);
        return -1;
      }
    } else {
      ++since;
    }
    for (uint32_t ch = lo; ch <= hi; ++ch) {
      int64_t y = static_cast<int64_t>(ReadSample(sound, first + i, ch)) * gain / 1000;
      if (y > 32767) y = 32767;
      if (y < -32768) y = -32768;
      WriteSample(sound, first + i, ch, static_cast<int16_t>(y));
    }
  }
  ProgressEnd(&ModuleProgress);
  return 0;
}

// What every analyser of a run shares.
struct Analysis {
  const double* window;
  int32_t n, nw;
  int32_t oscillators;  // the bins that drive one
  bool wideAmplitudes;
};

// The storage of one analysing thread.
struct Analyser {
  double* transform = nullptr;
  double* amplitude = nullptr;
  void* fft = nullptr;
};

// One frame of Nw input samples starting at t: folded, transformed and
// converted into bins 0 .. oscillators - 1: amplitude, and the phase
// where the amplitude is not 0.
void AnalyseFrame(const Analysis& a, const Analyser& own, const double* input, int64_t t, double* bins) {
  const int32_t n = a.n, nw = a.nw;
  double* transform = own.transform;
  double* amplitude = own.amplitude;

  // Fold the windowed frame into N points, rotated so that the window's
  // centre is the phase reference: the bins of one steady partial then
  // drive their oscillators in phase (with the window's start as the
  // reference, neighbouring bins would run half a cycle apart and a
  // steady tone would largely cancel itself).
  for (int32_t i = 0; i < n; ++i) transform[i] = 0.0;
  int64_t start = t + nw / 2;
  while (start < 0) start += n;
  int32_t pos = static_cast<int32_t>(start % n);
  for (int32_t i = 0; i < nw;) {
    // One run of points up to the wrap from N to 0.
    const int32_t run = nw - i < n - pos ? nw - i : n - pos;
    double* to = transform + pos;
    const double* x = input + i;
    const double* win = a.window + i;
    int32_t j = 0;
    for (; j + 4 <= run; j += 4) {
      Lanes4 sum, xs, as;
      std::memcpy(&sum, to + j, sizeof(Lanes4));
      std::memcpy(&xs, x + j, sizeof(Lanes4));
      std::memcpy(&as, win + j, sizeof(Lanes4));
      sum += xs * as;
      std::memcpy(to + j, &sum, sizeof(Lanes4));
    }
    for (; j < run; ++j) to[j] += x[j] * win[j];
    i += run;
    pos = 0;
  }
  // A frame of zeros would transform to zeros (of either sign), whose
  // amplitudes are 0 all the same: it is left as it is.
  int32_t nonZero = 0;
  while (nonZero < n && transform[nonZero] == 0.0) ++nonZero;
  if (nonZero < n) TsSig_FFT(own.fft, transform, n, 1.0);

  // Only the bins that drive an oscillator are converted: the others'
  // amplitude, frequency and phase are never read. (Bin N2, whose
  // parts are element 1 and 0, never drives one.)
  amplitude[0] = std::fabs(transform[0]);
  if (a.wideAmplitudes) {
#ifdef TSY_SPECTRAL_WIDE
    Amplitudes(transform, a.oscillators, amplitude);
#endif
  } else {
    for (int32_t k = 1; k < a.oscillators; ++k) amplitude[k] = Amplitude(transform[2 * k], transform[2 * k + 1]);
  }
  for (int32_t k = 0; k < a.oscillators; ++k) {
    const double re = transform[2 * k];
    const double im = k == 0 ? 0.0 : transform[2 * k + 1];
    bins[2 * k] = amplitude[k];
    if (amplitude[k] != 0.0) bins[2 * k + 1] = -tsymath::Atan2(im, re);
  }
}

// A channel's range read D samples a frame, zeros once it is spent.
struct Reader {
  uint64_t inFrame;  // the next frame of the sound
  uint64_t end;
  int32_t marker = -1;  // none yet; then where the zeros start in the input buffer
};

// Shifts the next frame's D new samples into the input buffer of Nw and
// raises inputPeak; answers true for the channel's last frame.
bool ReadFrame(SoundData* sound, uint32_t ch, int32_t nw, int32_t d, Reader* r, double* input, int32_t* inputPeak) {
  if (r->marker < 0) r->marker = nw;
  std::memmove(input, input + d, static_cast<size_t>(nw - d) * sizeof(double));
  double* samples = input + (nw - d);
  std::fill(samples, samples + d, 0.0);
  if (r->marker == nw) {
    for (int32_t place = nw - d; place < nw; ++place) {
      if (r->inFrame < r->end) {
        const int16_t s = ReadSample(sound, static_cast<uint32_t>(r->inFrame), ch);
        samples[place - (nw - d)] = s;
        if (std::abs(static_cast<int32_t>(s)) > *inputPeak) *inputPeak = std::abs(static_cast<int32_t>(s));
      }
      ++r->inFrame;
      if (r->inFrame > r->end) {
        r->marker = place;
        break;
      }
    }
  }
  if (r->marker < nw) r->marker -= d;
  return r->marker <= 0;
}

// A frame in the ring, besides its samples and bins.
struct Slot {
  int64_t time;     // the frame's start relative to the range (t)
  uint64_t readTo;  // the reader's next frame of the sound after it
  bool last;        // the channel's last frame
};

// A count that one thread raises and the other waits to see pass a value.
// The waiter spins a little, then gives its processor to any other thread
// that is ready between its looks (where the processors are all busy, the
// thread it waits for may be one of those), then sleeps until the count
// passes its wake mark, which the raiser checks: a waiter that is behind
// can sleep through a batch of frames instead of being woken for each.
class alignas(64) Count {
 public:
  void Raise() {
    const uint64_t value = value_.fetch_add(1) + 1;
    if (sleepers_.load() > 0 && value > wakeMark_.load()) Wake();
  }
  // Until the count exceeds target (or stop is set); a sleep lasts until
  // it exceeds mark (at least target).
  void WaitAbove(uint64_t target, uint64_t mark, const std::atomic<bool>& stop) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int32_t i = 0;; ++i) {
      if (value_.load() > target || stop.load()) return;
      if (i < kPauses) {
        Pause();
      } else {
        std::this_thread::yield();
      }
      if (i % 16 == 15 && std::chrono::steady_clock::now() > until) break;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wakeMark_.store(mark);
    sleepers_.fetch_add(1);
    woken_.wait(lock, [&] { return value_.load() > mark || stop.load(); });
    sleepers_.fetch_sub(1);
  }
  uint64_t Value() const { return value_.load(); }
  bool Sleeping() const { return sleepers_.load() > 0; }
  void Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_.notify_all();
  }

 private:
  // Longer than the other thread takes for a frame or two, so that a
  // sleep means it is held up.
  static constexpr std::chrono::microseconds kSpin{50};
  // A few microseconds of pauses before the first yield.
  static constexpr int32_t kPauses = 256;
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
  std::atomic<uint64_t> value_{0};
  std::atomic<uint64_t> wakeMark_{0};
  std::atomic<int32_t> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable woken_;
};

// A thread that does one job a frame, for the frames handed to it in turn,
// until stopped.
class FrameThread {
 public:
  // The job for one frame (numbered from the run's first) on the crew's
  // thread number `thread`.
  using Job = std::function<void(uint64_t frame, int32_t thread)>;

  FrameThread() = default;
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;
  ~FrameThread() { Stop(); }

  // Its count-th frame is first + count x stride. False, and no thread,
  // when it cannot start.
  bool Start(const Job* job, int32_t index, uint64_t first, uint64_t stride) {
    try {
      thread_ = std::thread([=, this] { Run(*job, index, first, stride); });
    } catch (...) {
      return false;
    }
    return true;
  }
  // Its next frame is in place.
  void Hand() { handed_.Raise(); }
  // Until its count-th frame (from 0) is done; a sleep lasts until the
  // frames handed to it are, or the next batch.
  void WaitFor(uint64_t count, uint64_t batch) {
    if (done_.Value() > count) return;
    if (handed_.Sleeping()) handed_.Wake();
    const uint64_t last = handed_.Value() - 1;
    done_.WaitAbove(count, std::min<uint64_t>(last, count + batch), stop_);
  }
  // Once the frames handed to it are done.
  void Stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    handed_.Wake();
    thread_.join();
  }

 private:
  void Run(const Job& job, int32_t index, uint64_t first, uint64_t stride) {
    for (uint64_t count = 0;; ++count) {
      handed_.WaitAbove(count, count, stop_);
      if (handed_.Value() <= count) return;  // stopped
      job(first + count * stride, index);
      done_.Raise();
    }
  }

  Count handed_;
  Count done_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Threads that share a run's frames: each frame to one of them in turn
// (frame F to thread F mod the threads started), or to every one of them
// (each does its own part of it).
class FrameCrew {
 public:
  enum class Share { kInTurn, kEvery };

  // Starts `wanted` threads doing job, or none when one cannot start (the
  // frames are then the caller's to do).
  void Start(int32_t wanted, Share share, FrameThread::Job job) {
    job_ = std::move(job);
    every_ = share == Share::kEvery;
    while (started_ < wanted &&
           threads_[started_].Start(&job_, started_, every_ ? 0 : started_, every_ ? 1 : wanted)) {
      ++started_;
    }
    if (started_ < wanted) Stop();
  }
  int32_t started() const { return started_; }
  void Hand(uint64_t frame) {
    if (!every_) {
      threads_[frame % started_].Hand();
      return;
    }
    for (int32_t i = 0; i < started_; ++i) threads_[i].Hand();
  }
  // Until the frame is done.
  void WaitFor(uint64_t frame, uint64_t batch) {
    if (!every_) {
      threads_[frame % started_].WaitFor(frame / started_, batch);
      return;
    }
    for (int32_t i = 0; i < started_; ++i) threads_[i].WaitFor(frame, batch);
  }
  void Stop() {
    for (int32_t i = 0; i < started_; ++i) threads_[i].Stop();
    started_ = 0;
  }

 private:
  FrameThread::Job job_;
  FrameThread threads_[kMaxCrew];
  int32_t started_ = 0;
  bool every_ = false;
};

// The rules that turn a frame's bins into oscillators.
struct OscillatorRule {
  int32_t oscillators;  // the bins that drive one
  int32_t hop;          // I
  double binWidth;
  double changeScale;     // phase change to Hz
  double incrementScale;  // Hz to table places a sample, times P
  double incrementLimit;
  double threshold;
};

// Where oscillators go in the bank's lanes.
struct LaneArrays {
  double* position;
  double* increment;
  double* amplitude;
  double* step;
};

// Per bin from .. to - 1 the frequency from the phase change since the
// last frame; the oscillators that sound in this hop (a ramp from or to a
// non-zero amplitude) go to the lanes in bin order (their bins to `bin`),
// and unused lanes up to a whole number of groups; a silent one keeps its
// phase.
BankLanes SetOscillators(const OscillatorRule& rule, const double* bins, int32_t from, int32_t to, SpectralWork* w,
                         const LaneArrays& lanes, int32_t* bin) {
  int32_t sounding = 0;
  for (int32_t k = from; k < to; ++k) {
    double amplitude = bins[2 * k];
    double change = 0.0;
    if (amplitude != 0.0) {
      const double phase = bins[2 * k + 1];
      change = phase - w->lastPhase[k];
      w->lastPhase[k] = phase;
      // Into -pi .. pi by whole turns: the first turn of each loop without
      // a branch (the phases decide it, which a branch cannot foresee);
      // x - 0 and x + -0 are x, -0 included.
      change -= change > kPi ? kTwoPi : 0.0;
      while (change > kPi) change -= kTwoPi;
      change += change < -kPi ? kTwoPi : -0.0;
      while (change < -kPi) change += kTwoPi;
    }
    const double frequency = change * rule.changeScale + k * rule.binWidth;
    double increment = frequency * rule.incrementScale;
    if (increment > rule.incrementLimit) {
      increment = rule.incrementLimit;
      amplitude = 0.0;
    }
    if (amplitude < rule.threshold) amplitude = 0.0;
    const double a = w->lastAmplitude[k];
    const double step = (amplitude - a) / rule.hop;
    double position = w->oscPhase[k];
    if (position < 0.0) position = 0.0;
    if (position >= kTableSize) position = kTableSize - 1;
    if (a != 0.0 || step != 0.0) {
      bin[sounding] = k;
      lanes.position[sounding] = position;
      lanes.increment[sounding] = increment;
      lanes.amplitude[sounding] = a;
      lanes.step[sounding] = step;
      ++sounding;
    } else {
      w->oscPhase[k] = position;
    }
    w->lastAmplitude[k] = amplitude;
  }
  int32_t count = sounding;
  for (; count % kMaxLanes != 0; ++count) {
    lanes.position[count] = lanes.increment[count] = lanes.amplitude[count] = lanes.step[count] = 0.0;
  }
  return {lanes.position, lanes.increment, lanes.amplitude, lanes.step, sounding, count};
}

// The sounding oscillators' phases where the hop leaves their positions.
void KeepPhases(const double* position, const int32_t* bin, int32_t sounding, double* oscPhase) {
  for (int32_t j = 0; j < sounding; ++j) oscPhase[bin[j]] = position[j] > kTableSize - 1 ? kTableSize - 1 : position[j];
}

// A frame's oscillators as the bank takes them, in slices of ascending
// bins, and the I samples they add up to. Each slice's lanes are padded
// with unused ones, whose terms are +0: a sum that starts from +0 never
// becomes -0, so adding +0 leaves every sum as it was, and the frame's
// samples are those of its oscillators in one run of lanes. Only these I
// samples leave the output buffer of Nw: the bank adds to its first I
// places (at most Nw) and shifts them out, so the places after them are
// always 0 and each frame's samples are sums from 0.
struct BankFrame {
  LaneArrays lanes = {};  // the oscillators and a group of unused lanes per slice
  double* output = nullptr;
  int32_t sounding[kMaxSlices] = {};
  int32_t count[kMaxSlices] = {};  // the lanes of each slice
  bool written = false;            // its centre has reached the range: its samples are written
};

// A slice of the bins, from .. to - 1, and where the hop leaves the
// positions of those that sound.
struct Slice {
  int32_t from = 0, to = 0;
  int32_t offset = 0;  // its first lane in a frame's lanes
  int32_t* bin = nullptr;
  double* position = nullptr;
};

LaneArrays LanesFrom(const LaneArrays& lanes, int32_t offset) {
  return {lanes.position + offset, lanes.increment + offset, lanes.amplitude + offset, lanes.step + offset};
}

void RunBankFrame(BankRunner runBank, const float* table, int32_t samples, const Slice* slices, int32_t count,
                  BankFrame* f) {
  std::fill(f->output, f->output + samples, 0.0);
  for (int32_t s = 0; s < count; ++s) {
    const LaneArrays lanes = LanesFrom(f->lanes, slices[s].offset);
    runBank(table, f->output, samples,
            {lanes.position, lanes.increment, lanes.amplitude, lanes.step, f->sounding[s], f->count[s]});
  }
}

// The threads besides the calling one that a run starts.
struct ThreadPlan {
  int32_t analysers;
  int32_t trackers;
  int32_t banks;
};

SpectralThreads g_threads = kSpectralThreadsByCores;

// By the helpers besides the calling thread, up to kMaxHelpers. Per frame
// the analysis costs about half the bank, the trackers' steps (the last
// frame's phases and amplitudes, the positions a hop leaves) about two
// fifths; the calling thread reads, writes and hands frames over.
constexpr ThreadPlan kPlans[kMaxHelpers + 1] = {
    {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 2}, {2, 0, 2}, {2, 1, 2}, {2, 1, 3}, {2, 2, 3},
};

// Reading ahead is what one pass does when the output never overtakes the
// input (I at most D): every sample is read before its place is written,
// however late. None on a single processor.
ThreadPlan PlanThreads(bool readAhead) {
  if (!readAhead) return {0, 0, 0};
  const uint32_t cores = std::thread::hardware_concurrency();
  ThreadPlan plan = kPlans[cores < 2 ? 0 : std::min<uint32_t>(cores - 1, kMaxHelpers)];
  if (g_threads.analysers >= 0) plan.analysers = std::min(g_threads.analysers, kMaxCrew);
  if (g_threads.trackers >= 0) plan.trackers = std::min(g_threads.trackers, kMaxSlices);
  if (g_threads.banks >= 0) plan.banks = std::min(g_threads.banks, kMaxCrew);
  return plan;
}

// One run of the engine over a range: its storage, its threads and what
// carries from frame to frame. A frame's transform, amplitudes and phases
// depend on its input samples alone, so analysers work them out up to
// kAheadFrames frames ahead. Each bin's phase, amplitude and oscillator
// position carry from frame to frame, independently of the other bins':
// trackers take a slice of the bins each through the frames in order,
// working out where the hop leaves each position without adding a term.
// The bank's sums do not carry, so bank threads run the frames' banks in
// turn, and a frame's samples are written up to kBankFrames - 1 frames
// later. The host's samples, the output, progress and cancel stay on the
// calling thread, which hands the frames from stage to stage; each frame's
// arithmetic is the same on whichever thread it runs.
class SpectralRun {
 public:
  SpectralRun(SoundData* sound, const SpectralParams& params, uint32_t first, uint32_t count)
      : sound_(sound),
        n_(params.fftSize / 2 * 2),
        nw_(params.windowSize),
        d_(params.analysisHop),
        samples_(std::min(params.synthesisHop, params.windowSize)),
        first_(first),
        end_(static_cast<uint64_t>(first) + count) {
    const double p = params.pitchFactor;
    const double rate = sound->sampleRate;
    const int32_t n2 = n_ / 2;
    rule_ = {p > 1.0 ? static_cast<int32_t>(std::trunc(n2 / p)) : n2,
             params.synthesisHop,
             rate / (2.0 * n2),
             rate / (d_ * kTwoPi),
             p / rate * kTableSize,
             rate * 0.5 - 1.0,
             params.threshold / 1000.0};
  }
  SpectralRun(const SpectralRun&) = delete;
  SpectralRun& operator=(const SpectralRun&) = delete;
  ~SpectralRun() {
    Stop();
    FreeWork(&w_);
    for (int32_t i = 0; i < kMaxCrew; ++i) {
      if (i > 0) {
        std::free(analysers_[i].transform);
        std::free(analysers_[i].amplitude);
      }
      if (analysers_[i].fft != nullptr) TsSig_UnprepareFFT(analysers_[i].fft);
    }
    for (Slice& slice : slices_) {
      std::free(slice.bin);
      std::free(slice.position);
    }
    std::free(bankStore_);
  }

  // The storage, the window and the table, and the threads of the plan
  // (those that start); false when the storage runs out.
  bool Prepare(ThreadPlan plan);
  // One channel's frames; false when cancelled, with every frame before
  // the one cancelled written.
  bool Channel(uint32_t ch, uint32_t progressBase);
  // Once the threads' frames are done.
  void Stop() {
    analysisCrew_.Stop();
    trackerCrew_.Stop();
    bankCrew_.Stop();
  }
  int32_t inputPeak() const { return inputPeak_; }
  int32_t outputPeak() const { return outputPeak_; }

 private:
  // The bins in `count` slices of about the same size.
  void SetSlices(int32_t count);
  bool Allocate(ThreadPlan plan);
  void StartThreads(ThreadPlan plan);
  // Reads and hands over (or analyses here) the frames up to the lead.
  void ReadAhead(uint32_t ch);
  const double* Bins(uint64_t frame) const { return w_.slotBins + frame % kAheadFrames * (n_ + 2); }
  BankFrame& Frame(uint64_t frame) { return bankRing_[frame % kBankFrames]; }
  // Slice s of the frame's oscillators into its lanes and the bins' state
  // past the frame.
  void Track(uint64_t frame, int32_t s);
  // The frame tracked (and, with no threads, its bank run) here.
  void TrackHere(uint64_t frame);
  // The tracked frames before `until` to the bank threads, or through the
  // bank here.
  void BankFrames(uint64_t until);
  // The samples of the frames before `until`, in order.
  void WriteFrames(uint64_t until, uint32_t ch);

  SoundData* sound_;
  const int32_t n_, nw_, d_, samples_;
  const uint32_t first_;
  const uint64_t end_;
  OscillatorRule rule_;
  SpectralWork w_;
  Analyser analysers_[kMaxCrew];  // the first one's storage is w_'s
  Analysis analysis_ = {};
  Slot slots_[kAheadFrames] = {};
  Slice slices_[kMaxSlices];
  int32_t sliceCount_ = 1;
  // Whether the trackers work out the positions (the bank runs later,
  // elsewhere) or the bank leaves them (all on this thread).
  bool positionsAhead_ = false;
  BankForm form_ = {};
  double* bankStore_ = nullptr;
  BankFrame bankRing_[kBankFrames];
  FrameCrew analysisCrew_;
  FrameCrew trackerCrew_;
  FrameCrew bankCrew_;
  uint64_t lead_ = 1, trackLag_ = 0, writeLag_ = 0;
  uint64_t analysisBatch_ = 1, trackBatch_ = 1, bankBatch_ = 1;

  // The run's frames (both channels), how many the reader has handed
  // over, how many went to the bank and how many are written.
  uint64_t frame_ = 0, read_ = 0, banked_ = 0, written_ = 0;
  // The channel's reader and its frame's start relative to the range.
  Reader reader_ = {0, 0};
  int64_t t_ = 0;
  bool allRead_ = false;
  uint64_t outFrame_ = 0;
  int32_t inputPeak_ = 0;
  int32_t outputPeak_ = 0;
};

void SpectralRun::SetSlices(int32_t count) {
  sliceCount_ = count;
  for (int32_t s = 0; s < count; ++s) {
    Slice& slice = slices_[s];
    slice.from = static_cast<int32_t>(static_cast<int64_t>(rule_.oscillators) * s / count);
    slice.to = static_cast<int32_t>(static_cast<int64_t>(rule_.oscillators) * (s + 1) / count);
    slice.offset = slice.from + kMaxLanes * s;
  }
}

bool SpectralRun::Allocate(ThreadPlan plan) {
  const int32_t n2 = n_ / 2;
  bool stored = AllocWork(&w_, n_, nw_);
  analysers_[0] = {w_.transform, w_.amplitude, nullptr};
  for (int32_t i = 1; stored && i < plan.analysers; ++i) {
    analysers_[i].transform = AllocZero<double>(n_);
    analysers_[i].amplitude = AllocZero<double>(n2 + 1);
    stored = analysers_[i].transform != nullptr && analysers_[i].amplitude != nullptr;
  }
  for (int32_t i = 0; stored && i < std::max(plan.analysers, 1); ++i) {
    analysers_[i].fft = TsSig_PrepareFFT(0, n_, 0);
    stored = analysers_[i].fft != nullptr;
  }
  SetSlices(std::max(plan.trackers, 1));
  for (int32_t s = 0; stored && s < sliceCount_; ++s) {
    // Room for every bin: with fewer trackers than planned the slices grow.
    slices_[s].bin = AllocZero<int32_t>(rule_.oscillators + 1);
    slices_[s].position = AllocZero<double>(rule_.oscillators + kMaxLanes);
    stored = slices_[s].bin != nullptr && slices_[s].position != nullptr;
  }
  const int32_t lanes = rule_.oscillators + kMaxLanes * sliceCount_;
  const int32_t each = 4 * lanes + samples_;
  if (stored) {
    bankStore_ = AllocZero<double>(kBankFrames * each);
    stored = bankStore_ != nullptr;
  }
  for (int32_t i = 0; stored && i < kBankFrames; ++i) {
    double* at = bankStore_ + static_cast<size_t>(i) * each;
    bankRing_[i].lanes = {at, at + lanes, at + 2 * lanes, at + 3 * lanes};
    bankRing_[i].output = at + 4 * lanes;
  }
  return stored;
}

void SpectralRun::StartThreads(ThreadPlan plan) {
  analysisCrew_.Start(plan.analysers, FrameCrew::Share::kInTurn, [this](uint64_t read, int32_t thread) {
    const size_t at = read % kAheadFrames;
    AnalyseFrame(analysis_, analysers_[thread], w_.slotSamples + at * nw_, slots_[at].time,
                 w_.slotBins + at * (n_ + 2));
  });
  trackerCrew_.Start(plan.trackers, FrameCrew::Share::kEvery,
                     [this](uint64_t frame, int32_t slice) { Track(frame, slice); });
  if (trackerCrew_.started() == 0) SetSlices(1);
  bankCrew_.Start(plan.banks, FrameCrew::Share::kInTurn, [this](uint64_t frame, int32_t) {
    RunBankFrame(form_.run, w_.table, samples_, slices_, sliceCount_, &Frame(frame));
  });
  const int32_t analysers = analysisCrew_.started(), trackers = trackerCrew_.started(), banks = bankCrew_.started();
  positionsAhead_ = trackers > 0 || banks > 0;
  trackLag_ = trackers > 0 ? kTrackLag : 0;
  writeLag_ = banks > 0 ? kBankFrames - 1 : trackLag_;
  // The analysis slot of a frame is free once the trackers are done with
  // it, up to trackLag_ frames behind.
  lead_ = analysers > 0 ? kAheadFrames - trackLag_ : 1;
  analysisBatch_ = analysers > 0 ? std::max<uint64_t>(1, lead_ / (4 * analysers)) : 1;
  trackBatch_ = std::max<uint64_t>(1, trackLag_ / 4);
  bankBatch_ = banks > 0 ? std::max(1, (kBankFrames - 1) / (4 * banks)) : 1;
}

bool SpectralRun::Prepare(ThreadPlan plan) {
  if (!Allocate(plan)) return false;
  MakeWindow(w_.window, n_, nw_);
  for (int32_t i = 0; i < kTableSize; ++i) {
    w_.table[i] = static_cast<float>(n_ / 2 * tsymath::Cos(i * kTwoPi / kTableSize));
  }
  form_ = ChooseBank();
#ifdef TSY_SPECTRAL_WIDE
  const bool wideAmplitudes = __builtin_cpu_supports("avx2");
#else
  const bool wideAmplitudes = false;
#endif
  analysis_ = {w_.window, n_, nw_, rule_.oscillators, wideAmplitudes};
  StartThreads(plan);
  return true;
}

void SpectralRun::ReadAhead(uint32_t ch) {
  for (; !allRead_ && read_ < frame_ + lead_; ++read_) {
    const size_t at = read_ % kAheadFrames;
    double* input = w_.slotSamples + at * nw_;
    allRead_ = ReadFrame(sound_, ch, nw_, d_, &reader_, w_.input, &inputPeak_);
    std::memcpy(input, w_.input, static_cast<size_t>(nw_) * sizeof(double));
    t_ += d_;
    slots_[at] = {t_, reader_.inFrame, allRead_};
    if (analysisCrew_.started() > 0) {
      analysisCrew_.Hand(read_);
    } else {
      AnalyseFrame(analysis_, analysers_[0], input, t_, w_.slotBins + at * (n_ + 2));
    }
  }
}

void SpectralRun::Track(uint64_t frame, int32_t s) {
  const Slice& slice = slices_[s];
  BankFrame& f = Frame(frame);
  const BankLanes lanes =
      SetOscillators(rule_, Bins(frame), slice.from, slice.to, &w_, LanesFrom(f.lanes, slice.offset), slice.bin);
  f.sounding[s] = lanes.sounding;
  f.count[s] = lanes.count;
  if (!positionsAhead_) return;
  std::memcpy(slice.position, lanes.position, static_cast<size_t>(lanes.count) * sizeof(double));
  form_.advance(samples_, {slice.position, lanes.increment, lanes.amplitude, lanes.step, lanes.sounding, lanes.count});
  KeepPhases(slice.position, slice.bin, lanes.sounding, w_.oscPhase);
}

void SpectralRun::TrackHere(uint64_t frame) {
  Track(frame, 0);
  if (positionsAhead_) return;
  BankFrame& f = Frame(frame);
  RunBankFrame(form_.run, w_.table, samples_, slices_, 1, &f);
  KeepPhases(f.lanes.position + slices_[0].offset, slices_[0].bin, f.sounding[0], w_.oscPhase);
}

void SpectralRun::BankFrames(uint64_t until) {
  for (; banked_ < until; ++banked_) {
    if (trackerCrew_.started() > 0) trackerCrew_.WaitFor(banked_, trackBatch_);
    if (bankCrew_.started() > 0) {
      bankCrew_.Hand(banked_);
    } else if (positionsAhead_) {
      RunBankFrame(form_.run, w_.table, samples_, slices_, sliceCount_, &Frame(banked_));
    }
  }
}

void SpectralRun::WriteFrames(uint64_t until, uint32_t ch) {
  for (; written_ < until; ++written_) {
    if (bankCrew_.started() > 0) bankCrew_.WaitFor(written_, bankBatch_);
    const BankFrame& f = Frame(written_);
    for (int32_t i = 0; f.written && i < samples_ && outFrame_ < end_; ++i) {
      const int16_t v = Limit16(f.output[i]);
      WriteSample(sound_, static_cast<uint32_t>(outFrame_), ch, v);
      if (std::abs(static_cast<int32_t>(v)) > outputPeak_) outputPeak_ = std::abs(static_cast<int32_t>(v));
      ++outFrame_;
    }
  }
}

bool SpectralRun::Channel(uint32_t ch, uint32_t progressBase) {
  reader_ = {first_, end_};
  allRead_ = false;
  t_ = -nw_;
  outFrame_ = first_;
  ZeroChannelState(&w_, n_, nw_);
  uint64_t shown = first_;  // the reader's place when the bank reaches a frame
  for (;; ++frame_) {
    if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(shown - first_) + progressBase, 1) == 0) {
      BankFrames(frame_);
      WriteFrames(frame_, ch);
      return false;
    }
    ReadAhead(ch);
    if (analysisCrew_.started() > 0) analysisCrew_.WaitFor(frame_, analysisBatch_);
    const Slot& slot = slots_[frame_ % kAheadFrames];
    shown = slot.readTo;
    // Written once the frame's centre has reached the range; a frame before
    // that belongs before the range and is let go.
    Frame(frame_).written = slot.time + nw_ / 2 + d_ >= 0;
    if (trackerCrew_.started() > 0) {
      trackerCrew_.Hand(frame_);
    } else {
      TrackHere(frame_);
    }
    BankFrames(frame_ + 1 > trackLag_ ? frame_ + 1 - trackLag_ : 0);
    WriteFrames(frame_ + 1 > writeLag_ ? frame_ + 1 - writeLag_ : 0, ch);
    if (slot.last) {
      ++frame_;
      break;
    }
  }
  BankFrames(frame_);
  WriteFrames(frame_, ch);
  return true;
}

}  // namespace

bool ChooseSpectralBankForm(SpectralBankForm form) {
  if (!CanRun(form)) return false;
  g_bankForm = form;
  return true;
}

void ChooseSpectralThreads(SpectralThreads threads) { g_threads = threads; }

int32_t SpectralPitchShift(SoundData* sound, const SpectralParams* params, uint32_t first, uint32_t count) {
  if (MakeUndoStep(kSpectralName, sound, first, count) == UndoStep::kCancelled) {
    FlushBuffer(sound);
    return kResultUndoCancelled;
  }
  const SpectralParams& sp = *params;
  if (sp.fftSize / 2 * 2 < 2 || sp.windowSize < 2 || sp.analysisHop < 1 || sp.synthesisHop < 1 ||
      sp.analysisHop > sp.windowSize || !(sp.pitchFactor > 0.0)) {
    return -1;
  }
  const bool both = sound->channelSelect >= 2;
  const uint32_t firstChannel = both ? 0 : static_cast<uint32_t>(sound->channelSelect);
  const uint32_t lastChannel = both ? 1 : firstChannel;
  ProgressInitEx(nullptr, &ModuleProgress, kSpectralName, both ? 2 * count : count);

  SpectralRun run(sound, sp, first, count);
  if (!run.Prepare(PlanThreads(sp.synthesisHop <= sp.analysisHop))) {
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }
  for (uint32_t ch = firstChannel; ch <= lastChannel; ++ch) {
    if (!run.Channel(ch, both && ch == 1 ? count : 0)) {
      run.Stop();
      ProgressEnd(&ModuleProgress);
      FlushBuffer(sound);
      return 1;
    }
  }
  run.Stop();
  ProgressEnd(&ModuleProgress);
  const int32_t result = RescaleRange(sound, first, count, run.inputPeak(), run.outputPeak());
  FlushBuffer(sound);
  return result;
}
