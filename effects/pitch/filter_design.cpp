#include "effects/pitch/filter_design.h"

#include <cmath>
#include <utility>

#include "frame/dsp.h"
#include "frame/host_block.h"
#include "frame/math.h"
#include "frame/protocol.h"

namespace {

// Below this magnitude an interpolation denominator counts as vanished.
constexpr double kTinyDenominator = 1e-50;
// A grid error this close to the deviation is the deviation itself: the
// extremal set has settled even when rounding picks a neighbouring point.
constexpr double kSettledTolerance = 1e-9;
constexpr int32_t kMaxBands = 64;

// Barycentric weight of abscissa k among the n abscissae x: the inverse of
// the product of 2 (x[k] - x[j]) over all j != k. The factors are taken in
// stride interleaved groups so that the running product stays in range.
// Answers kTinyDenominator when the product vanishes.
double LagrangeWeight(const double* x, int32_t n, int32_t k, int32_t stride) {
  double product = 1.0;
  const double q = x[k];
  for (int32_t group = 0; group < stride; ++group) {
    for (int32_t j = group; j < n; j += stride) {
      if (j != k) product = 2.0 * product * (q - x[j]);
    }
  }
  if (!(std::fabs(product) >= kTinyDenominator)) return kTinyDenominator;
  return 1.0 / product;
}

// The interpolating polynomial through (x[j], y[j]) at abscissa xf, in the
// barycentric form. False when the denominator vanishes.
bool Interpolate(const RemezWork& w, int32_t n, double xf, double* value) {
  double numerator = 0.0;
  double denominator = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double c = xf - w.x[j];
    if (c == 0.0) {
      *value = w.y[j];
      return true;
    }
    const double term = w.ad[j] / c;
    denominator += term;
    numerator += term * w.y[j];
  }
  if (!(std::fabs(denominator) >= kTinyDenominator)) return false;
  *value = numerator / denominator;
  return true;
}

// Picks the next extremal set from the weighted error on the grid: the local
// extrema of at least the current deviation, reduced to one per run of equal
// sign (the larger one), then trimmed to M + 1 points by dropping the
// smaller end point, or the smallest interior point together with its
// smaller neighbour, which keeps the signs alternating. Answers true when
// the set changed.
bool SelectExtremals(RemezWork* w) {
  const int32_t grid = w->gridCount;
  const int32_t wanted = w->cosines + 1;
  const double* e = w->error;
  const double floor = w->deviation * (1.0 - kSettledTolerance);

  double largest = 0.0;
  for (int32_t g = 0; g < grid; ++g) largest = std::fmax(largest, std::fabs(e[g]));
  if (largest <= w->deviation * (1.0 + kSettledTolerance)) return false;

  int32_t* c = w->candidate;
  int32_t count = 0;
  for (int32_t g = 0; g < grid; ++g) {
    const double v = e[g];
    if (!(std::fabs(v) >= floor)) continue;
    const bool peak = v > 0.0 ? (g == 0 || v >= e[g - 1]) && (g == grid - 1 || v >= e[g + 1])
                              : (g == 0 || v <= e[g - 1]) && (g == grid - 1 || v <= e[g + 1]);
    if (!peak) continue;
    if (count > 0 && (e[c[count - 1]] > 0.0) == (v > 0.0)) {
      if (std::fabs(v) > std::fabs(e[c[count - 1]])) c[count - 1] = g;
      continue;
    }
    c[count++] = g;
  }
  // Fewer alternating extrema than needed only happens when rounding has
  // taken over: keep the set as it is.
  if (count < wanted) return false;

  while (count > wanted) {
    if (count - wanted == 1) {
      if (std::fabs(e[c[0]]) <= std::fabs(e[c[count - 1]])) {
        for (int32_t k = 1; k < count; ++k) c[k - 1] = c[k];
      }
      --count;
      continue;
    }
    int32_t smallest = 0;
    for (int32_t k = 1; k < count; ++k) {
      if (std::fabs(e[c[k]]) < std::fabs(e[c[smallest]])) smallest = k;
    }
    int32_t first = smallest;
    int32_t drop = 1;
    if (smallest > 0 && smallest < count - 1) {
      drop = 2;
      if (std::fabs(e[c[smallest - 1]]) < std::fabs(e[c[smallest + 1]])) first = smallest - 1;
    }
    for (int32_t k = first + drop; k < count; ++k) c[k - drop] = c[k];
    count -= drop;
  }

  bool changed = false;
  for (int32_t k = 0; k < wanted; ++k) {
    if (w->extremal[k] != c[k]) changed = true;
    w->extremal[k] = c[k];
  }
  return changed;
}

}  // namespace

