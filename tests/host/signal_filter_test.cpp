// The signal library's shelf and band designers: the responses of the
// sections as the dynamics use them, at DC, at the design frequency and at
// Nyquist, worked out from each section's difference equation as a
// transfer function, and a tone run through the band recurrence itself.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "frame/host/tsykrn32.h"

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

double Db(double gain) { return 20.0 * std::log10(gain); }

// z^-1 at the normalised angular frequency w.
Complex Delay(double w) { return std::polar(1.0, -w); }

// 1 / (1 - c2 z^-1 + c3 z^-2): the poles every section shares.
Complex AllPole(const double* c, double w) {
  const Complex z = Delay(w);
  return 1.0 / (1.0 - c[2] * z + c[3] * z * z);
}

// Low shelf, its plain path w = c2 s0 - c3 s1 + c4 x.
Complex LowPath(const double* c, double w) { return c[4] * AllPole(c, w); }
// Low-shelf cut in the gain filter: (x - w) c7 + x c6.
Complex LowCut(const double* c, double w) { return (1.0 - LowPath(c, w)) * c[7] + c[6]; }
// Low-shelf boost: w c7 + x c6.
Complex LowBoost(const double* c, double w) { return LowPath(c, w) * c[7] + c[6]; }
// High shelf, its path v - 2 s0 + s1 with v = c2 s0 - c3 s1 + c5 x.
Complex HighPath(const double* c, double w) {
  const Complex z = Delay(w);
  return c[5] * AllPole(c, w) * (1.0 - 2.0 * z + z * z);
}
Complex HighGain(const double* c, double w) { return HighPath(c, w) * c[7] + c[6]; }
// Band detector: (s0 - u) c5 with u = c2 s0 - c3 s1 + c4 x.
Complex BandPath(const double* c, double w) { return c[5] * c[4] * AllPole(c, w) * (Delay(w) - 1.0); }
// Band gain filter: (u - s0) c5 + x.
Complex BandGain(const double* c, double w) { return 1.0 - BandPath(c, w); }

double Angular(double fraction) { return 2.0 * kPi * fraction; }

TEST(SignalFilters, StateSlotsStartAtZero) {
  using Designer = void (*)(double*, const double*);
  const Designer shelves[] = {TsSig_FindLowShelfCutCoeffs, TsSig_FindLowShelfBoostCoeffs, TsSig_FindHiShelfCutCoeffs,
                              TsSig_FindHiShelfBoostCoeffs};
  const double spec[3] = {1000.0 / 44100.0, -25.0, 0.1};
  for (Designer design : shelves) {
    double c[9];
    for (double& v : c) v = 7.0;
    design(c, spec);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(c[8], 7.0);  // an 8-slot record
  }
  double b[7];
  for (double& v : b) v = 7.0;
  TsSig_FindBandPassCoeffs(b, spec);
  EXPECT_EQ(b[0], 0.0);
  EXPECT_EQ(b[1], 0.0);
  EXPECT_EQ(b[6], 7.0);  // a 6-slot record
}

// The shelf detectors pass their region whole; the band detector (1 - G)
// of it, G = 10^(-25 / 20), so that removing it leaves the band 25 dB down.
TEST(SignalFilters, DetectorsPassTheirRegion) {
  const double share = 1.0;
  const double f = 500.0 / 44100.0;
  double c[8];
  const double low[3] = {f, -25.0, 0.1};
  TsSig_FindLowShelfCutCoeffs(c, low);
  EXPECT_NEAR(std::abs(LowPath(c, 0.0)), share, 1e-12);
  EXPECT_LT(std::abs(LowPath(c, kPi)), 0.01);
  EXPECT_LT(std::abs(LowPath(c, Angular(8 * f))), 0.1);

  const double high[3] = {f * 8, -25.0, 0.3};
  TsSig_FindHiShelfCutCoeffs(c, high);
  EXPECT_NEAR(std::abs(HighPath(c, kPi)), share, 1e-12);
  EXPECT_NEAR(std::abs(HighPath(c, 0.0)), 0.0, 1e-12);
  EXPECT_LT(std::abs(HighPath(c, Angular(f))), 0.05);
}

