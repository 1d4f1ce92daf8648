// The module's transcendental functions (frame/math.h), from IEEE basic
// operations only. Double-double numbers (hi + lo, |lo| <= ulp(hi) / 2)
// carry about 106 bits; products are exact through Dekker's splitting, so
// no fused multiply-add is needed (nor allowed: the build compiles with
// -ffp-contract=off, which these steps rely on). The tables are computed
// by the compiler from the same double-double series.
#include "frame/math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tsymath {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double Abs(double x) { return x < 0 ? -x : x; }
// |x| by clearing the sign bit (for the fast paths; -0 gives +0).
inline double Magnitude(double x) { return __builtin_fabs(x); }

// Round to the nearest integer (ties to even) for |x| < 2^51.
constexpr double Nearest(double x) {
  constexpr double kShift = 0x1.8p52;
  return (x + kShift) - kShift;
}

struct DD {
  double hi;
  double lo;
};

constexpr DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| (or a == 0).
constexpr DD FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

constexpr DD Split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

constexpr DD TwoProd(double a, double b) {
  const double p = a * b;
  const DD as = Split(a), bs = Split(b);
  return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

constexpr DD Add(DD a, DD b) {
  const DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  const DD u = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(u.hi, u.lo + t.lo);
}

constexpr DD Add(DD a, double b) {
  const DD s = TwoSum(a.hi, b);
  return FastTwoSum(s.hi, s.lo + a.lo);
}

constexpr DD Neg(DD a) { return {-a.hi, -a.lo}; }
constexpr DD Sub(DD a, DD b) { return Add(a, Neg(b)); }

constexpr DD Mul(DD a, DD b) {
  const DD p = TwoProd(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD Mul(DD a, double b) {
  const DD p = TwoProd(a.hi, b);
  return FastTwoSum(p.hi, p.lo + a.lo * b);
}

constexpr DD Div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  const DD r1 = Sub(a, Mul(b, q1));
  const double q2 = r1.hi / b.hi;
  const DD r2 = Sub(r1, Mul(b, q2));
  const double q3 = r2.hi / b.hi;
  return Add(FastTwoSum(q1, q2), q3);
}

// 2^e for -1022 <= e <= 1023.
double Pow2(int e) {
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// x 2^e, with the scaling split so that no intermediate overflows; a
// subnormal result is rounded once, at the last step.
double Scale(double x, int e) {
  while (e > 1000) {
    x *= 0x1p1000;
    e -= 1000;
  }
  while (e < -1000) {
    x *= 0x1p-1000;
    e += 1000;
  }
  return x * Pow2(e);
}

// ---- Constants --------------------------------------------------------------

// ln 2 as 42 bits (so k ln2Hi is exact for |k| < 2^11) plus two more parts.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Mid = 0x1.ef35793c76730p-45;
constexpr double kLn2Lo = 0x1.f97b57a079a19p-103;
constexpr DD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// pi / 2 in parts of 24 bits: k kPio2Parts[i] is exact for |k| < 2^29.
constexpr double kPio2Parts[8] = {0x1.921fb4p+0,  0x1.4442d0p-24,   0x1.846988p-48,   0x1.8cc516p-72,
                                  0x1.01b838p-96, 0x1.a25204p-120, 0x1.382228p-145, 0x1.9f31d0p-169};
// The rest after the first three parts, to 53 bits.
constexpr double kPio2Rest = 0x1.8cc51701b839ap-72;
constexpr double kReductionLimit = 0x1p28;

// ---- Tables -----------------------------------------------------------------

// sin and cos of j / 64, j = 0 .. 51 (52 / 64 > pi / 4 + 1 / 128), by their
// Taylor series in double-double.
struct SinCosRow {
  DD sin;
  DD cos;
};
constexpr int kSinCosRows = 52;

constexpr SinCosRow SinCosSeries(DD x) {
  DD s = x, c = {1.0, 0.0}, term = x;
  const DD x2 = Mul(x, x);
  for (int n = 2; n < 60; n += 2) {
    // term = x^(n-1) / (n-1)!; the cosine's term x^n / n!.
    const DD cosTerm = Div(Mul(term, x), DD{static_cast<double>(n), 0.0});
    c = (n / 2) % 2 == 1 ? Sub(c, cosTerm) : Add(c, cosTerm);
    term = Div(Mul(term, x2), DD{static_cast<double>(n) * (n + 1), 0.0});
    s = (n / 2) % 2 == 1 ? Sub(s, term) : Add(s, term);
    if (Abs(term.hi) < 0x1p-120) break;
  }
  return {s, c};
}

struct SinCosTable {
  SinCosRow row[kSinCosRows];
};
constexpr SinCosTable MakeSinCosTable() {
  SinCosTable t{};
  for (int j = 0; j < kSinCosRows; ++j) t.row[j] = SinCosSeries(DD{j / 64.0, 0.0});
  return t;
}
constexpr SinCosTable kSinCos = MakeSinCosTable();

// atanh-series logarithm for the table: log(x) = 2 atanh((x - 1) / (x + 1)).
constexpr DD LogSeries(DD x) {
  const DD s = Div(Sub(x, DD{1.0, 0.0}), Add(x, DD{1.0, 0.0}));
  const DD s2 = Mul(s, s);
  DD sum = s, power = s;
  for (int n = 3; n < 400; n += 2) {
    power = Mul(power, s2);
    const DD term = Div(power, DD{static_cast<double>(n), 0.0});
    sum = Add(sum, term);
    if (Abs(term.hi) < 0x1p-120) break;
  }
  return Mul(sum, 2.0);
}

// The logarithm's table: for m in [sqrt(1/2), sqrt(2)) the row of
// j = round(64 m), j = 45 .. 91, holds inverse ~ 64 / j to 10 bits and
// minusLog = -log(inverse) (0 for j = 64).
constexpr int kLogFirst = 45, kLogLast = 91;
struct LogRow {
  double inverse;
  DD minusLog;
};
struct LogTable {
  LogRow row[kLogLast - kLogFirst + 1];
};
constexpr LogTable MakeLogTable() {
  LogTable t{};
  for (int j = kLogFirst; j <= kLogLast; ++j) {
    const double inverse = Nearest(512.0 * 64.0 / j) / 512.0;
    t.row[j - kLogFirst] = {inverse, Neg(LogSeries(DD{inverse, 0.0}))};
  }
  return t;
}
constexpr LogTable kLogTable = MakeLogTable();
static_assert(kLogTable.row[64 - kLogFirst].inverse == 1.0 && kLogTable.row[64 - kLogFirst].minusLog.hi == 0.0);

// 1 / ln 10.
constexpr DD kInvLn10 = Div(DD{1.0, 0.0}, LogSeries(DD{10.0, 0.0}));

// atan(j / 64), j = 0 .. 64, by Euler's series
// atan x = sum 2^2n (n!)^2 / (2n + 1)! x^(2n+1) / (1 + x^2)^(n+1).
constexpr DD AtanSeries(DD x) {
  const DD x2 = Mul(x, x);
  const DD q = Div(x2, Add(x2, 1.0));
  DD term = Div(x, Add(x2, 1.0));
  DD sum = term;
  for (int n = 1; n < 400; ++n) {
    term = Div(Mul(Mul(term, q), 2.0 * n), DD{2.0 * n + 1.0, 0.0});
    sum = Add(sum, term);
    if (Abs(term.hi) < 0x1p-120) break;
  }
  return sum;
}
constexpr int kAtanRows = 65;
struct AtanTable {
  DD row[kAtanRows];
};
constexpr AtanTable MakeAtanTable() {
  AtanTable t{};
  for (int j = 0; j < kAtanRows; ++j) t.row[j] = AtanSeries(DD{j / 64.0, 0.0});
  return t;
}
constexpr AtanTable kAtan = MakeAtanTable();

// ---- Sine and cosine --------------------------------------------------------

// x = k pi / 2 + r, |r| <= pi / 4 (about), for |x| < kReductionLimit. The
// fast form uses 125 bits of pi / 2, the accurate one 192. (Beyond the
// limit the argument is first brought below 2 pi, see SinCos.)
struct Reduced {
  DD r;
  int quadrant;
};

Reduced ReduceFast(double x) {
  const double k = Nearest(x * kTwoOverPi);
  const double w = x - k * kPio2Parts[0];  // exact
  const DD a = TwoSum(w, -k * kPio2Parts[1]);
  const DD b = TwoSum(a.hi, -k * kPio2Parts[2]);
  // k kPio2Rest < 2^-44: its rounding (below 2^-97) is within the fast
  // path's reduction error.
  const DD d = TwoSum(b.hi, -k * kPio2Rest);
  const DD r = FastTwoSum(d.hi, (a.lo + b.lo) + d.lo);
  return {r, static_cast<int>(static_cast<int64_t>(k) & 3)};
}

Reduced ReduceAccurate(double x) {
  const double k = Nearest(x * kTwoOverPi);
  DD r = {x, 0.0};
  for (const double part : kPio2Parts) r = Add(r, -k * part);  // each product exact
  return {r, static_cast<int>(static_cast<int64_t>(k) & 3)};
}

// sin(r) and cos(r) of a reduced argument, to about 2^-100, with the table
// row nearest to r and the Taylor series of the rest t (|t| <= 1 / 128).
SinCosRow SinCosAccurate(DD r) {
  const int j = static_cast<int>(Nearest(r.hi * 64.0));
  const int row = j < 0 ? -j : j;
  SinCosRow base = kSinCos.row[row];
  if (j < 0) base.sin = Neg(base.sin);
  const DD t = Add(r, -j / 64.0);
  const DD t2 = Mul(t, t);
  // sin t and cos t - 1.
  DD st = t, ct = {0.0, 0.0}, term = t;
  for (int n = 2; n <= 14; n += 2) {
    const DD cosTerm = Div(Mul(term, t), DD{static_cast<double>(n), 0.0});
    ct = (n / 2) % 2 == 1 ? Sub(ct, cosTerm) : Add(ct, cosTerm);
    term = Div(Mul(term, t2), DD{static_cast<double>(n) * (n + 1), 0.0});
    st = (n / 2) % 2 == 1 ? Sub(st, term) : Add(st, term);
  }
  // sin(a + t) = sin a + sin a (cos t - 1) + cos a sin t, and the cosine.
  const DD s = Add(base.sin, Add(Mul(base.sin, ct), Mul(base.cos, st)));
  const DD c = Add(base.cos, Sub(Mul(base.cos, ct), Mul(base.sin, st)));
  return {s, c};
}

// The fast evaluation: hi + lo within 2^-62 |hi| of sin(r) (or cos(r));
// false when Ziv's test cannot decide the rounding from it.
constexpr double kFastBound = 0x1p-62;

bool Decided(DD v, double relativeBound, double* result) {
  const double bound = Abs(v.hi) * relativeBound;
  const double up = v.hi + (v.lo + bound);
  const double down = v.hi + (v.lo - bound);
  if (up != down) return false;
  *result = up;
  return true;
}

// wantCos false: sin(r); true: cos(r).
bool SinCosFast(DD r, bool wantCos, double* result) {
  const double j = Nearest(r.hi * 64.0);
  const int row = static_cast<int>(j < 0 ? -j : j);
  const SinCosRow& base = kSinCos.row[row];
  const double sign = j < 0 ? -1.0 : 1.0;
  const double sHi = sign * base.sin.hi, sLo = sign * base.sin.lo;
  const double cHi = base.cos.hi, cLo = base.cos.lo;
  const double th = r.hi - j * 0.015625;  // exact
  const double tl = r.lo;
  const double t2 = th * th;
  // sin t - t and cos t - 1 for |t| <= 1 / 128 (truncation below 2^-70).
  const double sm = th * t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040)));
  const double cm = t2 * (-0.5 + t2 * (1.0 / 24 + t2 * (-1.0 / 720 + t2 * (1.0 / 40320))));
  // cos t - 1 also has -th tl, and sin t the term tl.
  if (!wantCos) {
    // sin a + cos a t + sin a (cos t - 1) + cos a (sin t - t)
    const DD p = TwoProd(cHi, th);
    const DD s = TwoSum(sHi, p.hi);
    const double lo = s.lo + p.lo + sLo + cLo * th + cHi * tl + sHi * (cm - th * tl) + cHi * sm;
    return Decided(FastTwoSum(s.hi, lo), kFastBound, result);
  }
  // cos a - sin a t + cos a (cos t - 1) - sin a (sin t - t)
  const DD p = TwoProd(sHi, th);
  const DD s = TwoSum(cHi, -p.hi);
  const double lo = s.lo - p.lo + cLo - sLo * th - sHi * tl + cHi * (cm - th * tl) - sHi * sm;
  return Decided(FastTwoSum(s.hi, lo), kFastBound, result);
}

