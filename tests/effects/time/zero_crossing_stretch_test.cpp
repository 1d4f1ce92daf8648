// The zero-crossing stretcher on small fixtures at 1000 Hz whose segment
// decisions are worked out by hand (C01: s = 22 compressing, 44 expanding;
// C02: s = 15 and 19), the dispatcher's C modes, cancelling, undo, and the
// physical property that a stretched tone keeps its frequency.
#include "effects/time/zero_crossing_stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/time/stretch_modes.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::MakeDocument;
using tsytest::ReadAll;

class ZeroCrossingStretchTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

// Runs the engine (mode 0 C01, 1 C02) as an entry procedure does.
int32_t Stretch(tsyhost::Document& document, uint32_t ratio, int32_t mode, uint32_t start, uint32_t length) {
  const TimeCompressExpandParams block{ratio, mode, 0};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = CrossingStretch(document.sound(), &block, start, length, "Stretch");
  ProgressUnprepare(&ModuleProgress);
  return result;
}

// The range's frames followed by a tail that must come through unchanged.
std::vector<int16_t> WithTail(std::vector<int16_t> range, uint32_t tailFrames, uint32_t channels) {
  for (uint32_t i = 0; i < tailFrames * channels; ++i) range.push_back(static_cast<int16_t>(-3000 + 71 * i));
  return range;
}

std::vector<int16_t> Tail(const std::vector<int16_t>& all, size_t samples) {
  return std::vector<int16_t>(all.end() - static_cast<std::ptrdiff_t>(samples), all.end());
}

// x[n] = 100 + 37 n: positive, so no crossing anywhere.
std::vector<int16_t> RisingRamp(uint32_t frames) {
  std::vector<int16_t> v(frames);
  for (uint32_t n = 0; n < frames; ++n) v[n] = static_cast<int16_t>(100 + 37 * n);
  return v;
}

// ---- Sizes ----

TEST(CrossingStretchSizesTest, WorkedExamples) {
  struct Case {
    uint32_t rate, ratio;
    int32_t mode;
    bool expand;
    uint32_t minSegment, leadIn;
    double factor;
  };
  const Case cases[] = {
      // s = trunc(rate x 0.022 / 0.015 / 0.044 / 0.019), lead-in trunc(rate x 0.03).
      {44100, 8500, 0, false, 970, 1323, (1 - 1.7) / (0.85 - 1)},
      {44100, 8500, 1, false, 661, 1323, (1 - 1.7) / (0.85 - 1)},
      {44100, 12000, 0, true, 1940, 1323, 0.3 / 0.2},
      {44100, 12000, 1, true, 837, 1323, 0.3 / 0.2},
      {1000, 5000, 0, false, 22, 30, 0.0},
      {1000, 15000, 1, true, 19, 30, 0.0},
      {22050, 7500, 0, false, 485, 661, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    CrossingSizes z;
    ASSERT_TRUE(CrossingStretchSizes(c.rate, c.ratio, c.mode, &z));
    EXPECT_EQ(z.expand, c.expand);
    EXPECT_EQ(z.minSegment, c.minSegment);
    EXPECT_EQ(z.leadIn, c.leadIn);
    EXPECT_NEAR(z.stretchFactor, c.factor, 1e-9);
  }
  CrossingSizes z;
  for (uint32_t ratio : {10000u, 15001u, 4999u, 50000u}) EXPECT_FALSE(CrossingStretchSizes(44100, ratio, 0, &z));
}

TEST_F(ZeroCrossingStretchTest, RatiosOutsideTheRangeChangeNothing) {
  const std::vector<int16_t> input = WithTail(RisingRamp(300), 10, 1);
  for (uint32_t ratio : {10000u, 15001u, 4999u}) {
    auto doc = MakeDocument(input, 1, 1000);
    EXPECT_EQ(Stretch(*doc, ratio, 0, 0, 300), 0);
    EXPECT_EQ(ReadAll(*doc), input);
    EXPECT_EQ(doc->UndoCount(), 0u);
  }
}

// ---- Lengths on silence: every frame is a crossing ----

// Compress at 1000 Hz, C01 (s = 22), ratio 0.5 (K = 0): after the 30
// lead-in frames each step takes 22 + 22 frames into 22 and copies one
// more to the next crossing: 45 in, 23 out. 211 frames: read 30, 75, 120,
// 165, 210 = end; write 30 + 4 x 23 = 122, the rest is cut.
// Ratio 0.75 (K = 2 L = 44): 89 in, 67 out; 209 frames: read 30, 119, 208;
// write 30 + 2 x 67 = 164.
// Expand at C02 (s = 19), ratio 1.5 (K = 0): a segment of 18 frames above
// its stopping frame becomes 18 + 9 = 27, and the stopping frame is copied:
// 19 in, 28 out. 58 frames (tops 57, 38, 19): T = 84, the range 85 frames.
// C01 (s = 44): 43 + 22 = 65, 44 in, 66 out; 89 frames: T = 132, 133.
// Ratio 1.2 (K = trunc(1.5 x 18) = 27) at C02: 19 + 27 in, 27 + 27 + 1 out;
// 93 frames: tops 92 and 46, T = 110, the range 111 frames.
TEST_F(ZeroCrossingStretchTest, SilenceLengths) {
  struct Case {
    uint32_t ratio;
    int32_t mode;
    uint32_t frames, expected;
  };
  const Case cases[] = {
      {5000, 0, 211, 122}, {7500, 0, 209, 164}, {15000, 1, 58, 85}, {15000, 0, 89, 133}, {12000, 1, 93, 111},
  };
  for (uint32_t channels : {1u, 2u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.ratio << " mode " << c.mode << " ch " << channels);
      const std::vector<int16_t> input = WithTail(tsytest::Constant(c.frames, channels, 0), 40, channels);
      auto doc = MakeDocument(input, channels, 1000);
      ASSERT_EQ(Stretch(*doc, c.ratio, c.mode, 0, c.frames), 0);
      ASSERT_EQ(doc->length(), c.expected + 40);
      const std::vector<int16_t> out = ReadAll(*doc);
      EXPECT_EQ(Tail(out, 40 * channels), Tail(input, 40 * channels));
      for (size_t i = 0; i < size_t{c.expected} * channels; ++i) ASSERT_EQ(out[i], 0) << i;
    }
  }
}

