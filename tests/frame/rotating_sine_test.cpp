// The rotating sine against a plain walk: phase += step frame by frame and
// the exact sine of each phase. The phases must be the same doubles,
// and every exact sine must lie inside its margin, as the caller rounds
// the margin's ends.
#include "frame/rotating_sine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct SweepCase {
  const char* name;
  double start;
  double step;
  uint32_t frames;
  uint32_t block;  // frames asked for at a time
};

// What the walk and the margins came to.
struct SweepCheck {
  uint64_t phaseMismatches = 0;
  uint64_t outsideMargin = 0;
  uint64_t exactEntries = 0;  // margin 0
  uint64_t wrongExact = 0;    // margin 0 but not the exact sine
  double widestMargin = 0.0;
};

SweepCheck Walk(const SweepCase& c) {
  SweepCheck check;
  std::vector<double> phases(c.block + kSweepSinesPad);
  std::vector<double> sines(c.block + kSweepSinesPad);
  std::vector<double> margins(c.block + kSweepSinesPad);
  double phase = c.start;
  double plain = c.start;
  for (uint32_t done = 0; done < c.frames; done += c.block) {
    const uint32_t n = std::min(c.block, c.frames - done);
    SweepSines(phase, c.step, n, phases.data(), sines.data(), margins.data());
    for (uint32_t j = 0; j < n; ++j) {
      plain += c.step;
      if (phases[j] != plain) ++check.phaseMismatches;
      const double exact = ExactSin(plain);
      const double low = sines[j] - margins[j];
      const double high = sines[j] + margins[j];
      if (!(low <= exact && exact <= high)) ++check.outsideMargin;
      if (margins[j] == 0.0) {
        ++check.exactEntries;
        if (sines[j] != exact) ++check.wrongExact;
      }
      check.widestMargin = std::max(check.widestMargin, margins[j]);
    }
    EXPECT_EQ(phase, plain) << c.name << ": the phase handed back after " << done + n << " frames";
  }
  return check;
}

TEST(RotatingSineTest, PhasesAreTheFrameByFrameSumsAndMarginsHoldTheExactSine) {
  const double twoPi = 6.28318530718;
  const SweepCase cases[] = {
      // The vibrato's 4 Hz at 44.1 kHz over a minute, in its blocks of 1001.
      {"4 Hz at 44.1 kHz", 0.0, twoPi / (44100 / 4.0), 2646000, 1001},
      // 1,000 Hz at 8 kHz: a step of a quarter turn and more.
      {"1 kHz at 8 kHz", 0.0, twoPi / (8000 / 1000.0), 400000, 1001},
      // A slow sweep from a phase far out, in blocks of every length.
      {"0.8 Hz from 10^5", 1.0e5, twoPi / (96000 / 0.8), 300000, 777},
      {"short blocks", 3.0, 0.001, 20000, 5},
      // step = 2.5 units of the spacing of [1, 2): every sum there is a tie.
      {"ties", 1.0, 2.5 * 0x1p-52, 5000, 1001},
  };
  for (const SweepCase& c : cases) {
    const SweepCheck check = Walk(c);
    EXPECT_EQ(check.phaseMismatches, 0u) << c.name;
    EXPECT_EQ(check.outsideMargin, 0u) << c.name;
    EXPECT_EQ(check.wrongExact, 0u) << c.name;
    // The rotation is what does the work in long blocks: few exact entries
    // (each chain starts from one), and margins far inside what the
    // callers need (a few thousand units of 2^-53).
    if (c.block >= 100 && std::string(c.name) != "ties") {
      EXPECT_LT(check.exactEntries, c.frames / 50) << c.name;
    }
    EXPECT_LT(check.widestMargin, 0x1p-40) << c.name;
  }
}

TEST(RotatingSineTest, TiesAndNegativeStepsAreSummedOneByOne) {
  // In a tie the amount added alternates; a step that is not positive has
  // no steady run. Both come out exact, frame by frame.
  const SweepCase cases[] = {
      {"ties", 1.0, 2.5 * 0x1p-52, 3000, 1001},
      {"negative step", 0.5, -0.01, 3000, 1001},
      {"no step", 0.25, 0.0, 100, 64},
  };
  for (const SweepCase& c : cases) {
    const SweepCheck check = Walk(c);
    EXPECT_EQ(check.phaseMismatches, 0u) << c.name;
    EXPECT_EQ(check.outsideMargin, 0u) << c.name;
    EXPECT_EQ(check.exactEntries, c.frames) << c.name;
    EXPECT_EQ(check.wrongExact, 0u) << c.name;
  }
}

}  // namespace
