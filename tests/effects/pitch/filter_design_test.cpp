// The anti-alias filter design: the length estimate, the response of the
// designed filters evaluated numerically, the equiripple property and the
// failure codes.
#include "effects/pitch/filter_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

// 1 - 10^(-0.25 / 20) and 10^(-60 / 20): the ripple and the stop-band
// deviation the low-pass aims at.
const double kPassRipple = 1.0 - std::pow(10.0, -0.25 / 20.0);
const double kStopDeviation = 0.001;

// Zero-phase amplitude of a symmetric filter at f (fraction of the rate).
double Amplitude(const FirCoefficients& filter, double f) {
  const double centre = (filter.count - 1) / 2.0;
  double sum = 0.0;
  for (int32_t k = 0; k < filter.count; ++k) sum += filter.taps[k] * std::cos(2.0 * M_PI * f * (k - centre));
  return sum;
}

double Db(double amplitude) { return 20.0 * std::log10(std::fabs(amplitude)); }

struct Designed {
  FirCoefficients filter{};
  int32_t result = 0;
  ~Designed() { FreeFirCoefficients(&filter); }
};

// The weighted error's extrema on the design's own dense grid: spacing
// 0.5 / (16 M), each band laid from its lower edge with its last point on
// its upper edge, and for even lengths no point above 0.5 - spacing. Local
// extrema of at least half the largest error, one per run of equal sign.
std::vector<double> AlternatingExtrema(const FirCoefficients& filter, double passEdge, double stopEdge,
                                       double stopWeight) {
  const int32_t cosines = filter.count / 2 + filter.count % 2;
  const double step = 0.5 / (16 * cosines);
  std::vector<double> error;
  std::vector<size_t> bandEnds;
  const double bands[2][3] = {{0.0, passEdge, 1.0}, {stopEdge, 0.5, 0.0}};
  for (const auto& band : bands) {
    std::vector<double> points;
    for (int32_t k = 0; k == 0 || band[0] + k * step <= band[1]; ++k) points.push_back(band[0] + k * step);
    points.back() = band[1];
    if (band[2] == 0.0 && filter.count % 2 == 0 && points.back() > 0.5 - step) points.pop_back();
    for (double f : points) {
      const double e = Amplitude(filter, f) - band[2];
      error.push_back(band[2] != 0.0 ? e : stopWeight * e);
    }
    bandEnds.push_back(error.size());
  }
  double largest = 0.0;
  for (double e : error) largest = std::fmax(largest, std::fabs(e));
  std::vector<double> extrema;
  for (size_t g = 0; g < error.size(); ++g) {
    const bool bandStart = g == 0 || g == bandEnds[0];
    const bool bandEnd = g + 1 == bandEnds[0] || g + 1 == error.size();
    const double e = error[g];
    const bool peak =
        (bandStart || std::fabs(e) >= std::fabs(error[g - 1])) && (bandEnd || std::fabs(e) >= std::fabs(error[g + 1]));
    if (!peak || std::fabs(e) < 0.5 * largest) continue;
    if (!extrema.empty() && (extrema.back() > 0) == (e > 0)) {
      if (std::fabs(e) > std::fabs(extrema.back())) extrema.back() = e;
      continue;
    }
    extrema.push_back(e);
  }
  return extrema;
}

void ExpectEquiripple(const FirCoefficients& filter, double passEdge, double stopEdge, double stopWeight) {
  const std::vector<double> extrema = AlternatingExtrema(filter, passEdge, stopEdge, stopWeight);
  // An optimal filter of M cosine terms alternates at least M + 1 times.
  const int32_t cosines = filter.count / 2 + filter.count % 2;
  ASSERT_GE(static_cast<int32_t>(extrema.size()), cosines + 1);
  double largest = 0.0;
  for (double e : extrema) largest = std::fmax(largest, std::fabs(e));
  for (double e : extrema) EXPECT_NEAR(std::fabs(e), largest, 0.01 * largest);
}

class FilterDesignTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