// ---- The fast paths' common parts ---------------------------------------------

// A table row: the value as hi + lo, and as hi33 + rest (hi33 of 33 bits,
// so its product by a number of 20 bits is exact; hi33 + rest within 2^-86
// of the value).
struct SplitRow {
  double hi, lo, hi33, rest;
};
constexpr SplitRow MakeSplitRow(DD v) {
  const double c = 1048577.0 * v.hi;  // 2^20 + 1: a 33-bit upper part
  const double hi33 = c - (c - v.hi);
  return {v.hi, v.lo, hi33, (v.hi - hi33) + v.lo};
}

// Ziv's test on hi + lo (not necessarily normalised) with an error bound:
// true (and *result) when hi + lo +- bound round alike. The roundings of
// lo +- bound are within each caller's bound.
[[gnu::always_inline]] inline bool Rounds(double hi, double lo, double bound, double* result) {
  const double up = hi + (lo + bound);
  const double down = hi + (lo - bound);
  *result = up;
  return up == down;
}

// ---- Sine and cosine: the fast path ------------------------------------------

// For |x| < 2^20: x = k pi / 128 + r, |r| <= pi / 256 (about), and with
// j = k mod 256, sin x = S + C r + S (cos r - 1) + C (sin r - r), where
// S = sin(j pi / 128) and C = cos(j pi / 128) = sin((j + 64) pi / 128);
// cos x is the same with j + 64.
constexpr double kFastLimit = 0x1p20;
constexpr double kInvStep = 0x1.45f306dc9c883p+5;  // 128 / pi
// pi / 128 = kStep1 + kStep2 + kStep3 (to 2^-113): kStep1 has 27 bits and
// kStep2 is a multiple of 2^-59 below 2^-35, so for |k| < 2^26 both
// products are exact, and so are x - k kStep1 (a multiple of 2^-59, or x
// itself for k = 0, below 2^-6) and the next subtraction.
constexpr double kStep1 = 0x1.921fb54p-6;
constexpr double kStep2 = 0x1.10b462p-36;
constexpr double kStep3 = -0x1.cb3b399d747f2p-61;

