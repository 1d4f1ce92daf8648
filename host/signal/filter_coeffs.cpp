// The signal library's shelf and band filter designers.
//
// Each designer fills one second-order section record of doubles:
//   slot 0, 1  the section's state, set to 0
//   slot 2     p1: the feedback on the previous output      (y = p1 s0 - p2 s1 + ...)
//   slot 3     p2: the feedback on the output before that
//   slot 4     low shelf and band: the input scale
//   slot 5     band: the output scale of the difference s0 - u;
//              high shelf: the input scale
//   slot 6     shelves: the share of the dry input in the output
//   slot 7     shelves: the share of the filtered path in the output
// Shelf records are 8 slots long, band records 6.
//
// A design is asked for with three doubles: the frequency as a
// fraction of the sample rate, the level in dB, and a shape value: the
// shelf slope S of the cookbook shelf (1 the steepest without overshoot;
// the Q it gives is held at 0.5 at least) for the shelves, the reciprocal of the bandwidth in octaves for the band.
//
// The poles are those of the well-known biquad designs (w0 = 2 pi f / rate,
// alpha from the slope or the bandwidth): p1 = 2 cos w0 / (1 + alpha),
// p2 = (1 - alpha) / (1 + alpha). The filtered paths are:
//   low shelf   an all-pole low-pass with unity gain at DC,
//   high shelf  the high-pass (1 - z^-1)^2 over the poles, unity at Nyquist,
//   band        the resonator followed by the difference s0 - u, with its
//               pole angle moved so that the band output has unity gain and
//               zero phase at the centre: subtracting it removes a tone at
//               the centre exactly.
// The shelves' paths are unit paths whatever the level (a detector or a
// weighting runs them alone); the level G = 10^(dB / 20) is in the output
// shares of slots 6 and 7. The band has no such slots: its output scale
// is (1 - G) times the unit band, so the input less the band output is
// the input with the band at the level (cut or boost).
#include <cmath>

#include "frame/host/tsykrn32.h"
#include "frame/math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Designs at or above Nyquist have no meaning; the frequency is held just
// below it (and above DC) so that the section stays stable.
constexpr double kLowestFraction = 1e-5;
constexpr double kHighestFraction = 0.49;
constexpr double kLowestSlope = 0.01;
constexpr double kLowestShelfQ = 0.5;
constexpr double kLowestOctaves = 0.01;
// Wide bands at high frequencies would put the poles on the negative axis,
// where the moved pole angle is no longer stable.
constexpr double kHighestAlpha = 0.98;

struct Poles {
  double w0;
  double p1;
  double p2;
};

double Fraction(const double* spec) {
  double f = spec[0];
  if (!(f >= kLowestFraction)) f = kLowestFraction;
  if (f > kHighestFraction) f = kHighestFraction;
  return f;
}

double LevelGain(const double* spec) { return tsymath::Pow(10.0, spec[1] / 20.0); }

// Cookbook shelf: Q from the slope S and A = 10^(|dB| / 40).
Poles ShelfPoles(const double* spec) {
  const double w0 = 2.0 * kPi * Fraction(spec);
  const double a = tsymath::Pow(10.0, std::fabs(spec[1]) / 40.0);
  double s = spec[2];
  if (!(s >= kLowestSlope)) s = kLowestSlope;
  if (s > 1.0) s = 1.0;
  double q = 1.0 / std::sqrt((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0);
  // The shelves have no zeros of their own: below a Q of 0.5 the poles
  // would split and the path would turn well before the edge.
  if (q < kLowestShelfQ) q = kLowestShelfQ;
  const double alpha = tsymath::Sin(w0) / (2.0 * q);
  return {w0, 2.0 * tsymath::Cos(w0) / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha)};
}

// Re((a + ib) / (c + id)) by Smith's method, for operands of ordinary
// size (no scaling against overflow is needed for a filter's response).
double RealPartOfQuotient(double a, double b, double c, double d) {
  if (std::fabs(c) < std::fabs(d)) {
    const double ratio = c / d;
    return (a * ratio + b) / (c * ratio + d);
  }
  const double ratio = d / c;
  return (b * ratio + a) / (d * ratio + c);
}

void Clear(double* coeffs, int slots) {
  for (int i = 0; i < slots; ++i) coeffs[i] = 0.0;
}