void FreeFirCoefficients(FirCoefficients* filter) {
  filter->memory.Free();
  filter->taps = nullptr;
  filter->count = 0;
}

int32_t RemezExchange(RemezWork* w) {
  const int32_t points = w->cosines + 1;
  const int32_t stride = (w->cosines - 1) / 15 + 1;
  double previous = -1.0;
  int32_t result = kDesignDone;

  ProgressInitEx(nullptr, &ModuleProgress, "Designing Filter", kDesignMaxIterations);
  w->iterations = 0;
  for (int32_t iteration = 1; iteration <= kDesignMaxIterations; ++iteration) {
    w->iterations = iteration;
    if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(iteration), 1) == 0) {
      result = kResultCancelled;
      break;
    }
    for (int32_t j = 0; j < points; ++j) w->x[j] = tsymath::Cos(dsp::kTwoPi * w->grid[w->extremal[j]]);
    bool vanished = false;
    for (int32_t j = 0; j < points; ++j) {
      w->ad[j] = LagrangeWeight(w->x, points, j, stride);
      if (w->ad[j] == kTinyDenominator) vanished = true;
    }
    if (vanished) {
      result = kDesignNoConvergence;
      break;
    }

    // The deviation that makes the error alternate in sign with equal
    // weighted size over the extremal set.
    double numerator = 0.0;
    double denominator = 0.0;
    double sign = 1.0;
    for (int32_t j = 0; j < points; ++j) {
      const int32_t g = w->extremal[j];
      numerator += w->ad[j] * w->desired[g];
      denominator += sign * w->ad[j] / w->weight[g];
      sign = -sign;
    }
    const double delta = numerator / denominator;
    sign = 1.0;
    for (int32_t j = 0; j < points; ++j) {
      const int32_t g = w->extremal[j];
      w->y[j] = w->desired[g] - sign * delta / w->weight[g];
      sign = -sign;
    }
    const double deviation = std::fabs(delta);
    if (!(deviation > previous)) {
      result = kDesignNoConvergence;
      break;
    }
    previous = deviation;
    w->deviation = deviation;

    for (int32_t g = 0; g < w->gridCount; ++g) {
      double value = 0.0;
      if (!Interpolate(*w, points, tsymath::Cos(dsp::kTwoPi * w->grid[g]), &value)) {
        vanished = true;
        break;
      }
      w->error[g] = (value - w->desired[g]) * w->weight[g];
    }
    if (vanished) {
      result = kDesignNoConvergence;
      break;
    }
    if (!SelectExtremals(w)) break;
  }
  ProgressEnd(&ModuleProgress);
  return result;
}

