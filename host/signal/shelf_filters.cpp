// TSYSIG32's designers of the weighting sections: each fills a section
// record whose slots 0 and 1 are the section's states (set to 0) and whose
// other slots are coefficients. The specification of a section is
// {frequency as a fraction of the sample rate, slope, depth}.
//
//   low-shelf cut   w = g x + a1 w1 - a2 w2                  slots 2 a1, 3 a2, 4 g
//                   (two poles: the level falls above the frequency; unity at 0 Hz)
//   high-shelf cut  v = g w + a1 v1 - a2 v2, y = v - 2 v1 + v2  slots 2 a1, 3 a2, 5 g
//                   (two zeros at 0 Hz: the level falls below the frequency; unity at half the rate)
//   band-pass       u = g y + a1 u1 - a2 u2, out = y + k (u - u1)  slots 2 a1, 3 a2, 4 g, 5 k
//                   (a resonance of unit gain at the frequency, added k times)
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "frame/host/tsykrn32.h"

namespace {

// Poles of a second-order Butterworth section at the fraction f of the
// sample rate, mapped with z = e^(sT): a1 = 2 r cos(theta), a2 = r^2.
void ButterworthPoles(double f, double* a1, double* a2) {
  const double w = 2.0 * std::numbers::pi * std::clamp(f, 1e-6, 0.49);
  const double r = std::exp(-w * std::numbers::sqrt2 * 0.5);
  const double theta = w * std::numbers::sqrt2 * 0.5;
  *a1 = 2.0 * r * std::cos(theta);
  *a2 = r * r;
}

void ClearStates(double* coeffs) {
  coeffs[0] = 0.0;
  coeffs[1] = 0.0;
}

}  // namespace

extern "C" {

void TsSig_FindLowShelfCutCoeffs(double* coeffs, const double* spec) {
  double a1 = 0.0;
  double a2 = 0.0;
  ButterworthPoles(spec[0], &a1, &a2);
  ClearStates(coeffs);
  coeffs[2] = a1;
  coeffs[3] = a2;
  coeffs[4] = 1.0 - a1 + a2;
  coeffs[5] = 0.0;
  coeffs[6] = 0.0;
  coeffs[7] = 0.0;
}

void TsSig_FindHiShelfCutCoeffs(double* coeffs, const double* spec) {
  double a1 = 0.0;
  double a2 = 0.0;
  ButterworthPoles(spec[0], &a1, &a2);
  ClearStates(coeffs);
  coeffs[2] = a1;
  coeffs[3] = a2;
  coeffs[4] = 0.0;
  // (1 - z^-1)^2 is 4 at half the rate.
  coeffs[5] = (1.0 + a1 + a2) / 4.0;
  coeffs[6] = 0.0;
  coeffs[7] = 0.0;
}

void TsSig_FindBandPassCoeffs(double* coeffs, const double* spec) {
  const double f = std::clamp(spec[0], 1e-6, 0.49);
  const double q = spec[2] > 0.0 ? spec[2] : 1.0;
  const double theta = 2.0 * std::numbers::pi * f;
  const double r = std::exp(-std::numbers::pi * f / q);
  const double a1 = 2.0 * r * std::cos(theta);
  const double a2 = r * r;
  // Gain of (1 - z^-1) / (1 - a1 z^-1 + a2 z^-2) at the centre frequency.
  const std::complex<double> z1 = std::polar(1.0, -theta);
  const double peak = std::abs((1.0 - z1) / (1.0 - a1 * z1 + a2 * z1 * z1));
  ClearStates(coeffs);
  coeffs[2] = a1;
  coeffs[3] = a2;
  coeffs[4] = peak > 0.0 ? 1.0 / peak : 1.0;
  // The slope in dB sets the lift at the centre.
  coeffs[5] = std::pow(10.0, spec[1] / 20.0) - 1.0;
}

}  // extern "C"
