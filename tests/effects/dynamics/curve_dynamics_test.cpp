// Curve dynamics: the knee search, the gain table of each kind of curve,
// the prepared state, and whole runs (unity curve, limiter, block shapes,
// stereo sync, the clip fallback, cancel and failure paths).
#include "effects/dynamics/graphic_dynamics/curve_dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"
#include "frame/host/tsykrn32.h"
#include "host/session.h"
#include "tests/effects/dynamics/dynamics_fixture.h"
#include "tests/support/module_support.h"

namespace {

using dynamics_test::Channel;
using dynamics_test::Concat;
using dynamics_test::Constant;
using dynamics_test::Interleave;
using dynamics_test::MakeSound;
using dynamics_test::Samples;

GraphicDynamicsParams Curve(std::initializer_list<CurvePoint> points, int32_t autoGain = 0) {
  GraphicDynamicsParams p{};
  p.release = 0;
  p.attack = 0;
  p.autoGain = autoGain;
  p.syncStereo = 1;
  p.pointCount = static_cast<int32_t>(points.size());
  int32_t i = 0;
  for (const CurvePoint& point : points) p.points[i++] = point;
  return p;
}

GraphicDynamicsParams Preset(const char* name) {
  for (const auto& row : kGraphicDynamicsPresets) {
    if (row.name != nullptr && std::string(row.name) == name) {
      GraphicDynamicsParams p = row.values;
      ValidateGraphicDynamics(nullptr, &p);
      return p;
    }
  }
  ADD_FAILURE() << "no preset " << name;
  return {};
}

// ---------------------------------------------------------------------------
// Knee

TEST(FindCurveKnee, KneeOfEachCurve) {
  struct Case {
    const char* what;
    GraphicDynamicsParams params;
    int32_t knee;
  };
  const Case cases[] = {
      // The diagonal has no bend: the second-to-last point.
      {"default diagonal", kGraphicDynamicsPresets[0].values, -240},
      // Slope 0 after, 1 before.
      {"hard limiter", Preset("Limit levels to -6 dB (hard limiter)"), -60},
      {"3:1 compression", Preset("3:1 compression starting at -15 dB"), -150},
      // (-257,-150): slope 0.68 after, 1.72 before; (-106,-47) has 0.68 before.
      {"expander", Preset("Expander"), -257},
      {"soft knee", Preset("Soft knee compressor/gate (-24 dB threshold)"), -240},
      {"soft limiter", Preset("Soft limiter"), -122},
      // Slope 1.0 after (not below 1.0, but below 1.1) and 1.82 before.
      {"steep then unity", Curve({{-840, -840}, {-420, -700}, {-200, -300}, {0, -100}}), -200},
      // No point qualifies: the second-to-last point.
      {"no candidate", Curve({{-840, -840}, {-400, -600}, {0, 0}}), -400},
      // Sorted first.
      {"unsorted", Curve({{0, -60}, {-840, -840}, {-60, -60}}), -60},
  };
  for (const Case& c : cases) {
    GraphicDynamicsParams p = c.params;
    EXPECT_EQ(FindCurveKnee(&p), c.knee) << c.what;
    for (int32_t i = 0; i + 1 < p.pointCount; ++i) EXPECT_LE(p.points[i].input, p.points[i + 1].input) << c.what;
  }
}

TEST(SortCurvePoints, StableForEqualInputs) {
  GraphicDynamicsParams p = Curve({{-100, -1}, {-840, -840}, {-100, -2}, {0, 0}});
  SortCurvePoints(&p);
  EXPECT_EQ(p.points[0].input, -840);
  EXPECT_EQ(p.points[1].output, -1);
  EXPECT_EQ(p.points[2].output, -2);
  EXPECT_EQ(p.points[3].input, 0);
}

// ---------------------------------------------------------------------------
// Gain table

// The converted table as PrepareCurveGainState leaves it.
std::vector<double> Table(GraphicDynamicsParams p) {
  CurveGainState state{};
  PrepareCurveGainState(&state, &p, 44100);
  return std::vector<double>(state.gainTable, state.gainTable + kCurveTableSize);
}

double Db(double tenths) { return std::pow(10.0, tenths * 0.005); }

TEST(CurveGainTable, DiagonalIsUnity) {
  for (double g : Table(kGraphicDynamicsPresets[0].values)) ASSERT_EQ(g, 1.0);
}

TEST(CurveGainTable, HardLimiterAtMinus6dB) {
  const auto t = Table(Preset("Limit levels to -6 dB (hard limiter)"));
  // Index i is the input level -i tenths: above -6 dB the output stays at
  // -6 dB, so the gain is (i - 60) tenths; below it the curve is unity.
  for (int i = 0; i <= 60; ++i) EXPECT_NEAR(t[i], Db(i - 60), 1e-12) << i;
  for (int i = 60; i < kCurveTableSize; ++i) ASSERT_EQ(t[i], 1.0) << i;
  EXPECT_NEAR(t[0], 0.501187, 1e-6);
}

TEST(CurveGainTable, TwoMutePointsMuteTheRangeBetweenThem) {
  const auto t = Table(Preset("Mute levels below -35 dB (hard noise gate)"));
  // (-840,-840)-(-351,-840) mutes; the next pair rewrites index 351 with its
  // own gain of -48.9 dB.
  for (int i = 352; i < kCurveTableSize; ++i) ASSERT_EQ(t[i], 0.0) << i;
  EXPECT_NEAR(t[351], Db(-489), 1e-15);
  for (int i = 0; i <= 350; ++i) ASSERT_EQ(t[i], 1.0) << i;
}

TEST(CurveGainTable, AutoGainRaisesMutedEntriesToo) {
  // Highest output -6 dB: every entry is raised by 6 dB, so the muted ones
  // (-84 dB) become -78 dB and no longer mute exactly.
  const auto t = Table(Curve({{-840, -840}, {-400, -840}, {-390, -390}, {0, -60}}, 1));
  for (int i = 401; i < kCurveTableSize; ++i) ASSERT_NEAR(t[i], Db(-780), 1e-18) << i;
  EXPECT_NEAR(t[400], Db(-440 + 60), 1e-15);
  EXPECT_NEAR(t[395], Db(-220 + 60), 1e-12);
  EXPECT_NEAR(t[390], Db(60), 1e-12);
  EXPECT_NEAR(t[0], 1.0, 1e-12);
  EXPECT_NEAR(t[195], Db(-30 + 60), 1e-12);
}

TEST(CurveGainTable, AutoGainCompensation) {
  // 2:1 above -18 dB with the top at -9 dB: raised by 9 dB.
  GraphicDynamicsParams p = Preset("2:1 compression starting at -18 dB");
  const auto t = Table(p);
  for (int i = 180; i < kCurveTableSize; ++i) ASSERT_NEAR(t[i], Db(90), 1e-12) << i;
  for (int i = 0; i <= 180; ++i) ASSERT_NEAR(t[i], Db(i / 2.0), 1e-12) << i;
  CurveGainState state{};
  PrepareCurveGainState(&state, &p, 44100);
  EXPECT_NEAR(state.outputGain, 0.98, 1e-15);

  // Without it the top of the curve stays where it is.
  p.autoGain = 0;
  EXPECT_NEAR(Table(p)[0], Db(-90), 1e-12);
}

TEST(CurveGainTable, FirstPairMutesSilenceWhenItsGainIsBelowMinus20dB) {
  // (-500,-800): -30 dB of gain at -50 dB, so -Inf. is muted.
  auto t = Table(Curve({{-840, -840}, {-500, -800}, {0, 0}}));
  EXPECT_EQ(t[840], 0.0);
  EXPECT_NEAR(t[839], Db(-300 + 339.0 * -540.0 / 340.0), 1e-15);
  EXPECT_NEAR(t[500], Db(-300), 1e-12);
  EXPECT_NEAR(t[250], Db(-150), 1e-12);
  // (-500,-650): only -15 dB of gain, so -Inf. keeps unity.
  t = Table(Curve({{-840, -840}, {-500, -650}, {0, 0}}));
  EXPECT_EQ(t[840], 1.0);
  EXPECT_NEAR(t[670], Db(-75), 1e-12);
}

// ---------------------------------------------------------------------------
// Prepared state

TEST(PrepareCurveGainState, DefaultsAt44100) {
  GraphicDynamicsParams p = kGraphicDynamicsPresets[0].values;
  CurveGainState s{};
  PrepareCurveGainState(&s, &p, 44100);
  EXPECT_EQ(s.minBlockLength, 882);
  EXPECT_EQ(s.attackLength, 44);      // 1.0 ms
  EXPECT_EQ(s.releaseLength, 22050);  // 500.0 ms
  EXPECT_EQ(s.threshold, 2067.0);     // knee -24 dB: 0.0631 x 32767
  EXPECT_EQ(s.attackCoeff, 1.0);      // 20 ms or less
  EXPECT_NEAR(s.releaseCoeff, 1.0 - std::pow(0.1, 0.04), 1e-15);
  EXPECT_EQ(s.gainCeiling, 50.0);
  EXPECT_EQ(s.syncStereo, 1);
  EXPECT_EQ(s.outputGain, 1.0);
  EXPECT_EQ(s.tableSize, 841);
}

TEST(PrepareCurveGainState, CoefficientIsOneUpTo20ms) {
  GraphicDynamicsParams p = kGraphicDynamicsPresets[0].values;
  CurveGainState s{};
  p.attack = 200;
  p.release = 0;
  PrepareCurveGainState(&s, &p, 8000);
  EXPECT_EQ(s.attackCoeff, 1.0);
  EXPECT_EQ(s.attackLength, 160);
  EXPECT_EQ(s.releaseCoeff, 1.0);
  EXPECT_EQ(s.releaseLength, 0);
  p.attack = 201;
  PrepareCurveGainState(&s, &p, 8000);
  EXPECT_LT(s.attackCoeff, 1.0);
  EXPECT_NEAR(s.attackCoeff, 1.0 - std::pow(0.1, 0.02 / 0.0201), 1e-12);
  p.outputGain = -60;
  PrepareCurveGainState(&s, &p, 8000);
  EXPECT_NEAR(s.outputGain, Db(-60), 1e-15);
}

// ---------------------------------------------------------------------------
// Runs

// The limiter's table as the test works it out: gain (i - 60) tenths of a
// dB at index i up to 60, unity beyond.
double LimiterTable(int i) { return i <= 60 ? std::pow(10.0, (i - 60) * 0.005) : 1.0; }

// The target gain of a block peak on the limiter curve.
double LimiterTarget(int32_t peak) {
  double level = 200.0 * std::log10(peak * 3.0517578125e-5);
  if (level > 0.0) level = 0.0;
  const int i = static_cast<int>(level);
  return LimiterTable(-i) + (i - level) * (LimiterTable(-i + 1) - LimiterTable(-i));
}

GraphicDynamicsParams Limiter(int32_t outputGain, int32_t attack, int32_t release, int32_t sync = 1) {
  GraphicDynamicsParams p = Preset("Limit levels to -6 dB (hard limiter)");
  p.outputGain = outputGain;
  p.attack = attack;
  p.release = release;
  p.syncStereo = sync;
  return p;
}

int16_t Scaled(int32_t s, double gain) { return static_cast<int16_t>(static_cast<int64_t>(s * gain)); }

// A signal with both signs, full-scale peaks and zero crossings.
std::vector<int16_t> Busy(size_t n, uint32_t seed) {
  std::vector<int16_t> out;
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    const double envelope = (i / 300) % 2 == 0 ? 1.0 : 0.05;
    int32_t v = static_cast<int32_t>(std::sin(i * 0.07) * 32767.0 * envelope) + static_cast<int32_t>(x >> 28) - 8;
    if (i % 97 == 0) v = 32767;
    if (i % 101 == 0) v = -32768;
    out.push_back(static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)));
  }
  return out;
}

