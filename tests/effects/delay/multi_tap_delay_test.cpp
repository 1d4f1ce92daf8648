// Multi-Tap Delay: impulse responses of small settings, worked out by hand
// or by a few lines of independent arithmetic, and the echo graph.
#include "effects/delay/multi_tap_delay/multi_tap_delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "effects/delay/multi_tap_delay/echo_graph.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "host/session.h"
#include "tests/effects/delay/delay_fixture.h"
#include "tests/support/module_support.h"

namespace {

using delaytest::Channel;
using delaytest::Impulse;
using delaytest::MakeSound;
using delaytest::Samples;

// One tap, fully wet, no dry signal, no feedback, no filter, no sweep.
MultiTapParams Plain(int32_t delay, int32_t gain) {
  MultiTapParams p{};
  for (int i = 0; i < kMultiTapMaxTaps; ++i) p.tapDelays[i] = 1;
  p.tapDelays[0] = delay;
  p.tapGains[0] = gain;
  p.taps = 1;
  p.wetLevel = 0;
  p.dryLevel = -800;
  p.feedback = 0;
  p.inputGain = 0;
  p.lowpass = 0;
  p.lowpassFrequency = 5000;
  p.depth = 0;
  p.rate = 1;
  return p;
}

int32_t Process(tsyhost::Document& doc, const MultiTapParams& p) {
  SoundData* s = doc.sound();
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = RunMultiTap(s, &p, s->selStart, s->selEnd - s->selStart + 1, kMultiTapName);
  ProgressUnprepare(&ModuleProgress);
  return result;
}

class MultiTapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0 dB is unity and -800 silence, so the expectations below are exact.
    ASSERT_EQ(TsGetPercentFromdB(0, 2, 1, -800), 10000);
    ASSERT_EQ(TsGetPercentFromdB(-800, 2, 1, -800), 0);
  }
};

TEST_F(MultiTapTest, OneTapDelaysAnImpulseByItsDelay) {
  // At 1000 Hz a millisecond is one frame and every position offset
  // truncates to 0.
  auto doc = MakeSound(1000, 1, Impulse(40, 1, 3, 10000));
  ASSERT_EQ(Process(*doc, Plain(5, 100)), 0);
  std::vector<int16_t> expected(40, 0);
  expected[8] = 10000;
  EXPECT_EQ(Samples(*doc), expected);
}

TEST_F(MultiTapTest, FixedTapsAddWithTheirGainsAndDryIsUnfiltered) {
  MultiTapParams p = Plain(3, 100);
  p.taps = 3;
  p.tapDelays[1] = 7;
  p.tapGains[1] = -50;
  p.tapDelays[2] = 10;
  p.tapGains[2] = 25;
  p.dryLevel = 0;
  p.rate = 100;  // the sweep runs fast, but depth 0 keeps every tap still
  std::vector<int16_t> in(600, 0);
  in[0] = 8000;
  in[500] = -4000;
  auto doc = MakeSound(1000, 1, in);
  ASSERT_EQ(Process(*doc, p), 0);
  std::vector<int16_t> expected(600, 0);
  for (int at : {0, 500}) {
    const int v = in[at];
    expected[at] = static_cast<int16_t>(v);
    expected[at + 3] = static_cast<int16_t>(v);
    expected[at + 7] = static_cast<int16_t>(-v / 2);
    expected[at + 10] = static_cast<int16_t>(v / 4);
  }
  EXPECT_EQ(Samples(*doc), expected);
}

