// The gain engine: gate machine, the three gain paths of a block, block
// boundaries at zero crossings, channel order, cancel and failure paths.
#include "effects/dynamics/gain_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// ---------------------------------------------------------------------------
// Gate machine

struct GateCase {
  const char* what;
  int32_t state;
  GateTimers before;
  int32_t peak;
  int32_t n;
  int32_t expectedState;
  GateTimers expected;
};

TEST(AdvanceGateState, Transitions) {
  const GateCase cases[] = {
      {"closed, peak at the open level opens", GATE_CLOSED, {7, 0}, 1000, 20, GATE_OPENING, {20, 0}},
      {"closed, peak just below stays", GATE_CLOSED, {7, 0}, 999, 20, GATE_CLOSED, {7, 0}},
      {"opening, not long enough", GATE_OPENING, {20, 0}, 900, 20, GATE_OPENING, {40, 0}},
      {"opening, attack reached", GATE_OPENING, {40, 0}, 900, 10, GATE_OPEN, {50, 0}},
      {"opening, peak at the close level", GATE_OPENING, {20, 0}, 850, 20, GATE_CLOSED, {40, 0}},
      {"opening, low peak wins over attack", GATE_OPENING, {100, 0}, 0, 20, GATE_CLOSED, {120, 0}},
      {"open, peak at the close level", GATE_OPEN, {0, 5}, 850, 20, GATE_CLOSING, {0, 20}},
      {"open, peak above the close level", GATE_OPEN, {0, 5}, 851, 20, GATE_OPEN, {0, 5}},
      {"closing, loud again", GATE_CLOSING, {0, 20}, 1000, 10, GATE_OPEN, {0, 30}},
      {"closing, hold reached", GATE_CLOSING, {0, 20}, 900, 10, GATE_CLOSED, {0, 30}},
      {"closing, hold not reached", GATE_CLOSING, {0, 0}, 900, 10, GATE_CLOSING, {0, 10}},
  };
  for (const GateCase& c : cases) {
    // Opens at 1000, starts closing at 850; 50 samples to open, 30 to close.
    GateControl control{30, 50, 70, 1000, 850, c.state, 20};
    GateTimers timers = c.before;
    AdvanceGateState(&control, &timers, c.peak, c.n);
    EXPECT_EQ(control.gateState, c.expectedState) << c.what;
    EXPECT_EQ(timers.opening, c.expected.opening) << c.what;
    EXPECT_EQ(timers.closing, c.expected.closing) << c.what;
  }
}

// ---------------------------------------------------------------------------
// One block's gain

GainState UnityState() {
  GainState s{};
  s.ratio = 1.0;
  s.curveThreshold = 1;
  s.closedGain = 0.0;
  s.currentGain = 0.0;
  s.gainCeiling = 1.0;
  s.openingCoeff = 1.0;
  s.releaseCoeff = 1.0;
  s.openCoeff = 1.0;
  s.outputGain = 1.0;
  return s;
}

GateControl Control(int32_t state, int32_t attack, int32_t release) {
  return GateControl{0, attack, release, 1000, 850, state, 20};
}

// Runs ApplyBlockGain on the samples of a mono sound and answers them.
std::vector<int16_t> ApplyBlock(const std::vector<int16_t>& in, const GateControl& control, GainState* state,
                                int32_t peak) {
  auto doc = MakeSound(1000, 1, in);
  std::vector<int32_t> buffer(in.begin(), in.end());
  ApplyBlockGain(doc->sound(), buffer.data(), &control, state, 0, static_cast<uint32_t>(in.size()), peak, 0);
  FlushBuffer(doc->sound());
  return Samples(*doc);
}

const std::vector<int16_t> kBlock = {1000, 1000, -999, -999, 1000, 1000, 1000, 1000, 1000, 1000};