// The crossing test of a stereo sound is on left / 2 + right / 2, each
// halved toward zero: (1, 1) and (1, -1) read 0 (a crossing at every frame),
// (3, 3) reads 2 (none), as does a mono 1. Without crossings the segments
// are 2 s + 1 = 45 frames and the copy to the next crossing runs on to the
// end: 30 + 45 kept, then frames 120 to 209 copied, 165 frames.
TEST_F(ZeroCrossingStretchTest, StereoCrossingsUseHalfOfEachChannel) {
  struct Case {
    uint32_t channels;
    int16_t left, right;
    uint32_t expected;
  };
  const Case cases[] = {{2, 1, 1, 122}, {2, 1, -1, 122}, {2, 3, 3, 165}, {1, 1, 1, 165}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.right);
    std::vector<int16_t> input;
    for (uint32_t f = 0; f < 211; ++f) {
      input.push_back(c.left);
      if (c.channels == 2) input.push_back(c.right);
    }
    auto doc = MakeDocument(input, c.channels, 1000);
    ASSERT_EQ(Stretch(*doc, 5000, 0, 0, 211), 0);
    EXPECT_EQ(doc->length(), c.expected);
  }
}

// ---- Contents: the segment choice and the splices ----

// The expected compressed range, built from its pieces.
struct Piece {
  enum Kind { kCopy, kFade } kind;
  int from;   // copy: first input frame; fade: segment start a
  int count;  // frames out
  int L;      // fade: segment length (the next segment starts at a + L)
};

std::vector<double> Expected(const std::vector<int16_t>& x, const std::vector<Piece>& pieces) {
  std::vector<double> out;
  for (const Piece& p : pieces) {
    for (int i = 0; i < p.count; ++i) {
      if (p.kind == Piece::kCopy) {
        out.push_back(x[p.from + i]);
      } else {
        const double t = static_cast<double>(i) / p.L;
        out.push_back(x[p.from + p.L + i] * t + x[p.from + i] * (1 - t));
      }
    }
  }
  return out;
}

