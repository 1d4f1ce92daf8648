// Per-call cost of the module's transcendental functions (frame/math.h)
// beside the C library's, on arguments like the module's: modulation
// phases, small angles, level exponents (10^(level x 0.005)), peak ratios.
// Each benchmark runs over a fixed table of 4096 arguments, so the calls
// are independent (a throughput figure, as in an effect's frame loop);
// the time per iteration is the time per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "frame/math.h"

namespace {

constexpr int kArguments = 4096;

std::vector<double> Arguments(double lo, double hi, bool spread) {
  std::mt19937_64 random(4096);
  std::uniform_real_distribution<double> uniform(lo, hi);
  std::vector<double> v(kArguments);
  for (double& x : v) x = spread ? std::exp(uniform(random)) : uniform(random);
  return v;
}

// The argument tables, by name: the range [lo, hi) or, spread, e^[lo, hi).
struct Range {
  double lo, hi;
  bool spread;
};
constexpr Range kPhase = {0.0, 2e4, false};  // a sweep's phase over ten minutes
constexpr Range kAngle = {-7.0, 7.0, false};
constexpr Range kExponent = {-30.0, 30.0, false};
constexpr Range kPositive = {-30.0, 30.0, true};
constexpr Range kLevelExponent = {-4.0, 4.0, false};
constexpr Range kBinPart = {-3e4, 3e4, false};

void Unary(benchmark::State& state, double (*f)(double), Range range) {
  const std::vector<double> x = Arguments(range.lo, range.hi, range.spread);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(x[i]));
    i = (i + 1) & (kArguments - 1);
  }
}

// pow(base, y) over the table of exponents y.
void PowOf(benchmark::State& state, double (*f)(double, double), double base, Range range) {
  const std::vector<double> y = Arguments(range.lo, range.hi, range.spread);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(base, y[i]));
    i = (i + 1) & (kArguments - 1);
  }
}

// f(x, y) over two tables of the range (spectral bins' parts, say).
void TwoArguments(benchmark::State& state, double (*f)(double, double), Range range) {
  const std::vector<double> x = Arguments(range.lo, range.hi, range.spread);
  std::vector<double> y = x;
  std::reverse(y.begin(), y.end());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(y[i], x[i]));
    i = (i + 1) & (kArguments - 1);
  }
}

double LibSin(double x) { return std::sin(x); }
double LibCos(double x) { return std::cos(x); }
double LibExp(double x) { return std::exp(x); }
double LibLog(double x) { return std::log(x); }
double LibLog10(double x) { return std::log10(x); }
double LibPow(double x, double y) { return std::pow(x, y); }
double LibAtan2(double y, double x) { return std::atan2(y, x); }
double LibHypot(double x, double y) { return std::hypot(x, y); }

BENCHMARK_CAPTURE(Unary, Sin_phase, tsymath::Sin, kPhase);
BENCHMARK_CAPTURE(Unary, libc_sin_phase, LibSin, kPhase);
BENCHMARK_CAPTURE(Unary, Sin_angle, tsymath::Sin, kAngle);
BENCHMARK_CAPTURE(Unary, libc_sin_angle, LibSin, kAngle);
BENCHMARK_CAPTURE(Unary, Cos_phase, tsymath::Cos, kPhase);
BENCHMARK_CAPTURE(Unary, libc_cos_phase, LibCos, kPhase);
BENCHMARK_CAPTURE(Unary, Exp, tsymath::Exp, kExponent);
BENCHMARK_CAPTURE(Unary, libc_exp, LibExp, kExponent);
BENCHMARK_CAPTURE(Unary, Log, tsymath::Log, kPositive);
BENCHMARK_CAPTURE(Unary, libc_log, LibLog, kPositive);
BENCHMARK_CAPTURE(Unary, Log10, tsymath::Log10, kPositive);
BENCHMARK_CAPTURE(Unary, libc_log10, LibLog10, kPositive);
BENCHMARK_CAPTURE(PowOf, Pow_10, tsymath::Pow, 10.0, kLevelExponent);
BENCHMARK_CAPTURE(PowOf, libc_pow_10, LibPow, 10.0, kLevelExponent);
BENCHMARK_CAPTURE(PowOf, Pow_0_1, tsymath::Pow, 0.1, kLevelExponent);
BENCHMARK_CAPTURE(PowOf, libc_pow_0_1, LibPow, 0.1, kLevelExponent);
BENCHMARK_CAPTURE(TwoArguments, Atan2, tsymath::Atan2, kBinPart);
BENCHMARK_CAPTURE(TwoArguments, libc_atan2, LibAtan2, kBinPart);
BENCHMARK_CAPTURE(TwoArguments, Hypot, tsymath::Hypot, kBinPart);
BENCHMARK_CAPTURE(TwoArguments, libc_hypot, LibHypot, kBinPart);

}  // namespace

BENCHMARK_MAIN();