TEST(ApplyBlockGain, IntegerRampThenConstantGain) {
  // g 0 -> 0.5 over 4 samples: k = trunc(4 / 0.5) = 8, m = 0, 1, 2, 3.
  GainState state = UnityState();
  state.openingCoeff = 0.5;
  const auto out = ApplyBlock(kBlock, Control(GATE_OPENING, 4, 99), &state, 1000);
  const std::vector<int16_t> expected = {0, 125, -249, -374, 500, 500, 500, 500, 500, 500};
  EXPECT_EQ(out, expected);
  EXPECT_DOUBLE_EQ(state.currentGain, 0.5);
}

TEST(ApplyBlockGain, RampLongerThanBlockSpansTheBlock) {
  // Ramp length 20 > 10 samples: N = 10, k = trunc(10 / 0.5) = 20, m = 0..9.
  GainState state = UnityState();
  state.openingCoeff = 0.5;
  const auto out = ApplyBlock(kBlock, Control(GATE_OPENING, 20, 99), &state, 1000);
  const std::vector<int16_t> expected = {0, 50, -99, -149, 200, 250, 300, 350, 400, 450};
  EXPECT_EQ(out, expected);
}

TEST(ApplyBlockGain, SteepRampUsesFloatingPointAndClamps) {
  // Output gain 4: S = 0, E = 4 over 3 samples; k = trunc(3 / 4) = 0, so the
  // gain runs 0, 4/3, 8/3 and then holds at Em = 4000 thousandths.
  GainState state = UnityState();
  state.gainCeiling = 10.0;
  state.outputGain = 4.0;
  std::vector<int16_t> in = kBlock;
  in[2] = 1000;
  in[5] = 10000;
  in[6] = -10000;
  const auto out = ApplyBlock(in, Control(GATE_OPEN, 3, 99), &state, 1000);
  const std::vector<int16_t> expected = {0, 1333, 2666, -3996, 4000, 32767, -32768, 4000, 4000, 4000};
  EXPECT_EQ(out, expected);
  EXPECT_DOUBLE_EQ(state.currentGain, 1.0);
}

TEST(ApplyBlockGain, SmallChangeIsConstantGainWithoutRamp) {
  // 0.9998 -> 0.9999: below 0.0005, so Em = trunc(999.9) = 999 everywhere.
  GainState state = UnityState();
  state.currentGain = 0.9998;
  state.openCoeff = 0.5;
  const auto out = ApplyBlock(kBlock, Control(GATE_OPEN, 4, 99), &state, 1000);
  const std::vector<int16_t> expected = {999, 999, -998, -998, 999, 999, 999, 999, 999, 999};
  EXPECT_EQ(out, expected);
}

