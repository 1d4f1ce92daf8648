// The frame's small shared parts: host memory blocks, the selection and
// channel plan read from the record, and the conversions to a 16-bit sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "frame/dsp.h"
#include "frame/host_block.h"
#include "frame/records.h"
#include "frame/selection.h"
#include "host/faults.h"

namespace {

// Block counts are compared with the count at the start, so blocks that live elsewhere in the
// process do not matter. The inner braces end the block's life before the last check.
TEST(HostBlockTest, HoldsZeroedMemoryUntilItGoesOutOfScope) {
  const size_t before = tsyhost::LiveGlobalBlocks();
  {
    const HostBlock block = HostBlock::Allocate(64 * sizeof(int32_t));
    // Stops the test here on a failed allocation, as the loop below would read through a null
    // pointer.
    ASSERT_TRUE(block);
    EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before + 1);
    const int32_t* data = block.as<int32_t>();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(data[i], 0) << i;
  }
  EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before);
}

// Two blocks are allocated and one is left after the second move. The moved-from objects hold
// nothing, so at the end of the scope only third has something to free, and the count falls back
// to where it began.
TEST(HostBlockTest, AMoveHandsTheBlockOnAndFreesItOnce) {
  const size_t before = tsyhost::LiveGlobalBlocks();
  {
    HostBlock first = HostBlock::Allocate(16);
    void* data = first.data();
    HostBlock second = std::move(first);
    // Reading first after the move is intended: being empty is part of what HostBlock promises.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.data(), data);
    HostBlock third = HostBlock::Allocate(16);
    third = std::move(second);  // the block third held is freed here
    EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before + 1);
    EXPECT_EQ(third.data(), data);
  }
  EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before);
}

TEST(HostBlockTest, AFailedAllocationHoldsNothing) {
  const size_t before = tsyhost::LiveGlobalBlocks();
  // Makes the next allocation fail. The setting is global, so it is switched off again right after
  // the call, before any check runs.
  tsyhost::FailAllocationAt(1);
  const HostBlock block = HostBlock::Allocate(16);
  tsyhost::FailAllocationAt(0);
  EXPECT_FALSE(block);
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before);
}

// The count is checked while block is still in scope, so it is Free that releases the memory and
// not the destructor.
TEST(HostBlockTest, FreeReleasesBeforeTheScopeEnds) {
  const size_t before = tsyhost::LiveGlobalBlocks();
  HostBlock block = HostBlock::Allocate(16);
  block.Free();
  EXPECT_FALSE(block);
  EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before);
  block.Free();  // a second Free does nothing
  EXPECT_EQ(tsyhost::LiveGlobalBlocks(), before);
}

struct SelectionCase {
  int32_t selStart;
  int32_t selEnd;
  // Empty when the two ends select nothing.
  std::optional<std::pair<uint32_t, uint32_t>> frames;  // first, count
};

// Both ends belong to the range, so the count is end - start + 1: 10 to 19 gives 10 frames and 0
// to 0 gives one. A start of -1 or an end before the start gives none. The widest case, 0 to
// 2147483647, has 2147483648 frames, one more than int32_t holds, so the count must be unsigned.
TEST(SelectedFramesTest, TheInclusiveRangeOrNone) {
  const SelectionCase cases[] = {
      {-1, 5, std::nullopt},         {3, 2, std::nullopt},
      {-1, -1, std::nullopt},        {0, 0, std::pair{0u, 1u}},
      {10, 19, std::pair{10u, 10u}}, {0, std::numeric_limits<int32_t>::max(), std::pair{0u, 2147483648u}},
  };
  for (const SelectionCase& c : cases) {
    SoundData sound{};
    sound.selStart = c.selStart;
    sound.selEnd = c.selEnd;
    const std::optional<FrameRange> range = SelectedFrames(&sound);
    ASSERT_EQ(range.has_value(), c.frames.has_value()) << c.selStart << ".." << c.selEnd;
    // Neither side has a range here, as the check above made sure, so there is nothing more to
    // compare.
    if (!range) continue;
    EXPECT_EQ(range->first, c.frames->first) << c.selStart << ".." << c.selEnd;
    EXPECT_EQ(range->frames, c.frames->second) << c.selStart << ".." << c.selEnd;
  }
}

// The selection 5 to 9 is set to show that it has no influence on the result.
TEST(SelectedFramesTest, WholeSoundIsEveryFrame) {
  SoundData sound{};
  sound.length = 1234;
  sound.selStart = 5;
  sound.selEnd = 9;
  const std::optional<FrameRange> range = WholeSound(&sound);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 0u);
  EXPECT_EQ(range->frames, 1234u);
}

