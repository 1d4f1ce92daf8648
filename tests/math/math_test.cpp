// The module's transcendental functions (frame/math.h) against MPFR, which
// rounds every result correctly: a table of hard arguments and a seeded
// random sweep over the ranges the module uses and beyond, each result
// equal to MPFR's rounding to nearest (a normal result) or within one unit
// in the last place (a subnormal one).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/math.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinNormal = 0x1p-1022;

// The distance between a and b in units in the last place (both finite).
int64_t UlpDistance(double a, double b) {
  int64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  if (x < 0) x = std::numeric_limits<int64_t>::min() - x;
  if (y < 0) y = std::numeric_limits<int64_t>::min() - y;
  return x > y ? x - y : y - x;
}

// MPFR at 53 bits with double's exponent range: its results are the
// correctly rounded doubles.
class Mpfr {
 public:
  Mpfr() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_inits2(53, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Mpfr() { mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr)); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;

  using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  double Of(Unary f, double x) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    return Finish(f(r_, x_, MPFR_RNDN));
  }
  double Of(Binary f, double x, double y) {
    mpfr_set_d(x_, x, MPFR_RNDN);
    mpfr_set_d(y_, y, MPFR_RNDN);
    return Finish(f(r_, x_, y_, MPFR_RNDN));
  }

 private:
  double Finish(int ternary) {
    mpfr_subnormalize(r_, ternary, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }
  mpfr_t x_, y_, r_;
};

int ReferenceAtan2(mpfr_ptr r, mpfr_srcptr y, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_atan2(r, y, x, rnd); }

struct Function {
  const char* name;
  double (*ours)(double);
  Mpfr::Unary reference;
};
const Function kUnary[] = {
    {"Sin", tsymath::Sin, mpfr_sin}, {"Cos", tsymath::Cos, mpfr_cos},       {"Exp", tsymath::Exp, mpfr_exp},
    {"Log", tsymath::Log, mpfr_log}, {"Log10", tsymath::Log10, mpfr_log10}, {"Sinh", tsymath::Sinh, mpfr_sinh},
};
struct BinaryFunction {
  const char* name;
  double (*ours)(double, double);
  Mpfr::Binary reference;
};
const BinaryFunction kBinary[] = {
    {"Pow", tsymath::Pow, mpfr_pow}, {"Atan2", tsymath::Atan2, ReferenceAtan2}, {"Hypot", tsymath::Hypot, mpfr_hypot}};

// Empty when ours is the reference's value (within one unit for a
// subnormal one), else the two.
std::string Mismatch(double ours, double reference) {
  if (std::isnan(reference) && std::isnan(ours)) return {};
  const bool same = std::isnan(ours) || std::isnan(reference) ? false
                    : std::fabs(reference) < kMinNormal && std::isfinite(ours)
                        ? UlpDistance(ours, reference) <= 1
                        : ours == reference && std::signbit(ours) == std::signbit(reference);
  if (same) return {};
  char text[128];
  std::snprintf(text, sizeof text, "%a, correctly rounded %a", ours, reference);
  return text;
}

const Function& Unary(const std::string& name) {
  for (const Function& f : kUnary) {
    if (name == f.name) return f;
  }
  std::abort();
}
const BinaryFunction& Binary(const std::string& name) {
  for (const BinaryFunction& f : kBinary) {
    if (name == f.name) return f;
  }
  std::abort();
}

