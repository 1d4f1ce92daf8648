// The signal library's real FFT.
//
// TsSig_FFT transforms N real samples in place (N a power of two, 2 or
// more) into the packed real layout:
//   slot 0       the real part of bin 0
//   slot 1       the real part of bin N / 2
//   slot 2k, 2k + 1  the real and imaginary parts of bin k, 0 < k < N / 2
// The kernel is e^(+2 pi i k n / N) and the result is scaled by
// scale x 2 / N, so that a sinusoid of amplitude a centred on a bin shows a
// magnitude of a there (a windowed one: a times the window's mean).
//
// The transform is the textbook iterative radix-2 one over N complex
// points (bit-reversed order, then butterflies of growing span) with the
// twiddles and the bit reversal table computed once at preparation. Each
// butterfly rounds as the complex product and sums do,
//   t = w x b = (wr br - wi bi, wr bi + wi br),  a + t,  a - t,
// whichever form runs: the real and imaginary parts are kept in separate
// arrays, so that the butterflies of a stage, which touch distinct points,
// run four at a time, and each stage's twiddles lie side by side. The first
// stage's twiddle is (1, 0) and every imaginary part is still +0 there, so
// its products leave (b, +0) exactly and it comes down to sums and
// differences of the real parts. The last stage forms only the points that
// the packed result keeps.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/math.h"
#include "host/faults.h"

namespace {

struct FftPlan {
  int32_t size = 0;
  std::vector<uint32_t> reversed;
  // e^(+2 pi i m / N) for the butterfly j of the stage of half-span h at
  // h - 1 + j (m = j N / 2h), real and imaginary parts apart.
  std::vector<double> twiddleRe;
  std::vector<double> twiddleIm;
  std::vector<double> re;
  std::vector<double> im;
};

bool IsPowerOfTwo(int32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

using Quad = double __attribute__((vector_size(32)));

// The butterflies of one stage of half-span `half` over n points. Built for
// the wider vector unit too where the object format lets the loader choose
// (ELF's indirect functions).
#ifdef __ELF__
[[gnu::target_clones("avx2", "default")]]
#endif
void Stage(double* re, double* im, size_t n, size_t half, const double* wr, const double* wi) {
  if (half < 4) {
    for (size_t start = 0; start < n; start += 2 * half) {
      for (size_t j = 0; j < half; ++j) {
        const size_t a = start + j, b = a + half;
        const double tr = wr[j] * re[b] - wi[j] * im[b];
        const double ti = wr[j] * im[b] + wi[j] * re[b];
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
    return;
  }
  for (size_t start = 0; start < n; start += 2 * half) {
    for (size_t j = 0; j < half; j += 4) {
      const size_t a = start + j, b = a + half;
      // Loaded and stored in place: a function answering a wide vector
      // would change the calling convention between the two builds.
      Quad twr, twi, ar, ai, br, bi;
      std::memcpy(&twr, wr + j, sizeof(Quad));
      std::memcpy(&twi, wi + j, sizeof(Quad));
      std::memcpy(&ar, re + a, sizeof(Quad));
      std::memcpy(&ai, im + a, sizeof(Quad));
      std::memcpy(&br, re + b, sizeof(Quad));
      std::memcpy(&bi, im + b, sizeof(Quad));
      const Quad tr = twr * br - twi * bi;
      const Quad ti = twr * bi + twi * br;
      const Quad outB[2] = {ar - tr, ai - ti};
      const Quad outA[2] = {ar + tr, ai + ti};
      std::memcpy(re + b, &outB[0], sizeof(Quad));
      std::memcpy(im + b, &outB[1], sizeof(Quad));
      std::memcpy(re + a, &outA[0], sizeof(Quad));
      std::memcpy(im + a, &outA[1], sizeof(Quad));
    }
  }
}

}  // namespace

void* TsSig_PrepareFFT(int32_t, int32_t size, int32_t) {
  if (!IsPowerOfTwo(size) || tsyhost::AllocationFails()) return nullptr;
  auto* plan = new (std::nothrow) FftPlan;
  if (plan == nullptr) return nullptr;
  plan->size = size;
  plan->reversed.resize(static_cast<size_t>(size));
  int bits = 0;
  while ((1 << bits) < size) ++bits;
  for (uint32_t i = 0; i < static_cast<uint32_t>(size); ++i) {
    uint32_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    plan->reversed[i] = r;
  }
  const double pi = std::acos(-1.0);
  plan->twiddleRe.resize(static_cast<size_t>(size));
  plan->twiddleIm.resize(static_cast<size_t>(size));
  for (int32_t half = 1; half < size; half *= 2) {
    for (int32_t j = 0; j < half; ++j) {
      const int32_t m = j * (size / (2 * half));
      const double angle = 2.0 * pi * m / size;
      plan->twiddleRe[static_cast<size_t>(half - 1 + j)] = tsymath::Cos(angle);
      plan->twiddleIm[static_cast<size_t>(half - 1 + j)] = tsymath::Sin(angle);
    }
  }
  plan->re.resize(static_cast<size_t>(size));
  plan->im.resize(static_cast<size_t>(size));
  return plan;
}

void TsSig_FFT(void* handle, double* data, int32_t size, double scale) {
  auto* plan = static_cast<FftPlan*>(handle);
  if (plan == nullptr || data == nullptr || size != plan->size) return;
  const auto n = static_cast<size_t>(size);
  double* re = plan->re.data();
  double* im = plan->im.data();
  const double* wr = plan->twiddleRe.data();
  const double* wi = plan->twiddleIm.data();
  for (size_t i = 0; i < n; ++i) re[plan->reversed[i]] = data[i];
  // The first stage: (1, 0) x (b, +0) = (b - +0, +0 + (+-0)) = (b, +0).
  for (size_t a = 0; a < n; a += 2) {
    const double sum = re[a] + re[a + 1];
    re[a + 1] = re[a] - re[a + 1];
    re[a] = sum;
    im[a] = im[a + 1] = 0.0;
  }
  const size_t halfN = n / 2;
  for (size_t half = 2; half < halfN; half *= 2) Stage(re, im, n, half, wr + half - 1, wi + half - 1);
  const double factor = scale * 2.0 / size;
  if (n == 2) {
    data[0] = re[0] * factor;
    data[1] = re[1] * factor;
    return;
  }
  // The last stage, one span over all n points: points 0 .. N/2 - 1 from
  // a + t, point N/2 (the real part only) from a - t of the first butterfly.
  const double* lr = wr + halfN - 1;
  const double* li = wi + halfN - 1;
  for (size_t j = 0; j < halfN; ++j) {
    const size_t b = j + halfN;
    const double tr = lr[j] * re[b] - li[j] * im[b];
    const double ti = lr[j] * im[b] + li[j] * re[b];
    if (j == 0) {
      data[0] = (re[0] + tr) * factor;
      data[1] = (re[0] - tr) * factor;
    } else {
      data[2 * j] = (re[j] + tr) * factor;
      data[2 * j + 1] = (im[j] + ti) * factor;
    }
  }
}

void TsSig_UnprepareFFT(void* handle) { delete static_cast<FftPlan*>(handle); }