// A rising ramp with one negative frame: a rising crossing at the frame
// after it. Range 0 to 92 at 1000 Hz, ratio 0.5, the segment from frame 30.
//  - negative at 59, C01: crossing at 60 with L = 31 >= 22; the crossfade
//    reads 61 to 91 and the range ends: 30 + 31 = 61 frames.
//  - no negative, C01: no crossing, L = 45; the crossfade reads 75 to 91
//    (17 frames): 47.
//  - negative at 49, C01: the crossing at 50 comes at L = 21 < 22 and is
//    passed by: as without it, 47.
//  - negative at 49, C02 (s = 15): L = 21; the crossfade reads 51 to 71,
//    then frames 72 to 91 are copied on to the end: 30 + 21 + 20 = 71.
TEST_F(ZeroCrossingStretchTest, CompressSegmentsEndAtRisingCrossings) {
  struct Case {
    const char* name;
    int negative;  // -1: none
    int32_t mode;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"at 59", 59, 0, {{Piece::kCopy, 0, 30, 0}, {Piece::kFade, 30, 31, 31}}},
      {"none", -1, 0, {{Piece::kCopy, 0, 30, 0}, {Piece::kFade, 30, 17, 45}}},
      {"at 49", 49, 0, {{Piece::kCopy, 0, 30, 0}, {Piece::kFade, 30, 17, 45}}},
      {"at 49 C02", 49, 1, {{Piece::kCopy, 0, 30, 0}, {Piece::kFade, 30, 21, 21}, {Piece::kCopy, 72, 20, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> range = RisingRamp(93);
    if (c.negative >= 0) range[c.negative] = -100;
    const std::vector<int16_t> input = WithTail(range, 10, 1);
    auto doc = MakeDocument(input, 1, 1000);
    ASSERT_EQ(Stretch(*doc, 5000, c.mode, 0, 93), 0);
    const std::vector<double> expected = Expected(range, c.pieces);
    ASSERT_EQ(doc->length(), expected.size() + 10);
    const std::vector<int16_t> out = ReadAll(*doc);
    for (size_t i = 0; i < expected.size(); ++i) {
      // Truncated, with weights summed up frame by frame.
      EXPECT_NEAR(out[i], expected[i], 1.0 + 1e-6) << i;
      EXPECT_LE(out[i], expected[i] + 1e-6) << i;
    }
    EXPECT_EQ(Tail(out, 10), Tail(input, 10));
  }
}

// Ratio 0.5 over 200 ramp frames (C01, no crossings): lead-in 0-29, the
// segment 30-74 crossfaded into 75-119, then 120-198 copied while the read
// position stays before the end; frame 199 goes with the cut: 154 frames.
TEST_F(ZeroCrossingStretchTest, CompressKeepsTheLeadInAndCopiesToTheEnd) {
  const std::vector<int16_t> range = RisingRamp(200);
  const std::vector<int16_t> input = WithTail(range, 20, 1);
  auto doc = MakeDocument(input, 1, 1000);
  ASSERT_EQ(Stretch(*doc, 5000, 0, 0, 200), 0);
  const std::vector<double> expected =
      Expected(range, {{Piece::kCopy, 0, 30, 0}, {Piece::kFade, 30, 45, 45}, {Piece::kCopy, 120, 79, 0}});
  ASSERT_EQ(doc->length(), 154u + 20u);
  const std::vector<int16_t> out = ReadAll(*doc);
  for (size_t i = 0; i < 30; ++i) EXPECT_EQ(out[i], range[i]) << i;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1.0 + 1e-6) << i;
  EXPECT_EQ(Tail(out, 20), Tail(input, 20));
}

// Expand, C02 at ratio 1.5, 50 frames without crossings: one segment of 38
// frames (12 to 49, stopping frame 11, h = 19), then frames 11 down to 0
// copied. 57 + 12 = 69 output frames, the range 70 long. Forward: frame 0
// as it was, frames 0 to 11, the first half 12 to 30, a crossfade of 19
// frames from 31 onward back into 12 onward, and the second half 31 to 49.
TEST_F(ZeroCrossingStretchTest, ExpandRepeatsTheFirstHalfOfASegment) {
  std::vector<int16_t> range(50);
  for (int n = 0; n < 50; ++n) range[n] = static_cast<int16_t>(100 + n * n);
  const std::vector<int16_t> input = WithTail(range, 10, 1);
  auto doc = MakeDocument(input, 1, 1000);
  ASSERT_EQ(Stretch(*doc, 15000, 1, 0, 50), 0);
  ASSERT_EQ(doc->length(), 70u + 10u);
  const std::vector<int16_t> out = ReadAll(*doc);
  std::vector<double> expected = {static_cast<double>(range[0])};
  for (int n = 0; n <= 30; ++n) expected.push_back(range[n]);
  for (int k = 0; k < 19; ++k) {
    const double t = static_cast<double>(18 - k) / 19;  // the weight of the later frames
    expected.push_back(range[31 + k] * t + range[12 + k] * (1 - t));
  }
  for (int n = 31; n <= 49; ++n) expected.push_back(range[n]);
  ASSERT_EQ(expected.size(), 70u);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Rounded half away from zero.
    EXPECT_LE(std::abs(out[i] - expected[i]), 0.5 + 1e-9) << i;
  }
  EXPECT_EQ(Tail(out, 10), Tail(input, 10));
}