// sin(j pi / 128), j = 0 .. 255 (hi33 times a multiple of 2^-26 below 2^-6
// is exact).
constexpr int kSineRows = 256;
struct SineTable {
  SplitRow row[kSineRows];
};
constexpr SineTable MakeSineTable() {
  SineTable t{};
  const DD step = Mul(kPi, 1.0 / 128);
  for (int j = 0; j <= 64; ++j) {
    // The first quadrant, from angles up to pi / 4; the rest by symmetry
    // (so the zeros and ones are exact).
    const DD v = j <= 32 ? SinCosSeries(Mul(step, j)).sin : SinCosSeries(Mul(step, 64 - j)).cos;
    const SplitRow row = MakeSplitRow(v);
    t.row[j] = row;
    t.row[128 - j] = row;
    const SplitRow negative = {-row.hi, -row.lo, -row.hi33, -row.rest};
    t.row[(128 + j) % 256] = negative;
    t.row[(256 - j) % 256] = negative;
  }
  return t;
}
constexpr SineTable kSine = MakeSineTable();
static_assert(kSine.row[0].hi == 0.0 && kSine.row[64].hi == 1.0 && kSine.row[128].hi == 0.0 &&
              kSine.row[192].hi == -1.0);

// The fast path's error: below 2^-63.5 |result|, largest in the rows next to
// a zero (j = +-1 for the sine), where the roundings in lo (below 2^-70.5
// together) meet the smallest results (2^-6.35). The bound is about three
// times that: a result it leaves undecided goes to the 2^-62 path, then to
// the accurate one.
constexpr double kTableBound = 0x1p-62;

