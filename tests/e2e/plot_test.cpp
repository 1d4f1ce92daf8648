// --plot: the chart of a command's curve is written as a PNG of the stated
// size, with the curve where its values fall on the axes, the waveform
// behind the curves that run over time, and a clear refusal for commands
// without a chart.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/core/plot.h"
#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using PlotTest = Workspace;

struct Picture {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};
  int width = 0, height = 0;
  // Red, green, blue of a pixel, 0 to 255.
  std::array<int, 3> At(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
  }
};

Picture Load(const std::string& path) {
  Picture picture;
  picture.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
  EXPECT_EQ(cairo_surface_status(picture.surface.get()), CAIRO_STATUS_SUCCESS) << path;
  cairo_surface_flush(picture.surface.get());
  picture.width = cairo_image_surface_get_width(picture.surface.get());
  picture.height = cairo_image_surface_get_height(picture.surface.get());
  return picture;
}

// Pixel position of a value on an axis from lo to hi.
double X(double v, double lo, double hi) { return tsyfx::kPlotX0 + (v - lo) / (hi - lo) * (tsyfx::kPlotX1 - tsyfx::kPlotX0); }
double Y(double v, double lo, double hi) { return tsyfx::kPlotY1 - (v - lo) / (hi - lo) * (tsyfx::kPlotY1 - tsyfx::kPlotY0); }

bool Reddish(const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 80 && c[2] < 80; }
bool Bluish(const std::array<int, 3>& c) { return c[2] > 150 && c[0] < 80; }
bool Grey(const std::array<int, 3>& c) { return c[0] == c[1] && c[1] == c[2] && c[0] > 150 && c[0] < 230; }

// The rows of column x whose pixel matches, within the plot area.
template <typename Match>
std::vector<int> Rows(const Picture& p, int x, Match match) {
  std::vector<int> rows;
  for (int y = static_cast<int>(tsyfx::kPlotY0) - 3; y <= static_cast<int>(tsyfx::kPlotY1) + 3; ++y)
    if (match(p.At(x, y))) rows.push_back(y);
  return rows;
}