// A falling crossing (value >= 0 with value <= 0 after it) ends an expand
// segment: with frame 30 set to -5 in a rising ramp, frame 29 is one. C02
// (s = 19) from top 49: the count reaches 21 at frame 29, so the segment is
// 30 to 49 (L = 20, h = 10, 30 out); frame 29 is copied and passes the
// crossing at once. The next scan, from 28, finds no crossing and stops when
// the next read position would be start: count 28 at frame 1 (L = 27,
// h = 13, 41 out); frames 1 and 0 are copied. T = 30 + 1 + 41 + 2 = 74, the
// range 75 frames. Without the crossing: one segment of 38 and 12 frames
// copied, T = 69 (as above).
TEST_F(ZeroCrossingStretchTest, ExpandSegmentsEndAtFallingCrossings) {
  std::vector<int16_t> range = RisingRamp(50);
  range[30] = -5;
  auto doc = MakeDocument(WithTail(range, 5, 1), 1, 1000);
  ASSERT_EQ(Stretch(*doc, 15000, 1, 0, 50), 0);
  EXPECT_EQ(doc->length(), 75u + 5u);
  auto plain = MakeDocument(WithTail(RisingRamp(50), 5, 1), 1, 1000);
  ASSERT_EQ(Stretch(*plain, 15000, 1, 0, 50), 0);
  EXPECT_EQ(plain->length(), 70u + 5u);
}

// ---- Undo, cancel and the dispatcher ----

std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, uint32_t rate, double hz) {
  std::vector<int16_t> v(size_t{frames} * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      v[f * channels + c] =
          static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz * (1 + 0.25 * c) * f / rate)));
    }
  }
  return v;
}

TEST_F(ZeroCrossingStretchTest, UndoRestoresExactly) {
  const std::vector<int16_t> input = Tone(6000, 2, 8000, 300);
  for (uint32_t ratio : {6000u, 14000u}) {
    SCOPED_TRACE(ratio);
    auto doc = MakeDocument(input, 2, 8000);
    ASSERT_EQ(Stretch(*doc, ratio, 0, 1000, 4000), 0);
    EXPECT_NE(doc->length(), 6000u);
    ASSERT_EQ(doc->UndoCount(), 1u);
    // The frames before the range are untouched.
    const std::vector<int16_t> out = ReadAll(*doc);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 2000, out.begin()));
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(doc->length(), 6000u);
    EXPECT_EQ(ReadAll(*doc), input);
  }
  auto doc = MakeDocument(input, 2, 8000);
  EXPECT_EQ(ReadAll(*doc), input);
  tsytest::ExpectDeclinedUndoChangesNothing(*doc, [&] { return Stretch(*doc, 8000, 0, 0, 6000); });
}

