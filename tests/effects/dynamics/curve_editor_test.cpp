// The curve editor's arithmetic: the rounded quotient, the knee and ratio
// read off a curve, and the threshold and ratio moves that reshape it.
#include "effects/dynamics/graphic_dynamics/curve_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"

namespace {

GraphicDynamicsParams Curve(std::initializer_list<CurvePoint> points) {
  GraphicDynamicsParams p = kGraphicDynamicsPresets[0].values;
  p.pointCount = static_cast<int32_t>(points.size());
  int32_t i = 0;
  for (const CurvePoint& point : points) p.points[i++] = point;
  return p;
}

std::vector<std::pair<int32_t, int32_t>> Points(const GraphicDynamicsParams& p) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t i = 0; i < p.pointCount; ++i) out.emplace_back(p.points[i].input, p.points[i].output);
  return out;
}

using PointList = std::vector<std::pair<int32_t, int32_t>>;

TEST(RoundedQuotient, HalvesAwayFromZero) {
  struct Case {
    int64_t a, b, c;
    int32_t q;
  };
  for (const Case& c : {Case{4, 1, 3, 1}, Case{5, 1, 3, 2}, Case{3, 1, 2, 2}, Case{-3, 1, 2, -2}, Case{3, 1, -2, -2},
                        Case{-3, 1, -2, 2}, Case{7, 1, 2, 4}, Case{210, 10, 210, 10}, Case{-90, 105, 210, -45},
                        Case{0, 5, 3, 0}, Case{-1, 1, 3, 0}, Case{100000, 100000, 1000000, 10000}, Case{5, 5, 0, 0}}) {
    EXPECT_EQ(RoundedQuotient(c.a, c.b, c.c), c.q) << c.a << " x " << c.b << " / " << c.c;
  }
}

TEST(FindEditorKnee, HighestMiddlePointNearTheDiagonal) {
  struct Case {
    const char* what;
    GraphicDynamicsParams curve;
    int32_t knee, index;
  };
  const Case cases[] = {
      {"reset graph", Curve({{-840, -840}, {-210, -210}, {0, 0}}), -210, 1},
      // 0.9 dB off the diagonal counts, 1.0 dB does not.
      {"within a decibel", Curve({{-840, -840}, {-500, -509}, {-300, -310}, {0, -100}}), -500, 1},
      {"two candidates", Curve({{-840, -840}, {-500, -505}, {-300, -295}, {0, -100}}), -300, 2},
      {"none: second-to-last", Curve({{-840, -840}, {-500, -700}, {-300, -600}, {0, -100}}), -300, 2},
      {"unsorted", Curve({{-840, -840}, {0, 0}, {-210, -210}}), -210, 1},
  };
  for (const Case& c : cases) {
    GraphicDynamicsParams p = c.curve;
    int32_t k = -1;
    EXPECT_EQ(FindEditorKnee(&p, &k), c.knee) << c.what;
    EXPECT_EQ(k, c.index) << c.what;
  }
}