TEST_F(MultiTapTest, FeedbackRecirculatesTheTapSumAndTruncatesInTheRing) {
  MultiTapParams p = Plain(5, 100);
  p.feedback = 50;  // sum of gains 1.0: fb = 0.5
  auto doc = MakeSound(1000, 1, Impulse(100, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  // Ring values 10000, 5000, 2500, ..., each truncated when stored; an
  // echo below 1 is flushed to 0.
  std::vector<int16_t> expected(100, 0);
  int ring = 10000;
  for (int n = 5; n < 100; n += 5) {
    if (ring < 1) break;
    expected[n] = static_cast<int16_t>(ring);
    ring = static_cast<int>(ring * 0.5);
  }
  EXPECT_EQ(Samples(*doc), expected);
  EXPECT_EQ(expected[30], 312);
}

TEST_F(MultiTapTest, GainSumBelowOneIsReplacedByOne) {
  MultiTapParams p = Plain(5, -50);
  p.feedback = 100;  // sum -0.5 becomes 1.0: fb = 1.0, not -2.0
  auto doc = MakeSound(1000, 1, Impulse(120, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  std::vector<int16_t> expected(120, 0);
  double ring = 10000;
  for (int n = 5; n < 120; n += 5) {
    const double w = ring * -0.5;
    if (w > -1 && w < 1) break;
    expected[n] = static_cast<int16_t>(std::round(w));
    ring = std::trunc(w * 1.0);
  }
  EXPECT_EQ(Samples(*doc), expected);
  EXPECT_EQ(expected[25], -313);  // -312.5 rounds away from zero
}

TEST_F(MultiTapTest, FeedbackOf150PercentStopsAtTheRingLimitWhileOutputStays16Bit) {
  MultiTapParams p = Plain(5, 100);
  p.feedback = 150;
  auto loud = MakeSound(1000, 1, Impulse(400, 1, 0, 10000));
  ASSERT_EQ(Process(*loud, p), 0);
  const std::vector<int16_t> out = Samples(*loud);
  EXPECT_EQ(out[5], 10000);
  EXPECT_EQ(out[10], 15000);
  EXPECT_EQ(out[15], 22500);
  for (int n = 25; n < 400; n += 5) EXPECT_EQ(out[n], 32767) << n;

  // With the wet level far down the ring value itself shows: it grows by
  // 1.5 per echo until it is held at 16777216.
  p.wetLevel = -600;
  const double gWet = TsGetPercentFromdB(-600, 2, 1, -800) * 1e-4;
  ASSERT_GT(gWet, 0.0);
  auto quiet = MakeSound(1000, 1, Impulse(400, 1, 0, 10000));
  ASSERT_EQ(Process(*quiet, p), 0);
  const std::vector<int16_t> q = Samples(*quiet);
  double ring = 10000;
  for (int n = 5; n < 400; n += 5) {
    EXPECT_EQ(q[n], static_cast<int16_t>(std::round(ring * gWet))) << n;
    ring = std::min(16777216.0, std::trunc(ring * 1.5));
  }
  EXPECT_EQ(ring, 16777216.0);
}

TEST_F(MultiTapTest, NegativeOffsetBelowTheSweepReadsFromTheFarEndOfTheRing) {
  // 10000 Hz: 10 frames per ms. Tap 2 has the offset -0.411 ms (-4 frames):
  // delay 1 ms puts its read counter 6 frames ahead of the write index.
  // Depth 100 % is 30 frames of sweep, tap 2's share 0.4 of it: k starts at
  // 12 > 6, so the tap reads from the far end of the ring. Taps 0 and 1
  // (1 ms, offsets +1 and +3 frames) are silent but set the ring length:
  // P = 13, M = 13 * 105 / 100 + 120 = 133, so the delay is 133 - 6 = 127.
  MultiTapParams p = Plain(1, 0);
  p.taps = 3;
  p.tapGains[2] = 100;
  p.depth = 100;
  p.rate = 1;  // 0.1 Hz: over 300 frames the sweep barely moves
  std::vector<int16_t> ramp(300);
  for (int n = 0; n < 300; ++n) ramp[n] = static_cast<int16_t>(n + 1);
  auto doc = MakeSound(10000, 1, ramp);
  ASSERT_EQ(Process(*doc, p), 0);
  std::vector<int16_t> expected(300, 0);
  for (int n = 127; n < 300; ++n) expected[n] = static_cast<int16_t>(n - 127 + 1);
  EXPECT_EQ(Samples(*doc), expected);
}

TEST_F(MultiTapTest, OneChannelRoundsTheSweepOffsetBothChannelsTruncateIt) {
  // 1000 Hz, depth 100 %: 3 frames of sweep; tap 3's share 0.6 is 1.8
  // frames at the start of the sweep. One channel rounds it to 2 (delay
  // 10 - 2 = 8), both channels truncate it to 1 (delay 9).
  MultiTapParams p = Plain(1, 0);
  p.taps = 4;
  p.tapDelays[3] = 10;
  p.tapGains[3] = 100;
  p.depth = 100;
  auto mono = MakeSound(1000, 1, Impulse(40, 1, 0, 10000));
  ASSERT_EQ(Process(*mono, p), 0);
  std::vector<int16_t> expectedMono(40, 0);
  expectedMono[8] = 10000;
  EXPECT_EQ(Samples(*mono), expectedMono);

  auto stereo = MakeSound(1000, 2, Impulse(40, 2, 0, 10000));
  ASSERT_EQ(Process(*stereo, p), 0);
  std::vector<int16_t> expectedStereo(40, 0);
  expectedStereo[9] = 10000;  // ring (10000 + 10000) / 2, pan 0: full on both
  const std::vector<int16_t> out = Samples(*stereo);
  EXPECT_EQ(Channel(out, 2, 0), expectedStereo);
  EXPECT_EQ(Channel(out, 2, 1), expectedStereo);
}

struct PanCase {
  int32_t pan;
  int16_t left;
  int16_t right;
};

class MultiTapPanTest : public MultiTapTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(MultiTapPanTest, PanSharesTheTapBetweenTheChannels) {
  // Impulse on the left only: the ring holds (10000 + 0) / 2 = 5000.
  const PanCase c = GetParam();
  MultiTapParams p = Plain(4, 100);
  p.tapPans[0] = c.pan;
  auto doc = MakeSound(1000, 2, Impulse(20, 2, 0, 10000, false));
  ASSERT_EQ(Process(*doc, p), 0);
  const std::vector<int16_t> out = Samples(*doc);
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(out[n * 2], n == 4 ? c.left : 0) << n;
    EXPECT_EQ(out[n * 2 + 1], n == 4 ? c.right : 0) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Pans, MultiTapPanTest,
                         ::testing::Values(PanCase{0, 5000, 5000}, PanCase{50, 2500, 5000}, PanCase{-50, 5000, 2500},
                                           PanCase{100, 0, 5000}, PanCase{-100, 5000, 0}, PanCase{-20, 5000, 4000}));

TEST_F(MultiTapTest, BothChannelsCountEveryGainTwiceInTheFeedbackSum) {
  // Pan 0: gL = gR = 1, sum 2, so feedback 100 % gives fb 0.5, and the ring
  // takes the mean of the channels: each echo is half the one before.
  MultiTapParams p = Plain(4, 100);
  p.feedback = 100;
  auto doc = MakeSound(1000, 2, Impulse(20, 2, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  const std::vector<int16_t> left = Channel(Samples(*doc), 2, 0);
  EXPECT_EQ(left[4], 10000);
  EXPECT_EQ(left[8], 5000);
  EXPECT_EQ(left[12], 2500);
  EXPECT_EQ(left[16], 1250);
}

TEST_F(MultiTapTest, OnlyTheSelectedChannelOfAStereoSoundIsProcessed) {
  std::vector<int16_t> in = Impulse(20, 2, 0, 10000);
  in[1] = -7000;
  auto doc = MakeSound(1000, 2, in, 1);
  ASSERT_EQ(Process(*doc, Plain(3, 100)), 0);
  const std::vector<int16_t> out = Samples(*doc);
  EXPECT_EQ(Channel(out, 2, 0), Channel(in, 2, 0));
  std::vector<int16_t> right(20, 0);
  right[3] = -7000;
  EXPECT_EQ(Channel(out, 2, 1), right);
}

TEST_F(MultiTapTest, LowPassFiltersTheRingInputAndTheTapSum) {
  const double a = std::exp(-6.28318530718 * 100 / 1000.0);
  const double b = 1 - a;
  MultiTapParams p = Plain(5, 100);
  p.lowpass = 1;
  p.lowpassFrequency = 100;
  auto doc = MakeSound(1000, 1, Impulse(80, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  // Independent run of the two one-poles around a 5-frame delay.
  std::vector<double> v(80, 0.0);
  std::vector<int16_t> expected(80, 0);
  double vp = 0, wp = 0;
  for (int n = 0; n < 80; ++n) {
    double x = n == 0 ? 10000 : 0;
    double vn = b * x + a * vp;
    if (vn > -1 && vn < 1) vn = 0;
    vp = vn;
    v[n] = std::trunc(vn);
    const double acc = n >= 5 ? v[n - 5] : 0;
    double w = b * acc + a * wp;
    if (w > -1 && w < 1) w = 0;
    wp = w;
    expected[n] = static_cast<int16_t>(std::round(w));
  }
  EXPECT_EQ(Samples(*doc), expected);
  EXPECT_EQ(expected[4], 0);
  EXPECT_GT(expected[5], 2000);
}

TEST_F(MultiTapTest, LowPassAboveHalfTheRateIsLeftOut) {
  MultiTapParams p = Plain(5, 100);
  p.lowpass = 1;
  p.lowpassFrequency = 501;  // above 1000 / 2
  auto doc = MakeSound(1000, 1, Impulse(20, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  std::vector<int16_t> expected(20, 0);
  expected[5] = 10000;
  EXPECT_EQ(Samples(*doc), expected);
}

TEST_F(MultiTapTest, ACancelStopsAndKeepsWhatWasWritten) {
  // No dry signal: a processed frame holds the echo of the frame d before
  // (1 ms: d = 1; 100 ms: d = 100, and the frames are processed 100 at a
  // time). Progress is reported at frames 1 and 1002; cancelling at the
  // second report leaves frames 0 .. 1001 processed and the rest as they
  // were (no undo, so that only the processing reports progress).
  std::vector<int16_t> in(5000);
  for (int n = 0; n < 5000; ++n) in[n] = static_cast<int16_t>(n % 700 + 1);
  for (int d : {1, 100}) {
    auto doc = MakeSound(1000, 1, in);
    doc->SetUndoAnswers(1, 0);
    const int32_t result = tsytest::RunCancelledAfter(2, [&] { return Process(*doc, Plain(d, 100)); });
    EXPECT_EQ(result, 1) << d;
    std::vector<int16_t> expected = in;
    for (int n = 0; n < 1002; ++n) expected[n] = n >= d ? in[n - d] : 0;
    EXPECT_EQ(Samples(*doc), expected) << d;
  }
}

TEST_F(MultiTapTest, UndoRestoresTheInputAndACancelledUndoChangesNothing) {
  std::vector<int16_t> in(300);
  for (int n = 0; n < 300; ++n) in[n] = static_cast<int16_t>((n * 37) % 2000 - 1000);
  MultiTapParams p = kMultiTapPresets[3].values;  // "Small hall 1"
  auto doc = MakeSound(8000, 1, in);
  ASSERT_EQ(Process(*doc, p), 0);
  EXPECT_NE(Samples(*doc), in);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), in);

  EXPECT_EQ(Samples(*doc), in);
  tsytest::ExpectDeclinedUndoChangesNothing(*doc, [&] { return Process(*doc, p); });
}

TEST_F(MultiTapTest, NoMemoryForTheRingShowsTheMessageAndAnswersMinusOne) {
  auto doc = MakeSound(1000, 1, Impulse(20, 1, 0, 10000));
  tsyhost::FailGlobalAllocAfter(1);
  const int32_t result = Process(*doc, Plain(5, 100));
  tsyhost::FailGlobalAllocAfter(0);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(Samples(*doc), Impulse(20, 1, 0, 10000));
}

TEST(MultiTapValidate, ClampsEveryFieldIntoItsRange) {
  MultiTapParams p{};
  for (int i = 0; i < kMultiTapMaxTaps; ++i) {
    p.tapDelays[i] = i % 2 ? 0 : 9999;
    p.tapGains[i] = i % 2 ? -101 : 101;
    p.tapPans[i] = i % 2 ? 300 : -300;
  }
  p.taps = 9;
  p.wetLevel = 1;
  p.dryLevel = -801;
  p.feedback = 151;
  p.inputGain = -900;
  p.lowpass = 2;
  p.lowpassFrequency = 99;
  p.depth = -1;
  p.rate = 0;
  EXPECT_EQ(ValidateMultiTap(nullptr, &p), 1);
  for (int i = 0; i < kMultiTapMaxTaps; ++i) {
    EXPECT_EQ(p.tapDelays[i], i % 2 ? 1 : 2500);
    EXPECT_EQ(p.tapGains[i], i % 2 ? -100 : 100);
    EXPECT_EQ(p.tapPans[i], i % 2 ? 100 : -100);
  }
  EXPECT_EQ(p.taps, 8);
  EXPECT_EQ(p.wetLevel, 0);
  EXPECT_EQ(p.dryLevel, -800);
  EXPECT_EQ(p.feedback, 150);
  EXPECT_EQ(p.inputGain, -800);
  EXPECT_EQ(p.lowpass, 1);
  EXPECT_EQ(p.lowpassFrequency, 100);
  EXPECT_EQ(p.depth, 0);
  EXPECT_EQ(p.rate, 1);
  p.taps = 0;
  p.lowpassFrequency = 10001;
  p.rate = 101;
  ValidateMultiTap(nullptr, &p);
  EXPECT_EQ(p.taps, 1);
  EXPECT_EQ(p.lowpassFrequency, 10000);
  EXPECT_EQ(p.rate, 100);
}

TEST(MultiTapPresets, TableHoldsTheDefaultsAndTheNamedRows) {
  ASSERT_EQ(std::size(kMultiTapPresets), 26u);
  const MultiTapParams& d = kMultiTapPresets[0].values;
  EXPECT_EQ(kMultiTapPresets[0].name, nullptr);
  EXPECT_EQ(d.tapDelays[0], 100);
  EXPECT_EQ(d.tapDelays[7], 1);
  EXPECT_EQ(d.wetLevel, -60);
  EXPECT_EQ(d.lowpassFrequency, 5000);
  EXPECT_STREQ(kMultiTapPresets[3].name, "Small hall 1");
  EXPECT_EQ(kMultiTapPresets[3].values.tapDelays[7], 348);
  EXPECT_STREQ(kMultiTapPresets[25].name, "Channel delay for stereo simulation");
  EXPECT_EQ(kMultiTapPresets[25].values.tapPans[1], 100);
  EXPECT_EQ(kMultiTapPresets[25].values.lowpassFrequency, 4500);
  // Every built-in row is already valid.
  for (uint32_t k = 0; k < std::size(kMultiTapPresets); ++k) {
    MultiTapParams p = kMultiTapPresets[k].values;
    ValidateMultiTap(nullptr, &p);
    EXPECT_EQ(std::memcmp(&p, &kMultiTapPresets[k].values, sizeof p), 0) << k;
  }
}

// Echo graph.

MultiTapParams GraphBlock(int32_t feedback, std::vector<std::pair<int32_t, int32_t>> taps) {
  MultiTapParams p = Plain(1, 0);
  p.feedback = feedback;
  p.taps = static_cast<int32_t>(taps.size());
  for (size_t i = 0; i < taps.size(); ++i) {
    p.tapDelays[i] = taps[i].first;
    p.tapGains[i] = taps[i].second;
  }
  return p;
}

TEST(EchoResponse, FeedbackScalesEachRoundTrip) {
  // feedback 50 %, one tap at 100 %: scale 5000.
  std::vector<int32_t> h(501);
  const MultiTapParams p = GraphBlock(50, {{10, 100}});
  ComputeEchoResponse(&p, 500, h.data());
  for (int n = 0; n <= 500; ++n) {
    int32_t expected = 0;
    if (n == 0) expected = 10000;
    if (n == 10) expected = 5000;
    if (n == 20) expected = 2500;
    if (n == 30) expected = 1250;
    if (n == 40) expected = 625;
    if (n == 50) expected = 312;  // 625 * 5000 / 10000, integer division
    if (n == 60) expected = 156;
    if (n == 70) expected = 78;
    if (n == 80) expected = 39;
    if (n == 90) expected = 19;
    if (n == 100) expected = 9;
    if (n == 110) expected = 4;
    if (n == 120) expected = 2;
    if (n == 130) expected = 1;
    EXPECT_EQ(h[n], expected) << n;
  }
}

TEST(EchoResponse, TapProductsRoundLikeMulDiv) {
  // feedback 100 %, scale 10000: h[n] is the rounded tap product itself;
  // 625 * 50 / 100 = 312.5 becomes 313, and 1 * 50 / 100 stays 1 for ever.
  std::vector<int32_t> h(501);
  MultiTapParams p = GraphBlock(100, {{10, 50}});
  ComputeEchoResponse(&p, 500, h.data());
  const int32_t chain[] = {5000, 2500, 1250, 625, 313, 157, 79, 40, 20, 10, 5, 3, 2, 1, 1, 1};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(h[10 * (k + 1)], chain[k]) << k;
  EXPECT_EQ(h[500], 1);
  EXPECT_EQ(h[15], 0);

  p = GraphBlock(100, {{10, -50}});
  ComputeEchoResponse(&p, 500, h.data());
  EXPECT_EQ(h[10], -5000);
  EXPECT_EQ(h[20], 2500);
  EXPECT_EQ(h[50], -313);
}

TEST(EchoResponse, TapsAddAndTheResultIsLimited) {
  // Two taps, gains sum 0.5 -> 1.0; feedback 100: h[n] = sum of products.
  std::vector<int32_t> h(501);
  MultiTapParams p = GraphBlock(100, {{3, 60}, {5, -10}});
  ComputeEchoResponse(&p, 500, h.data());
  std::vector<int32_t> expected(501, 0);
  expected[0] = 10000;
  auto muldiv = [](int64_t a, int64_t b) {
    const int64_t prod = a * b;
    return static_cast<int32_t>(prod >= 0 ? (prod + 50) / 100 : -((-prod + 50) / 100));
  };
  for (int n = 1; n <= 500; ++n) {
    int32_t t = 0;
    if (n >= 3) t += muldiv(60, expected[n - 3]);
    if (n >= 5) t += muldiv(-10, expected[n - 5]);
    expected[n] = t;
  }
  EXPECT_EQ(h, expected);
  EXPECT_EQ(h[3], 6000);
  EXPECT_EQ(h[5], -1000);
  EXPECT_EQ(h[6], 3600);
  EXPECT_EQ(h[8], -1200);  // 60 % of h[5] plus -10 % of h[3]

  p = GraphBlock(150, {{4, 100}});
  ComputeEchoResponse(&p, 500, h.data());
  EXPECT_EQ(h[4], 10000);  // 15000 limited
  EXPECT_EQ(h[8], 10000);
  EXPECT_EQ(h[400], 10000);

  p = GraphBlock(0, {{4, 100}});
  ComputeEchoResponse(&p, 500, h.data());
  for (int n = 1; n <= 500; ++n) EXPECT_EQ(h[n], 0);
}

class EchoGraphPaint : public ::testing::Test {
 protected:
  static constexpr int kWidth = 102;  // bars over 1 .. 100: x = 1 + n * 99 / L
  static constexpr int kHeight = 41;  // middle line 20, half height 20
  tsytest::MemoryCanvas canvas_{kWidth, kHeight};
  HDC dc_ = canvas_.dc();
};

TEST_F(EchoGraphPaint, DrawsAxesTapsAndResponseInTheirColours) {
  const COLORREF black = RGB(0, 0, 0);
  // Tap 0 at 250 ms and 100 % (current), tap 1 at 100 ms and -50 %;
  // feedback 20 %: the response at 250 ms is 10000 * 20 / 100 = 2000.
  MultiTapParams p = GraphBlock(20, {{250, 100}, {100, -50}});
  PaintEchoGraph(dc_, kWidth, kHeight, &p, 0, 500);
  const COLORREF response = TsGetUIColor(138);
  const COLORREF tap = TsGetUIColor(140);
  const COLORREF current = TsGetUIColor(141);
  ASSERT_NE(tap, current);

  EXPECT_EQ(GetPixel(dc_, 0, 0), black);
  EXPECT_EQ(GetPixel(dc_, 0, 40), black);
  EXPECT_EQ(GetPixel(dc_, 60, 20), black);
  // Current tap: x = 1 + 250 * 99 / 500 = 50, 20 pixels above the line.
  for (int y = 0; y < 20; ++y) EXPECT_EQ(GetPixel(dc_, 50, y), current) << y;
  // Tap 1: x = 1 + 100 * 99 / 500 = 20, 10 pixels below the line.
  for (int y = 21; y <= 30; ++y) EXPECT_EQ(GetPixel(dc_, 20, y), tap) << y;
  EXPECT_NE(GetPixel(dc_, 20, 31), tap);
  EXPECT_NE(GetPixel(dc_, 20, 19), tap);
  // The loop's response: scale 20 % of the gain sum 1.0 (0.5 raised);
  // h[100] = -50 % of 10000 * 0.2 = -1000, h[200] = -50 % of -1000 * 0.2 =
  // 100, a bar of at least one pixel above the line at 1 + 200 * 99 / 500 =
  // 40.
  EXPECT_EQ(GetPixel(dc_, 40, 19), response);
  EXPECT_NE(GetPixel(dc_, 40, 18), response);
  EXPECT_NE(GetPixel(dc_, 40, 21), response);
}

TEST_F(EchoGraphPaint, LengthIsHeldWithinTheComboRange) {
  // Length 100 is raised to 500: a tap at 400 ms lands at 1 + 400 * 99 /
  // 500 = 80, not off the right edge.
  MultiTapParams p = GraphBlock(0, {{400, 100}});
  PaintEchoGraph(dc_, kWidth, kHeight, &p, 0, 100);
  EXPECT_EQ(GetPixel(dc_, 80, 5), TsGetUIColor(141));
}

}  // namespace

namespace {

// A swept tap over a long sound, fully wet: frame n gives the input from
// start - k frames before, where k = share x sweep depth x (1 + sin(phase))
// is truncated (both channels) or rounded (one channel) and the phase
// grows by 2 pi rate / sample rate a frame. Worked out here with the module's sine
// frame by frame, over enough frames for the phase to reach hundreds of
// radians.
TEST_F(MultiTapTest, SweptTapFollowsTheSineFrameByFrame) {
  constexpr uint32_t kRate = 44100;
  constexpr uint32_t kFrames = 400000;
  MultiTapParams p = Plain(20, 100);
  p.depth = 100;
  p.rate = 100;                        // 10 Hz
  const double twoPi = 6.28318530718;  // the module's 2 pi
  const double step = twoPi / ((10.0 / p.rate) * kRate);
  const double share = kMultiTapTapConstants[0].sweepShare * (p.depth * 3e-05 * kRate);
  const int64_t start = int64_t{20} * static_cast<int64_t>(kRate * 0.001) +
                        static_cast<int64_t>(kMultiTapTapConstants[0].positionOffsetMs * kRate * 0.001);
  std::vector<int16_t> x(kFrames);
  uint32_t seed = 5;
  for (auto& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<int16_t>(static_cast<int32_t>(seed >> 17) - 16384);
  }
  for (uint32_t channels : {1u, 2u}) {
    std::vector<int16_t> in(size_t{kFrames} * channels);
    for (uint32_t n = 0; n < kFrames; ++n) {
      for (uint32_t c = 0; c < channels; ++c) in[n * channels + c] = x[n];
    }
    auto doc = MakeSound(kRate, channels, in);
    ASSERT_EQ(Process(*doc, p), 0);
    const std::vector<int16_t> out = Samples(*doc);
    double phase = 0.0;
    size_t differ = 0;
    for (uint32_t n = 0; n < kFrames; ++n) {
      const double s = 1.0 + tsymath::Sin(phase);
      phase += step;
      const auto k = static_cast<int64_t>(channels == 1 ? share * s + 0.5 : share * s);
      const int64_t from = int64_t{n} - start + k;
      const int16_t expected = from >= 0 && from < n ? x[from] : 0;
      for (uint32_t c = 0; c < channels; ++c) differ += out[n * channels + c] != expected;
    }
    EXPECT_EQ(differ, 0u) << channels << " channels";
  }
}

// The run as its per-frame rules state it, one frame after the other:
// the ring written backwards, each tap's read counter moving down with
// the write index, the exact sine every frame.
std::vector<int16_t> ReferenceRun(const MultiTapParams& p, uint32_t rate, uint32_t channels, int32_t channelSelect,
                                  const std::vector<int16_t>& in, uint32_t first, uint32_t last) {
  const bool both = channels == 2 && channelSelect == 2;
  const uint32_t c = channels == 2 && channelSelect == 1 ? 1 : 0;
  const double step = 6.28318530718 / ((10.0 / p.rate) * rate);
  const double depth = p.depth * 3e-05 * rate;
  const auto level = [](int32_t l) { return TsGetPercentFromdB(l, 2, 1, -800) * 1e-4; };
  const double gIn = level(p.inputGain), gWet = level(p.wetLevel), gDry = level(p.dryLevel);
  double share[8], g[8], gL[8], gR[8], sum = 0.0;
  int64_t pos[8], longest = 0;
  const auto perMs = static_cast<int64_t>(rate * 0.001);
  for (int i = 0; i < p.taps; ++i) {
    share[i] = kMultiTapTapConstants[i].sweepShare * depth;
    g[i] = p.tapGains[i] * 0.01;
    const int32_t pan = p.tapPans[i];
    gL[i] = pan > 0 ? g[i] * (100 - pan) / 100 : g[i];
    gR[i] = pan > 0 ? g[i] : g[i] * (100 + pan) / 100;
    sum += both ? gL[i] + gR[i] : g[i];
    pos[i] = p.tapDelays[i] * perMs + static_cast<int64_t>(kMultiTapTapConstants[i].positionOffsetMs * rate * 0.001);
    longest = std::max(longest, pos[i]);
  }
  const double fb = p.feedback / (std::max(sum, 1.0) * 100.0);
  const double a = p.lowpass != 0 && static_cast<uint32_t>(p.lowpassFrequency) <= rate / 2
                       ? std::exp(-6.28318530718 * p.lowpassFrequency / rate)
                       : 0.0;
  const double b = 1.0 - a;
  const int64_t M = longest * 105 / 100 + static_cast<int64_t>(depth * 4.0);
  const auto wrap = [M](int64_t i) { return ((i % M) + M) % M; };
  const auto flush = [](double x) { return x > -1.0 && x < 1.0 ? 0.0 : x; };
  const auto out16 = [](double x) { return static_cast<int16_t>(std::clamp(std::round(x), -32768.0, 32767.0)); };
  const auto ring16M = [](double x) { return std::trunc(std::clamp(x, -16777216.0, 16777216.0)); };
  std::vector<double> ring(static_cast<size_t>(M), 0.0);
  for (int i = 0; i < p.taps; ++i) pos[i] = wrap(pos[i]);
  int64_t W = 0;
  double phase = 0.0, vL = 0, vR = 0, wL = 0, wR = 0;
  std::vector<int16_t> out = in;
  for (uint32_t f = first; f <= last; ++f) {
    const double xL = in[f * channels + (both ? 0 : c)] * gIn;
    const double xR = both ? in[f * channels + 1] * gIn : 0.0;
    vL = flush(b * xL + a * vL);
    vR = flush(b * xR + a * vR);
    const double s = 1.0 + tsymath::Sin(phase);
    phase += step;
    double accL = 0.0, accR = 0.0;
    for (int i = 0; i < p.taps; ++i) {
      const auto k = static_cast<int64_t>(share[i] * s + (both ? 0.0 : 0.5));
      const double value = ring[static_cast<size_t>(wrap(pos[i] - k))];
      accL += value * (both ? gL[i] : g[i]);
      accR += value * gR[i];
      pos[i] = wrap(pos[i] - 1);
    }
    wL = flush(b * accL + a * wL);
    wR = flush(b * accR + a * wR);
    out[f * channels + (both ? 0 : c)] = out16(wL * gWet + xL * gDry);
    if (both) out[f * channels + 1] = out16(wR * gWet + xR * gDry);
    ring[static_cast<size_t>(W)] = both ? ring16M(((wR + wL) * fb + (vR + vL)) * 0.5) : ring16M(wL * fb + vL);
    W = wrap(W - 1);
  }
  return out;
}

struct ReferenceCase {
  const char* name;
  uint32_t rate;
  uint32_t channels;
  int32_t channelSelect;
  uint32_t first;  // the selection within 3 s
  uint32_t last;
  MultiTapParams params;
};

MultiTapParams WithSweep(MultiTapParams p, int32_t depth, int32_t rate) {
  p.depth = depth;
  p.rate = rate;
  return p;
}

MultiTapParams WithLowpass(MultiTapParams p, int32_t feedback, int32_t frequency) {
  p.lowpass = 1;
  p.lowpassFrequency = frequency;
  p.feedback = feedback;
  return p;
}

MultiTapParams ShortTaps() {
  // Delays of 1 to 8 ms under the deepest, fastest sweep: pulls that
  // change every few frames, reads that reach past the write index into
  // the far end of the ring, and a dry half that lands on exact halves.
  MultiTapParams p = Plain(1, 50);
  p.taps = 8;
  for (int i = 0; i < 8; ++i) {
    p.tapDelays[i] = i + 1;
    p.tapGains[i] = i % 2 == 0 ? 50 : -25;
    p.tapPans[i] = i * 25 - 100;
  }
  p.feedback = 90;
  return WithSweep(p, 100, 100);
}

MultiTapParams LongTaps() {
  // Delays of 20 to 160 ms under the deepest, fastest sweep at 44.1 kHz:
  // every tap's pull changes every few frames, many times within a block.
  MultiTapParams p = ShortTaps();
  for (int i = 0; i < 8; ++i) p.tapDelays[i] = 20 * (i + 1);
  return p;
}

class MultiTapReferenceTest : public MultiTapTest, public ::testing::WithParamInterface<ReferenceCase> {};

// Tones, noise, a silence and a stretch at full scale (so that outputs
// clip), on every channel, differently on the right.
TEST_P(MultiTapReferenceTest, EveryFrameIsTheOneTheFrameByFrameRulesGive) {
  const ReferenceCase& c = GetParam();
  const uint32_t frames = 3 * c.rate;
  std::vector<int16_t> in(static_cast<size_t>(frames) * c.channels);
  uint32_t seed = 7;
  for (uint32_t n = 0; n < frames; ++n) {
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      seed = seed * 1664525u + 1013904223u;
      const double t = static_cast<double>(n) / c.rate;
      double x = 0.0;
      if (t < 1.0) x = 12000.0 * std::sin(6.2831853 * (220.0 + 110.0 * ch) * t);
      if (t >= 1.0 && t < 1.8) x = static_cast<int32_t>(seed >> 17) - 16384;
      if (t >= 2.2 && t < 2.5) x = ch == 0 ? 32767 : -32768;
      in[n * c.channels + ch] = static_cast<int16_t>(x);
    }
  }
  auto doc = MakeSound(c.rate, c.channels, in, c.channelSelect);
  doc->Select(c.first, c.last);
  ASSERT_EQ(Process(*doc, c.params), 0);
  const std::vector<int16_t> expected =
      ReferenceRun(c.params, c.rate, c.channels, c.channelSelect < 0 ? 2 : c.channelSelect, in, c.first, c.last);
  const std::vector<int16_t> out = Samples(*doc);
  ASSERT_EQ(out.size(), expected.size());
  size_t differ = 0, firstDiffer = out.size();
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != expected[i] && differ++ == 0) firstDiffer = i;
  }
  EXPECT_EQ(differ, 0u) << "first at sample " << firstDiffer;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MultiTapReferenceTest,
    ::testing::Values(
        ReferenceCase{"SmallHallStereo", 44100, 2, -1, 0, 132299, kMultiTapPresets[3].values},
        ReferenceCase{"SmallHallMono", 44100, 1, -1, 0, 132299, kMultiTapPresets[3].values},
        ReferenceCase{"LargeHallFilteredRightChannel", 44100, 2, 1, 0, 132299, kMultiTapPresets[12].values},
        ReferenceCase{"ChannelDelayShortBlocks", 44100, 2, -1, 0, 132299, kMultiTapPresets[25].values},
        ReferenceCase{"CathedralSelection", 22050, 2, -1, 1001, 50000, kMultiTapPresets[16].values},
        ReferenceCase{"ShortTapsFastSweepStereo", 8000, 2, -1, 0, 23999, ShortTaps()},
        ReferenceCase{"ShortTapsFastSweepMono", 8000, 1, -1, 0, 23999, ShortTaps()},
        ReferenceCase{"ShortTapsFilteredLeftChannel", 8000, 2, 0, 5, 23990, WithLowpass(ShortTaps(), 150, 3000)},
        ReferenceCase{"LongTapsFastSweepStereo", 44100, 2, -1, 0, 132299, LongTaps()},
        ReferenceCase{"LongTapsFastSweepMono", 44100, 1, -1, 0, 132299, LongTaps()},
        ReferenceCase{"TappedDelayDeepSlowSweep", 48000, 2, -1, 0, 143999,
                      WithSweep(kMultiTapPresets[24].values, 100, 1)}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

}  // namespace
