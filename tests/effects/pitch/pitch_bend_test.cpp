// Pitch Bend: the clamps, the conversion of the curve, the lengths and
// pitches of flat, constant and ramped curves worked out from the step
// rule, the lists, undo, cancelling, the dialog and the preview.
#include "effects/pitch/pitch_bend/pitch_bend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/dynamics/envelope/envelope_wave.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"
#include "tests/support/sample_difference.h"

namespace {

using tsyhost::Document;
using tsyhost::PresetRequest;

using tsytest::kUntouchedFlags;
constexpr double kPi = 3.14159265358979323846;

const tsytest::DialogUnderTest kDialog = {kPitchBendDialogId, kPitchBendName, PitchBendDlgProc, 2012, kPitchBendFormat};

PresetRequest Curve(const std::string& range, const std::string& points) {
  PresetRequest request;
  request.sets = {{"bendRange", range}, {"points", points}};
  return request;
}

std::vector<int16_t> Sine(uint32_t frames, double frequency, uint32_t rate, uint32_t channels = 1) {
  std::vector<int16_t> out;
  for (uint32_t f = 0; f < frames; ++f) {
    const auto s = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * kPi * frequency * f / rate)));
    for (uint32_t c = 0; c < channels; ++c) out.push_back(s);
  }
  return out;
}

// Frequency from the rising zero crossings: cycles between the first and
// the last crossing over the frames between them.
double MeasuredFrequency(const std::vector<int16_t>& samples, uint32_t rate) {
  int64_t first = -1;
  int64_t last = -1;
  int64_t cycles = -1;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (first < 0) first = static_cast<int64_t>(i);
      last = static_cast<int64_t>(i);
      ++cycles;
    }
  }
  if (cycles <= 0) return 0.0;
  return static_cast<double>(cycles) * rate / static_cast<double>(last - first);
}

std::unique_ptr<Document> Mono(const std::vector<int16_t>& samples, uint32_t rate = 44100) {
  auto doc = tsytest::MakeDocument(samples, 1, rate);
  doc->sound()->resultFlags = kUntouchedFlags;
  return doc;
}

class PitchBendTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

TEST_F(PitchBendTest, ValidationClampsTheUsedPointsAndEndsTheCurveAt500) {
  PitchBendParams block{};
  block.bendRange = 30;
  block.count = 3;
  block.points[0] = {-5, -101};
  block.points[1] = {501, 101};
  block.points[2] = {100, 50};
  block.points[3] = {900, 900};  // not used: left alone
  EXPECT_EQ(ValidatePitchBend(nullptr, &block), 1);
  EXPECT_EQ(block.bendRange, 24);
  EXPECT_EQ(block.points[0].position, 0);
  EXPECT_EQ(block.points[0].offset, -100);
  EXPECT_EQ(block.points[1].position, 500);
  EXPECT_EQ(block.points[1].offset, 100);
  EXPECT_EQ(block.points[2].position, 500);
  EXPECT_EQ(block.points[2].offset, 50);
  EXPECT_EQ(block.points[3].position, 900);

  struct Case {
    int32_t range, clampedRange;
    uint32_t count, clampedCount;
  };
  for (const Case c :
       {Case{0, 1, 0, 2}, Case{-4, 1, 1, 2}, Case{1, 1, 16, 16}, Case{24, 24, 17, 16}, Case{12, 12, 0xFFFFFFFF, 16}}) {
    PitchBendParams b{};
    b.bendRange = c.range;
    b.count = c.count;
    ValidatePitchBend(nullptr, &b);
    EXPECT_EQ(b.bendRange, c.clampedRange) << c.range;
    EXPECT_EQ(b.count, c.clampedCount) << c.count;
    EXPECT_EQ(b.points[c.clampedCount - 1].position, 500);
  }
}

