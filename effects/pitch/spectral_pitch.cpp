// The spectral pitch engine.
//
//   input --> window (Hann, sinc-folded when longer than N) --> FFT
//         --> per bin: amplitude, frequency from the phase change per hop
//         --> oscillator bank at frequency x P, amplitude ramped over a hop
//         --> output, then the rescale pass to the input's peak
#include "effects/pitch/spectral_pitch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#if defined(__x86_64__) && defined(__ELF__)
#include <immintrin.h>
#define TSY_SPECTRAL_WIDE 1
#endif

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/math.h"
#include "frame/protocol.h"

namespace {

constexpr double kTwoPi = 6.28318530718;
constexpr double kPi = 3.14159265356;
constexpr int32_t kTableSize = 8192;
constexpr int32_t kMaxLanes = 8;  // the widest oscillator bank's vector (RunBank8)
// Frames read and handed to the analysis thread ahead of the bank: the
// slots of the ring between them.
constexpr int32_t kAheadFrames = 64;
// Threads that analyse frames besides the calling one, at most; frame F
// goes to thread F mod kAnalysers.
constexpr int32_t kAnalysers = 2;

// Four doubles side by side (two SSE2 registers where there is no wider one).
using Quad = double __attribute__((vector_size(32)));
constexpr const char* kSpectralName = "Pitch Shift";
constexpr const char* kRescaleName = "Reconstructing";

// The work storage of one run.
struct SpectralWork {
  double* window = nullptr;
  double* input = nullptr;
  double* transform = nullptr;
  double* output = nullptr;
  double* lastAmplitude = nullptr;
  double* oscPhase = nullptr;
  double* lastPhase = nullptr;
  double* amplitude = nullptr;  // the bins' amplitudes while a frame is converted
  float* table = nullptr;
  // The frame's sounding oscillators in ascending bin order, padded to a
  // whole number of lanes (see RunBank).
  int32_t* bankBin = nullptr;
  double* bankPosition = nullptr;
  double* bankIncrement = nullptr;
  double* bankAmplitude = nullptr;
  double* bankStep = nullptr;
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
  std::free(w->output);
  std::free(w->lastAmplitude);
  std::free(w->oscPhase);
  std::free(w->lastPhase);
  std::free(w->table);
  std::free(w->amplitude);
  std::free(w->bankBin);
  std::free(w->bankPosition);
  std::free(w->bankIncrement);
  std::free(w->bankAmplitude);
  std::free(w->bankStep);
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
  w->output = AllocZero<double>(nw);
  w->lastAmplitude = AllocZero<double>(n + 1);
  w->oscPhase = AllocZero<double>(n + 1);
  w->lastPhase = AllocZero<double>(n / 2 + 1);
  w->table = AllocZero<float>(kTableSize);
  w->amplitude = AllocZero<double>(n / 2 + 1);
  const int32_t bank = n / 2 + kMaxLanes;
  w->bankBin = AllocZero<int32_t>(bank);
  w->bankPosition = AllocZero<double>(bank);
  w->bankIncrement = AllocZero<double>(bank);
  w->bankAmplitude = AllocZero<double>(bank);
  w->bankStep = AllocZero<double>(bank);
  w->slotSamples = AllocZero<double>(kAheadFrames * nw);
  w->slotBins = AllocZero<double>(kAheadFrames * (n + 2));
  return w->window && w->input && w->transform && w->output && w->lastAmplitude && w->oscPhase && w->lastPhase &&
         w->table && w->amplitude && w->bankBin && w->bankPosition && w->bankIncrement && w->bankAmplitude &&
         w->bankStep && w->slotSamples && w->slotBins;
}

void ZeroChannelState(SpectralWork* w, int32_t n, int32_t nw) {
  for (int32_t i = 0; i < nw; ++i) w->input[i] = w->output[i] = 0.0;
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
// increment goes through the plain loop. Unused lanes at the end carry
// amplitude and step 0 and add zeros.
void RunOscillator(const float* table, double* out, int32_t samples, double* positionAt, double increment, double a,
                   double step) {
  double position = *positionAt;
  for (int32_t i = 0; i < samples; ++i) {
    int32_t index = static_cast<int32_t>(position);
    if (index < 0) index = 0;
    if (index > kTableSize - 1) index = kTableSize - 1;
    out[i] += a * table[index];
    position += increment;
    while (position >= kTableSize) position -= kTableSize;
    while (position < 0.0) position += kTableSize;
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
struct Lanes8 {
  __m512d position, a, increment, step;
};

template <bool kRising>
__attribute__((target("avx512f"), always_inline)) inline __m512d Next8(const float* table, Lanes8& l) {
  const __m512d size = _mm512_set1_pd(kTableSize);
  __m256i index = _mm512_cvttpd_epi32(l.position);
  if (!kRising) index = _mm256_min_epi32(index, _mm256_set1_epi32(kTableSize - 1));
  const __m512d term = _mm512_mul_pd(l.a, _mm512_cvtps_pd(_mm256_i32gather_ps(table, index, 4)));
  const __m512d p = _mm512_add_pd(l.position, l.increment);
  if (kRising) {
    l.position = _mm512_mask_sub_pd(p, _mm512_cmp_pd_mask(p, size, _CMP_GE_OQ), p, size);
  } else {
    const __m512d kept = _mm512_mask_mov_pd(p, _mm512_cmp_pd_mask(p, size, _CMP_GE_OQ), _mm512_sub_pd(p, size));
    l.position =
        _mm512_mask_mov_pd(kept, _mm512_cmp_pd_mask(p, _mm512_setzero_pd(), _CMP_LT_OQ), _mm512_add_pd(p, size));
  }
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
  Lanes8 lanes[kGroups];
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
struct Lanes4 {
  __m256d position, a, increment, step;
};

template <bool kRising>
__attribute__((target("avx2"), always_inline)) inline __m256d Next4(const float* table, Lanes4& l) {
  const __m256d size = _mm256_set1_pd(kTableSize);
  __m128i index = _mm256_cvttpd_epi32(l.position);
  if (!kRising) index = _mm_min_epi32(index, _mm_set1_epi32(kTableSize - 1));
  const __m256d term = _mm256_mul_pd(l.a, _mm256_cvtps_pd(_mm_i32gather_ps(table, index, 4)));
  const __m256d p = _mm256_add_pd(l.position, l.increment);
  const __m256d kept = _mm256_blendv_pd(p, _mm256_sub_pd(p, size), _mm256_cmp_pd(p, size, _CMP_GE_OQ));
  l.position = kRising
                   ? kept
                   : _mm256_blendv_pd(kept, _mm256_add_pd(p, size), _mm256_cmp_pd(p, _mm256_setzero_pd(), _CMP_LT_OQ));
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
  Lanes4 lanes[kGroups];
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
#pragma GCC diagnostic pop
#endif

using BankRunner = void (*)(const float* table, double* out, int32_t samples, const BankLanes& bank);

void RunBankPlain(const float* table, double* out, int32_t samples, const BankLanes& bank) {
  RunPlain(table, out, samples, 0, bank.sounding, bank);
}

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

// The chosen form, or the widest the processor runs.
BankRunner ChooseBank() {
#ifdef TSY_SPECTRAL_WIDE
  if (g_bankForm == SpectralBankForm::kEight) return RunBank8;
  if (g_bankForm == SpectralBankForm::kFour) return RunBank4;
  if (g_bankForm == SpectralBankForm::kWidest) {
    if (CanRun(SpectralBankForm::kEight)) return RunBank8;
    if (CanRun(SpectralBankForm::kFour)) return RunBank4;
  }
#endif
  return RunBankPlain;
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
// so the results are the library's, as the engine's test checks against
// it. Other bins go to the library one by one.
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

// The frames of a channel's pass. A frame's transform, amplitudes and
// phases depend on its input samples alone, so they are worked out by
// analysis threads up to kAheadFrames frames ahead of the oscillator bank,
// which needs the previous frame's oscillators. The reader (the host's
// samples), the phase changes from frame to frame, the bank and the output,
// progress and cancel stay on the calling thread; each frame's arithmetic
// is the same on whichever thread it runs.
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
      Quad sum, xs, as;
      std::memcpy(&sum, to + j, sizeof(Quad));
      std::memcpy(&xs, x + j, sizeof(Quad));
      std::memcpy(&as, win + j, sizeof(Quad));
      sum += xs * as;
      std::memcpy(to + j, &sum, sizeof(Quad));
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
// The waiter spins a little, then sleeps until the count passes its wake
// mark, which the raiser checks: a waiter that is behind can sleep through
// a batch of frames instead of being woken for each.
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
      Pause();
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

// An analysis thread: frames index, index + threads, ... of the run as the
// reader hands them over, until stopped.
class AnalysisThread {
 public:
  AnalysisThread() = default;
  AnalysisThread(const AnalysisThread&) = delete;
  AnalysisThread& operator=(const AnalysisThread&) = delete;
  ~AnalysisThread() { Stop(); }

  // False, and no thread, when it cannot start.
  bool Start(const Analysis* analysis, const Analyser* own, const double* slotInput, double* slotBins,
             const Slot* slots, int32_t index, int32_t threads) {
    try {
      thread_ = std::thread([=, this] { Run(*analysis, *own, slotInput, slotBins, slots, index, threads); });
    } catch (...) {
      return false;
    }
    return true;
  }
  // Its next frame's input and slot are in place.
  void Hand() { handed_.Raise(); }
  // Until its count-th frame (from 0) is analysed; a sleep lasts until the
  // frames handed to it are, or the next batch.
  void WaitFor(uint64_t count, uint64_t batch) {
    if (analysed_.Value() > count) return;
    if (handed_.Sleeping()) handed_.Wake();
    const uint64_t last = handed_.Value() - 1;
    analysed_.WaitAbove(count, std::min<uint64_t>(last, count + batch), stop_);
  }
  void Stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    handed_.Wake();
    thread_.join();
  }

 private:
  void Run(const Analysis& a, const Analyser& own, const double* slotInput, double* slotBins, const Slot* slots,
           int32_t index, int32_t threads) {
    for (uint64_t count = 0;; ++count) {
      handed_.WaitAbove(count, count, stop_);
      if (handed_.Value() <= count) return;  // stopped
      const size_t slot = (count * threads + index) % kAheadFrames;
      AnalyseFrame(a, own, slotInput + slot * a.nw, slots[slot].time, slotBins + slot * (a.n + 2));
      analysed_.Raise();
    }
  }

  Count handed_;
  Count analysed_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The analysing threads to start: none on a single processor.
int32_t AnalysersWanted() {
  const uint32_t cores = std::thread::hardware_concurrency();
  if (cores < 2) return 0;
  return cores < 3 ? 1 : kAnalysers;
}

bool g_analysisAhead = true;

}  // namespace

bool ChooseSpectralBankForm(SpectralBankForm form) {
  if (!CanRun(form)) return false;
  g_bankForm = form;
  return true;
}

void ChooseSpectralAnalysisAhead(bool ahead) { g_analysisAhead = ahead; }

int32_t SpectralPitchShift(SoundData* sound, const SpectralParams* params, uint32_t first, uint32_t count) {
  if (CreateUndo(kSpectralName, sound, first, count, 2) == 2) {
    FlushBuffer(sound);
    return -21;
  }
  const int32_t n = params->fftSize / 2 * 2;
  const int32_t nw = params->windowSize;
  const int32_t d = params->analysisHop;
  const int32_t hop = params->synthesisHop;
  const double p = params->pitchFactor;
  const int32_t n2 = n / 2;
  const double rate = sound->sampleRate;
  if (n < 2 || nw < 2 || d < 1 || hop < 1 || d > nw || !(p > 0.0)) return -1;

  const bool both = sound->channelSelect >= 2;
  const uint32_t firstChannel = both ? 0 : static_cast<uint32_t>(sound->channelSelect);
  const uint32_t lastChannel = both ? 1 : firstChannel;
  const uint32_t total = both ? 2 * count : count;
  ProgressInitEx(nullptr, &ModuleProgress, kSpectralName, total);

  // Reading ahead is what one pass does when the output never overtakes
  // the input (I at most D): every sample is read before its place is
  // written, however early.
  const int32_t threads = g_analysisAhead && hop <= d ? AnalysersWanted() : 0;
  // The calling thread's storage serves the first analysing thread; each
  // further one has its own.
  SpectralWork w;
  Analyser analysers[kAnalysers];
  const auto freeAll = [&] {
    FreeWork(&w);
    for (int32_t i = 1; i < kAnalysers; ++i) {
      std::free(analysers[i].transform);
      std::free(analysers[i].amplitude);
      if (analysers[i].fft != nullptr) TsSig_UnprepareFFT(analysers[i].fft);
    }
    if (analysers[0].fft != nullptr) TsSig_UnprepareFFT(analysers[0].fft);
  };
  bool stored = AllocWork(&w, n, nw);
  analysers[0] = {w.transform, w.amplitude, nullptr};
  for (int32_t i = 1; stored && i < threads; ++i) {
    analysers[i].transform = AllocZero<double>(n);
    analysers[i].amplitude = AllocZero<double>(n2 + 1);
    stored = analysers[i].transform != nullptr && analysers[i].amplitude != nullptr;
  }
  if (stored) MakeWindow(w.window, n, nw);
  for (int32_t i = 0; stored && i < (threads > 1 ? threads : 1); ++i) {
    analysers[i].fft = TsSig_PrepareFFT(0, n, 0);
    stored = analysers[i].fft != nullptr;
  }
  if (!stored) {
    freeAll();
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }
  const BankRunner runBank = ChooseBank();
  for (int32_t i = 0; i < kTableSize; ++i) w.table[i] = static_cast<float>(n2 * tsymath::Cos(i * kTwoPi / kTableSize));
  const int32_t oscillators = p > 1.0 ? static_cast<int32_t>(std::trunc(n2 / p)) : n2;
  const double binWidth = rate / (2.0 * n2);
  const double changeScale = rate / (d * kTwoPi);
  const double incrementScale = p / rate * kTableSize;
  const double incrementLimit = rate * 0.5 - 1.0;
  const double threshold = params->threshold / 1000.0;
#ifdef TSY_SPECTRAL_WIDE
  const bool wideAmplitudes = __builtin_cpu_supports("avx2");
#else
  const bool wideAmplitudes = false;
#endif
  const Analysis analysis = {w.window, n, nw, oscillators, wideAmplitudes};
  Slot slots[kAheadFrames] = {};
  AnalysisThread ahead[kAnalysers];
  int32_t started = 0;
  while (started < threads &&
         ahead[started].Start(&analysis, &analysers[started], w.slotSamples, w.slotBins, slots, started, threads)) {
    ++started;
  }
  if (started < threads) {
    // One that cannot start leaves its frames to nobody: all on this thread.
    for (int32_t i = 0; i < started; ++i) ahead[i].Stop();
    started = 0;
  }
  const uint64_t lead = started > 0 ? kAheadFrames : 1;
  const uint64_t batch = started > 0 ? kAheadFrames / (4 * started) : 1;
  const auto stopAll = [&] {
    for (AnalysisThread& thread : ahead) thread.Stop();
    freeAll();
  };

  int32_t inputPeak = 0;
  int32_t outputPeak = 0;
  const uint64_t end = static_cast<uint64_t>(first) + count;
  uint64_t frame = 0;  // the run's frames, both channels
  uint64_t read = 0;   // and how many of them the reader has handed over

  for (uint32_t ch = firstChannel; ch <= lastChannel; ++ch) {
    Reader reader = {first, end};
    uint64_t shown = first;  // the reader's place when the bank reaches a frame
    bool allRead = false;
    ZeroChannelState(&w, n, nw);
    const uint32_t base = (both && ch == 1) ? count : 0;
    uint64_t outFrame = first;
    int64_t t = -nw;
    for (;; ++frame) {
      if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(shown - first) + base, 1) == 0) {
        stopAll();
        ProgressEnd(&ModuleProgress);
        FlushBuffer(sound);
        return 1;
      }
      for (; !allRead && read < frame + lead; ++read) {
        const size_t at = read % kAheadFrames;
        double* input = w.slotSamples + at * nw;
        allRead = ReadFrame(sound, ch, nw, d, &reader, w.input, &inputPeak);
        std::memcpy(input, w.input, static_cast<size_t>(nw) * sizeof(double));
        t += d;
        slots[at] = {t, reader.inFrame, allRead};
        if (started > 0) {
          ahead[read % started].Hand();
        } else {
          AnalyseFrame(analysis, analysers[0], input, t, w.slotBins + at * (n + 2));
        }
      }
      if (started > 0) ahead[frame % started].WaitFor(frame / started, batch);
      const Slot& slot = slots[frame % kAheadFrames];
      const double* bins = w.slotBins + frame % kAheadFrames * (n + 2);
      shown = slot.readTo;

      // Per bin the frequency from the phase change since the last frame;
      // the oscillators that sound in this hop (a ramp from or to a
      // non-zero amplitude) go to the bank in bin order; a silent one keeps
      // its phase.
      int32_t sounding = 0;
      for (int32_t k = 0; k < oscillators; ++k) {
        double amplitude = bins[2 * k];
        double change = 0.0;
        if (amplitude != 0.0) {
          const double phase = bins[2 * k + 1];
          change = phase - w.lastPhase[k];
          w.lastPhase[k] = phase;
          while (change > kPi) change -= kTwoPi;
          while (change < -kPi) change += kTwoPi;
        }
        const double frequency = change * changeScale + k * binWidth;
        double increment = frequency * incrementScale;
        if (increment > incrementLimit) {
          increment = incrementLimit;
          amplitude = 0.0;
        }
        if (amplitude < threshold) amplitude = 0.0;
        const double a = w.lastAmplitude[k];
        const double step = (amplitude - a) / hop;
        double position = w.oscPhase[k];
        if (position < 0.0) position = 0.0;
        if (position >= kTableSize) position = kTableSize - 1;
        if (a != 0.0 || step != 0.0) {
          w.bankBin[sounding] = k;
          w.bankPosition[sounding] = position;
          w.bankIncrement[sounding] = increment;
          w.bankAmplitude[sounding] = a;
          w.bankStep[sounding] = step;
          ++sounding;
        } else {
          w.oscPhase[k] = position;
        }
        w.lastAmplitude[k] = amplitude;
      }
      int32_t lanes = sounding;
      for (; lanes % kMaxLanes != 0; ++lanes) {
        w.bankPosition[lanes] = w.bankIncrement[lanes] = w.bankAmplitude[lanes] = w.bankStep[lanes] = 0.0;
      }
      const BankLanes bank = {w.bankPosition, w.bankIncrement, w.bankAmplitude, w.bankStep, sounding, lanes};
      runBank(w.table, w.output, hop < nw ? hop : nw, bank);
      for (int32_t j = 0; j < sounding; ++j) {
        const double position = w.bankPosition[j];
        w.oscPhase[w.bankBin[j]] = position > kTableSize - 1 ? kTableSize - 1 : position;
      }

      // Shift out I samples: written once the frame's centre has reached
      // the range; a frame before that belongs before the range and is let
      // go (every frame's I samples leave the buffer).
      const int64_t outTime = slot.time + nw / 2 + d;
      if (outTime >= 0) {
        for (int32_t i = 0; i < hop && i < nw && outFrame < end; ++i) {
          const int16_t v = Limit16(w.output[i]);
          WriteSample(sound, static_cast<uint32_t>(outFrame), ch, v);
          if (std::abs(static_cast<int32_t>(v)) > outputPeak) outputPeak = std::abs(static_cast<int32_t>(v));
          ++outFrame;
        }
      }
      const int32_t keep = nw > hop ? nw - hop : 0;
      std::memmove(w.output, w.output + (nw - keep), static_cast<size_t>(keep) * sizeof(double));
      std::fill(w.output + keep, w.output + nw, 0.0);
      if (slot.last) {
        ++frame;
        break;
      }
    }
  }
  for (AnalysisThread& thread : ahead) thread.Stop();
  ProgressEnd(&ModuleProgress);
  const int32_t result = RescaleRange(sound, first, count, inputPeak, outputPeak);
  freeAll();
  FlushBuffer(sound);
  return result;
}
