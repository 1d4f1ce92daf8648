// `tsyfx run noise-gate` and `tsyfx run graphic-dynamics` end to end, and
// `tsyfx params graphic-dynamics` with the curve set in one field and the
// threshold and ratio that the curve editor reads off it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using DynamicsTest = Workspace;

constexpr int kUsage = 2;
constexpr int kCancelled = 5;

// name -> value column of `tsyfx params`.
std::map<std::string, std::string> ParamValues(const Result& r) {
  std::map<std::string, std::string> values;
  for (const auto& line : Lines(r.out)) {
    const auto columns = Columns(line);
    if (columns.size() >= 2) values[columns[0]] = columns[1];
  }
  return values;
}

TEST_F(DynamicsTest, ParamsShowTheCurveWithItsThresholdAndRatio) {
  Result r = Tsyfx({"params", "graphic-dynamics"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto v = ParamValues(r);
  EXPECT_EQ(v["outputGain"], "0");
  EXPECT_EQ(v["release"], "5000");
  EXPECT_EQ(v["attack"], "10");
  EXPECT_EQ(v["autoGain"], "0");
  EXPECT_EQ(v["syncStereo"], "1");
  EXPECT_EQ(v["points"], "-840:-840,-240:-240,0:0");
  EXPECT_EQ(v["threshold"], "-24.0 dB");
  EXPECT_EQ(v["ratio"], "1.0:1");

  struct Case {
    std::string points, shown, threshold, ratio;
  };
  const Case cases[] = {
      {"-840:-840,-210:-210,0:-105", "-840:-840,-210:-210,0:-105", "-21.0 dB", "2.0:1"},
      // Flat above the knee: a limit.
      {"-840:-840,-60:-60,0:-60", "-840:-840,-60:-60,0:-60", "-6.0 dB", "Inf.:1"},
      // Rising faster than the diagonal above its knee.
      {"-840:-840,-200:-400,0:0", "-840:-840,-200:-400,0:0", "-20.0 dB", "--"},
      // Out of order, and ends off the axis ends: sorted, the ends pinned.
      {"0:-90,-800:-800,-180:-180", "-840:-800,-180:-180,0:-90", "-18.0 dB", "2.0:1"},
  };
  for (const Case& c : cases) {
    r = Tsyfx({"params", "graphic-dynamics", "--set", "points=" + c.points});
    ASSERT_EQ(r.status, 0) << c.points << ": " << r.err;
    v = ParamValues(r);
    EXPECT_EQ(v["points"], c.shown) << c.points;
    EXPECT_EQ(v["threshold"], c.threshold) << c.points;
    EXPECT_EQ(v["ratio"], c.ratio) << c.points;
  }

  r = Tsyfx({"params", "graphic-dynamics", "--preset", "Maximize volume (-12 dB limiter with gain compensation)"});
  ASSERT_EQ(r.status, 0) << r.err;
  v = ParamValues(r);
  EXPECT_EQ(v["points"], "-840:-840,-120:-120,0:-120");  // stored -1000, validated
  EXPECT_EQ(v["ratio"], "Inf.:1");

  for (const char* bad : {"points=1:2:3", "points=-840", "points=a:b"}) {
    r = Tsyfx({"params", "graphic-dynamics", "--set", bad});
    EXPECT_EQ(r.status, kUsage) << bad;
  }
}

// threshold and ratio set as the editor's trackbars do. Worked by hand
// from the default curve (-84, -84), (-24, -24), (0, 0), knee -24 dB, 1:1:
// - threshold -30 dB: the knee point moves by -6 dB to (-30, -30); the last
//   point, at 0 dB out, stays; the target last output at 1:1 is
//   trunc(-10 x -300 / 10 - 300 - 0.5) = 0, so nothing more moves.
// - ratio 4:1 (40): target trunc(-10 x -240 / 40 - 240 - 0.5) = -180; the
//   last point moves by -180 (tenths of a dB).
// - both: the knee at -30 dB, then target trunc(3000 / 40 - 300.5) = -225;
//   in the other order the threshold move keeps the last segment's slope:
//   -180 - 60 - rounded(-60 x 60 / 240) = -225, the same curve.
// - ratio Inf.: the last point goes to the knee's output.
// - from (-21, -21), (0, -10.5) at 2:1, threshold -30 dB: the last point
//   keeps the slope, -105 - 90 - rounded(-90 x 105 / 210) = -150, which is
//   also the 2:1 target.
TEST_F(DynamicsTest, ThresholdAndRatioMoveTheCurveAsTheTrackbarsDo) {
  struct Case {
    std::vector<std::string> sets;
    std::string points, threshold, ratio;
  };
  const Case cases[] = {
      {{"threshold=-300"}, "-840:-840,-300:-300,0:0", "-30.0 dB", "1.0:1"},
      {{"ratio=40"}, "-840:-840,-240:-240,0:-180", "-24.0 dB", "4.0:1"},
      {{"threshold=-30dB", "ratio=40"}, "-840:-840,-300:-300,0:-225", "-30.0 dB", "4.0:1"},
      {{"ratio=40", "threshold=-30dB"}, "-840:-840,-300:-300,0:-225", "-30.0 dB", "4.0:1"},
      {{"ratio=500"}, "-840:-840,-240:-240,0:-240", "-24.0 dB", "Inf.:1"},
      {{"points=-840:-840,-210:-210,0:-105", "threshold=-30dB"}, "-840:-840,-300:-300,0:-150", "-30.0 dB", "2.0:1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"params", "graphic-dynamics"};
    for (const auto& set : c.sets) args.insert(args.end(), {"--set", set});
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << c.sets[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.sets[0];
    auto v = ParamValues(r);
    EXPECT_EQ(v["points"], c.points) << c.sets[0];
    EXPECT_EQ(v["threshold"], c.threshold) << c.sets[0];
    EXPECT_EQ(v["ratio"], c.ratio) << c.sets[0];
  }

  // Beyond the trackbar's range: said, and with --strict refused.
  Result r = Tsyfx({"params", "graphic-dynamics", "--set", "threshold=-90dB"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tsyfx: graphic-dynamics: threshold -90.0 dB is below the smallest allowed, -80.0 dB; using -80.0 dB\n");
  EXPECT_EQ(ParamValues(r)["points"], "-840:-840,-800:-800,0:0");
  r = Tsyfx({"params", "graphic-dynamics", "--set", "threshold=-90dB", "--strict"});
  EXPECT_EQ(r.status, kUsage);
  // What the dialog changed of a preset is told as it was before the move
  // (the Expander's -100 dB output is below the axis, -84 dB), not mixed
  // with the moved curve.
  r = Tsyfx({"params", "graphic-dynamics", "--preset", "Expander", "--set", "threshold=-30dB"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "tsyfx: graphic-dynamics: points -840:-840,-555:-1000,-494:-644,-409:-412,-257:-150,-106:-47,0:0 was "
            "changed by the dialog; using -840:-840,-555:-840,-494:-644,-409:-412,-257:-150,-106:-47,0:0\n");
  EXPECT_EQ(ParamValues(r)["threshold"], "-30.0 dB");
  r = Tsyfx({"params", "graphic-dynamics", "--set", "threshold=-3.5"});
  EXPECT_EQ(r.status, kUsage);
  EXPECT_NE(r.err.find("threshold is in 0.1 dB: write -35 or -3.5dB"), std::string::npos) << r.err;

  // A run with the trackbars set processes exactly as with the curve they make.
  WriteSound(Path("in.wav"), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, RampStereo(4000));
  r = Tsyfx({"run", "graphic-dynamics", "in.wav", "--set", "threshold=-30dB", "--set", "ratio=40", "-o", "a.wav",
             "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Tsyfx({"run", "graphic-dynamics", "in.wav", "--set", "points=-840:-840,-300:-300,0:-225", "-o", "b.wav",
             "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("a.wav")).samples, ReadSound(Path("b.wav")).samples);
  EXPECT_NE(ReadSound(Path("a.wav")).samples, ReadSound(Path("in.wav")).samples);
}

TEST_F(DynamicsTest, PresetsOfBothCommands) {
  Result r = Tsyfx({"presets", "noise-gate"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"Long decay time", "Slow attack", "Beats only", "Noise gate 1", "Noise gate 2"}) {
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
  }
  r = Tsyfx({"presets", "graphic-dynamics"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  10  Soft noise gate below -36 dB"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("  11  "), std::string::npos) << r.out;

  r = Tsyfx({"params", "noise-gate", "--preset", "Beats only"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto v = ParamValues(r);
  EXPECT_EQ(v.at("threshold"), "-60");
  EXPECT_EQ(v.at("release"), "300");
  EXPECT_EQ(v.at("attack"), "1");
}

// A 441 Hz tone at 44.1 kHz with the given amplitude per 0.1 s section.
std::vector<int16_t> Tone(const std::vector<double>& sections) {
  std::vector<int16_t> out;
  for (double amplitude : sections) {
    for (int i = 0; i < 4410; ++i) {
      out.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * i / 100.0 + 0.2))));
    }
  }
  return out;
}

TEST_F(DynamicsTest, NoiseGateSilencesTheQuietPartsOfOneChannel) {
  // Left: quiet (-30 dB), loud (-6 dB), quiet; right: quiet throughout.
  std::vector<double> sections(5, 1000.0);
  sections.insert(sections.end(), 5, 16000.0);
  sections.insert(sections.end(), 10, 1000.0);
  const auto left = Tone(sections);
  const auto right = Tone(std::vector<double>(20, 1000.0));
  std::vector<int16_t> in;
  for (size_t i = 0; i < left.size(); ++i) {
    in.push_back(left[i]);
    in.push_back(right[i]);
  }
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, in);
  const Result r = Tsyfx({"run", "noise-gate", "in.wav", "-o", "out.wav", "--channel", "left", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), left.size());
  // The right channel is not selected.
  for (size_t f = 0; f < out.frames(); ++f) ASSERT_EQ(out.at(f, 1), right[f]) << f;
  // Exact silence before the loud part (up to its 30 ms block) and once the
  // release has faded the gain below 0.0002.
  for (size_t f = 0; f < 22050 - 1323; ++f) ASSERT_EQ(out.at(f, 0), 0) << f;
  for (size_t f = 4410 * 17; f < out.frames(); ++f) ASSERT_EQ(out.at(f, 0), 0) << f;
  // The open gate passes the loud part within a thousandth.
  for (size_t f = 4410 * 6; f < 4410 * 10; ++f) {
    ASSERT_LE(std::abs(out.at(f, 0) - left[f]), std::abs(left[f]) / 500 + 1) << f;
  }
}

// The -6 dB limiter's gain for a block peak: the table holds (i - 60)
// tenths of a dB at index i up to 60, interpolated between tenths.
double LimiterTarget(int32_t peak) {
  auto table = [](int i) { return i <= 60 ? std::pow(10.0, (i - 60) * 0.005) : 1.0; };
  double level = 200.0 * std::log10(peak * 3.0517578125e-5);
  if (level > 0.0) level = 0.0;
  const int i = static_cast<int>(level);
  return table(-i) + (i - level) * (table(-i + 1) - table(-i));
}

TEST_F(DynamicsTest, GraphicDynamicsUnityCurveAndHardLimiter) {
  // A stereo ramp through every level: the default diagonal leaves it as it is.
  const auto ramp = RampStereo(20000);
  WriteSound(Path("ramp.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ramp);
  Result r = Tsyfx({"run", "graphic-dynamics", "ramp.wav", "-o", "same.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("same.wav")).samples, ramp);

  // The curve in one field: limit at -6 dB, attack and release 0. Every
  // 20 ms block of a constant 28,000 takes the limiter's gain at once, on
  // both channels (sync stereo gain).
  WriteSound(Path("loud.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ConstantStereo(8820, 28000, -9000));
  r = Tsyfx({"run", "graphic-dynamics", "loud.wav", "-o", "limited.wav", "--quiet", "--set",
             "points=-840:-840,-60:-60,0:-60", "--set", "attack=0", "--set", "release=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("limited.wav"));
  const double g = LimiterTarget(28000);
  EXPECT_NEAR(g * 28000, 16422.0, 5.0);  // -6 dB, the limit
  for (size_t f = 0; f < out.frames(); ++f) {
    ASSERT_EQ(out.at(f, 0), static_cast<int16_t>(28000 * g)) << f;
    ASSERT_EQ(out.at(f, 1), static_cast<int16_t>(-9000 * g)) << f;
  }
}

TEST_F(DynamicsTest, CancelWritesNothing) {
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, RampStereo(88200));
  for (const char* slug : {"noise-gate", "graphic-dynamics"}) {
    const Result r = Tsyfx({"run", slug, "in.wav", "-o", "out.wav", "--quiet"}, {"TSYFX_CANCEL_AFTER=2"});
    EXPECT_EQ(r.status, kCancelled) << slug << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav"))) << slug;
  }
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace e2e