TEST_F(PitchBendTest, OffsetsBecomeSpeedsAndPositionsFrames) {
  struct Case {
    int32_t offset, range, speed;
  };
  const Case cases[] = {
      {0, 12, 32768},    {100, 12, 65536}, {-100, 12, 16384},
      {100, 24, 131072}, {-100, 24, 8192}, {50, 2, 34716},  // 2^(1/12) x 32768 = 34716.48
      {-3, 6, 32429},                                       // 2^(-0.015) x 32768 = 32429.09
  };
  for (const Case& c : cases) EXPECT_EQ(PitchBendRatio(c.offset, c.range), c.speed) << c.offset << " " << c.range;

  PitchBendParams block = kPitchBendPresets[3].values;  // Octave up: (0,0) (124,100) (375,100) (500,0)
  ASSERT_TRUE(ConvertPitchBendPoints(&block, 1000, 44100));
  EXPECT_EQ(block.points[0].position, 1000);
  EXPECT_EQ(block.points[1].position, 124 * 44100 / 500 + 1000);
  EXPECT_EQ(block.points[1].offset, 65536);
  EXPECT_EQ(block.points[3].position, 45100);
  EXPECT_EQ(block.points[3].offset, 32768);

  // A range long enough that position x frames overflows 32 bits.
  PitchBendParams wide = kPitchBendPresets[3].values;
  ASSERT_TRUE(ConvertPitchBendPoints(&wide, 0, 100000000));
  EXPECT_EQ(wide.points[2].position, 75000000);

  // The whole-tone scale's points 0 and 1 fall on one frame of 3.
  PitchBendParams close = kPitchBendPresets[4].values;
  EXPECT_FALSE(ConvertPitchBendPoints(&close, 0, 3));
}

// Speed 32768 is a step of exactly 1.0: the selection comes back as it was,
// less its last two frames, and what followed moves up by two.
TEST_F(PitchBendTest, FlatCurveReproducesTheSelection) {
  const std::vector<int16_t> in = tsytest::Ramp(1000, 1);
  auto doc = Mono(in);
  doc->Select(100, 899);
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("6", "0:0,500:0")), 0);
  EXPECT_EQ(doc->length(), 998u);
  EXPECT_EQ(doc->sound()->resultFlags & 7u, 7u);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (uint32_t f = 0; f < 898; ++f) ASSERT_EQ(out[f], in[f]) << f;  // the first 798 of the selection as well
  for (uint32_t f = 898; f < 998; ++f) ASSERT_EQ(out[f], in[f + 2]) << f;
}

// Speed 65536 (an octave up) steps by exactly 2.0: frame k of the result is
// frame 2k of the range, m = ceil((n - 2) / 2) frames, the tone an octave up.
TEST_F(PitchBendTest, ConstantOctaveUpHalvesTheLengthAndDoublesTheFrequency) {
  const uint32_t n = 44100;
  const std::vector<int16_t> in = Sine(n, 441.0, 44100, 2);
  auto doc = tsytest::MakeDocument(in, 2, 44100);
  doc->SetChannelSelect(0);  // one channel chosen: both are bent all the same
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("12", "0:100,500:100")), 0);
  const uint32_t m = (n - 2 + 1) / 2;  // 22049
  ASSERT_EQ(doc->length(), m);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  std::vector<int16_t> left;
  for (uint32_t k = 0; k < m; ++k) {
    ASSERT_EQ(out[2 * k], in[2 * (2 * k)]) << k;
    ASSERT_EQ(out[2 * k + 1], in[2 * (2 * k) + 1]) << k;
    left.push_back(out[2 * k]);
  }
  const double f = MeasuredFrequency(left, 44100);
  EXPECT_NEAR(f, 882.0, 882.0 * 0.01);
}