// sin x (wantCos false) or cos x for |x| < kFastLimit; false when the
// rounding is not decided (or |r| < 2^-20, where the reduction's error,
// below 2^-86, is not small enough beside sin r).
[[gnu::always_inline]] inline bool SinCosTable(double x, bool wantCos, double* result) {
  constexpr double kShift = 0x1.8p52;
  const double shifted = x * kInvStep + kShift;
  const double k = shifted - kShift;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  const unsigned j = static_cast<unsigned>(bits) + (wantCos ? 64u : 0u);
  const double w = x - k * kStep1;
  const double rh0 = w - k * kStep2;
  if (Magnitude(rh0) < 0x1p-20) [[unlikely]]
    return false;
  const DD r = FastTwoSum(rh0, -k * kStep3);
  const SplitRow& s = kSine.row[j & 255];
  const SplitRow& c = kSine.row[(j + 64) & 255];
  // C r = c.hi33 r1 (exact) + c.hi33 r2 + c.rest r, with r1 = r.hi to a
  // multiple of 2^-26; where S is 0 (C is 1 or -1, and the result is
  // about r), r1 = r.hi, so that lo stays far below the result.
  const double shift26 = s.hi == 0.0 ? 0.0 : 0x1.8p26;
  const double r1 = (r.hi + shift26) - shift26;
  const double r2 = r.hi - r1;
  const double p = c.hi33 * r1;
  const DD sum = FastTwoSum(s.hi, p);  // |s.hi| >= |p| where s.hi is not 0
  const double t2 = r.hi * r.hi;
  // cos r - 1 (with the term of r.lo) and sin r - r, truncated below 2^-75
  // (in pairs, for a shorter chain of dependent steps).
  const double t4 = t2 * t2;
  const double cm = (t2 * (-0.5 + t2 * (1.0 / 24)) + t2 * t4 * (-1.0 / 720 + t2 * (1.0 / 40320))) - r.hi * r.lo;
  const double sm = r.hi * t2 * ((-1.0 / 6 + t2 * (1.0 / 120)) + t4 * (-1.0 / 5040));
  const double small = (sum.lo + s.lo) + (c.hi33 * r2 + c.rest * r.hi + c.hi * r.lo);
  const double lo = small + (c.hi * sm + s.hi * cm);
  // (The roundings of lo +- bound are below 2^-66 |result|.)
  return Rounds(sum.hi, lo, Magnitude(sum.hi) * kTableBound, result);
}

[[gnu::noinline]] double SinCos(double x, bool wantCos) {
  if (!std::isfinite(x)) return kNaN;
  if (Abs(x) < 0x1p-27) {
    // sin x rounds to x, cos x to 1 (x^3 / 6 and x^2 / 2 are below half a unit).
    return wantCos ? 1.0 : x;
  }
  // Beyond the limit, the remainder by the double nearest to 2 pi (exact,
  // but not the remainder by 2 pi): deterministic, not accurate.
  if (Abs(x) >= kReductionLimit) x = std::fmod(x, 2.0 * kPi.hi);
  Reduced red = ReduceFast(x);
  // quadrant q: sin x = sin r, cos r, -sin r, -cos r; cos x = the next one.
  const int q = red.quadrant + (wantCos ? 1 : 0);
  const bool useCos = (q & 1) != 0;
  const bool negate = (q & 2) != 0;
  double result;
  // The fast reduction's error (2^-96) is within the bound for |r| >= 2^-30.
  if (Abs(red.r.hi) < 0x1p-30 || !SinCosFast(red.r, useCos, &result)) {
    red = ReduceAccurate(x);
    const SinCosRow v = SinCosAccurate(red.r);
    const DD chosen = useCos ? v.cos : v.sin;
    result = chosen.hi + chosen.lo;
  }
  return negate ? -result : result;
}

// ---- Exponential and logarithm ----------------------------------------------

// exp(z) for a double-double z: 2^k (1 + e) as k and the double-double e.
struct Scaled {
  int k;
  DD e;  // exp(z) / 2^k - 1
};

Scaled ExpAccurate(DD z) {
  const double k = Nearest(z.hi * kInvLn2);
  DD r = Sub(DD{z.hi - k * kLn2Hi, 0.0}, TwoProd(k, kLn2Mid));  // z.hi - k ln2Hi is exact
  r = Add(r, z.lo);
  r = Add(r, -k * kLn2Lo);
  // exp(r) with r / 256: e^u - 1 by its series, then squared eight times
  // as (1 + e)^2 - 1 = 2e + e^2.
  const DD u = {r.hi * 0x1p-8, r.lo * 0x1p-8};
  DD e = u, term = u;
  for (int n = 2; n <= 10; ++n) {
    term = Div(Mul(term, u), DD{static_cast<double>(n), 0.0});
    e = Add(e, term);
  }
  for (int i = 0; i < 8; ++i) e = Add(Mul(e, 2.0), Mul(e, e));
  return {static_cast<int>(k), e};
}

double ExpResult(const Scaled& s) {
  const DD v = Add(DD{1.0, 0.0}, s.e);
  if (s.k > -1022) return Scale(v.hi + v.lo, s.k);
  // A subnormal result: one rounding at the scaling.
  return Scale(v.hi, s.k) + Scale(v.lo, s.k);
}

double ExpOf(DD z) {
  if (std::isnan(z.hi)) return z.hi;
  if (z.hi > 709.8) return kInf;
  if (z.hi < -745.2) return 0.0;
  return ExpResult(ExpAccurate(z));
}

// log(x) for finite x > 0, to about 2^-100.
DD LogAccurate(double x) {
  int e = 0;
  if (x < 0x1p-1022) {
    x *= 0x1p54;
    e = -54;
  }
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  e += static_cast<int>(bits >> 52) - 1023;
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double m;
  std::memcpy(&m, &bits, sizeof m);  // 1 <= m < 2
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  const LogRow& row = kLogTable.row[static_cast<int>(Nearest(m * 64.0)) - kLogFirst];
  // u = m inverse - 1, exact as a double-double (m inverse is near 1).
  const DD p = TwoProd(m, row.inverse);
  const DD u = Add(DD{p.hi - 1.0, 0.0}, p.lo);
  // log(1 + u) = 2 atanh(u / (2 + u)), |u / (2 + u)| < 2^-7.
  const DD s = Div(u, Add(u, 2.0));
  const DD s2 = Mul(s, s);
  DD sum = s, power = s;
  for (int n = 3; n <= 15; n += 2) {
    power = Mul(power, s2);
    sum = Add(sum, Div(power, DD{static_cast<double>(n), 0.0}));
  }
  DD result = Add(Mul(sum, 2.0), row.minusLog);
  if (e != 0) result = Add(result, Mul(kLn2, static_cast<double>(e)));
  return result;
}