TEST(ModuleMathTest, HardArgumentsOfOneArgument) {
  struct Case {
    const char* function;
    double x;
  };
  const double halfPi = 0x1.921fb54442d18p+0;
  const std::vector<Case> cases = {
      // Near zero, signed zeros, the smallest numbers.
      {"Sin", 0.0}, {"Sin", -0.0}, {"Sin", 0x1p-1074}, {"Sin", -0x1p-1022}, {"Sin", 0x1p-27}, {"Sin", 0x1.0000000000001p-27},
      {"Sin", 1e-8}, {"Sin", 0x1p-26}, {"Cos", 0.0}, {"Cos", 0x1p-27}, {"Cos", 0x1p-26}, {"Cos", 1e-5},
      // At and near multiples of pi / 2: the reduction's cancellation.
      {"Sin", halfPi}, {"Cos", halfPi}, {"Sin", 2 * halfPi}, {"Cos", 2 * halfPi}, {"Sin", 3 * halfPi},
      {"Cos", 3 * halfPi}, {"Sin", 4 * halfPi}, {"Cos", 1e4 * halfPi}, {"Sin", 0x1.921fb54442d18p+10},
      {"Cos", 0x1.921fb54442d18p+20}, {"Sin", 6381956970095103.0 * 0x1p-30}, {"Cos", 0x1.0c152382d7366p+3},
      {"Sin", 0x1.2d97c7f3321d2p+1}, {"Sin", 355.0}, {"Sin", 103993.0}, {"Cos", 104348.0}, {"Sin", 0x1.fffffffp+27},
      {"Sin", 0x1.5fdbbe9bba775p+7},
      // Where the table path's remainder is small beside a row's zero.
      {"Sin", 0x1.ad87144129f71p-20}, {"Sin", 0x1.197bbc19796a1p-20}, {"Sin", -0x1.cdf6319e4459cp-20},
      {"Sin", 0x1p-20}, {"Cos", halfPi + 0x1p-19}, {"Sin", 0x1.fffffp+19}, {"Cos", -0x1p+20},
      // The module's arguments: the truncated 2 pi and pi, modulation phases.
      {"Sin", 6.28318530718}, {"Cos", 6.28318530718}, {"Sin", 3.14159265356}, {"Cos", 3.14159265356},
      {"Sin", 15079.644737231007}, {"Cos", 0.5 * 6.28318530718}, {"Sin", 1.0}, {"Cos", 0.785398163397448},
      // exp: zero, tiny, halfway points of ln 2 steps, the ends of the range.
      {"Exp", 0.0}, {"Exp", -0.0}, {"Exp", 0x1p-60}, {"Exp", -0x1p-60}, {"Exp", 1.0}, {"Exp", -1.0},
      {"Exp", 0x1.62e42fefa39efp-2}, {"Exp", 709.78}, {"Exp", 709.79}, {"Exp", -708.3}, {"Exp", -740.0},
      {"Exp", -746.0}, {"Exp", 710.0}, {"Exp", kInf}, {"Exp", -kInf}, {"Exp", -6.28318530718 * 0.3},
      // log and log10: 1 and its neighbours, powers of ten and two, subnormals.
      {"Log", 1.0}, {"Log", 0x1.0000000000001p+0}, {"Log", 0x1.fffffffffffffp-1}, {"Log", 2.0}, {"Log", 0.5},
      {"Log", 10.0}, {"Log", 0x1p-1074}, {"Log", 0x1.fffffffffffffp+1023}, {"Log", 0x1.6a09e667f3bcdp+0},
      {"Log", 0x1.6a09e667f3bccp-1}, {"Log", 0.0}, {"Log", -1.0}, {"Log", kInf}, {"Log10", 10.0}, {"Log10", 100.0},
      {"Log10", 1e22}, {"Log10", 1e-300}, {"Log10", 0.1}, {"Log10", 3.0517578125e-5}, {"Log10", 1.0},
      {"Log10", 0x1.0000000000001p+0}, {"Log10", 32767.0 * 3.0517578125e-5}, {"Log10", 0x1p-1074}, {"Log10", 0.0},
      // sinh: near zero, the switch of forms at 1 / 16, the end of the range.
      {"Sinh", 0x1p-27}, {"Sinh", -0x1p-30}, {"Sinh", 0x1.fffffffffffffp-5}, {"Sinh", 0.0625}, {"Sinh", -0.3465735902799727},
      {"Sinh", 710.4}, {"Sinh", -711.0}, {"Sinh", kInf}, {"Sinh", -0.0},
      // Not a number and infinities.
      {"Sin", kInf}, {"Cos", -kInf}, {"Sin", kNaN}, {"Log", kNaN}, {"Log10", -kInf}};
  Mpfr mpfr;
  for (const Case& c : cases) {
    const Function& f = Unary(c.function);
    const std::string mismatch = Mismatch(f.ours(c.x), mpfr.Of(f.reference, c.x));
    EXPECT_EQ(mismatch, "") << c.function << "(" << std::hexfloat << c.x << ")";
  }
}