// A ramp from unchanged to an octave up: s = 32768 / (n x 32768) = 1 / n,
// the k-th step is (1 - s)(1 + s)^k, so after k steps the walk stands at
// (1 - s^2)((1 + s)^k - 1) / s; m is the first k at which that reaches n - 2.
TEST_F(PitchBendTest, RampLengthFollowsTheGeometricStep) {
  for (const uint32_t n : {1000u, 10000u, 30000u}) {
    const double s = 1.0 / n;
    const double k = std::log(1.0 + (n - 2.0) * s / (1.0 - s * s)) / std::log(1.0 + s);
    ASSERT_GT(k - std::floor(k), 1e-3) << n;  // not at a border where rounding would decide
    const auto m = static_cast<uint32_t>(std::ceil(k));
    EXPECT_NEAR(m, n * std::log(2.0), 2.0) << n;  // the time the speed ramp 1 .. 2 takes

    auto doc = Mono(tsytest::Ramp(n + 50, 1));
    doc->Select(0, n - 1);
    ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("12", "0:0,500:100")), 0);
    EXPECT_EQ(doc->length(), m + 50) << n;
  }
}

// The output frame is the linear interpolation at p, stored as trunc(y + 0.5).
// With speed 2^(7/12) over 12 semitones (offset 58): check frames 1 and 2.
TEST_F(PitchBendTest, OutputInterpolatesBetweenFrames) {
  std::vector<int16_t> in(100);
  for (int f = 0; f < 100; ++f) in[f] = static_cast<int16_t>(f * 100 - 3000);
  auto doc = Mono(in);
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("12", "0:50,500:50")), 0);
  const double q = std::trunc(std::pow(2.0, 0.5) * 32768.0) / 32768.0;  // 46340 / 32768
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (int k = 0; k < 10; ++k) {
    const double p = k * q;  // sums of q: exact enough for the tenths here
    const double y = -3000.0 + 100.0 * p;
    EXPECT_EQ(out[k], static_cast<int16_t>(std::floor(y + 0.5))) << k;
  }
}

// A plain reading of the stated steps, for a mono range that is the whole
// sound: the points converted to frames and speeds, then one walk of p from
// the range's first frame. Each step: the segment check (the first segment
// at once, a later one when p reaches its first point; none after the last
// point), the step q grown by the factor 1 + s, the frame interpolated at p,
// then p advanced by q. The walk ends when p is no longer below n - 2.
// Rounding: halves upward, floor(y + 0.5). (Truncating y + 0.5 toward zero
// would lift every negative sample of a flat curve by one; the module
// rounds as here so that a flat curve gives the sound back.)
std::vector<int16_t> ReferenceBend(const std::vector<int16_t>& x, int32_t bendRange,
                                   const std::vector<std::pair<int32_t, int32_t>>& curve) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<double> at;
  std::vector<double> speed;
  for (const auto& [position, offset] : curve) {
    at.push_back(static_cast<double>(position * n / 500));
    speed.push_back(std::trunc(std::pow(2.0, offset * 0.01 * bendRange * 0.08333333333333333) * 32768.0));
  }
  std::vector<int16_t> out;
  double p = 0.0;
  double q = 0.0;
  double s = 0.0;
  size_t begun = 0;  // segments begun; the next one starts at point `begun`
  while (p < n - 2.0) {
    if (begun == 0 || p >= at[begun]) {
      if (begun + 1 == at.size()) break;
      const double x0 = at[begun], r0 = speed[begun], x1 = at[begun + 1], r1 = speed[begun + 1];
      s = x1 == x0 ? 0.0 : (r1 - r0) / ((x1 - x0) * 32768.0);
      q = r0 * 3.0517578125e-05 * (1.0 - s);
      ++begun;
    }
    q = q * (1.0 + s);
    const auto i = static_cast<size_t>(std::trunc(p));
    const double y = x[i] + (p - i) * (x[i + 1] - x[i]);
    out.push_back(static_cast<int16_t>(std::floor(y + 0.5)));
    p = p + q;
  }
  return out;
}