// The first progress report comes at the second segment. Compress: a
// cancel there keeps the rewritten start and cuts the rest of the range.
// Expand: a cancel in the counting pass changes nothing (-20); one in the
// writing pass leaves the enlarged range partly written (1). Undo restores.
TEST_F(ZeroCrossingStretchTest, CancelAndUndo) {
  const std::vector<int16_t> input = Tone(8000, 1, 8000, 250);
  std::string error;
  {
    // The first report the engine sees (the undo save may report before it).
    bool cancelled = false;
    for (uint32_t n = 1; n < 20 && !cancelled; ++n) {
      auto doc = MakeDocument(input, 1, 8000);
      tsyhost::CancelOnceAtUpdate(n);
      const int32_t result = Stretch(*doc, 7000, 0, 0, 8000);
      tsyhost::CancelOnceAtUpdate(0);
      if (result != 1) continue;
      cancelled = true;
      // Cut at the write position: the lead-in and a few segments remain.
      EXPECT_LT(doc->length(), 8000u * 7 / 10);
      EXPECT_GT(doc->length(), 240u);
      ASSERT_EQ(doc->UndoCount(), 1u);
      ASSERT_TRUE(doc->Undo(&error)) << error;
      EXPECT_EQ(ReadAll(*doc), input);
    }
    EXPECT_TRUE(cancelled);
  }
  {
    auto doc = MakeDocument(input, 1, 8000);
    tsyhost::CancelAfterUpdates(1);
    EXPECT_EQ(Stretch(*doc, 13000, 0, 0, 8000), -20);
    tsyhost::CancelAfterUpdates(0);
    EXPECT_EQ(ReadAll(*doc), input);
  }
  {
    // Count the reports of a whole run; cancel at the first of pass 2.
    auto probe = MakeDocument(input, 1, 8000);
    tsyhost::CancelAfterUpdates(0);
    uint32_t reports = 0;
    for (uint32_t n = 1; n < 400; ++n) {
      auto doc = MakeDocument(input, 1, 8000);
      tsyhost::CancelOnceAtUpdate(n);
      const int32_t result = Stretch(*doc, 13000, 0, 0, 8000);
      tsyhost::CancelOnceAtUpdate(0);
      // -20 in the counting pass or the host's insert; the host's own
      // phases in between may take a report without cancelling.
      if (result != 1) continue;
      reports = n;
      EXPECT_GT(doc->length(), 8000u);
      EXPECT_NE(ReadAll(*doc), ReadAll(*probe));
      ASSERT_TRUE(doc->Undo(&error)) << error;
      EXPECT_EQ(ReadAll(*doc), input);
      break;
    }
    EXPECT_GT(reports, 1u);
  }
}

TEST_F(ZeroCrossingStretchTest, DispatcherRunsTheCModesOnTheirOwnNumbers) {
  const std::vector<int16_t> input = Tone(5000, 1, 8000, 200);
  for (int32_t mode : {24, 25, 40}) {
    SCOPED_TRACE(mode);
    auto viaDispatcher = MakeDocument(input, 1, 8000);
    TimeCompressExpandParams block{8000, mode, 1};
    ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
    ASSERT_EQ(RunTimeStretch(viaDispatcher->sound(), &block, 0, 5000, "T"), 0);
    ProgressUnprepare(&ModuleProgress);
    // The caller's block keeps the mode the user chose (clamped).
    EXPECT_EQ(block.stretchMode, std::min(mode, 25));
    auto direct = MakeDocument(input, 1, 8000);
    ASSERT_EQ(Stretch(*direct, 8000, std::min(mode, 25) - 24, 0, 5000), 0);
    EXPECT_EQ(ReadAll(*viaDispatcher), ReadAll(*direct));
    EXPECT_LT(viaDispatcher->length(), 5000u);
  }
}

// ---- Physical check ----

// Frequency from the rising zero crossings between the first and the last.
double Frequency(const std::vector<int16_t>& v, uint32_t from, uint32_t to, uint32_t rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (uint32_t i = from + 1; i < to; ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      const double at = i - 1 + static_cast<double>(-v[i - 1]) / (v[i] - v[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

TEST_F(ZeroCrossingStretchTest, ToneKeepsItsFrequency) {
  constexpr uint32_t kRate = 22050;
  constexpr double kHz = 441;
  const std::vector<int16_t> input = Tone(kRate, 1, kRate, kHz);
  for (int32_t mode : {0, 1}) {
    for (uint32_t ratio : {6000u, 8500u, 12000u, 15000u}) {
      SCOPED_TRACE(testing::Message() << ratio << " mode " << mode);
      auto doc = MakeDocument(input, 1, kRate);
      ASSERT_EQ(Stretch(*doc, ratio, mode, 0, kRate), 0);
      const double wanted = kRate * ratio * 0.0001;
      // The drums mode, with its short segments, strays a little further.
      const double tolerance = mode == 0 ? 0.03 : 0.05;
      EXPECT_NEAR(doc->length(), wanted, wanted * tolerance);
      const std::vector<int16_t> out = ReadAll(*doc);
      const double hz = Frequency(out, 1000, doc->length() - 1000, kRate);
      EXPECT_NEAR(hz, kHz, kHz * tolerance);
    }
  }
}

}  // namespace