// ---- Exponential and logarithm: the fast paths --------------------------------

// r1 + r2 = r with r1 a multiple of 2^-29 (|r| < 2^-9: 20 bits at most).
struct Parts {
  double r1, r2;
};
inline Parts SplitAt29(double r) {
  constexpr double kShift29 = 0x1.8p23;
  const double r1 = (r + kShift29) - kShift29;
  return {r1, r - r1};
}

constexpr DD ExpSeries(DD t) {
  DD sum = {1.0, 0.0}, term = {1.0, 0.0};
  for (int n = 1; n < 60; ++n) {
    term = Div(Mul(term, t), DD{static_cast<double>(n), 0.0});
    sum = Add(sum, term);
    if (Abs(term.hi) < 0x1p-120) break;
  }
  return sum;
}

// 2^(i / 256), i = 0 .. 255.
constexpr int kExpRows = 256;
struct ExpTable {
  SplitRow row[kExpRows];
};
constexpr ExpTable MakeExpTable() {
  ExpTable t{};
  for (int i = 0; i < kExpRows; ++i) t.row[i] = MakeSplitRow(ExpSeries(Mul(kLn2, i / 256.0)));
  return t;
}
constexpr ExpTable kExpTable = MakeExpTable();
static_assert(kExpTable.row[0].hi == 1.0 && kExpTable.row[0].lo == 0.0);

// z = k ln 2 / 256 + r with ln 2 / 256 = kExpStep1 + kExpStep2 + kExpStep3
// (to 2^-118): kExpStep1 has 34 bits and kExpStep2 is a multiple of 2^-62
// of 19 bits, so for |k| < 2^19 (|z| < 745) both products are exact, and
// so are z - k kExpStep1 (a multiple of 2^-62 below 2^-9, or z itself for
// k = 0) and the next subtraction.
constexpr double kExpInvStep = 0x1.71547652b82fep+8;  // 256 / ln 2
constexpr double kExpStep1 = 0x1.62e42fef8p-9;
constexpr double kExpStep2 = 0x1.1cf78p-44;
constexpr double kExpStep3 = 0x1.abc9e3b39803fp-64;
// The fast exponential's range: results normal, 2^e below 2^1022.
constexpr double kExpFastLimit = 708.0;

// exp(zh + zl) = 2^e (hi + lo) for |zh| < kExpFastLimit, |zl| < 2^-42,
// with hi + lo within 2^-67 of the value (1 <= hi < 2.01; the largest
// errors are the roundings of the polynomial's terms and of lo's sum, below
// 2^-70 each).
struct ExpParts {
  double hi, lo;
  int e;
};
[[gnu::always_inline]] inline ExpParts ExpTableEval(double zh, double zl) {
  constexpr double kShift = 0x1.8p52;
  const double shifted = zh * kExpInvStep + kShift;
  const double k = shifted - kShift;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  const int32_t ki = static_cast<int32_t>(static_cast<uint32_t>(bits));
  const SplitRow& t = kExpTable.row[ki & 255];
  const double w = zh - k * kExpStep1;
  const double rh = w - k * kExpStep2;
  const double rl = zl - k * kExpStep3;
  const Parts r = SplitAt29(rh);
  const DD sum = FastTwoSum(t.hi, t.hi33 * r.r1);  // t.hi >= 1 > |t.hi33 r1|
  // exp(rh) - 1 - rh, truncated below 2^-78, and exp(rh + rl) - exp(rh)
  // = rl exp(rh) to below 2^-84.
  const double poly = rh * rh * (0.5 + rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720)))));
  const double tail = rl + rl * (rh + poly);
  const double lo = (sum.lo + t.lo) + (t.hi33 * r.r2 + t.rest * rh) + t.hi * (poly + tail);
  return {sum.hi, lo, ki >> 8};
}
constexpr double kExpFastBound = 0x1p-66;  // absolute, on hi + lo

// log x = hi + lo for a positive normal x, with |hi + lo - log x| <= bound.
// x = 2^e m, sqrt(1/2) <= m < sqrt(2), m = c (1 + u) with c = j / 256
// nearest to m, u = (m - c) / c, |u| < 2^-8.5; log x = e ln 2 + log c +
// log(1 + u).
struct LogRow2 {
  SplitRow inverse;  // 256 / j
  DD log;            // log(j / 256)
};
constexpr int kLogFastFirst = 181, kLogFastLast = 363;
struct LogFastTable {
  LogRow2 row[kLogFastLast - kLogFastFirst + 1];
};
constexpr LogFastTable MakeLogFastTable() {
  LogFastTable t{};
  for (int j = kLogFastFirst; j <= kLogFastLast; ++j) {
    const DD inverse = Div(DD{256.0, 0.0}, DD{static_cast<double>(j), 0.0});
    t.row[j - kLogFastFirst] = {MakeSplitRow(inverse), j == 256 ? DD{0.0, 0.0} : LogSeries(DD{j / 256.0, 0.0})};
  }
  return t;
}
constexpr LogFastTable kLogFast = MakeLogFastTable();
static_assert(kLogFast.row[256 - kLogFastFirst].inverse.hi33 == 1.0 &&
              kLogFast.row[256 - kLogFastFirst].inverse.rest == 0.0);