TEST(RunCurveDynamics, DiagonalCurveLeavesTheSoundUnchanged) {
  for (uint32_t channels : {1u, 2u}) {
    for (int32_t sync : {0, 1}) {
      const auto in = Busy(6000 * channels, 7 + channels);
      auto doc = MakeSound(8000, channels, in);
      GraphicDynamicsParams p = kGraphicDynamicsPresets[0].values;
      p.syncStereo = sync;
      ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 6000, "Graphic Dynamics"), 0);
      EXPECT_EQ(Samples(*doc), in) << channels << " channels, sync " << sync;
    }
  }
}

TEST(RunCurveDynamics, LimiterGainsAtFullScaleAndBelowTheKnee) {
  // 1000 Hz, never crossing zero: blocks of 30. Attack and release 0: the
  // gain is each block's target at once.
  const auto in = Concat(Constant(60, 32767), Constant(60, 8000));
  auto doc = MakeSound(1000, 1, in);
  GraphicDynamicsParams p = Limiter(0, 0, 0);
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 120, "Graphic Dynamics"), 0);
  const auto out = Samples(*doc);
  const double full = LimiterTarget(32767);
  EXPECT_NEAR(full, 0.501, 0.001);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(out[i], Scaled(32767, full)) << i;
  for (int i = 60; i < 120; ++i) ASSERT_EQ(out[i], 8000) << i;
}