TEST(ApplyBlockGain, EndGainBelowSilenceIsExactZero) {
  // 0.5 -> 0.00005: written as 0; the ramp falls m = 4, 3, 2, 1 over k = 8.
  GainState state = UnityState();
  state.currentGain = 0.5;
  state.releaseCoeff = 0.9999;
  const auto out = ApplyBlock(kBlock, Control(GATE_CLOSED, 99, 4), &state, 1000);
  const std::vector<int16_t> expected = {500, 375, -249, -124, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(state.currentGain, 0.0);
}

TEST(ApplyBlockGain, GainByGateState) {
  struct Case {
    int32_t gate;
    int16_t expected;  // 1000 times the new gain, no ramp
  };
  // From g = 0 with target 1.0: opening 0.1, release 0.25, open 0.5; the
  // closed gate approaches the closed gain 0.4 instead.
  for (const Case& c :
       {Case{GATE_CLOSED, 100}, Case{GATE_OPENING, 100}, Case{GATE_OPEN, 500}, Case{1, 500}, Case{GATE_CLOSING, 250}}) {
    GainState state = UnityState();
    state.closedGain = 0.4;
    state.openingCoeff = 0.1;
    state.releaseCoeff = 0.25;
    state.openCoeff = 0.5;
    const auto out = ApplyBlock(Constant(4, 1000), Control(c.gate, 0, 0), &state, 1000);
    EXPECT_EQ(out, Constant(4, c.expected)) << "gate state " << c.gate;
  }
}

TEST(ApplyBlockGain, TargetFromRatioAndThreshold) {
  // T = 1000, R = 2, P = 9000: 1000 x (9000 / 1000)^(1/2) / 9000 = 1/3.
  GainState state = UnityState();
  state.ratio = 2.0;
  state.curveThreshold = 1000;
  state.closedGain = 0.25;
  auto out = ApplyBlock(Constant(4, 1000), Control(GATE_OPEN, 0, 0), &state, 9000);
  EXPECT_EQ(out, Constant(4, 333));

  // The ceiling limits the target.
  state = UnityState();
  state.ratio = 2.0;
  state.curveThreshold = 1000;
  state.gainCeiling = 0.125;
  out = ApplyBlock(Constant(4, 1000), Control(GATE_OPEN, 0, 0), &state, 9000);
  EXPECT_EQ(out, Constant(4, 125));

  // A silent block skips the curve: the target is the closed gain.
  state = UnityState();
  state.ratio = 2.0;
  state.curveThreshold = 1000;
  state.closedGain = 0.25;
  out = ApplyBlock(Constant(4, 1000), Control(GATE_OPEN, 0, 0), &state, 0);
  EXPECT_EQ(out, Constant(4, 250));
}

// ---------------------------------------------------------------------------
// Whole runs

// A gate that never opens and a closed gain of 1 reached by halves: block b
// of a channel gets the constant gain 1 - 0.5^(b + 1), so the output shows
// where each block starts.
void BlockMarkerRecords(GateControl* control, GainState* state, int32_t minBlock) {
  *control = GateControl{0, 0, 0, 40000, 0, GATE_CLOSED, minBlock};
  *state = UnityState();
  state->closedGain = 1.0;
  state->releaseCoeff = 0.5;
}

// Em of block b: 500, 750, 875, 937, 968, ...
int16_t BlockMarker(int b) {
  double g = 0.0;
  for (int i = 0; i <= b; ++i) g = 1.0 * 0.5 + g * 0.5;
  return static_cast<int16_t>(static_cast<int64_t>(g * 1000.0));
}

TEST(RunGainEngine, SignalWithoutZeroCrossingIsCutInto30msBlocks) {
  // 1000 Hz: blocks of at most 30 samples.
  auto doc = MakeSound(1000, 1, Constant(75, 1000));
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, 75, "Test"), 0);
  const auto expected =
      Concat(Concat(Constant(30, BlockMarker(0)), Constant(30, BlockMarker(1))), Constant(15, BlockMarker(2)));
  EXPECT_EQ(Samples(*doc), expected);
}

TEST(RunGainEngine, BlockEndsAtFirstNegativeSampleAfterMinimumLength) {
  std::vector<int16_t> in = Constant(70, 1000);
  in[10] = -1000;  // a crossing before the minimum of 20: the block goes on
  in[24] = -1000;  // the first crossing after it: the block's last sample
  auto doc = MakeSound(1000, 1, in);
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, 70, "Test"), 0);
  std::vector<int16_t> expected;
  for (int i = 0; i < 70; ++i) {
    const int block = i < 25 ? 0 : (i < 55 ? 1 : 2);
    expected.push_back(static_cast<int16_t>(in[i] / 1000 * BlockMarker(block)));
  }
  EXPECT_EQ(Samples(*doc), expected);
}

TEST(RunGainEngine, RangeShorterThanMinimumIsOneBlock) {
  std::vector<int16_t> in = {1000, -1000, 1000, -1000, 1000, -1000};
  auto doc = MakeSound(1000, 1, in);
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, 6, "Test"), 0);
  EXPECT_EQ(Samples(*doc), (std::vector<int16_t>{500, -500, 500, -500, 500, -500}));
}