struct LogParts {
  double hi, lo, bound;
};
[[gnu::always_inline]] inline LogParts LogTableEval(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  // The exponent with m in [sqrt(1/2), sqrt(2)): counted from sqrt(1/2)'s bits.
  constexpr uint64_t kSqrtHalfBits = 0x3FE6A09E667F3BCDull;
  const int64_t e = static_cast<int64_t>(bits - kSqrtHalfBits) >> 52;
  const uint64_t mBits = bits - (static_cast<uint64_t>(e) << 52);
  double m;
  std::memcpy(&m, &mBits, sizeof m);
  constexpr double kShift = 0x1.8p52;
  const double shifted = m * 256.0 + kShift;
  const double c = (shifted - kShift) * 0x1p-8;
  uint64_t jBits;
  std::memcpy(&jBits, &shifted, sizeof jBits);
  const LogRow2& row = kLogFast.row[static_cast<uint32_t>(jBits) - kLogFastFirst];
  const double d = m - c;  // exact (c within 2^-9 of m)
  // u = d inverse as uh + ul: inverse.hi33 d1 is exact (for c = 1, d1 = d).
  const double shift = row.inverse.rest == 0.0 ? 0.0 : 0x1.8p23;
  const double d1 = (d + shift) - shift;
  const DD u = FastTwoSum(row.inverse.hi33 * d1, row.inverse.hi33 * (d - d1) + row.inverse.rest * d);
  const double t2 = u.hi * u.hi;
  // log(1 + u) - u for the upper part, truncated below 2^-76 (and below
  // 2^-66 |u| for c = 1), and the lower part's term ul (1 - uh).
  // (In pairs, for a shorter chain of dependent steps.)
  const double t4 = t2 * t2;
  const double poly = t2 * ((-0.5 + u.hi * (1.0 / 3)) + t2 * (-0.25 + u.hi * 0.2) +
                            t4 * ((-1.0 / 6 + u.hi * (1.0 / 7)) + t2 * -0.125));
  const double ed = static_cast<double>(e);
  const DD s1 = FastTwoSum(ed * kLn2Hi, row.log.hi);  // e = 0, or |e ln 2| > |log c|
  const DD s2 = FastTwoSum(s1.hi, u.hi);              // s1.hi = 0, or |s1.hi| > |u|
  const double lo = (s1.lo + s2.lo) + (ed * kLn2Mid + row.log.lo) + (u.lo - u.hi * u.lo + poly);
  // The errors: the polynomial's and its rounding in lo, below 2^-51.5 t2
  // (largest in the rows next to c = 1, where the result is smallest); the
  // rest below 2^-69 |hi|. The bound is four times that or more.
  return {s2.hi, lo, Magnitude(s2.hi) * 0x1p-67 + t2 * 0x1p-49};
}

// A positive normal finite number.
inline bool PositiveNormal(double x) { return x >= 0x1p-1022 && x <= std::numeric_limits<double>::max(); }

// ---- Arc tangent ------------------------------------------------------------

// atan(t) for 0 <= t <= 1 (a double-double), to about 2^-100.
DD AtanAccurate(DD t) {
  const int j = static_cast<int>(Nearest(t.hi * 64.0));
  const double c = j / 64.0;
  // atan t = atan c + atan((t - c) / (1 + t c)).
  const DD v = Div(Add(t, -c), Add(Mul(t, c), 1.0));
  const DD v2 = Mul(v, v);
  DD sum = v, power = v;
  for (int n = 3; n <= 19; n += 2) {
    power = Mul(power, v2);
    const DD term = Div(power, DD{static_cast<double>(n), 0.0});
    sum = (n / 2) % 2 == 1 ? Sub(sum, term) : Add(sum, term);
  }
  return Add(kAtan.row[j], sum);
}

// ---- Arc tangent: the fast path -------------------------------------------------

// atan2(y, x) for |x| and |y| within 2^-500 .. 2^500 (and the ratio of the
// smaller to the larger above 2^-400), as the pair hi + lo of the angle
// before y's sign. With t = n / d (the smaller magnitude over the larger)
// and c = j / 64 nearest to t, atan t = atan c + atan v,
// v = (t - c) / (1 + t c), |v| <= 1 / 128. The angle is then B + sigma atan t
// for x's sign and whether the magnitudes were swapped: atan t,
// pi / 2 - atan t, pi - atan t or pi / 2 + atan t.
struct AtanQuadrant {
  DD base;
  double sign;
};
constexpr AtanQuadrant kAtanQuadrant[4] = {
    {{0.0, 0.0}, 1.0}, {kHalfPi, -1.0}, {kPi, -1.0}, {kHalfPi, 1.0}};  // swapped + 2 (x < 0)

// The error: below 2^-66 of the result (the polynomial's roundings and
// lo's, below 2^-73 beside results of 2^-7 and more, or below 2^-66 of
// atan t in the row of c = 0); the bound is twice that.
constexpr double kAtanFastBound = 0x1p-65;