// Halving 44,100 Hz: pass edge 0.8 x 11,025, stop edge 1.1 x 11,025.
TEST_F(FilterDesignTest, HalvingCdRateGivesTwentyNineEquirippleTaps) {
  Designed d;
  d.result = DesignLowPass(&d.filter, 8820.0, 12127.5, 44100.0, -60.0);
  ASSERT_EQ(d.result, kDesignDone);
  ASSERT_EQ(d.filter.count, 29);
  for (int32_t k = 0; k < 29; ++k) EXPECT_DOUBLE_EQ(d.filter.taps[k], d.filter.taps[28 - k]);

  for (int32_t k = 0; k <= 2000; ++k) {
    const double f = 0.2 * k / 2000;
    EXPECT_NEAR(Db(Amplitude(d.filter, f)), 0.0, 0.5) << "at " << f;
  }
  for (int32_t k = 0; k <= 2000; ++k) {
    const double f = 0.275 + 0.225 * k / 2000;
    EXPECT_LE(Db(Amplitude(d.filter, f)), -55.0) << "at " << f;
  }
  ExpectEquiripple(d.filter, 0.2, 0.275, kPassRipple / kStopDeviation);
}

// The Herrmann-Kaiser estimate for 0.25 dB and 60 dB: D = 2.20533 and
// f = 11.75669, N = trunc((D - f dF^2) / dF + 1), clamped to 5..200.
struct LengthCase {
  double passEdge, stopEdge, rate;
  int32_t taps;
};

TEST_F(FilterDesignTest, LengthFollowsTheEstimate) {
  const LengthCase cases[] = {
      {8820.0, 12127.5, 44100.0, 29},   // dF 0.075: 29.52
      {4410.0, 6063.75, 22050.0, 29},   // the same ratio at half the rate
      {12800.0, 17600.0, 48000.0, 21},  // dF 0.1: 21.88
      {6400.0, 8800.0, 44100.0, 40},    // dF 0.054422: 40.88
      {800.0, 1100.0, 44100.0, 200},    // dF 0.0068: far above 200
      {4410.0, 17640.0, 44100.0, 5},    // dF 0.3: 4.82
  };
  for (const LengthCase& c : cases) {
    Designed d;
    d.result = DesignLowPass(&d.filter, c.passEdge, c.stopEdge, c.rate, -60.0);
    EXPECT_EQ(d.result, kDesignDone) << c.passEdge;
    EXPECT_EQ(d.filter.count, c.taps) << c.passEdge;
  }
}

TEST_F(FilterDesignTest, EvenLengthIsEquirippleToo) {
  const double edges[4] = {0.0, 0.2, 0.275, 0.5};
  const double desired[2] = {1.0, 0.0};
  const double weights[2] = {1.0, kPassRipple / kStopDeviation};
  double deviations[2] = {0.0, 0.0};
  Designed d;
  d.result = DesignEquiripple(30, 2, 16, &d.filter, edges, desired, weights, deviations);
  ASSERT_EQ(d.result, kDesignDone);
  ASSERT_EQ(d.filter.count, 30);
  for (int32_t k = 0; k < 30; ++k) EXPECT_DOUBLE_EQ(d.filter.taps[k], d.filter.taps[29 - k]);
  // An even symmetric filter has a zero at half the rate.
  EXPECT_NEAR(Amplitude(d.filter, 0.5), 0.0, 1e-12);
  ExpectEquiripple(d.filter, 0.2, 0.275, weights[1]);
  // The reported deviations describe the response that came out.
  double worstPass = 0.0;
  double worstStop = 0.0;
  for (int32_t k = 0; k <= 4000; ++k) {
    worstPass = std::fmax(worstPass, std::fabs(Amplitude(d.filter, 0.2 * k / 4000) - 1.0));
    worstStop = std::fmax(worstStop, std::fabs(Amplitude(d.filter, 0.275 + 0.225 * k / 4000)));
  }
  EXPECT_NEAR(deviations[0], 20.0 * std::log10(1.0 + worstPass), 0.01);
  // Between the design's grid points the narrow stop-band ripples peak a
  // little higher than on the grid.
  EXPECT_NEAR(deviations[1], 20.0 * std::log10(worstStop), 0.3);
}

