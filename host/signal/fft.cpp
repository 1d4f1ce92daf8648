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
// twiddles and the bit reversal table computed once at preparation.
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "host/faults.h"

namespace {

struct FftPlan {
  int32_t size = 0;
  std::vector<uint32_t> reversed;
  std::vector<std::complex<double>> twiddle;  // e^(+2 pi i m / N), m < N / 2
  std::vector<std::complex<double>> work;
};

bool IsPowerOfTwo(int32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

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
  plan->twiddle.resize(static_cast<size_t>(size / 2));
  const double pi = std::acos(-1.0);
  for (int32_t m = 0; m < size / 2; ++m) {
    const double angle = 2.0 * pi * m / size;
    plan->twiddle[static_cast<size_t>(m)] = {std::cos(angle), std::sin(angle)};
  }
  plan->work.resize(static_cast<size_t>(size));
  return plan;
}

void TsSig_FFT(void* handle, double* data, int32_t size, double scale) {
  auto* plan = static_cast<FftPlan*>(handle);
  if (plan == nullptr || data == nullptr || size != plan->size) return;
  const auto n = static_cast<size_t>(size);
  std::vector<std::complex<double>>& x = plan->work;
  for (size_t i = 0; i < n; ++i) x[plan->reversed[i]] = {data[i], 0.0};
  for (size_t span = 2; span <= n; span *= 2) {
    const size_t half = span / 2;
    const size_t stride = n / span;
    for (size_t start = 0; start < n; start += span) {
      for (size_t j = 0; j < half; ++j) {
        const std::complex<double> t = plan->twiddle[j * stride] * x[start + j + half];
        x[start + j + half] = x[start + j] - t;
        x[start + j] += t;
      }
    }
  }
  const double factor = scale * 2.0 / size;
  data[0] = x[0].real() * factor;
  data[1] = x[n / 2].real() * factor;
  for (size_t k = 1; k < n / 2; ++k) {
    data[2 * k] = x[k].real() * factor;
    data[2 * k + 1] = x[k].imag() * factor;
  }
}

void TsSig_UnprepareFFT(void* handle) { delete static_cast<FftPlan*>(handle); }