struct AtanParts {
  double hi, lo;
  bool ok;
};
[[gnu::always_inline]] inline AtanParts AtanTableEval(double y, double x) {
  const double ay = Magnitude(y), ax = Magnitude(x);
  const bool swapped = ay > ax;
  const double n = swapped ? ax : ay, d = swapped ? ay : ax;
  const double q = n / d;
  if (!(n >= 0x1p-500 && d <= 0x1p500 && q >= 0x1p-400)) [[unlikely]]
    return {0.0, 0.0, false};
  // t = q + tl: n - q d is exact (the remainder of a rounded quotient), as
  // are n - p (p within a rounding of n) and the difference below.
  const DD qs = Split(q);
  const DD ds = Split(d);
  const double p = q * d;
  const double pe = ((qs.hi * ds.hi - p) + qs.hi * ds.lo + qs.lo * ds.hi) + qs.lo * ds.lo;
  const double tl = ((n - p) - pe) / d;
  const int j = static_cast<int>(Nearest(q * 64.0));
  const double c = j * 0.015625;
  // The numerator t - c (q - c is exact) and the denominator 1 + t c
  // (c has 7 bits: c qs.hi and c qs.lo are exact).
  const DD num = TwoSum(q - c, tl);
  const DD ct = FastTwoSum(c * qs.hi, c * qs.lo);
  const DD den = FastTwoSum(1.0, ct.hi);
  const double denLo = den.lo + (ct.lo + c * tl);
  // v = num / den in double-double.
  const double vh = num.hi / den.hi;
  const DD vs = Split(vh);
  const DD dens = Split(den.hi);
  const double vp = vh * den.hi;
  const double vpe = ((vs.hi * dens.hi - vp) + vs.hi * dens.lo + vs.lo * dens.hi) + vs.lo * dens.lo;
  const double vl = (((num.hi - vp) - vpe) + (num.lo - vh * denLo)) / den.hi;
  // atan v - v, truncated below 2^-76 (and below 2^-70 |v|).
  const double v2 = vh * vh;
  const double poly = vh * v2 * ((-1.0 / 3 + v2 * 0.2) + v2 * v2 * (-1.0 / 7 + v2 * (1.0 / 9)));
  const DD& a = kAtan.row[j];
  const DD s = FastTwoSum(a.hi, vh);  // a.hi = 0, or a.hi >= 1 / 64 >= |v|
  const double lo = (s.lo + a.lo) + ((vl - vl * v2) + poly);
  const AtanQuadrant& quadrant = kAtanQuadrant[(swapped ? 1 : 0) + (std::signbit(x) ? 2 : 0)];
  // base 0, or base >= pi / 2 > atan t.
  const DD angle = FastTwoSum(quadrant.base.hi, quadrant.sign * s.hi);
  return {angle.hi, (angle.lo + quadrant.base.lo) + quadrant.sign * lo, true};
}

// ---- Hypotenuse ---------------------------------------------------------------

// x >= y > 0, both within 2^-511 .. 2^511 after scaling.
double HypotKernel(double x, double y) {
  double h = std::sqrt(x * x + y * y);
  double t1, t2;
  if (h <= 2.0 * y) {
    const double dy = h - y;
    t1 = x * (2.0 * dy - x);
    t2 = (dy - 2.0 * (x - y)) * dy;
  } else {
    const double dx = h - x;
    t1 = 2.0 * dx * (x - 2.0 * y);
    t2 = (4.0 * dx - y) * y + dx * dx;
  }
  h -= (t1 + t2) / (2.0 * h);
  return h;
}

}  // namespace

// The accurate paths, out of line (below).
double ExpSlow(double x);
double LogSlow(double x);
double Log10Slow(double x);
double PowSlow(double x, double y);
double Atan2Slow(double y, double x);

double Sin(double x) {
  double result;
  if (Magnitude(x) < kFastLimit && SinCosTable(x, false, &result)) [[likely]]
    return result;
  return SinCos(x, false);
}

double Cos(double x) {
  double result;
  if (Magnitude(x) < kFastLimit && SinCosTable(x, true, &result)) [[likely]]
    return result;
  return SinCos(x, true);
}

double Exp(double x) {
  if (Magnitude(x) < kExpFastLimit) [[likely]] {
    const ExpParts v = ExpTableEval(x, 0.0);
    double result;
    // The bound covers the roundings of lo +- bound (below 2^-70).
    if (Rounds(v.hi, v.lo, kExpFastBound, &result)) [[likely]]
      return result * Pow2(v.e);
  }
  return ExpSlow(x);
}

[[gnu::noinline]] double ExpSlow(double x) {
  if (std::isnan(x)) return x;
  if (Abs(x) < 0x1p-54) return 1.0 + x;
  return ExpOf(DD{x, 0.0});
}

double Log(double x) {
  if (PositiveNormal(x)) [[likely]] {
    const LogParts v = LogTableEval(x);
    double result;
    if (Rounds(v.hi, v.lo, v.bound, &result)) [[likely]]
      return result;
  }
  return LogSlow(x);
}

[[gnu::noinline]] double LogSlow(double x) {
  if (std::isnan(x) || x == kInf) return x;
  if (x == 0.0) return -kInf;
  if (x < 0.0) return kNaN;
  if (x == 1.0) return 0.0;
  const DD v = LogAccurate(x);
  return v.hi + v.lo;
}

double Log10(double x) {
  if (PositiveNormal(x)) [[likely]] {
    const LogParts v = LogTableEval(x);
    // (hi + lo) / ln 10 = p.hi + lo, to 2^-100 |p.hi| (far below the
    // logarithm's bound, |hi| 2^-67, times 0.44 > 1 / ln 10).
    const DD l = FastTwoSum(v.hi, v.lo);
    const DD p = TwoProd(l.hi, kInvLn10.hi);
    const double lo = p.lo + (l.hi * kInvLn10.lo + l.lo * kInvLn10.hi);
    double result;
    if (Rounds(p.hi, lo, v.bound * 0.44, &result)) [[likely]]
      return result;
  }
  return Log10Slow(x);
}

[[gnu::noinline]] double Log10Slow(double x) {
  if (std::isnan(x) || x == kInf) return x;
  if (x == 0.0) return -kInf;
  if (x < 0.0) return kNaN;
  if (x == 1.0) return 0.0;
  const DD v = Mul(LogAccurate(x), kInvLn10);
  return v.hi + v.lo;
}