namespace {

// The design's arguments: a length of kDesignMinTaps to kDesignMaxTaps,
// 1 to kMaxBands bands whose edges lie in 0 .. 0.5 in ascending order, and
// a grid density of at least 1.
int32_t CheckDesign(int32_t taps, int32_t bands, int32_t gridDensity, const double* edges) {
  if (taps < kDesignMinTaps || taps > kDesignMaxTaps) return kDesignBadLength;
  if (bands < 1 || bands > kMaxBands || gridDensity < 1) return kDesignImpossible;
  for (int32_t k = 0; k < 2 * bands; ++k) {
    const bool ordered = k == 0 || edges[k] >= edges[k - 1];
    if (!(edges[k] >= 0.0 && edges[k] <= 0.5) || !ordered) return kDesignImpossible;
  }
  return kDesignDone;
}

// The dense grid of w->cosines terms, band by band from each lower edge,
// step apart; the last point of a band sits on its upper edge. An even
// length (odd false) drops the point at half the rate and takes the
// cos(pi f) factor out of the desired values and weights. Impossible when
// the grid overflows, a band keeps no point or fewer than M + 1 remain.
int32_t BuildDenseGrid(RemezWork* w, bool odd, double step, int32_t bands, const double* edges,
                       const double* desired, const double* weights) {
  const int32_t m = w->cosines;
  int32_t g = 0;
  int32_t bandStart[kMaxBands];
  for (int32_t b = 0; b < bands; ++b) {
    const double lower = edges[2 * b];
    const double upper = edges[2 * b + 1];
    bandStart[b] = g;
    for (int32_t k = 0;; ++k) {
      const double f = lower + k * step;
      if (k > 0 && f > upper) break;
      if (g >= kDesignMaxGrid) return kDesignImpossible;
      w->grid[g] = f;
      w->desired[g] = desired[b];
      w->weight[g] = weights[b];
      ++g;
    }
    w->grid[g - 1] = upper;
  }
  // The amplitude of an even-length symmetric filter is cos(pi f) times a
  // cosine series; it vanishes at half the rate, where nothing can be
  // prescribed.
  if (!odd && w->grid[g - 1] > 0.5 - step) --g;
  w->gridCount = g;
  for (int32_t b = 0; b < bands; ++b) {
    if (bandStart[b] >= g) return kDesignImpossible;
  }
  if (g < m + 1) return kDesignImpossible;
  if (!odd) {
    for (int32_t k = 0; k < g; ++k) {
      const double c = tsymath::Cos(dsp::kPi * w->grid[k]);
      w->desired[k] /= c;
      w->weight[k] *= c;
    }
  }
  return kDesignDone;
}

// Initial extremal set spread evenly over the grid, the last on its end.
void SpreadExtremals(RemezWork* w) {
  const int32_t m = w->cosines;
  const int32_t g = w->gridCount;
  for (int32_t j = 0; j < m; ++j) w->extremal[j] = static_cast<int32_t>(static_cast<int64_t>(j) * (g - 1) / m);
  w->extremal[m] = g - 1;
}

// Cosine coefficients a[1..M] of the final interpolant from its values at
// 2M - 1 equally spaced frequencies of one period. False when an
// interpolation fails or a coefficient is not finite.
bool CosineCoefficients(const RemezWork& w, double* a) {
  const int32_t m = w.cosines;
  double sampled[kDesignMaxCosines];
  const int32_t period = 2 * m - 1;
  for (int32_t l = 0; l < m; ++l) {
    if (!Interpolate(w, m + 1, tsymath::Cos(dsp::kTwoPi * l / period), &sampled[l])) return false;
  }
  for (int32_t k = 0; k < m; ++k) {
    double sum = sampled[0];
    for (int32_t l = 1; l < m; ++l)
      sum += 2.0 * sampled[l] * tsymath::Cos(dsp::kTwoPi * ((static_cast<int64_t>(k) * l) % period) / period);
    a[k + 1] = (k == 0 ? 1.0 : 2.0) * sum / period;
    if (!std::isfinite(a[k + 1])) return false;
  }
  return true;
}

// Impulse response h[1..M] from the cosine series a[1..M].
void ImpulseResponse(const double* a, int32_t m, bool odd, double* h) {
  if (odd) {
    for (int32_t j = 1; j < m; ++j) h[j] = a[m + 1 - j] / 2.0;
    h[m] = a[1];
  } else {
    h[1] = a[m] / 4.0;
    for (int32_t j = 2; j < m; ++j) h[j] = (a[m + 1 - j] + a[m + 2 - j]) / 4.0;
    h[m] = a[1] / 2.0 + a[2] / 4.0;
  }
}

// The achieved deviation of each band in dB (see DesignEquiripple).
void BandDeviations(double deviation, int32_t bands, const double* desired, const double* weights,
                    double* deviations) {
  for (int32_t b = 0; b < bands; ++b) {
    const double d = deviation / weights[b];
    deviations[b] = desired[b] != 0.0 ? 20.0 * tsymath::Log10(1.0 + d) : 20.0 * tsymath::Log10(d);
  }
}

}  // namespace

