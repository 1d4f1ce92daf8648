// The signal library's real FFT: the packed layout, the kernel's sign and
// the scale, checked against a direct DFT; sizes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/math.h"

namespace {

// X[k] = scale x 2 / N x sum x[n] e^(+2 pi i k n / N), summed directly.
void DirectDft(const std::vector<double>& x, int k, double scale, double* re, double* im) {
  const int n = static_cast<int>(x.size());
  double r = 0.0, i = 0.0;
  for (int m = 0; m < n; ++m) {
    const double angle = 2.0 * M_PI * k * m / n;
    r += x[m] * std::cos(angle);
    i += x[m] * std::sin(angle);
  }
  *re = r * scale * 2.0 / n;
  *im = i * scale * 2.0 / n;
}

std::vector<double> Signal(int n) {
  std::vector<double> x(n);
  for (int m = 0; m < n; ++m) x[m] = std::sin(0.7 * m + 0.3) * 100.0 + (m % 5) - 2.0 + 0.25 * m;
  return x;
}

TEST(SignalFftTest, PackedResultMatchesDirectDft) {
  for (int n : {2, 4, 8, 16, 64}) {
    for (double scale : {1.0, 0.5}) {
      SCOPED_TRACE("N " + std::to_string(n) + " scale " + std::to_string(scale));
      const std::vector<double> x = Signal(n);
      std::vector<double> data = x;
      void* plan = TsSig_PrepareFFT(0, n, 0);
      ASSERT_NE(plan, nullptr);
      TsSig_FFT(plan, data.data(), n, scale);
      TsSig_UnprepareFFT(plan);
      double re = 0.0, im = 0.0;
      DirectDft(x, 0, scale, &re, &im);
      EXPECT_NEAR(data[0], re, 1e-9);
      DirectDft(x, n / 2, scale, &re, &im);
      EXPECT_NEAR(data[1], re, 1e-9);
      for (int k = 1; k < n / 2; ++k) {
        DirectDft(x, k, scale, &re, &im);
        EXPECT_NEAR(data[2 * k], re, 1e-9) << "bin " << k;
        EXPECT_NEAR(data[2 * k + 1], im, 1e-9) << "bin " << k;
      }
    }
  }
}

// A cosine of amplitude 3 on bin 2 of 8 points: magnitude 3 there, nothing
// elsewhere; a sine shows the kernel's sign: sum sin(w n) sin(w n) x 2/N = +1.
TEST(SignalFftTest, ScaleAndSignOnWorkedExamples) {
  constexpr int kN = 8;
  void* plan = TsSig_PrepareFFT(0, kN, 0);
  ASSERT_NE(plan, nullptr);
  std::vector<double> c(kN), s(kN);
  for (int m = 0; m < kN; ++m) {
    c[m] = 3.0 * std::cos(2.0 * M_PI * 2 * m / kN);
    s[m] = std::sin(2.0 * M_PI * 1 * m / kN);
  }
  TsSig_FFT(plan, c.data(), kN, 1.0);
  TsSig_FFT(plan, s.data(), kN, 1.0);
  TsSig_UnprepareFFT(plan);
  const std::vector<double> cosine = {0, 0, 0, 0, 3, 0, 0, 0};
  const std::vector<double> sine = {0, 0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < kN; ++i) {
    EXPECT_NEAR(c[i], cosine[i], 1e-12) << i;
    EXPECT_NEAR(s[i], sine[i], 1e-12) << i;
  }
}

// Unpacking the result and summing the inverse series gives the input back.
TEST(SignalFftTest, RoundTripThroughTheInverseSeries) {
  constexpr int kN = 32;
  const std::vector<double> x = Signal(kN);
  std::vector<double> data = x;
  void* plan = TsSig_PrepareFFT(0, kN, 0);
  ASSERT_NE(plan, nullptr);
  TsSig_FFT(plan, data.data(), kN, 1.0);
  TsSig_UnprepareFFT(plan);
  for (int m = 0; m < kN; ++m) {
    // With the e^(+i) kernel and the 2 / N scale the inverse is
    // x[m] = (X0 + XN/2 (-1)^m) / 2 + sum over 0 < k < N/2 of Re(Xk e^(-i 2 pi k m / N)).
    double v = 0.5 * (data[0] + data[1] * ((m % 2) ? -1.0 : 1.0));
    for (int k = 1; k < kN / 2; ++k) {
      const double angle = 2.0 * M_PI * k * m / kN;
      v += data[2 * k] * std::cos(angle) + data[2 * k + 1] * std::sin(angle);
    }
    EXPECT_NEAR(v, x[m], 1e-9) << m;
  }
}

// The textbook iterative radix-2 transform, written plainly with complex
// numbers: the points in bit-reversed order, then for spans 2, 4, .., N the
// butterflies t = w x b, b = a - t, a = a + t with w = e^(+2 pi i j / span)
// (cos and sin of 2 pi m / N, m = j N / span, the module's as the library
// computes them, frame/math.h), then packed and scaled.
std::vector<double> TextbookFft(const std::vector<double>& x, double scale) {
  const size_t n = x.size();
  size_t bits = 0;
  while ((size_t{1} << bits) < n) ++bits;
  std::vector<std::complex<double>> v(n);
  for (size_t i = 0; i < n; ++i) {
    size_t r = 0;
    for (size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    v[r] = {x[i], 0.0};
  }
  const double pi = std::acos(-1.0);
  for (size_t span = 2; span <= n; span *= 2) {
    for (size_t start = 0; start < n; start += span) {
      for (size_t j = 0; j < span / 2; ++j) {
        const double angle = 2.0 * pi * static_cast<double>(j * (n / span)) / static_cast<double>(n);
        const std::complex<double> t = std::complex<double>(tsymath::Cos(angle), tsymath::Sin(angle)) * v[start + j + span / 2];
        v[start + j + span / 2] = v[start + j] - t;
        v[start + j] = v[start + j] + t;
      }
    }
  }
  const double factor = scale * 2.0 / static_cast<double>(n);
  std::vector<double> out(n);
  out[0] = v[0].real() * factor;
  out[1] = v[n / 2].real() * factor;
  for (size_t k = 1; k < n / 2; ++k) {
    out[2 * k] = v[k].real() * factor;
    out[2 * k + 1] = v[k].imag() * factor;
  }
  return out;
}

uint64_t Bits(double v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof(b));
  return b;
}

// Bit for bit the textbook's result (signed zeros included), for every size
// from 2 to 4096, on 16-bit sample values with runs of zeros and negative
// zeros and on windowed values, as the spectral engine feeds it.
TEST(SignalFftTest, BitForBitTheTextbookButterflies) {
  uint32_t seed = 7u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int n = 2; n <= 4096; n *= 2) {
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE("N " + std::to_string(n) + " kind " + std::to_string(kind));
      std::vector<double> x(static_cast<size_t>(n));
      for (int m = 0; m < n; ++m) {
        const double sample = static_cast<double>(static_cast<int32_t>(next() % 65536u) - 32768);
        if (kind == 0) x[m] = sample;
        if (kind == 1) x[m] = (next() % 4 == 0) ? (next() % 2 ? -0.0 : 0.0) : sample;
        if (kind == 2) x[m] = sample * (0.5 - 0.5 * std::cos(6.28318530718 * m / n)) * 2.0 / n;
      }
      const std::vector<double> expected = TextbookFft(x, 1.0);
      std::vector<double> data = x;
      void* plan = TsSig_PrepareFFT(0, n, 0);
      ASSERT_NE(plan, nullptr);
      TsSig_FFT(plan, data.data(), n, 1.0);
      TsSig_UnprepareFFT(plan);
      for (int i = 0; i < n; ++i) ASSERT_EQ(Bits(data[i]), Bits(expected[i])) << "slot " << i;
    }
  }
}

TEST(SignalFftTest, RefusesSizesThatAreNotPowersOfTwo) {
  for (int n : {0, 1, 6, 100, -8}) EXPECT_EQ(TsSig_PrepareFFT(0, n, 0), nullptr) << n;
}

}  // namespace
