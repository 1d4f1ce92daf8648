// The tick values of the charts' axes: steps of 1, 2 or 5 times a power of
// ten, about as many as asked, all within the axis.
#include <gtest/gtest.h>

#include "app/core/plot.h"

namespace {

TEST(PlotTicksTest, StepsOfOneTwoOrFive) {
  struct Case {
    double lo, hi;
    int count;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {-84, 0, 6, {-80, -60, -40, -20, 0}},  // 14 a step: 20
      {0, 3, 8, {0, 0.5, 1, 1.5, 2, 2.5, 3}},  // 0.375: 0.5
      {0, 100, 6, {0, 20, 40, 60, 80, 100}},
      {-2, 2, 6, {-2, -1, 0, 1, 2}},          // 0.67: 1
      {0.25, 1.3, 2, {1}},                    // 0.525: the next step up is 1
      {1, 1, 6, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> ticks = tsyfx::AxisTicks(c.lo, c.hi, c.count);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.lo << " " << c.hi;
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9) << c.lo << " " << c.hi;
  }
}

}  // namespace