TEST(ModuleMathTest, HardArgumentsOfTwoArguments) {
  struct Case {
    const char* function;
    double x, y;
  };
  const std::vector<Case> cases = {
      // pow: integer and half exponents, exact powers, negative bases,
      // subnormal and huge results, zeros, infinities and NaN.
      {"Pow", 10.0, 2.0}, {"Pow", 10.0, -2.0}, {"Pow", 2.0, 0.5}, {"Pow", 2.0, -0.5}, {"Pow", 0.1, 3.0},
      {"Pow", 2.0, 1023.0}, {"Pow", 2.0, 1024.0}, {"Pow", 2.0, -1074.0}, {"Pow", 2.0, -1075.0}, {"Pow", 10.0, 308.0},
      {"Pow", 10.0, -323.0}, {"Pow", 0.1, 0.0125}, {"Pow", 10.0, -0.005}, {"Pow", 10.0, 0.005 * 7}, {"Pow", -2.0, 3.0},
      {"Pow", -2.0, 4.0}, {"Pow", -2.0, 0.5}, {"Pow", -0.5, -3.0}, {"Pow", 0.0, 3.0}, {"Pow", -0.0, 3.0},
      {"Pow", -0.0, 2.0}, {"Pow", 0.0, -1.0}, {"Pow", -0.0, -1.0}, {"Pow", 0.0, -0.5}, {"Pow", 1.0, kNaN},
      {"Pow", kNaN, 0.0}, {"Pow", kNaN, 1.0}, {"Pow", 2.0, kInf}, {"Pow", 0.5, kInf}, {"Pow", 2.0, -kInf},
      {"Pow", -1.0, kInf}, {"Pow", kInf, 0.5}, {"Pow", kInf, -2.0}, {"Pow", -kInf, 3.0}, {"Pow", -kInf, -3.0},
      {"Pow", 0x1p-1074, 0.5}, {"Pow", 0x1p-1074, 1.0}, {"Pow", 0x1.0000000000001p+0, 0x1p60},
      {"Pow", 0x1.fffffffffffffp-1, -0x1p62}, {"Pow", 1.5, 1e300}, {"Pow", 0.5, 1e300}, {"Pow", 0.9, -1e300},
      {"Pow", 1.0594630943592953, 12.0}, {"Pow", 1.0594630943592953, -7.0}, {"Pow", 2.0, 1.0 / 12},
      {"Pow", 3.0, 40.0}, {"Pow", 5.0, 22.0}, {"Pow", 7.0, 0.5},
      // atan2: the axes and quadrants, signed zeros, infinities, tiny ratios.
      {"Atan2", 0.0, 1.0}, {"Atan2", -0.0, 1.0}, {"Atan2", 0.0, -1.0}, {"Atan2", -0.0, -1.0}, {"Atan2", 0.0, 0.0},
      {"Atan2", 0.0, -0.0}, {"Atan2", -0.0, -0.0}, {"Atan2", 1.0, 0.0}, {"Atan2", -1.0, -0.0}, {"Atan2", 1.0, 1.0},
      {"Atan2", 1.0, -1.0}, {"Atan2", -1.0, -1.0}, {"Atan2", kInf, kInf}, {"Atan2", kInf, -kInf},
      {"Atan2", -kInf, -kInf}, {"Atan2", 1.0, kInf}, {"Atan2", 1.0, -kInf}, {"Atan2", kInf, 1.0},
      {"Atan2", 0x1p-1074, 1.0}, {"Atan2", 1e-300, 1e10}, {"Atan2", 1.0, 0x1p-1074}, {"Atan2", 3.0, 4.0},
      {"Atan2", 0x1.fffffffffffffp-1, 1.0}, {"Atan2", 1e300, 1e-300}, {"Atan2", kNaN, 1.0},
      // The table path's limits: magnitudes of 2^-500 and 2^500, ratios of
      // 2^-400, a ratio of exactly a row's point.
      {"Atan2", 0x1p-500, 1.0}, {"Atan2", -1.0, 0x1p500}, {"Atan2", 0x1p-400, -1.0}, {"Atan2", 0x1p-401, 1.0},
      {"Atan2", 0x1p500, -0x1p-500}, {"Atan2", 3.0, 64.0}, {"Atan2", -64.0, -3.0}, {"Atan2", 1.0, kNaN},
      // hypot: exact triples, the scaled ranges, zeros and infinities.
      {"Hypot", 3.0, 4.0}, {"Hypot", 0.0, -5.0}, {"Hypot", 1e300, 1e300}, {"Hypot", 1e-300, 1e-300},
      {"Hypot", 0x1p-1074, 0x1p-1074}, {"Hypot", 1.0, 0x1p-60}, {"Hypot", kInf, kNaN}, {"Hypot", kNaN, 1.0}};
  Mpfr mpfr;
  for (const Case& c : cases) {
    const BinaryFunction& f = Binary(c.function);
    const std::string mismatch = Mismatch(f.ours(c.x, c.y), mpfr.Of(f.reference, c.x, c.y));
    EXPECT_EQ(mismatch, "") << c.function << "(" << std::hexfloat << c.x << ", " << c.y << ")";
  }
}