TEST_F(FilterDesignTest, TapCountsOutsideTheRangeAreRefused) {
  const double edges[4] = {0.0, 0.2, 0.275, 0.5};
  const double desired[2] = {1.0, 0.0};
  const double weights[2] = {1.0, 28.0};
  for (int32_t taps : {-1, 0, 2, 201, 1000}) {
    Designed d;
    EXPECT_EQ(DesignEquiripple(taps, 2, 16, &d.filter, edges, desired, weights, nullptr), kDesignBadLength);
    EXPECT_EQ(d.filter.taps, nullptr);
  }
  for (int32_t taps : {3, 200}) {
    Designed d;
    EXPECT_NE(DesignEquiripple(taps, 2, 16, &d.filter, edges, desired, weights, nullptr), kDesignBadLength);
  }
}

// Growing 44,100 Hz to 48,000 Hz: the stop edge 1.1 x 22,050 is lowered to
// 24,000, the stop band is the single point at half the rate, and the
// estimate's 16 taps (even) cannot use it.
TEST_F(FilterDesignTest, StopBandWithoutGridPointFails) {
  Designed d;
  d.result = DesignLowPass(&d.filter, 17640.0, 24000.0, 48000.0, -60.0);
  EXPECT_EQ(d.result, kDesignImpossible);
  EXPECT_EQ(d.filter.taps, nullptr);
  // With an odd count the point stays.
  const double edges[4] = {0.0, 0.3675, 0.5, 0.5};
  const double desired[2] = {1.0, 0.0};
  const double weights[2] = {1.0, 28.0};
  Designed odd;
  EXPECT_EQ(DesignEquiripple(17, 2, 16, &odd.filter, edges, desired, weights, nullptr), kDesignDone);
}

TEST_F(FilterDesignTest, ImpossibleSpecifications) {
  Designed d;
  EXPECT_EQ(DesignLowPass(&d.filter, 12000.0, 12000.0, 44100.0, -60.0), kDesignImpossible);
  EXPECT_EQ(DesignLowPass(&d.filter, 13000.0, 12000.0, 44100.0, -60.0), kDesignImpossible);
  EXPECT_EQ(DesignLowPass(&d.filter, 8820.0, 12127.5, 0.0, -60.0), kDesignImpossible);
  // Five taps over a pass band of one grid point and a stop band of one:
  // fewer grid points than the extremal set needs.
  EXPECT_EQ(DesignLowPass(&d.filter, 100.0, 22050.0, 44100.0, -60.0), kDesignImpossible);
  const double unordered[4] = {0.0, 0.3, 0.2, 0.5};
  const double desired[2] = {1.0, 0.0};
  const double weights[2] = {1.0, 28.0};
  EXPECT_EQ(DesignEquiripple(29, 2, 16, &d.filter, unordered, desired, weights, nullptr), kDesignImpossible);
}

// A band with no weight gives the exchange nothing to balance: the
// deviation is not a number and does not grow.
TEST_F(FilterDesignTest, DegenerateWeightsDoNotConverge) {
  const double edges[4] = {0.0, 0.2, 0.275, 0.5};
  const double desired[2] = {1.0, 0.0};
  const double weights[2] = {0.0, 0.0};
  Designed d;
  EXPECT_EQ(DesignEquiripple(29, 2, 16, &d.filter, edges, desired, weights, nullptr), kDesignNoConvergence);
  EXPECT_EQ(d.filter.taps, nullptr);
}

TEST_F(FilterDesignTest, CancelInTheDesignProgress) {
  tsyhost::CancelAfterUpdates(2);
  Designed d;
  EXPECT_EQ(DesignLowPass(&d.filter, 8820.0, 12127.5, 44100.0, -60.0), kResultCancelled);
  EXPECT_EQ(d.filter.taps, nullptr);
}

}  // namespace