TEST(RunCurveDynamics, StereoBlocksAre20msMonoBlocksReachTheZeroCrossingLimit) {
  // 20 quiet frames then loud ones. Stereo cuts after 20 frames, so the
  // quiet frames keep unity; mono reads 30 frames first, so they take the
  // loud block's gain.
  const auto signal = Concat(Constant(20, 8000), Constant(40, 32000));
  const double loud = LimiterTarget(32000);

  auto stereo = MakeSound(1000, 2, Interleave(signal, signal));
  GraphicDynamicsParams p = Limiter(0, 0, 0);
  ASSERT_EQ(RunCurveDynamics(stereo->sound(), &p, 0, 60, "Graphic Dynamics"), 0);
  auto mono = MakeSound(1000, 1, signal);
  p = Limiter(0, 0, 0);
  ASSERT_EQ(RunCurveDynamics(mono->sound(), &p, 0, 60, "Graphic Dynamics"), 0);

  const auto left = Channel(*stereo, 0);
  const auto right = Channel(*stereo, 1);
  const auto single = Samples(*mono);
  for (int i = 0; i < 60; ++i) {
    const int16_t expectedStereo = i < 20 ? 8000 : Scaled(32000, loud);
    ASSERT_EQ(left[i], expectedStereo) << i;
    ASSERT_EQ(right[i], expectedStereo) << i;
    ASSERT_EQ(single[i], Scaled(signal[i], loud)) << i;
  }
}