// Three tones and their sum, loud enough that a thousandth of a frame in
// the walk shows in the samples.
std::vector<int16_t> MixedTones(uint32_t frames, uint32_t rate) {
  std::vector<int16_t> out;
  for (uint32_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    const double v = 9000.0 * std::sin(2.0 * kPi * 220.0 * t) + 8000.0 * std::sin(2.0 * kPi * 1375.0 * t) +
                     7000.0 * std::sin(2.0 * kPi * 4410.0 * t + 1.0);
    out.push_back(static_cast<int16_t>(std::lround(v)));
  }
  return out;
}

// The bent sound sample for sample against the reference, for curves that
// sit at the range's limits (two octaves up and down with range 24, where
// a ramp's first step is a hair below the speed of its first point), steep
// and gentle ramps, and every built-in preset.
TEST_F(PitchBendTest, CurvesFollowTheStatedWalkSampleForSample) {
  struct Case {
    int32_t range;
    std::vector<std::pair<int32_t, int32_t>> curve;
  };
  std::vector<Case> cases = {
      {24, {{0, 100}, {250, -100}, {400, 50}, {500, 0}}},
      {24, {{0, -100}, {100, -100}, {300, 100}, {350, 100}, {500, -100}}},
      {24, {{0, -100}, {60, 100}, {120, -100}, {180, 100}, {500, 0}}},
      {12, {{0, 0}, {250, -100}, {500, 100}}},
      {6, {{0, 0}, {500, 0}}},
      {2, {{0, 10}, {500, -10}}},
  };
  for (const auto& preset : kPitchBendPresets) {
    Case c{preset.values.bendRange, {}};
    for (uint32_t i = 0; i < preset.values.count; ++i) {
      c.curve.emplace_back(preset.values.points[i].position, preset.values.points[i].offset);
    }
    cases.push_back(c);
  }
  const std::vector<int16_t> in = MixedTones(3000, 22050);
  for (const Case& c : cases) {
    std::string points;
    for (const auto& [position, offset] : c.curve) {
      points += (points.empty() ? "" : ",") + std::to_string(position) + ":" + std::to_string(offset);
    }
    SCOPED_TRACE("range " + std::to_string(c.range) + " points " + points);
    auto doc = Mono(in, 22050);
    ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve(std::to_string(c.range), points)), 0);
    EXPECT_EQ(tsytest::SampleDifference(tsytest::ReadAll(*doc), ReferenceBend(in, c.range, c.curve)), "");
  }
}

TEST_F(PitchBendTest, ShortSelectionsAndPointsOnOneFrame) {
  // One or two frames: no step, the selection is replaced by nothing.
  for (const uint32_t last : {10u, 11u}) {
    auto doc = Mono(tsytest::Ramp(20, 1));
    doc->Select(10, last);
    ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("6", "0:0,500:0")), 0);
    EXPECT_EQ(doc->length(), 20 - (last - 10 + 1));
    EXPECT_EQ(doc->sound()->resultFlags & 7u, 7u);
  }
  // Two points on one frame: nothing is done, nothing reported.
  const std::vector<int16_t> in = tsytest::Ramp(20, 1);
  auto doc = Mono(in);
  doc->Select(5, 7);
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, tsytest::AcceptPreset("Whole-tone scale")), 0);
  EXPECT_EQ(tsytest::ReadAll(*doc), in);
  EXPECT_EQ(doc->sound()->resultFlags, kUntouchedFlags);
  EXPECT_EQ(doc->UndoCount(), 0u);
}

// A steep segment a frame long has a growth factor below zero (taken as it
// stands, the walk would step backwards out of the range); the walk still
// moves forward and ends, most of its steps in the last segment (four down
// to a quarter over 498 frames).
TEST_F(PitchBendTest, SteepShortSegmentsStillEnd) {
  auto doc = Mono(tsytest::Ramp(600, 1));
  doc->Select(0, 499);
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("24", "0:100,1:-100,2:100,500:-100")), 0);
  EXPECT_GT(doc->length(), 100u + 124u);
  EXPECT_LE(doc->length(), 100u + 4u * 500u);
}