TEST(RatioFromCurve, SlopeAboveTheKneeInTenths) {
  struct Case {
    const char* what;
    GraphicDynamicsParams curve;
    int32_t k, ratio;
  };
  const Case cases[] = {
      {"reset graph: 1.0:1", Curve({{-840, -840}, {-210, -210}, {0, 0}}), 1, 10},
      {"2:1", Curve({{-840, -840}, {-180, -180}, {0, -90}}), 1, 20},
      {"1.5:1", Curve({{-840, -840}, {-210, -210}, {0, -70}}), 1, 15},
      {"rounded: 2100 / 139 = 15.1", Curve({{-840, -840}, {-210, -210}, {0, -71}}), 1, 15},
      {"flat: infinite", Curve({{-840, -840}, {-60, -60}, {0, -60}}), 1, 500},
      {"falling: infinite", Curve({{-840, -840}, {-60, -60}, {0, -80}}), 1, 500},
      {"steeper than the diagonal", Curve({{-840, -840}, {-200, -400}, {0, 0}}), 1, 5},
      {"held at 1", Curve({{-840, -840}, {-20, -600}, {0, 0}}), 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RatioFromCurve(&c.curve, c.k), c.ratio) << c.what;
}

TEST(TargetLastOutput, FromThresholdAndRatio) {
  EXPECT_EQ(TargetLastOutput(-210, 10, -210), 0);
  EXPECT_EQ(TargetLastOutput(-210, 20, -210), -105);  // trunc(105 - 210.5)
  EXPECT_EQ(TargetLastOutput(-300, 20, -300), -150);  // trunc(-150.5)
  EXPECT_EQ(TargetLastOutput(-300, 30, -300), -200);  // trunc(100 - 300.5)
  EXPECT_EQ(TargetLastOutput(-300, kRatioInfinite, -310), -310);
  EXPECT_EQ(TargetLastOutput(-800, 10, -800), 0);
  EXPECT_EQ(TargetLastOutput(-100, 10, -950), -840);  // held on the axis
}

// The dialog's ratio move, without the dialog.
GraphicDynamicsParams RatioMove(GraphicDynamicsParams p, int32_t ratio) {
  int32_t k = 0;
  const int32_t threshold = FindEditorKnee(&p, &k);
  const int32_t target = TargetLastOutput(threshold, ratio, p.points[k].output);
  ScaleCurveAboveKnee(nullptr, &p, k, target - p.points[p.pointCount - 1].output);
  return p;
}

TEST(ScaleCurveAboveKnee, RatioMoves) {
  // 2:1 on the reset graph: the last output drops to -10.5 dB.
  GraphicDynamicsParams p = RatioMove(Curve({{-840, -840}, {-210, -210}, {0, 0}}), 20);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-210, -210}, {0, -105}}));
  int32_t k = 0;
  FindEditorKnee(&p, &k);
  EXPECT_EQ(RatioFromCurve(&p, k), 20);

  // Infinite: the last output becomes the knee's output; the point halfway
  // between moves by half as much.
  p = RatioMove(Curve({{-840, -840}, {-300, -300}, {-150, -200}, {0, -100}}), kRatioInfinite);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, -300}, {-150, -300}, {0, -300}}));
  FindEditorKnee(&p, &k);
  EXPECT_EQ(RatioFromCurve(&p, k), kRatioInfinite);

  // A point between moves by a share that grows with its distance from the
  // knee: (-300 - -150) x -100 / -300 = -50.
  p = RatioMove(Curve({{-840, -840}, {-300, -300}, {-150, -180}, {0, -50}}), 20);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, -300}, {-150, -230}, {0, -150}}));
}

// The dialog's threshold move, without the dialog.
GraphicDynamicsParams ThresholdMove(GraphicDynamicsParams p, int32_t from, int32_t to, int32_t ratio) {
  ShiftCurveByThreshold(nullptr, &p, to - from);
  int32_t k = 0;
  const int32_t threshold = FindEditorKnee(&p, &k);
  const int32_t target = TargetLastOutput(threshold, ratio, p.points[k].output);
  ScaleCurveAboveKnee(nullptr, &p, k, target - p.points[p.pointCount - 1].output);
  return p;
}

TEST(ShiftCurveByThreshold, KneeMovesAndTheLastSegmentKeepsItsSlope) {
  // Unity above the knee: only the knee moves.
  GraphicDynamicsParams p = ThresholdMove(Curve({{-840, -840}, {-210, -210}, {0, 0}}), -210, -300, 10);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, -300}, {0, 0}}));

  // 2:1 above the knee: the last output follows so that the slope stays 0.5
  // (dy = -90 + 300 - 105 = 105, dx = 300 - 90 = 210, -105 - 90 + 45).
  p = Curve({{-840, -840}, {-210, -210}, {0, -105}});
  ShiftCurveByThreshold(nullptr, &p, -90);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, -300}, {0, -150}}));
  p = ThresholdMove(Curve({{-840, -840}, {-210, -210}, {0, -105}}), -210, -300, 20);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, -300}, {0, -150}}));
}

TEST(ShiftCurveByThreshold, KeepsPointsApartAndMutedOutputsInPlace) {
  // Up by 2 dB: the muted point keeps -840 and stays 0.3 dB below its
  // neighbour, which has already moved.
  GraphicDynamicsParams p = Curve({{-840, -840}, {-500, -840}, {-490, -490}, {0, 0}});
  ShiftCurveByThreshold(nullptr, &p, 20);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-493, -840}, {-470, -470}, {0, 0}}));

  // Down by 40 dB: both are held 0.3 dB above their left neighbour; the
  // first now lies within 0.4 dB of -Inf. and is pruned.
  p = Curve({{-840, -840}, {-500, -840}, {-490, -490}, {0, 0}});
  ShiftCurveByThreshold(nullptr, &p, -400);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-834, -840}, {0, 0}}));
}

