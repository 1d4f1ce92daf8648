// The rotating sine. Two facts make it exact enough to decide nearly every
// frame without a library call:
//
// - Over most of a sweep, phase += step grows the phase by one fixed amount
//   delta: inside one binade [2^(e-1), 2^e) the doubles are spaced u apart,
//   and the sum phase + step, with step = (q + r) u and r the fraction, is
//   rounded to phase + round(q + r) u whatever phase is, as long as r is not
//   one half (a tie, rounded to even) and the sum stays in the binade. So
//   the phases are start + i x delta, exactly, and need no sum frame by
//   frame.
// - The sine and cosine then follow by rotation by delta, without the drift
//   between the summed phases and i x step that a rotation by step would
//   have. In the Euclidean norm each rotation adds at most 5.7 units of 2^-53
//   to the error (its rounded products and sum, and the sine and cosine of
//   delta, within one unit in the last place each); the start values and
//   the exact sine are within 2 units each, and the caller's differences
//   s - m and s + m round by 1 more: 8 + 8 x k units after k rotations bound
//   them all, with room to spare.
//
// Each chain of rotations restarts from ExactSin and ExactCos after at most
// kMaxRotations; four chains cover a run side by side, interleaved.
#include "frame/rotating_sine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/vector_clones.h"
#include "frame/vector_lanes.h"

namespace {

constexpr double kUnit = 0x1p-53;
constexpr uint32_t kMaxRotations = 256;
constexpr uint32_t kChains = 4;
// A run shorter than kChains x this has one chain: more would cost more in
// their exact starts than they save.
constexpr uint32_t kFramesPerChain = 16;

// The margin after k rotations from exact values (none at the start, which
// is the exact value itself).
inline double Margin(uint32_t rotations) { return rotations == 0 ? 0.0 : (8.0 + 8.0 * rotations) * kUnit; }

// Frames, at most limit, from phase on over which phase += step adds one
// fixed amount *delta, each sum staying inside phase's binade; 0 when the
// sums must be formed one by one (phase not positive or below step, a tie,
// a phase too small for the spacing to be a normal number).
uint32_t SteadyRun(double phase, double step, uint32_t limit, double* delta) {
  if (!(step > 0.0) || !(phase >= step) || !(phase < 0x1p1000) || !(phase > 0x1p-900)) return 0;
  int exponent = 0;
  (void)std::frexp(phase, &exponent);  // phase in [2^(exponent-1), 2^exponent)
  const double spacing = std::ldexp(1.0, exponent - 53);
  const double top = std::ldexp(1.0, exponent);
  const double q = step / spacing;  // exact: a power of two, and q < 2^53
  const double whole = std::floor(q);
  const double fraction = q - whole;
  if (fraction == 0.5) return 0;
  *delta = (fraction < 0.5 ? whole : whole + 1.0) * spacing;
  // The last phase of the run at most top - 2 x spacing: every sum before
  // it is then below top - spacing and rounds inside the binade.
  const double ceiling = top - 2.0 * spacing;
  if (phase > ceiling) return 0;
  double count = *delta == 0.0 ? limit : std::floor((ceiling - phase) / *delta);
  if (count > limit) count = limit;
  auto run = static_cast<uint32_t>(count);
  while (run > 0 && phase + run * *delta > ceiling) --run;
  return run;
}

// One run: phases[i] = start + (i + 1) x delta, their sines by rotation.
// A long run has four chains side by side, chain k on frames k, k + 4,
// k + 8, ..., each rotating by 4 delta (exact, as delta is); a short one
// has one chain rotating by delta.
TSY_VECTOR_CLONES
void RotateRun(double start, double delta, uint32_t run, double* phases, double* sines, double* margins) {
  uint32_t i = 0;
#if defined(__GNUC__)
  Lanes4 count = {1.0, 2.0, 3.0, 4.0};
  const Lanes4 four = {4.0, 4.0, 4.0, 4.0};
  for (; i + 4 <= run; i += 4) {
    const Lanes4 phase = start + count * delta;
    std::memcpy(phases + i, &phase, sizeof phase);
    count += four;
  }
#endif
  for (; i < run; ++i) phases[i] = start + static_cast<double>(i + 1) * delta;

  if (run < kChains * kFramesPerChain) {
    const double stepSin = ExactSin(delta);
    const double stepCos = ExactCos(delta);
    double s = ExactSin(phases[0]);
    double c = ExactCos(phases[0]);
    for (uint32_t k = 0; k < run; ++k) {
      sines[k] = s;
      margins[k] = Margin(k);
      const double nextSin = s * stepCos + c * stepSin;
      c = c * stepCos - s * stepSin;
      s = nextSin;
    }
    return;
  }
  // The last step may write up to three entries past the run: into the
  // next run's entries, written after this, or the pad.
  const uint32_t length = (run + kChains - 1) / kChains;
  const double stepSin = ExactSin(kChains * delta);
  const double stepCos = ExactCos(kChains * delta);
#if defined(__GNUC__)
  Lanes4 s = {ExactSin(phases[0]), ExactSin(phases[1]), ExactSin(phases[2]), ExactSin(phases[3])};
  Lanes4 c = {ExactCos(phases[0]), ExactCos(phases[1]), ExactCos(phases[2]), ExactCos(phases[3])};
  for (uint32_t k = 0; k < length; ++k) {
    const double margin = Margin(k);
    const Lanes4 margin4 = {margin, margin, margin, margin};
    std::memcpy(sines + kChains * k, &s, sizeof s);
    std::memcpy(margins + kChains * k, &margin4, sizeof margin4);
    const Lanes4 nextSin = s * stepCos + c * stepSin;
    c = c * stepCos - s * stepSin;
    s = nextSin;
  }
#else
  double s[kChains];
  double c[kChains];
  for (uint32_t lane = 0; lane < kChains; ++lane) {
    s[lane] = ExactSin(phases[lane]);
    c[lane] = ExactCos(phases[lane]);
  }
  for (uint32_t k = 0; k < length; ++k) {
    for (uint32_t lane = 0; lane < kChains; ++lane) {
      sines[kChains * k + lane] = s[lane];
      margins[kChains * k + lane] = Margin(k);
      const double nextSin = s[lane] * stepCos + c[lane] * stepSin;
      c[lane] = c[lane] * stepCos - s[lane] * stepSin;
      s[lane] = nextSin;
    }
  }
#endif
}

}  // namespace

void SweepSines(double& phase, double step, uint32_t n, double* phases, double* sines, double* margins) {
  double p = phase;
  uint32_t j = 0;
  while (j < n) {
    double delta = 0.0;
    const uint32_t run = SteadyRun(p, step, std::min(n - j, kChains * kMaxRotations), &delta);
    if (run == 0) {
      p += step;
      phases[j] = p;
      sines[j] = ExactSin(p);
      margins[j] = 0.0;
      ++j;
      continue;
    }
    RotateRun(p, delta, run, phases + j, sines + j, margins + j);
    p = phases[j + run - 1];
    j += run;
  }
  phase = p;
}