double Pow(double x, double y) {
  if (PositiveNormal(x) && Magnitude(y) < 0x1p60) [[likely]] {
    const LogParts v = LogTableEval(x);
    const DD l = FastTwoSum(v.hi, v.lo);
    // z = y log x as a product exact but for y l.lo's rounding (below
    // 2^-104 |z|).
    const DD p = TwoProd(y, l.hi);
    const double zl = p.lo + y * l.lo;
    if (Magnitude(p.hi) < kExpFastLimit) [[likely]] {
      const ExpParts e = ExpTableEval(p.hi, zl);
      // The exponential's error and the logarithm's times |y| (exp(z + d)
      // = exp(z) (1 + d + ...), hi < 2.01).
      const double bound = kExpFastBound + 2.02 * Magnitude(y) * v.bound;
      double result;
      if (Rounds(e.hi, e.lo, bound, &result)) [[likely]]
        return result * Pow2(e.e);
    }
  }
  return PowSlow(x, y);
}

[[gnu::noinline]] double PowSlow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool yInteger = std::isfinite(y) && std::floor(y) == y;
  const bool yOdd = yInteger && Abs(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0;
  if (std::isinf(y)) {
    const double ax = Abs(x);
    if (ax == 1.0) return 1.0;
    return (ax > 1.0) == (y > 0) ? kInf : 0.0;
  }
  if (x == 0.0 || std::isinf(x)) {
    // 0^y and inf^y: zero or infinity, with x's sign for an odd integer y.
    const bool big = (x == 0.0) == (y < 0);
    const double magnitude = big ? kInf : 0.0;
    return yOdd && std::signbit(x) ? -magnitude : magnitude;
  }
  double sign = 1.0;
  if (x < 0.0) {
    if (!yInteger) return kNaN;
    if (yOdd) sign = -1.0;
    x = -x;
  }
  // |y log x| >= 2^847 here: an overflow or an underflow.
  if (Abs(y) > 0x1p900) return (x > 1.0) == (y > 0.0) ? kInf : 0.0;
  const DD z = Mul(LogAccurate(x), y);
  return sign * ExpOf(z);
}

double Atan2(double y, double x) {
  const AtanParts v = AtanTableEval(y, x);
  double result;
  if (v.ok && Rounds(v.hi, v.lo, Magnitude(v.hi) * kAtanFastBound, &result)) [[likely]]
    return std::signbit(y) ? -result : result;
  return Atan2Slow(y, x);
}

[[gnu::noinline]] double Atan2Slow(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool negY = std::signbit(y);
  const bool negX = std::signbit(x);
  const double ay = Abs(y), ax = Abs(x);
  DD a;
  if (ay == 0.0) {
    a = negX ? kPi : DD{0.0, 0.0};
  } else if (ax == 0.0) {
    a = kHalfPi;
  } else if (std::isinf(ax) || std::isinf(ay)) {
    a = std::isinf(ax) && std::isinf(ay) ? Mul(kPi, negX ? 0.75 : 0.25)
        : std::isinf(ax)                 ? (negX ? kPi : DD{0.0, 0.0})
                                         : kHalfPi;
  } else {
    const bool swap = ay > ax;
    const DD t = swap ? Div(DD{ax, 0.0}, DD{ay, 0.0}) : Div(DD{ay, 0.0}, DD{ax, 0.0});
    a = AtanAccurate(t);
    if (swap) a = Sub(kHalfPi, a);
    if (negX) a = Sub(kPi, a);
  }
  const double result = a.hi + a.lo;
  return negY ? -result : result;
}

double Hypot(double x, double y) {
  if (std::isinf(x) || std::isinf(y)) return kInf;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  // (Clearing the sign bits: hypot(-0, -0) is +0.)
  x = Magnitude(x);
  y = Magnitude(y);
  const double ax = x < y ? y : x;
  const double ay = x < y ? x : y;
  constexpr double kLarge = 0x1p511, kTiny = 0x1p-511, kEps = 0x1p-54, kScale = 0x1p-600;
  if (ax > kLarge) {
    if (ay <= ax * kEps) return ax + ay;
    return HypotKernel(ax * kScale, ay * kScale) / kScale;
  }
  if (ay < kTiny) {
    if (ax >= ay / kEps) return ax + ay;
    return HypotKernel(ax / kScale, ay / kScale) * kScale;
  }
  if (ay <= ax * kEps) return ax + ay;
  return HypotKernel(ax, ay);
}

double Sinh(double x) {
  if (!std::isfinite(x)) return x;
  const double ax = Abs(x);
  // sinh x rounds to x (x^3 / 6 is below half a unit).
  if (ax < 0x1p-27) return x;
  if (ax > 710.5) return x > 0 ? kInf : -kInf;
  DD s;
  if (ax < 0.0625) {
    // x + x^3 / 3! + ... : no cancellation.
    const DD v = {ax, 0.0};
    const DD v2 = Mul(v, v);
    DD term = v;
    s = v;
    for (int n = 2; n <= 16; n += 2) {
      term = Div(Mul(term, v2), DD{static_cast<double>(n) * (n + 1), 0.0});
      s = Add(s, term);
    }
  } else {
    // e^x / 2 - e^-x / 2 with h = e^x / 2 = 2^(k - 1) (1 + e).
    const Scaled e = ExpAccurate(DD{ax, 0.0});
    const DD one = Add(DD{1.0, 0.0}, e.e);
    const DD h = {Scale(one.hi, e.k - 1), Scale(one.lo, e.k - 1)};
    // e^-x / 2 is below 2^-115 of h beyond 40 (and its division would
    // overflow the splitting near the top of the range).
    s = ax > 40.0 ? h : Sub(h, Div(DD{0.25, 0.0}, h));
  }
  const double result = s.hi + s.lo;
  return x < 0 ? -result : result;
}

}  // namespace tsymath