// A transfer curve: -84 dB stays, -60 dB in gives -30 dB out, 0 gives 0.
// At -45 dB in, halfway between the points, the curve is at -22.5 dB out.
TEST_F(PlotTest, DynamicsCurveIsDrawnOnItsAxes) {
  const Result r = Tsyfx({"params", "graphic-dynamics", "--set", "points=-840:-840,-600:-300,0:0", "--plot",
                          Path("curve.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = Load(Path("curve.png"));
  ASSERT_EQ(p.width, tsyfx::kPlotWidth);
  ASSERT_EQ(p.height, tsyfx::kPlotHeight);
  EXPECT_EQ(p.At(5, 5), (std::array<int, 3>{255, 255, 255}));
  for (const auto& [in, out] : {std::pair{-45.0, -22.5}, std::pair{-20.0, -10.0}, std::pair{-72.0, -57.0}}) {
    const std::vector<int> rows = Rows(p, static_cast<int>(std::lround(X(in, -84, 0))), Reddish);
    ASSERT_FALSE(rows.empty()) << in;
    const double mid = (rows.front() + rows.back()) / 2.0;
    EXPECT_NEAR(mid, Y(out, -84, 0), 3) << in;
  }
  // The title, axis labels and tick labels are dark text outside the area.
  int dark = 0;
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < static_cast<int>(tsyfx::kPlotY0) - 10; ++y) dark += p.At(x, y)[0] < 100;
  EXPECT_GT(dark, 100);
}

// Envelope's curve over the waveform, on a time axis of the selection: the
// built-in sample is 3 s; a level of 50 % from the start to 250/500 (1.5 s),
// 0 % at the end.
TEST_F(PlotTest, EnvelopeIsDrawnOverTheWaveform) {
  const Result r = Tsyfx({"run", "envelope", "--set", "points=0:50,250:50,500:0", "--plot", Path("env.png"), "-o",
                          Path("env.wav"), "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = Load(Path("env.png"));
  ASSERT_EQ(p.width, tsyfx::kPlotWidth);
  const std::vector<int> atHalf = Rows(p, static_cast<int>(X(0.75, 0, 3)), Bluish);
  ASSERT_FALSE(atHalf.empty());
  EXPECT_NEAR((atHalf.front() + atHalf.back()) / 2.0, Y(50, 0, 100), 3);
  // 2.25 s: halfway down from 50 % to 0 %.
  const std::vector<int> falling = Rows(p, static_cast<int>(X(2.25, 0, 3)), Bluish);
  ASSERT_FALSE(falling.empty());
  EXPECT_NEAR((falling.front() + falling.back()) / 2.0, Y(25, 0, 100), 3);
  // The waveform's grey stands on the time axis.
  EXPECT_FALSE(Rows(p, static_cast<int>(X(1.0, 0, 3)), Grey).empty());
}

// Pitch Bend: offsets in percent of the bend range become semitones.
TEST_F(PlotTest, PitchBendIsDrawnInSemitones) {
  const Result r = Tsyfx({"params", "pitch-bend", "--set", "bendRange=4", "--set", "points=0:50,500:50", "--plot",
                          Path("bend.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = Load(Path("bend.png"));
  const std::vector<int> rows = Rows(p, static_cast<int>(X(1.5, 0, 3)), Bluish);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR((rows.front() + rows.back()) / 2.0, Y(2, -4, 4), 3);
}

// The echo response of one tap (100 ms, 50 %) with 50 % feedback on mono
// sound at a wet level of 0 dB: the gains' sum 0.5 counts as 1, so the loop
// takes half the tap's output; echoes at 100, 200 and 300 ms of 0.5, 0.125
// and 0.03125 (-6.0, -18.1 and -30.1 dB), nothing between them. Four times
// the longest delay, rounded up to 500 ms, is the time axis.
TEST_F(PlotTest, EchoResponseShowsEachEchoAtItsLevel) {
  WriteSound(Path("mono.wav"), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<int16_t>(8000, 1000));
  const Result r = Tsyfx({"params", "multi-tap-delay", Path("mono.wav"), "--set", "taps=1", "--set", "tapDelays=100",
                          "--set", "tapGains=50", "--set", "feedback=50", "--set", "wetLevel=0", "--plot",
                          Path("echo.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = Load(Path("echo.png"));
  ASSERT_EQ(p.width, tsyfx::kPlotWidth);
  for (const auto& [ms, db] : {std::pair{100.0, -6.02}, std::pair{200.0, -18.06}, std::pair{300.0, -30.1}}) {
    const std::vector<int> rows = Rows(p, static_cast<int>(std::lround(X(ms, 0, 500))), Bluish);
    ASSERT_FALSE(rows.empty()) << ms;
    EXPECT_NEAR(rows.front(), Y(db, -60, 0), 2) << ms;
    EXPECT_NEAR(rows.back(), Y(-60, -60, 0), 2) << ms;
  }
  EXPECT_TRUE(Rows(p, static_cast<int>(std::lround(X(150, 0, 500))), Bluish).empty());
}

// One band at 1000 Hz, 2 octaves wide (width 20 in 0.1 octave), threshold
// -30 dB at 3:1: a full-scale input comes out 30 - 10 = 20 dB lower. On the
// logarithmic axis from 20 Hz to 20 kHz the deepest point is at 1000 Hz;
// half an octave from the centre the raised cosine is at half depth (-10
// dB); beyond one octave nothing is drawn.
TEST_F(PlotTest, BandGraphOnALogarithmicFrequencyAxis) {
  const Result r = Tsyfx({"params", "multi-band-dynamics", "--set", "bands=1", "--set", "band1Type=1", "--set",
                          "band1Frequency=1000", "--set", "band1Width=20", "--set", "band1Threshold=-300", "--set",
                          "band1Amount=30", "--plot", Path("bands.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  const Picture p = Load(Path("bands.png"));
  ASSERT_EQ(p.width, tsyfx::kPlotWidth);
  const auto LogX = [](double hz) { return X(std::log10(hz / 20), 0, 3); };
  // The y axis ends at the next 6 dB below the deepest band: -24 dB. At
  // half depth the curve falls about 7 rows per column (31 dB an octave,
  // 69 columns an octave), so a column's rows match it within 8.
  struct Case {
    double hz, db, rows;
  };
  for (const Case& c : {Case{1000.0, -20.0, 3}, Case{1000.0 * std::sqrt(2.0), -10.0, 8},
                        Case{1000.0 / std::sqrt(2.0), -10.0, 8}}) {
    const std::vector<int> rows = Rows(p, static_cast<int>(std::lround(LogX(c.hz))), Bluish);
    ASSERT_FALSE(rows.empty()) << c.hz;
    EXPECT_NEAR((rows.front() + rows.back()) / 2.0, Y(c.db, -24, 0), c.rows) << c.hz;
  }
  EXPECT_TRUE(Rows(p, static_cast<int>(std::lround(LogX(3000))), Bluish).empty());
}

TEST_F(PlotTest, CommandsWithoutAChartAreRefused) {
  for (const char* command : {"reverb", "statistics"}) {
    const Result r = Tsyfx({"params", command, "--plot", Path("x.png")});
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_NE(r.err.find("--plot draws no chart for this command"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
  }
  WriteSound(Path("in.wav"), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<int16_t>(800, 100));
  const Result same = Tsyfx({"run", "envelope", Path("in.wav"), "-o", Path("out.wav"), "--plot", Path("in.wav")});
  EXPECT_EQ(same.status, 3) << same.err;
}

}  // namespace
}  // namespace e2e