TEST(PruneCurveEdgePoints, RemovesOnePointNearEitherEnd) {
  // Near -Inf.: removed, and a following output below -80 dB becomes -80 dB.
  GraphicDynamicsParams p = Curve({{-840, -840}, {-838, -700}, {-600, -820}, {0, 0}});
  PruneCurveEdgePoints(&p);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-600, -800}, {0, 0}}));

  // Near 0 dB.
  p = Curve({{-840, -840}, {-300, -300}, {-3, -3}, {0, 0}});
  PruneCurveEdgePoints(&p);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, -300}, {0, 0}}));

  // At most one per call; -836 and -4 themselves stay.
  p = Curve({{-840, -840}, {-839, -839}, {-837, -837}, {-836, -836}, {-4, -4}, {0, 0}});
  PruneCurveEdgePoints(&p);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-837, -800}, {-836, -800}, {-4, -4}, {0, 0}}));
  p = Curve({{-840, -840}, {-836, -836}, {-4, -4}, {0, 0}});
  PruneCurveEdgePoints(&p);
  EXPECT_EQ(p.pointCount, 4);

  // Three points are never pruned.
  p = Curve({{-840, -840}, {-838, -838}, {0, 0}});
  PruneCurveEdgePoints(&p);
  EXPECT_EQ(p.pointCount, 3);
}

// ---------------------------------------------------------------------------
// Validation and presets of the block the editor edits

TEST(ValidateGraphicDynamics, ClampsAndPinsTheEnds) {
  GraphicDynamicsParams p = Curve({{-500, -900}, {-300, 100}, {-10, -10}});
  p.outputGain = 300;
  p.attack = -1;
  p.release = 30000;
  EXPECT_EQ(ValidateGraphicDynamics(nullptr, &p), 1);
  EXPECT_EQ(p.outputGain, 250);
  EXPECT_EQ(p.attack, 0);
  EXPECT_EQ(p.release, 20000);
  EXPECT_EQ(Points(p), (PointList{{-840, -840}, {-300, 0}, {0, -10}}));

  // Out of order: sorted first, so the pinned ends are the curve's ends.
  p = Curve({{0, -90}, {-800, -800}, {-180, -180}});
  ValidateGraphicDynamics(nullptr, &p);
  EXPECT_EQ(Points(p), (PointList{{-840, -800}, {-180, -180}, {0, -90}}));

  p.pointCount = 2;
  ValidateGraphicDynamics(nullptr, &p);
  EXPECT_EQ(p.pointCount, 3);
  p.pointCount = 40;
  ValidateGraphicDynamics(nullptr, &p);
  EXPECT_EQ(p.pointCount, 16);
  EXPECT_EQ(p.points[15].input, 0);
}

TEST(GraphicDynamicsPresets, ElevenRowsAsListed) {
  ASSERT_EQ(std::size(kGraphicDynamicsPresets), 11u);
  EXPECT_EQ(kGraphicDynamicsPresets[0].name, nullptr);
  const GraphicDynamicsParams& d = kGraphicDynamicsPresets[0].values;
  EXPECT_EQ(d.outputGain, 0);
  EXPECT_EQ(d.release, 5000);
  EXPECT_EQ(d.attack, 10);
  EXPECT_EQ(d.autoGain, 0);
  EXPECT_EQ(d.syncStereo, 1);
  EXPECT_EQ(Points(d), (PointList{{-840, -840}, {-240, -240}, {0, 0}}));

  // The -12 dB maximiser keeps its stored -100 dB until validation.
  GraphicDynamicsParams m = kGraphicDynamicsPresets[6].values;
  EXPECT_STREQ(kGraphicDynamicsPresets[6].name, "Maximize volume (-12 dB limiter with gain compensation)");
  EXPECT_EQ(m.points[0].input, -1000);
  EXPECT_EQ(m.release, 1000);
  EXPECT_EQ(m.attack, 50);
  EXPECT_EQ(m.syncStereo, 0);
  ValidateGraphicDynamics(nullptr, &m);
  EXPECT_EQ(Points(m), (PointList{{-840, -840}, {-120, -120}, {0, -120}}));

  EXPECT_STREQ(kGraphicDynamicsPresets[10].name, "Soft noise gate below -36 dB");
  EXPECT_EQ(kGraphicDynamicsPresets[10].values.release, 10000);
  EXPECT_EQ(Points(kGraphicDynamicsPresets[10].values),
            (PointList{{-840, -840}, {-557, -840}, {-515, -672}, {-443, -490}, {-338, -341}, {0, 0}}));
  // The editor reads every preset as a knee and a ratio within its ranges.
  for (const auto& row : kGraphicDynamicsPresets) {
    GraphicDynamicsParams p = row.values;
    ValidateGraphicDynamics(nullptr, &p);
    int32_t k = 0;
    const int32_t knee = FindEditorKnee(&p, &k);
    EXPECT_GE(knee, -840);
    EXPECT_LE(knee, 0);
    const int32_t ratio = RatioFromCurve(&p, k);
    EXPECT_GE(ratio, 1);
    EXPECT_LE(ratio, 500);
  }
}

}  // namespace