TEST(RunCurveDynamics, SyncStereoGainFollowsTheLouderChannel) {
  const auto quiet = Constant(60, 8000);
  const auto loud = Constant(60, 32000);
  const double g = LimiterTarget(32000);
  for (int32_t sync : {0, 1}) {
    auto doc = MakeSound(1000, 2, Interleave(quiet, loud));
    GraphicDynamicsParams p = Limiter(0, 0, 0, sync);
    ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 60, "Graphic Dynamics"), 0);
    EXPECT_EQ(Channel(*doc, 0), Constant(60, sync ? Scaled(8000, g) : int16_t{8000})) << "sync " << sync;
    EXPECT_EQ(Channel(*doc, 1), Constant(60, Scaled(32000, g))) << "sync " << sync;
  }
}

TEST(RunCurveDynamics, ClipAtTheBlockStartReRampsThePrecedingFrames) {
  // 8000 Hz: never crossing zero, blocks of 240. Output gain +6 dB, attack
  // 5 ms (40 frames, coefficient 1), release 0. The quiet block takes
  // S = E = M. The loud block would clip on its first sample, so the 20
  // frames before it glide from M toward M x tg and the block is written at
  // E = M x tg throughout.
  const auto in = Concat(Constant(240, 8000), Constant(240, 30000));
  auto doc = MakeSound(8000, 1, in);
  GraphicDynamicsParams p = Limiter(60, 50, 0);
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 480, "Graphic Dynamics"), 0);
  const auto out = Samples(*doc);

  const double m = std::pow(10.0, 60 * 0.005);
  const double tg = LimiterTarget(30000);
  const double s = m;
  const double e = m * tg;
  const int16_t quiet = Scaled(8000, m);
  for (int i = 0; i < 220; ++i) ASSERT_EQ(out[i], quiet) << i;
  double factor = 1.0;
  for (int i = 220; i < 240; ++i) {
    ASSERT_EQ(out[i], Scaled(quiet, factor)) << i;
    factor += (e / s - 1.0) / 20.0;
  }
  int64_t v = static_cast<int64_t>(30000 * e);
  const int16_t loud = static_cast<int16_t>(v > 32767 ? 32767 : v);
  for (int i = 240; i < 480; ++i) ASSERT_EQ(out[i], loud) << i;
}

TEST(RunCurveDynamics, LateClipRedoesTheBlockWithARampEndingBeforeIt) {
  // As above with +8 dB, but the loud block starts with 100 quiet frames:
  // the clip comes at frame 100 of the block, so the block is redone with a
  // ramp from S to E over 99 frames and nothing before it moves.
  const auto block2 = Concat(Constant(100, 8000), Constant(140, 31000));
  const auto in = Concat(Constant(240, 8000), block2);
  auto doc = MakeSound(8000, 1, in);
  GraphicDynamicsParams p = Limiter(80, 50, 0);
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 480, "Graphic Dynamics"), 0);
  const auto out = Samples(*doc);

  const double m = std::pow(10.0, 80 * 0.005);
  const double s = m;
  const double e = m * LimiterTarget(31000);
  for (int i = 0; i < 240; ++i) ASSERT_EQ(out[i], Scaled(8000, m)) << i;
  const double step = (e - s) / 99.0;
  double gain = s;
  for (int i = 0; i < 240; ++i) {
    int64_t v = static_cast<int64_t>(block2[i] * gain);
    v = v > 32767 ? 32767 : v;
    ASSERT_EQ(out[240 + i], v) << i;
    if (gain > e) gain += step;
  }
  EXPECT_LT(out[339], Scaled(8000, s));
}