TEST(RunGainEngine, StereoRunsChannelAfterChannelCarryingThePreviousSample) {
  // Minimum block 1: a block ends at every negative-going crossing. Channel
  // 0 ends negative; channel 1 starts negative, which is no crossing when
  // the previous sample is carried over, so channel 1 is one block. Both
  // channels start from gain 0 with the gate closed: the first block of each
  // gets 0.5.
  const std::vector<int16_t> left = {1000, 1000, 1000, -1000};
  const std::vector<int16_t> right = {-1000, -1000, 1000, 1000};
  auto doc = MakeSound(1000, 2, Interleave(left, right));
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 1);
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, 4, "Test"), 0);
  EXPECT_EQ(Channel(*doc, 0), (std::vector<int16_t>{500, 500, 500, -500}));
  EXPECT_EQ(Channel(*doc, 1), (std::vector<int16_t>{-500, -500, 500, 500}));
}

TEST(RunGainEngine, OneSelectedChannelLeavesTheOtherAlone) {
  const std::vector<int16_t> left = Constant(10, 1000);
  const std::vector<int16_t> right = Constant(10, 2000);
  auto doc = MakeSound(1000, 2, Interleave(left, right));
  doc->SetChannelSelect(1);
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, 10, "Test"), 0);
  EXPECT_EQ(Channel(*doc, 0), left);
  EXPECT_EQ(Channel(*doc, 1), Constant(10, 1000));
}

TEST(RunGainEngine, ProcessesOnlyTheGivenRange) {
  auto doc = MakeSound(1000, 1, Constant(40, 1000));
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 10, 20, "Test"), 0);
  const auto expected = Concat(Concat(Constant(10, 1000), Constant(20, BlockMarker(0))), Constant(10, 1000));
  EXPECT_EQ(Samples(*doc), expected);
}

TEST(RunGainEngine, UndoCancelChangesNothing) {
  auto doc = MakeSound(1000, 1, Constant(40, 1000));
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  EXPECT_EQ(Samples(*doc), Constant(40, 1000));
  tsytest::ExpectDeclinedUndoChangesNothing(
      *doc, [&] { return RunGainEngine(doc->sound(), &control, &state, 0, 40, "Test"); });
}

TEST(RunGainEngine, UndoRecordCoversTheRange) {
  auto doc = MakeSound(1000, 2, Constant(80, 1000));
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  const size_t before = doc->UndoCount();
  ASSERT_EQ(RunGainEngine(doc->sound(), &control, &state, 5, 30, "Noise Gate"), 0);
  ASSERT_EQ(doc->UndoCount(), before + 1);
  EXPECT_EQ(doc->UndoText(doc->UndoCount() - 1), "Noise Gate");
  const auto records = doc->UndoRecords(doc->UndoCount() - 1);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, 2u);
  EXPECT_EQ(records.back().start, 10u);
  EXPECT_EQ(records.back().count, 60u);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), Constant(80, 1000));
}

TEST(RunGainEngine, LowMemoryAnswersMinusOne) {
  auto doc = MakeSound(1000, 1, Constant(40, 1000));
  doc->SetUndoAnswers(1, 0);  // no undo data, so the next allocation is the buffer
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  tsyhost::FailGlobalAllocAfter(1);
  EXPECT_EQ(RunGainEngine(doc->sound(), &control, &state, 0, 40, "Test"), -1);
  tsyhost::FailGlobalAllocAfter(0);
  EXPECT_EQ(Samples(*doc), Constant(40, 1000));
}

TEST(RunGainEngine, CancelKeepsTheBlocksWritten) {
  // The bar is first updated before the twelfth block; a cancel there keeps
  // eleven blocks of 30 samples.
  auto doc = MakeSound(1000, 1, Constant(600, 1000));
  doc->SetUndoAnswers(1, 0);  // no undo data: its progress calls would count too
  GateControl control;
  GainState state;
  BlockMarkerRecords(&control, &state, 20);
  const int32_t result =
      tsytest::RunCancelledAfter(1, [&] { return RunGainEngine(doc->sound(), &control, &state, 0, 600, "Test"); });
  EXPECT_EQ(result, 1);
  const auto out = Samples(*doc);
  for (int i = 0; i < 330; ++i) ASSERT_EQ(out[i], BlockMarker(i / 30)) << i;
  for (int i = 330; i < 600; ++i) ASSERT_EQ(out[i], 1000) << i;
}

}  // namespace
