// Times and frames of --from/--to, and label files, on their own.
#include <gtest/gtest.h>

#include "app/core/error.h"
#include "app/core/regions.h"
#include "app/core/time_position.h"

namespace tsyfx {
namespace {

TEST(TimePositionTest, FormsAndTheirFrames) {
  struct Case {
    const char* text;
    uint32_t rate;
    uint64_t frame;  // worked out by hand
  };
  const Case cases[] = {
      {"12.5s", 8000, 100000}, {"250ms", 44100, 11025}, {"1:30.5", 1000, 90500}, {"0:01:30.500", 1000, 90500},
      {"1:00:00", 10, 36000},  {"4410", 44100, 4410},   {"0.5s", 3, 2},          {"0.1s", 5, 1},
      {"0.3s", 5, 2},  // 1.5 frames: half away from zero
      {"0.000001s", 48000, 0}, {"1.5ms", 1000, 2},      {".5s", 10, 5},
  };
  for (const Case& c : cases) {
    const auto position = ParseTimePosition(c.text);
    ASSERT_TRUE(position) << c.text;
    EXPECT_EQ(FrameAt(*position, c.rate), c.frame) << c.text;
  }
  for (const char* bad : {"", "s", "ms", "-1s", "1:60", "0:60:00", "1:2:3:4", "1.2.3s", "abc", "12x", "1:", ":5",
                          "1.0000000001s", "1e3s"}) {
    EXPECT_FALSE(ParseTimePosition(bad)) << bad;
  }
}

// digits x rate passes 64 bits here; the frame is exact. Worked by hand,
// with R = 4294967295: (10^9 - 10^-9) s x R = 4294967295000000000 -
// 4.294967295 = 4294967294999999995.7..., up to ...996; (10^9 - 10^-9) ms
// x R = 4294967295000000 - 0.0042... rounds up to 4294967295000000;
// 10^-9 s x 5 x 10^8 = 0.5 frames, away from zero to 1.
TEST(TimePositionTest, FramesAreExactWhereTheProductPassesSixtyFourBits) {
  struct Case {
    const char* text;
    uint32_t rate;
    uint64_t frame;
  };
  const Case cases[] = {{"999999999.999999999s", 4294967295u, 4294967294999999996u},
                        {"999999999.999999999ms", 4294967295u, 4294967295000000u},
                        {"0.000000001s", 500000000u, 1},
                        {"0.000000001ms", 4294967295u, 0}};
  for (const Case& c : cases) {
    const auto position = ParseTimePosition(c.text);
    ASSERT_TRUE(position) << c.text;
    EXPECT_EQ(FrameAt(*position, c.rate), c.frame) << c.text;
  }
}

TEST(LabelsTest, TextRoundTripsTheRegions) {
  const std::vector<RegionRow> regions = {{4000, 7999, "Verse"}, {2000, 2000, "Cue"}, {0, 0, "tab\there"}};
  const std::string text = LabelText(regions, 8000);
  EXPECT_EQ(text, "0.500000\t1.000000\tVerse\n0.250000\t0.250000\tCue\n0.000000\t0.000000\ttab here\n");
  const std::vector<RegionRow> back = ParseLabels(text, 8000, 16000, "x.txt");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], regions[0]);
  EXPECT_EQ(back[1], regions[1]);
  EXPECT_EQ(back[2].name, "tab here");
  // A name may hold tabs of its own after the second field.
  EXPECT_EQ(ParseLabels("1\t2\ta\tb\n", 10, 100, "x")[0].name, "a\tb");
  // At 44100 Hz a frame in seconds to 6 decimals still reads back as the frame.
  const std::vector<RegionRow> fine = {{1234567, 2345678, "long"}};
  EXPECT_EQ(ParseLabels(LabelText(fine, 44100), 44100, 3000000, "x")[0], fine[0]);
}

TEST(LabelsTest, RefusesWhatIsNoLabel) {
  for (const char* bad : {"x\t1\n", "1\n", "2\t1\tbackwards\n", "0\t11\tpast the end\n", "1s\t2\tunit\n"}) {
    EXPECT_THROW(ParseLabels(bad, 1, 10, "x"), Error) << bad;
  }
}

}  // namespace
}  // namespace tsyfx