TEST(PlanChannelsTest, BothOnlyOnAStereoSoundWithBothSelected) {
  struct Case {
    uint32_t channels;
    int32_t channelSelect;
    bool both;
    uint32_t channel;
  };
  // A mono sound gives channel 0 whatever the choice, even for 1 and 2. On a stereo sound 0 and 1
  // pick that channel alone, and 2 picks both, with channel 0 in the plan.
  const Case cases[] = {
      {1, 0, false, 0}, {1, 1, false, 0}, {1, 2, false, 0}, {2, 0, false, 0}, {2, 1, false, 1}, {2, 2, true, 0},
  };
  for (const Case& c : cases) {
    SoundData sound{};
    sound.channels = c.channels;
    sound.channelSelect = c.channelSelect;
    const ChannelPlan plan = PlanChannels(&sound);
    EXPECT_EQ(plan.both, c.both) << c.channels << " channels, choice " << c.channelSelect;
    EXPECT_EQ(plan.channel, c.channel) << c.channels << " channels, choice " << c.channelSelect;
  }
}

// Values at the limits pass unchanged, and those beyond stop at the nearest limit instead of
// wrapping round.
TEST(SampleConversionTest, ClampToSample) {
  EXPECT_EQ(dsp::ClampToSample(123), 123);
  EXPECT_EQ(dsp::ClampToSample(-123), -123);
  EXPECT_EQ(dsp::ClampToSample(32767), 32767);
  EXPECT_EQ(dsp::ClampToSample(40000), 32767);
  EXPECT_EQ(dsp::ClampToSample(-32768), -32768);
  EXPECT_EQ(dsp::ClampToSample(-40000), -32768);
}

// Rounding down would turn -1.9 into -2, but here it must be -1. 32767.9 loses its fraction and
// just fits, while 40000.5 is held at the limit.
TEST(SampleConversionTest, TruncateToSampleCutsTowardZero) {
  EXPECT_EQ(dsp::TruncateToSample(1.9), 1);
  EXPECT_EQ(dsp::TruncateToSample(-1.9), -1);
  EXPECT_EQ(dsp::TruncateToSample(32767.9), 32767);
  EXPECT_EQ(dsp::TruncateToSample(40000.5), 32767);
  EXPECT_EQ(dsp::TruncateToSample(-40000.0), -32768);
}

// The half takes the sign of the value before the fraction is cut: -2.4999 becomes -2.9999 and
// then -2, and 32766.6 becomes 32767.1 and then 32767. A NaN gives silence, not a limit.
TEST(SampleConversionTest, AddHalfToSampleRoundsHalvesAwayFromZero) {
  EXPECT_EQ(dsp::AddHalfToSample(1.5), 2);
  EXPECT_EQ(dsp::AddHalfToSample(-1.5), -2);
  EXPECT_EQ(dsp::AddHalfToSample(2.4999), 2);
  EXPECT_EQ(dsp::AddHalfToSample(-2.4999), -2);
  EXPECT_EQ(dsp::AddHalfToSample(32766.6), 32767);
  EXPECT_EQ(dsp::AddHalfToSample(-32767.6), -32768);
  EXPECT_EQ(dsp::AddHalfToSample(std::nan("")), 0);
  // 0.5 - 2^-54 plus 0.5 is 1 - 2^-54, halfway between two doubles: the
  // sum rounds to 1.0 before the truncation.
  EXPECT_EQ(dsp::AddHalfToSample(0.49999999999999994), 1);
}

// Halves go away from zero here too, up to both ends of the range: 32766.5 gives 32767 and
// -32767.5 gives -32768. 1e9 is held at the upper limit.
TEST(SampleConversionTest, RoundToSampleRoundsExactly) {
  EXPECT_EQ(dsp::RoundToSample(2.5), 3);
  EXPECT_EQ(dsp::RoundToSample(-2.5), -3);
  EXPECT_EQ(dsp::RoundToSample(2.4999), 2);
  EXPECT_EQ(dsp::RoundToSample(32766.5), 32767);
  EXPECT_EQ(dsp::RoundToSample(-32767.5), -32768);
  EXPECT_EQ(dsp::RoundToSample(1e9), 32767);
  EXPECT_EQ(dsp::RoundToSample(std::nan("")), 0);
  // Unlike AddHalfToSample, no addition rounds first.
  EXPECT_EQ(dsp::RoundToSample(0.49999999999999994), 0);
}

}  // namespace