TEST_F(PitchBendTest, RegionsAfterTheRangeMoveWithTheLength) {
  auto doc = Mono(tsytest::Ramp(2000, 1));
  doc->Select(0, 1001);
  doc->regions().push_back({1500, 1599, "after", {}});
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("12", "0:100,500:100")), 0);
  ASSERT_EQ(doc->length(), 2000u - 1002u + 500u);
  ASSERT_EQ(doc->regions().size(), 1u);
  EXPECT_EQ(doc->regions()[0].first, 1500u - 502u);
  EXPECT_EQ(doc->regions()[0].last, 1599u - 502u);

  // Bit 7 of the flags: the lists are left alone, the flags are 7.
  auto kept = Mono(tsytest::Ramp(2000, 1));
  kept->Select(0, 1001);
  kept->regions().push_back({1500, 1599, "after", {}});
  kept->sound()->flags |= 0x80;
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *kept, Curve("12", "0:100,500:100")), 0);
  EXPECT_EQ(kept->sound()->resultFlags, 7u);
  EXPECT_EQ(kept->regions()[0].first, 1500u);
}

TEST_F(PitchBendTest, UndoGivesBackTheInputExactly) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 2);
  auto doc = tsytest::MakeDocument(input, 2, 44100);
  doc->Select(500, 1499);
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, tsytest::AcceptPreset("Octave up")), 0);
  ASSERT_NE(doc->length(), 3000u);
  const uint32_t m = doc->length() - 2000;
  ASSERT_EQ(doc->UndoCount(), 1u);
  EXPECT_EQ(doc->UndoText(0), "Pitch Bend");
  const std::vector<UndoRecord> records = doc->UndoRecords(0);
  ASSERT_GE(records.size(), 5u);
  const UndoRecord expected[] = {
      {3, 1000, 2000}, {4, 1499, m}, {15, 2, m}, {3, 1000, 2 * m}, {4, 500 + m - 1, 1000},
  };
  for (size_t i = 0; i < 5; ++i) {
    const UndoRecord& r = records[records.size() - 5 + i];
    EXPECT_EQ(r.kind, expected[i].kind) << i;
    EXPECT_EQ(r.start, expected[i].start) << i;
    EXPECT_EQ(r.count, expected[i].count) << i;
  }
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(doc->length(), 3000u);
  EXPECT_EQ(tsytest::ReadAll(*doc), input);
}

TEST_F(PitchBendTest, CancelledUndoOrMeasuringChangesNothing) {
  const std::vector<int16_t> input = tsytest::Ramp(5000, 1);
  auto doc = Mono(input);
  EXPECT_EQ(tsytest::ReadAll(*doc), input);
  tsytest::ExpectDeclinedUndoChangesNothing(
      *doc, [&] { return tsytest::RunCommand(PitchBendProc, *doc, tsytest::AcceptPreset("Octave up")); });
  EXPECT_EQ(doc->sound()->resultFlags, kUntouchedFlags);

  // Every report from the first on answers cancel: the dialog's waveform
  // stops, and so does the measuring pass at its first step.
  auto measured = Mono(input);
  tsyhost::CancelAfterUpdates(1);
  EXPECT_EQ(tsytest::RunCommand(PitchBendProc, *measured, tsytest::AcceptPreset("Octave up")), -21);
  EXPECT_EQ(tsytest::ReadAll(*measured), input);
  EXPECT_EQ(measured->sound()->resultFlags, kUntouchedFlags);
  EXPECT_EQ(measured->UndoCount(), 0u);
}