TEST(SignalFilters, ShelfGainsAtDcTheFrequencyAndNyquist) {
  struct Case {
    bool low;
    bool boost;
    double db;
    double slope;
  };
  const double f = 2000.0 / 48000.0;
  for (const Case& k : {Case{true, true, 12.0, 0.1}, Case{true, false, -12.0, 0.1}, Case{true, false, -25.0, 0.1},
                        Case{false, true, 6.0, 0.3}, Case{false, false, -6.0, 0.3}, Case{false, false, -20.0, 0.3},
                        Case{true, true, 2.0, 1.0}, Case{false, true, 20.0, 1.0}}) {
    double c[8];
    const double spec[3] = {f, k.db, k.slope};
    if (k.low) {
      (k.boost ? TsSig_FindLowShelfBoostCoeffs : TsSig_FindLowShelfCutCoeffs)(c, spec);
    } else {
      (k.boost ? TsSig_FindHiShelfBoostCoeffs : TsSig_FindHiShelfCutCoeffs)(c, spec);
    }
    auto gain = [&](double w) {
      if (k.low) return std::abs(k.boost ? LowBoost(c, w) : LowCut(c, w));
      return std::abs(HighGain(c, w));
    };
    const double shelf = k.low ? gain(0.0) : gain(kPi);
    const double flat = k.low ? gain(kPi) : gain(0.0);
    EXPECT_NEAR(Db(shelf), k.db, 1e-9) << k.low << k.db;
    if (k.low) {
      EXPECT_NEAR(Db(flat), 0.0, 0.05 * std::fabs(k.db)) << k.db;  // the all-pole path leaves a trace at Nyquist
    } else {
      EXPECT_NEAR(Db(flat), 0.0, 1e-9) << k.db;
    }
    // The path turns at the edge: with a Q of 0.5 to 0.71 its magnitude
    // there is about the Q (a little more or less after the warping).
    const double path = std::abs(k.low ? LowPath(c, Angular(f)) : HighPath(c, Angular(f)));
    EXPECT_GT(path, 0.4) << k.low << k.db;
    EXPECT_LT(path, 0.8) << k.low << k.db;
    // An octave and more away from the edge the path has mostly gone.
    const double beyond = std::abs(k.low ? LowPath(c, Angular(4 * f)) : HighPath(c, Angular(f / 4)));
    EXPECT_LT(beyond, 0.1) << k.low << k.db;
  }
}

// The band path is unity in gain and zero in phase at the centre, so the
// gain filter there is exactly G, and it falls off an octave or more away.
TEST(SignalFilters, BandAtTheCentreAndAway) {
  struct Case {
    double hz, rate, db, width;  // width in tenths of an octave
  };
  for (const Case& k : {Case{1000, 44100, 6.0, 10}, Case{1000, 44100, -12.0, 3}, Case{200, 8000, 3.0, 30},
                        Case{5000, 44100, -25.0, 10}, Case{15000, 44100, 10.0, 30}, Case{60, 96000, -6.0, 7}}) {
    double c[6];
    const double spec[3] = {k.hz / k.rate, k.db, 10.0 / k.width};
    TsSig_FindBandPassCoeffs(c, spec);
    const double w0 = Angular(k.hz / k.rate);
    const Complex centre = BandGain(c, w0);
    EXPECT_NEAR(centre.real(), std::pow(10.0, k.db / 20.0), 1e-9) << k.hz;
    EXPECT_NEAR(centre.imag(), 0.0, 1e-9) << k.hz;
    EXPECT_NEAR(std::abs(BandGain(c, 0.0)), 1.0, 1e-12) << k.hz;  // a zero at DC
    if (k.width <= 10 && k.hz * 4 < k.rate / 2) {
      const double away = Db(std::abs(BandGain(c, 4 * w0)));
      EXPECT_LT(std::fabs(away), 0.5 * std::fabs(k.db)) << k.hz;
    }
    // Poles inside the unit circle.
    EXPECT_LT(std::fabs(c[3]), 1.0);
    EXPECT_LT(std::fabs(c[2]), 1.0 + c[3]);
  }
}

TEST(SignalFilters, ZeroDbBandIsTheIdentity) {
  double c[6];
  const double spec[3] = {1000.0 / 44100.0, 0.0, 1.0};
  TsSig_FindBandPassCoeffs(c, spec);
  EXPECT_EQ(c[5], 0.0);
}

// A 1 kHz tone through the band detector's recurrence: once settled, the
// input less the detector output is the tone cut by 25 dB.
TEST(SignalFilters, BandRecurrenceCutsACentredTone) {
  const double rate = 44100.0;
  double c[6];
  const double spec[3] = {1000.0 / rate, -25.0, 1.0};
  TsSig_FindBandPassCoeffs(c, spec);
  double peak = 0.0;
  for (int n = 0; n < 44100; ++n) {
    const double x = 10000.0 * std::sin(2.0 * kPi * 1000.0 * n / rate);
    const double u = c[2] * c[0] - c[3] * c[1] + c[4] * x;
    const double y = (c[0] - u) * c[5];
    c[1] = c[0];
    c[0] = u;
    if (n > 22050) peak = std::fmax(peak, std::fabs(x - y));
  }
  EXPECT_NEAR(peak, 10000.0 * std::pow(10.0, -25.0 / 20.0), 2.0);
}

// Frequencies past the usable range are held below Nyquist; the sections
// stay stable.
TEST(SignalFilters, FrequenciesAboveNyquistStayStable) {
  double c[8];
  const double spec[3] = {15000.0 / 8000.0, -25.0, 0.3};
  TsSig_FindHiShelfCutCoeffs(c, spec);
  EXPECT_LT(std::fabs(c[3]), 1.0);
  EXPECT_LT(std::fabs(c[2]), 1.0 + c[3]);
  const double band[3] = {15000.0 / 8000.0, 6.0, 10.0 / 30};
  TsSig_FindBandPassCoeffs(c, band);
  EXPECT_LT(std::fabs(c[3]), 1.0);
  EXPECT_LT(std::fabs(c[2]), 1.0 + c[3]);
}

}  // namespace