TEST(RunCurveDynamics, SortsTheCallersPoints) {
  auto doc = MakeSound(1000, 1, Constant(40, 1000));
  GraphicDynamicsParams p = Curve({{-840, -840}, {0, 0}, {-240, -240}});
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 40, "Graphic Dynamics"), 0);
  EXPECT_EQ(p.points[1].input, -240);
  EXPECT_EQ(p.points[2].input, 0);
  EXPECT_EQ(Samples(*doc), Constant(40, 1000));
}

TEST(RunCurveDynamics, UndoCancelLowMemoryAndCancel) {
  const auto in = Constant(600, 32000);
  {
    auto doc = MakeSound(1000, 1, in);
    GraphicDynamicsParams p = Limiter(0, 0, 0);
    EXPECT_EQ(Samples(*doc), in);
    tsytest::ExpectDeclinedUndoChangesNothing(
        *doc, [&] { return RunCurveDynamics(doc->sound(), &p, 0, 600, "Graphic Dynamics"); });
  }
  // The state, then the first and second buffers.
  for (uint32_t failing : {1u, 2u, 3u}) {
    auto doc = MakeSound(1000, 2, Interleave(in, in));
    GraphicDynamicsParams p = Limiter(0, 0, 0);
    tsyhost::FailGlobalAllocAfter(failing);
    EXPECT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 600, "Graphic Dynamics"), -1) << failing;
    tsyhost::FailGlobalAllocAfter(0);
    EXPECT_EQ(Samples(*doc), Interleave(in, in));
  }
  {
    // Updated before the twelfth block: eleven blocks of 30 stay written.
    auto doc = MakeSound(1000, 1, in);
    doc->SetUndoAnswers(1, 0);
    GraphicDynamicsParams p = Limiter(0, 0, 0);
    const int32_t result =
        tsytest::RunCancelledAfter(1, [&] { return RunCurveDynamics(doc->sound(), &p, 0, 600, "Graphic Dynamics"); });
    EXPECT_EQ(result, 1);
    const auto out = Samples(*doc);
    const int16_t limited = Scaled(32000, LimiterTarget(32000));
    for (int i = 0; i < 330; ++i) ASSERT_EQ(out[i], limited) << i;
    for (int i = 330; i < 600; ++i) ASSERT_EQ(out[i], 32000) << i;
  }
}

TEST(RunCurveDynamics, UndoGivesBackTheInput) {
  const auto in = Busy(8000, 3);
  auto doc = MakeSound(8000, 2, in);
  GraphicDynamicsParams p = Preset("Compressor/Gate");
  ASSERT_EQ(RunCurveDynamics(doc->sound(), &p, 0, 4000, "Graphic Dynamics"), 0);
  EXPECT_NE(Samples(*doc), in);
  EXPECT_EQ(doc->UndoText(doc->UndoCount() - 1), "Graphic Dynamics");
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), in);
}

// ---------------------------------------------------------------------------
// Re-ramping the frames before a block

TEST(RerampPrecedingSamples, GlidesTowardTheNewGainInsideTheSelectionOnly) {
  auto doc = MakeSound(1000, 1, Constant(40, 1000));
  SoundData* sound = doc->sound();
  // E / S = 2 over 16 frames: the factor grows by 1/16 per frame.
  RerampPrecedingSamples(sound, 10, 26, 1.0, 2.0, 0, nullptr, 0);
  FlushBuffer(sound);
  auto out = Samples(*doc);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(out[i], 1000);
  for (int j = 0; j < 16; ++j) ASSERT_EQ(out[10 + j], static_cast<int16_t>(1000 + 62.5 * j)) << j;
  for (int i = 26; i < 40; ++i) ASSERT_EQ(out[i], 1000);

  // Frames before the selection or before the run's range, an old gain of
  // 0 and an empty span are left alone.
  auto fresh = MakeSound(1000, 1, Constant(40, 1000));
  fresh->Select(5, 39);
  RerampPrecedingSamples(fresh->sound(), 2, 22, 1.0, 2.0, 0, nullptr, 0);
  RerampPrecedingSamples(fresh->sound(), 10, 30, 1.0, 2.0, 0, nullptr, 12);
  RerampPrecedingSamples(fresh->sound(), 10, 30, 0.0, 2.0, 0, nullptr, 0);
  RerampPrecedingSamples(fresh->sound(), 10, 10, 1.0, 2.0, 0, nullptr, 0);
  RerampPrecedingSamples(fresh->sound(), -20, 0, 1.0, 2.0, 0, nullptr, 0);
  FlushBuffer(fresh->sound());
  EXPECT_EQ(Samples(*fresh), Constant(40, 1000));
}

}  // namespace