int32_t DesignEquiripple(int32_t taps, int32_t bands, int32_t gridDensity, FirCoefficients* result, const double* edges,
                         const double* desired, const double* weights, double* deviations) {
  result->memory = HostBlock();
  result->taps = nullptr;
  result->count = 0;
  const int32_t checked = CheckDesign(taps, bands, gridDensity, edges);
  if (checked != kDesignDone) return checked;

  const HostBlock workMemory = HostBlock::Allocate(sizeof(RemezWork));
  if (!workMemory) return kDesignNoMemory;
  auto* w = workMemory.as<RemezWork>();

  const bool odd = (taps % 2) != 0;
  const int32_t m = taps / 2 + (odd ? 1 : 0);
  w->cosines = m;
  const double step = 0.5 / (gridDensity * m);
  const int32_t grid = BuildDenseGrid(w, odd, step, bands, edges, desired, weights);
  if (grid != kDesignDone) return grid;
  SpreadExtremals(w);

  const int32_t exchange = RemezExchange(w);
  if (exchange != kDesignDone) return exchange;

  double a[kDesignMaxCosines + 1];
  if (!CosineCoefficients(*w, a)) return kDesignNoConvergence;
  double h[kDesignMaxCosines + 1];
  ImpulseResponse(a, m, odd, h);

  // h mirrored into the taps.
  HostBlock coefficientMemory = HostBlock::Allocate(sizeof(double) * taps);
  if (!coefficientMemory) return kDesignNoMemory;
  auto* c = coefficientMemory.as<double>();
  for (int32_t j = 1; j <= m; ++j) {
    c[j - 1] = h[j];
    c[taps - j] = h[j];
  }
  result->memory = std::move(coefficientMemory);
  result->taps = c;
  result->count = taps;

  if (deviations) BandDeviations(w->deviation, bands, desired, weights, deviations);
  return kDesignDone;
}

int32_t DesignLowPass(FirCoefficients* result, double passEdge, double stopEdge, double rate, double attenuation) {
  result->memory = HostBlock();
  result->taps = nullptr;
  result->count = 0;
  const double fp = passEdge / rate;
  const double fs = stopEdge / rate;
  const double width = (stopEdge - passEdge) / rate;

  // 0.25 dB of pass-band ripple; the stop band at the given attenuation.
  const double dp = 1.0 - tsymath::Pow(0.1, 0.0125);
  const double ds = tsymath::Pow(10.0, 0.05 * attenuation);
  if (!(dp * ds > 0.0) || !(width > 0.0)) return kDesignImpossible;

  const double l1 = tsymath::Log10(dp);
  const double l2 = tsymath::Log10(ds);
  const double d = l2 * ((0.005309 * l1 + 0.07114) * l1 - 0.4761) - ((0.00266 * l1 + 0.5941) * l1 + 0.4278);
  const double f = 0.51244 * tsymath::Log10(dp / ds) + 11.01217;
  const double estimate = (d - f * width * width) / width + 1.0;
  int32_t taps = 200;
  if (!(estimate < 200.0)) {
    taps = 200;
  } else if (!(estimate >= 5.0)) {
    taps = 5;
  } else {
    taps = static_cast<int32_t>(estimate);
  }

  const double edges[4] = {0.0, fp, fs, 0.5};
  const double desired[2] = {1.0, 0.0};
  const double weights[2] = {1.0, dp / ds};
  double deviations[2];
  const int32_t first = DesignEquiripple(taps, 2, 16, result, edges, desired, weights, deviations);
  if (first != kDesignNoConvergence) return first;
  return DesignEquiripple(taps + taps / 10, 2, 16, result, edges, desired, weights, deviations);
}