// A cancel in the writing pass keeps the frames written, still cuts the old
// range and moves the lists by the whole change. Over 300000 frames the
// dialog draws no waveform; the measuring pass of a flat curve reports at
// steps 0, 3001, ..., 297099 (100 reports), then the undo and the insert
// may report. The cancel is put on each later report in turn until it
// lands on the writing pass's second one (steps 0 to 3000 written).
TEST_F(PitchBendTest, CancelInTheWritingPassKeepsWhatWasWritten) {
  const uint32_t n = 300002;  // flat: m = 300000
  const std::vector<int16_t> input = tsytest::Ramp(n + 100, 1);
  bool found = false;
  for (uint32_t k = 101; k < 140 && !found; ++k) {
    auto doc = Mono(input);
    doc->Select(0, n - 1);
    doc->regions().push_back({n + 10, n + 20, "after", {}});
    tsyhost::CancelOnceAtUpdate(k);
    ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, Curve("6", "0:0,500:0")), 0);
    tsyhost::CancelOnceAtUpdate(0);
    if (doc->length() != n - 2 + 100) continue;
    const std::vector<int16_t> out = tsytest::ReadAll(*doc);
    if (out[0] != input[0] || out[3001] != 0) continue;
    found = true;
    EXPECT_EQ(doc->sound()->resultFlags & 7u, 7u);
    for (uint32_t f = 0; f < 3001; ++f) ASSERT_EQ(out[f], input[f]) << f;
    for (uint32_t f = 3001; f < n - 2; ++f) ASSERT_EQ(out[f], 0) << f;  // inserted, never written
    for (uint32_t f = 0; f < 100; ++f) ASSERT_EQ(out[n - 2 + f], input[n + f]) << f;
    EXPECT_EQ(doc->regions()[0].first, n + 8);
    EXPECT_EQ(doc->UndoCount(), 1u);
  }
  EXPECT_TRUE(found);
}

TEST_F(PitchBendTest, DialogShowsReadsAndResetsTheCurve) {
  auto doc = Mono(tsytest::Ramp(1000, 1));
  PitchBendParams live = kPitchBendPresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *doc, &live, [&](HWND dialog) {
    PitchBendParams block = kPitchBendPresets[2].values;  // Octave down
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &block), 1);
    EXPECT_EQ(tsytest::Position(dialog, 106), 12);
    EXPECT_EQ(tsytest::Text(dialog, 107), "+12");
    EXPECT_EQ(tsytest::Text(dialog, 117), "0");
    EXPECT_EQ(tsytest::Text(dialog, 108), "-12");
    PitchPoint shown[16] = {};
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_ENVGETPOINTS, 16, reinterpret_cast<LPARAM>(shown)), 4);
    EXPECT_EQ(shown[1].position, 124);
    EXPECT_EQ(shown[1].offset, -100);

    // The user draws a curve and moves the fader; OK reads both back.
    ASSERT_TRUE(tsyhost::EditEnvelope(GetDlgItem(dialog, 100), {{0, -40}, {200, 90}, {400, 30}}));
    tsytest::Scroll(kDialog, dialog, WM_VSCROLL, SB_LINEUP, 106);
    const int32_t moved = live.bendRange;
    EXPECT_NE(moved, 12);
    EXPECT_EQ(tsytest::Text(dialog, 107), "+" + std::to_string(moved));
    PitchBendParams read{};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.bendRange, moved);
    EXPECT_EQ(read.count, 3u);
    EXPECT_EQ(read.points[0].offset, -40);
    EXPECT_EQ(read.points[1].position, 200);
    EXPECT_EQ(read.points[2].position, 500);  // the last point ends the curve

    // Reset Envelope: two points at 0, the first keeps its position.
    live.count = 3;
    live.points[0] = {20, 70};
    tsytest::Click(kDialog, dialog, 109);
    EXPECT_EQ(live.count, 2u);
    EXPECT_EQ(live.points[0].position, 20);
    EXPECT_EQ(live.points[0].offset, 0);
    EXPECT_EQ(live.points[1].position, 500);
    EXPECT_EQ(live.points[1].offset, 0);
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_ENVGETPOINTS, 16, reinterpret_cast<LPARAM>(shown)), 2);

    // Presets 0 to 6 with their names, nothing past them.
    PitchBendParams preset{};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 6, &preset), 1);
    EXPECT_EQ(preset.bendRange, 2);
    EXPECT_EQ(preset.points[1].offset, -100);
    EXPECT_STREQ(DialogBlock(dialog)->presetName, "Whole-step down");
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 5, &preset), 1);
    EXPECT_EQ(preset.count, 12u);
    EXPECT_EQ(preset.points[10].offset, 100);
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 7, &preset), 0);
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_ISBUSY, 0, nullptr), 0);
  }));
}

