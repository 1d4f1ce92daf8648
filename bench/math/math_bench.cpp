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
#include <string>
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

// Each function beside the C library's on the same arguments.
struct UnaryRow {
  const char* name;
  double (*ours)(double);
  double (*libc)(double);
  Range range;
};
const UnaryRow kUnaryRows[] = {
    {"Sin/phase", tsymath::Sin, LibSin, kPhase}, {"Sin/angle", tsymath::Sin, LibSin, kAngle},
    {"Cos/phase", tsymath::Cos, LibCos, kPhase}, {"Exp", tsymath::Exp, LibExp, kExponent},
    {"Log", tsymath::Log, LibLog, kPositive},    {"Log10", tsymath::Log10, LibLog10, kPositive},
};
struct PowRow {
  const char* name;
  double base;
};
const PowRow kPowRows[] = {{"Pow/10", 10.0}, {"Pow/0.1", 0.1}};
struct BinaryRow {
  const char* name;
  double (*ours)(double, double);
  double (*libc)(double, double);
};
const BinaryRow kBinaryRows[] = {{"Atan2", tsymath::Atan2, LibAtan2}, {"Hypot", tsymath::Hypot, LibHypot}};

void Register() {
  for (const UnaryRow& r : kUnaryRows) {
    benchmark::RegisterBenchmark((std::string(r.name) + "/tsymath").c_str(), Unary, r.ours, r.range);
    benchmark::RegisterBenchmark((std::string(r.name) + "/libc").c_str(), Unary, r.libc, r.range);
  }
  for (const PowRow& r : kPowRows) {
    benchmark::RegisterBenchmark((std::string(r.name) + "/tsymath").c_str(), PowOf, tsymath::Pow, r.base, kLevelExponent);
    benchmark::RegisterBenchmark((std::string(r.name) + "/libc").c_str(), PowOf, LibPow, r.base, kLevelExponent);
  }
  for (const BinaryRow& r : kBinaryRows) {
    benchmark::RegisterBenchmark((std::string(r.name) + "/tsymath").c_str(), TwoArguments, r.ours, kBinPart);
    benchmark::RegisterBenchmark((std::string(r.name) + "/libc").c_str(), TwoArguments, r.libc, kBinPart);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