// A length is never negative: hypot of zeros of either sign is +0 (the
// comparison above takes -0 and +0 as one value).
TEST(ModuleMathTest, HypotOfSignedZerosIsPositiveZero) {
  for (const double x : {0.0, -0.0}) {
    for (const double y : {0.0, -0.0}) {
      const double h = tsymath::Hypot(x, y);
      EXPECT_EQ(h, 0.0) << x << ", " << y;
      EXPECT_FALSE(std::signbit(h)) << x << ", " << y;
    }
  }
}

// Sin and Cos beyond the reduction's limit (2^28), where the module never
// goes: still values of a sine and a cosine of one angle.
TEST(ModuleMathTest, HugeArgumentsGiveValuesOfOneAngle) {
  for (const double x : {0x1p28, -0x1p29, 1e10, 0x1.fffffffffffffp+1023, -1e300}) {
    const double s = tsymath::Sin(x), c = tsymath::Cos(x);
    EXPECT_LE(std::fabs(s), 1.0) << x;
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-15) << x;
  }
}

// A seeded sweep of each function over the ranges the module uses and
// wider ones: every result correctly rounded.
TEST(ModuleMathTest, RandomArgumentsAreCorrectlyRounded) {
  std::mt19937_64 random(20261225);
  auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  // Spread over many binades: e^u.
  auto spread = [&](double lo, double hi) { return std::exp(uniform(lo, hi)); };
  struct Range {
    const char* function;
    double (*argument)(decltype(uniform)&, decltype(spread)&);
  };
  const std::vector<Range> ranges = {
      {"Sin", [](auto& u, auto&) { return u(-7.0, 7.0); }},
      {"Sin", [](auto& u, auto&) { return u(-2e4, 2e4); }},
      {"Sin", [](auto&, auto& s) { return s(-40.0, 19.0); }},
      {"Cos", [](auto& u, auto&) { return u(-7.0, 7.0); }},
      {"Cos", [](auto& u, auto&) { return u(-2e4, 2e4); }},
      {"Cos", [](auto&, auto& s) { return -s(-40.0, 19.0); }},
      // Near the zeros, up to 2^-7 from a multiple of pi (or of pi / 2 for
      // the cosine), from both sides.
      {"Sin", [](auto& u, auto& s) { return std::round(u(-6e3, 6e3)) * M_PI + std::copysign(s(-16.0, -5.0), u(-1, 1)); }},
      {"Cos", [](auto& u, auto& s) {
         return (std::round(u(-6e3, 6e3)) + 0.5) * M_PI + std::copysign(s(-16.0, -5.0), u(-1, 1));
       }},
      {"Exp", [](auto& u, auto&) { return u(-30.0, 30.0); }},
      {"Exp", [](auto& u, auto&) { return u(-745.0, 709.7); }},
      // Both sides of the fast path's limit (|x| = 708).
      {"Exp", [](auto& u, auto&) { return std::copysign(u(707.0, 709.0), u(-1.0, 1.0)); }},
      {"Log", [](auto&, auto& s) { return s(-700.0, 700.0); }},
      {"Log", [](auto& u, auto&) { return u(0.5, 2.0); }},
      // Near 1, where the results are smallest beside the rounding errors.
      {"Log", [](auto& u, auto&) { return u(1.0 - 0x1p-6, 1.0 + 0x1p-6); }},
      {"Log10", [](auto& u, auto&) { return u(1.0 - 0x1p-6, 1.0 + 0x1p-6); }},
      {"Log10", [](auto&, auto& s) { return s(-700.0, 700.0); }},
      {"Log10", [](auto& u, auto&) { return u(1.0, 32768.0); }},
      {"Sinh", [](auto& u, auto&) { return u(-3.0, 3.0); }},
      {"Sinh", [](auto&, auto& s) { return s(-30.0, 6.5); }},
  };
  constexpr int kPerRange = 100000;
  Mpfr mpfr;
  for (const Range& range : ranges) {
    const Function& f = Unary(range.function);
    int failures = 0;
    for (int i = 0; i < kPerRange && failures < 5; ++i) {
      const double x = range.argument(uniform, spread);
      const std::string mismatch = Mismatch(f.ours(x), mpfr.Of(f.reference, x));
      if (!mismatch.empty()) {
        ++failures;
        ADD_FAILURE() << range.function << "(" << std::hexfloat << x << ") = " << mismatch;
      }
    }
  }
  struct BinaryRange {
    const char* function;
    double (*x)(decltype(uniform)&, decltype(spread)&);
    double (*y)(decltype(uniform)&, decltype(spread)&);
  };
  const std::vector<BinaryRange> binaryRanges = {
      // 10^(level x 0.005), 0.1^(1 / n), semitone powers, and wide ones.
      {"Pow", [](auto&, auto&) { return 10.0; }, [](auto& u, auto&) { return u(-4.0, 4.0); }},
      {"Pow", [](auto&, auto&) { return 0.1; }, [](auto& u, auto&) { return u(0.0, 5.0); }},
      {"Pow", [](auto&, auto& s) { return s(-5.0, 5.0); }, [](auto& u, auto&) { return u(-30.0, 30.0); }},
      {"Pow", [](auto&, auto& s) { return s(-700.0, 700.0); }, [](auto& u, auto&) { return u(-1.0, 1.0); }},
      {"Pow", [](auto& u, auto&) { return -u(0.1, 10.0); }, [](auto& u, auto&) { return std::floor(u(-40.0, 40.0)); }},
      // y log x near the exponential's fast limit (708) and beyond; bases
      // near 1 with large exponents.
      {"Pow", [](auto& u, auto&) { return u(2.0, 3.0); }, [](auto& u, auto&) { return u(640.0, 1030.0); }},
      {"Pow", [](auto& u, auto&) { return u(0.999, 1.001); }, [](auto& u, auto& s) { return std::copysign(s(5.0, 13.5), u(-1, 1)); }},
      {"Atan2", [](auto& u, auto&) { return u(-3e4, 3e4); }, [](auto& u, auto&) { return u(-3e4, 3e4); }},
      {"Atan2", [](auto&, auto& s) { return s(-30.0, 30.0); }, [](auto& u, auto&) { return u(-1.0, 1.0); }},
      // Ratios near the table's points j / 64 (both sides), and tiny ratios.
      {"Atan2", [](auto& u, auto& s) { return std::round(u(-64.0, 64.0)) / 64 + std::copysign(s(-40.0, -5.0), u(-1, 1)); },
       [](auto& u, auto&) { return u(-1.0, 1.0) < 0 ? -1.0 : 1.0; }},
      {"Atan2", [](auto& u, auto& s) { return std::copysign(s(-280.0, -1.0), u(-1, 1)); }, [](auto& u, auto&) { return u(-2.0, 2.0); }},
      {"Hypot", [](auto& u, auto&) { return u(-3e6, 3e6); }, [](auto& u, auto&) { return u(-3e6, 3e6); }},
  };
  for (const BinaryRange& range : binaryRanges) {
    const BinaryFunction& f = Binary(range.function);
    int failures = 0;
    for (int i = 0; i < kPerRange && failures < 5; ++i) {
      const double x = range.x(uniform, spread), y = range.y(uniform, spread);
      const std::string mismatch = Mismatch(f.ours(x, y), mpfr.Of(f.reference, x, y));
      // Hypot follows glibc's steps, which are within one unit (most
      // results correctly rounded).
      const bool hypotClose =
          std::string(range.function) == "Hypot" && UlpDistance(f.ours(x, y), mpfr.Of(f.reference, x, y)) <= 1;
      if (!mismatch.empty() && !hypotClose) {
        ++failures;
        ADD_FAILURE() << range.function << "(" << std::hexfloat << x << ", " << y << ") = " << mismatch;
      }
    }
  }
}

}  // namespace