// Low shelf: path w = p1 s0 - p2 s1 + c4 x, unity at DC when c4 = 1 - p1 + p2.
void LowShelf(double* coeffs, const double* spec, bool boost) {
  Clear(coeffs, 8);
  const Poles poles = ShelfPoles(spec);
  const double g = LevelGain(spec);
  coeffs[2] = poles.p1;
  coeffs[3] = poles.p2;
  coeffs[4] = 1.0 - poles.p1 + poles.p2;
  if (boost) {
    // out = w (G - 1) + x
    coeffs[6] = 1.0;
    coeffs[7] = g - 1.0;
  } else {
    // out = (x - w) (1 - G) + x G
    coeffs[6] = g;
    coeffs[7] = 1.0 - g;
  }
}

// High shelf: v = p1 s0 - p2 s1 + c5 x, path v - 2 s0 + s1, unity at
// Nyquist when c5 = (1 + p1 + p2) / 4; out = path (G - 1) + x for a boost
// and a cut alike.
void HighShelf(double* coeffs, const double* spec) {
  Clear(coeffs, 8);
  const Poles poles = ShelfPoles(spec);
  coeffs[2] = poles.p1;
  coeffs[3] = poles.p2;
  coeffs[5] = (1.0 + poles.p1 + poles.p2) / 4.0;
  coeffs[6] = 1.0;
  coeffs[7] = LevelGain(spec) - 1.0;
}

}  // namespace

extern "C" {

void TsSig_FindLowShelfCutCoeffs(double* coeffs, const double* spec) { LowShelf(coeffs, spec, false); }

void TsSig_FindLowShelfBoostCoeffs(double* coeffs, const double* spec) { LowShelf(coeffs, spec, true); }

void TsSig_FindHiShelfCutCoeffs(double* coeffs, const double* spec) { HighShelf(coeffs, spec); }

void TsSig_FindHiShelfBoostCoeffs(double* coeffs, const double* spec) { HighShelf(coeffs, spec); }

// Band: u = p1 s0 - p2 s1 + c4 x, output (s0 - u) c5. The output scaled
// to unity at the centre is cut by (1 - G); G above 1 makes it a boost.
void TsSig_FindBandPassCoeffs(double* coeffs, const double* spec) {
  Clear(coeffs, 6);
  const double w0 = 2.0 * kPi * Fraction(spec);
  double octaves = spec[2] != 0.0 ? 1.0 / spec[2] : 1.0;
  if (!(octaves >= kLowestOctaves)) octaves = kLowestOctaves;
  double alpha = tsymath::Sin(w0) * tsymath::Sinh(tsymath::Log(2.0) / 2.0 * octaves * w0 / tsymath::Sin(w0));
  if (alpha > kHighestAlpha) alpha = kHighestAlpha;
  const double p2 = (1.0 - alpha) / (1.0 + alpha);
  // The cookbook angle (1 + p2) cos w0, moved by (1 - p2)(1 - cos w0) so
  // that the resonator's phase at w0 cancels that of the difference.
  const double p1 = (1.0 + p2) * tsymath::Cos(w0) + (1.0 - p2) * (1.0 - tsymath::Cos(w0));
  const double c4 = 1.0 - p2;
  // Response of (s0 - u) at w0 per unit c4: (z^-1 - 1) / (1 - p1 z^-1 + p2 z^-2),
  // with z^-1 = c - i s, in the steps of the complex arithmetic it was
  // first written in: products (ac - bd, ad + bc) and Smith's division.
  // Spelled out in plain double steps because the compiler's complex
  // division is a library call that the 32-bit Windows build runs on the
  // x87 unit, whose last bits differ.
  const double zr = tsymath::Cos(w0), zi = -tsymath::Sin(w0);
  const double nr = zr - 1.0, ni = zi;
  const double br = p2 * zr, bi = p2 * zi;
  const double dr = (1.0 - p1 * zr) + (br * zr - bi * zi);
  const double di = -(p1 * zi) + (br * zi + bi * zr);
  const double responseReal = RealPartOfQuotient(nr, ni, dr, di);
  const double unit = 1.0 / (c4 * responseReal);
  coeffs[2] = p1;
  coeffs[3] = p2;
  coeffs[4] = c4;
  coeffs[5] = (1.0 - LevelGain(spec)) * unit;
}

}  // extern "C"