std::string Position(Document& doc, uint32_t frame) {
  char text[64] = {};
  TsFormatStatusStringEx(doc.sound(), text, frame, -1, 0, 0);
  std::string s = text;
  return s.substr(s.find_first_not_of(' '));
}

TEST_F(PitchBendTest, TimeLabelsAndPointerReadOut) {
  auto doc = Mono(tsytest::Ramp(2000, 1));
  doc->Select(1000, 1999);
  PitchBendParams live = kPitchBendPresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *doc, &live, [&](HWND dialog) {
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &live), 1);
    const uint32_t positions[] = {1000, 1250, 1500, 1750, 1999};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tsytest::Text(dialog, 111 + i), Position(*doc, positions[i])) << i;

    const HWND curve = GetDlgItem(dialog, 100);
    struct Case {
      int32_t range;
      int x, y;
      std::string semitones;
      uint32_t position;
    };
    const Case cases[] = {
        {6, 250, 0, "0.0", 1500},    {24, 0, -100, "-24.0", 1000},
        {6, 500, 100, "6.0", 2000},   // trunc(0.002 x 500 x 1000 + 1000 + 0.5)
        {1, 100, -50, "-0.5", 1200},  // trunc((50 x 0.005 x 2 - 1) x 10) = -5
        {12, 100, 37, "4.4", 1200},   // trunc((137 x 0.005 x 24 - 12) x 10) = 44.4
    };
    for (const Case& c : cases) {
      live.bendRange = c.range;
      ASSERT_TRUE(tsyhost::PointEnvelope(curve, c.x, c.y));
      EXPECT_EQ(tsytest::Text(dialog, 110), c.semitones + " semitones at " + Position(*doc, c.position))
          << c.x << "," << c.y;
    }
    tsyhost::FireTimers(dialog);
    EXPECT_FALSE(tsytest::Text(dialog, 110).empty());
    tsyhost::SetPointerPosition({-5000, -5000});
    tsyhost::FireTimers(dialog);
    EXPECT_EQ(tsytest::Text(dialog, 110), "");
  }));
}

TEST_F(PitchBendTest, WaveformIsDrawnBehindTheCurve) {
  auto stereo = tsytest::MakeDocument(tsytest::Ramp(5000, 2), 2, 44100);
  stereo->sound()->graphChannel = 0;
  PitchBendParams live = kPitchBendPresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *stereo, &live, [&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessage(dialog, kWaveComboId, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 1u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kWaveCheckId)));
    ASSERT_TRUE(tsyhost::SelectComboItem(GetDlgItem(dialog, kWaveComboId), 2));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 0u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kWaveCheckId)));
  }));
}

// The preview bends the excerpt with the curve cut at its end and gives
// the block back unchanged.
TEST_F(PitchBendTest, PreviewRunsOnTheExcerptAndKeepsTheBlock) {
  auto doc = Mono(Sine(20000, 441.0, 44100));
  PresetRequest request = Curve("12", "0:0,250:100,500:0");
  request.preview = true;
  ASSERT_EQ(tsytest::RunCommand(PitchBendProc, *doc, request), 0);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  const std::vector<uint32_t>& block = tsyhost::LastPresetOutcome().block;
  ASSERT_EQ(block.size(), 34u);
  EXPECT_EQ(block[0], 12u);
  EXPECT_EQ(block[1], 3u);
  EXPECT_EQ(block[4], 250u);
  EXPECT_EQ(block[5], 100u);
  EXPECT_LT(doc->length(), 20000u);
}

}  // namespace
