// Auto Trim/Crop: the four functions on small fixtures at 1,000 Hz (a
// millisecond is a frame, a 100 ms block 100 frames); -40 dB is 1 % of full
// scale, a level of 327 in 16-bit terms. Expected frames, lengths and
// regions are worked out by hand from the trimming rules.
#include "tools/auto_trim_crop/auto_trim_crop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/module.h"
#include "host/document.h"
#include "host/faults.h"
#include "host/session.h"
#include "tests/support/module_support.h"
#include "tools/auto_region/add_region.h"

namespace {

using tsytest::MakeDocument;

// An inclusive frame range, as in the region list. The unnamed namespace keeps it apart from a
// type of the same name in another test file.
struct Span {
  uint32_t first, last;
  bool operator==(const Span&) const = default;
};

void PrintTo(const Span& span, std::ostream* out) { *out << "[" << span.first << ", " << span.last << "]"; }

std::vector<Span> Regions(tsyhost::Document& document) {
  std::vector<Span> spans;
  for (const tsyhost::Region& region : document.regions()) spans.push_back({region.first, region.last});
  return spans;
}

// Adds a region together with a playlist entry that plays it. The index is taken after the
// push_back, hence size - 1.
void AddHostRegion(tsyhost::Document& document, uint32_t first, uint32_t last) {
  tsyhost::Region region;
  region.first = first;
  region.last = last;
  region.name = "Mine";
  document.regions().push_back(region);
  document.playlist().push_back(static_cast<uint32_t>(document.regions().size() - 1));
}

// Frames [from, to) of a mono sound set to value.
void Fill(std::vector<int16_t>& samples, size_t from, size_t to, int16_t value) {
  for (size_t k = from; k < to; ++k) samples[k] = value;
}

// The range is half-open and counts samples, not frames: on a stereo sound, 40 to 80 means frames
// 20 .. 39.
std::vector<int16_t> Slice(const std::vector<int16_t>& samples, size_t from, size_t to) {
  return {samples.begin() + static_cast<std::ptrdiff_t>(from), samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

tsyhost::PresetRequest Request(int32_t function, int32_t fadeIn, int32_t fadeOut,
                               std::vector<std::pair<std::string, std::string>> more = {}) {
  tsyhost::PresetRequest request = tsytest::AcceptPreset("");
  // The two levels are not set here and come from the preset. Fades are in milliseconds, so at
  // 1,000 Hz a fade of 10 is 10 frames. Fields in more are appended after these three.
  request.sets = {{"trimFunction", std::to_string(function)},
                  {"fadeInMs", std::to_string(fadeIn)},
                  {"fadeOutMs", std::to_string(fadeOut)}};
  request.sets.insert(request.sets.end(), more.begin(), more.end());
  return request;
}

class AutoTrimCropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No test here writes this file, so message 3 returns the module to its default whatever limit
    // was set before.
    tsyhost::SetIniPath(dir_.path() + "/absent.ini");
    TessalyPlugIn(3, 0, 0, 0);  // the default region limit
  }
  // The cancel tests arm a countdown in state that outlives the fixture; left armed, it could stop
  // a command in a later test.
  void TearDown() override {
    tsyhost::CancelAfterUpdates(0);
    tsyhost::ClearCancel();
  }
  tsytest::TempDir dir_;
};

TEST(AutoTrimCropValidate, ClampsEveryField) {
  struct Case {
    TrimParams in, out;
  };
  // The ranges are trimFunction 0 .. 3, both levels -8000 .. 0 (hundredths of a decibel), both
  // fades 0 .. 100, minSilence 1 .. 30 and minTail 0 .. 48000. minTail is unsigned, so 0xFFFFFFFF
  // clamps to the upper limit and not to 0.
  const Case cases[] = {
      {{0, -4000, -4000, 20, 20, 0, 0}, {0, -4000, -4000, 20, 20, 1, 0}},  // the defaults row
      {{-1, -9000, 5, -1, 101, 31, 48001}, {0, -8000, 0, 0, 100, 30, 48000}},
      {{4, 1, -8001, 101, -5, -3, 0xFFFFFFFFu}, {3, 0, -8000, 100, 0, 1, 48000}},
  };
  for (const Case& c : cases) {
    TrimParams block = c.in;
    EXPECT_EQ(ValidateAutoTrimCrop(nullptr, &block), 1);
    EXPECT_EQ(block.trimFunction, c.out.trimFunction);
    EXPECT_EQ(block.attackLevel, c.out.attackLevel);
    EXPECT_EQ(block.releaseLevel, c.out.releaseLevel);
    EXPECT_EQ(block.fadeInMs, c.out.fadeInMs);
    EXPECT_EQ(block.fadeOutMs, c.out.fadeOutMs);
    EXPECT_EQ(block.minSilence, c.out.minSilence);
    EXPECT_EQ(block.minTail, c.out.minTail);
  }
}

// Every field shown in its control and read back from it unchanged.
TEST_F(AutoTrimCropTest, DialogControlsGiveBackTheBlock) {
  auto document = MakeDocument(tsytest::Constant(100, 1, 0), 1);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Phrase concatenator 2");
  request.action = tsyhost::PresetRequest::Action::Capture;
  // trimFunction and releaseLevel are left to the preset, which supplies the 2 and the -4602 in
  // the expected block. Negative levels appear there as unsigned 32-bit words, hence the casts.
  request.sets = {
      {"attackLevel", "-3204"}, {"fadeInMs", "7"}, {"fadeOutMs", "55"}, {"minSilence", "15"}, {"minTail", "12345"}};
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, request), -1);
  const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.dialogId, 24u);
  const std::vector<uint32_t> expected = {2,    static_cast<uint32_t>(-3204), static_cast<uint32_t>(-4602), 7, 55, 15,
                                          12345};
  EXPECT_EQ(outcome.block, expected);
  EXPECT_EQ(outcome.builtinPresets.size(), 5u);
}

// A user preset with a release level of 0 dB comes back as it was saved.
TEST_F(AutoTrimCropTest, UserPresetsKeepEveryField) {
  const std::string previousStore = tsyhost::PresetStorePath();
  // Points the host at a store in the temporary directory, so that saving "Mine" leaves the
  // previous store alone; its path is put back at the end.
  tsyhost::SetPresetStorePath(dir_.path() + "/store.presets");
  // Seven words in field order, the count that LoadUserPreset is given below. The 0 in third place
  // is the release level, a real value at the top of its range that must not be taken for an
  // absent one.
  const std::vector<uint32_t> block = {0, static_cast<uint32_t>(-3000), 0, 5, 6, 7, 8};
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset(kAutoTrimCropName, "Mine", kAutoTrimCropFormat, block, &error)) << error;
  std::vector<uint32_t> loaded;
  ASSERT_TRUE(tsyhost::LoadUserPreset(kAutoTrimCropName, "Mine", kAutoTrimCropFormat, 7, &loaded, &error)) << error;
  EXPECT_EQ(loaded, block);
  tsyhost::SetPresetStorePath(previousStore);
}

TEST(AutoTrimCropLevels, MinusFortyDecibelsIs327) {
  // 10^(-40/20) = 1 %: 1000 thousandths of a percent x 0.32767.
  EXPECT_EQ(TsGetPercentFromdB(-4000, 3, 2, -8000), 1000);
  // Levels go in as hundredths of a decibel and come out as thousandths of a percent, so 0 dB is
  // 100000. At the floor of -8000 the result is 0, although 10^(-80/20) would be 0.01 %, or 10.
  EXPECT_EQ(TsGetPercentFromdB(0, 3, 2, -8000), 100000);
  EXPECT_EQ(TsGetPercentFromdB(-8000, 3, 2, -8000), 0);
}

// Without fades function 0 keeps the attack frame through the release
// frame and what lies outside the selection; function 1 keeps only them.
TEST_F(AutoTrimCropTest, EdgesWithoutFadesKeepAttackToReleaseBitForBit) {
  std::vector<int16_t> samples(200, 0);
  Fill(samples, 0, 50, 5000);  // outside the selection
  // The size grows from 470 to 519 with alternating sign, so each frame has its own value and a
  // cut that is one frame off shows up. All of them are above the level of 327.
  for (size_t k = 70; k < 120; ++k) samples[k] = static_cast<int16_t>(k % 2 == 0 ? 400 + k : -400 - k);
  // 100 is below 327, but the search looks for the first and the last loud frame, so a quiet frame
  // between them does not split the part.
  samples[75] = 100;  // below the level inside the sounding part: kept
  Fill(samples, 150, 200, 7000);
  struct Case {
    int32_t function;
    std::vector<int16_t> expected;
  };
  // The sounding part has 50 frames. Function 0 joins it to the 50 frames on each side of the
  // selection, 150 in all; function 1 leaves just the 50.
  const Case cases[] = {
      {0, Join({Slice(samples, 0, 50), Slice(samples, 70, 120), Slice(samples, 150, 200)})},
      {1, Slice(samples, 70, 120)},
  };
  for (const Case& c : cases) {
    auto document = MakeDocument(samples, 1, 1000);
    document->Select(50, 149);
    tsytest::MessageCapture messages;
    EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(c.function, 0, 0)), 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(document->length(), c.expected.size()) << c.function;
    EXPECT_EQ(tsytest::ReadAll(*document), c.expected) << c.function;
    EXPECT_EQ(document->sound()->resultFlags & 7u, 7u);
  }
}

TEST_F(AutoTrimCropTest, FadesRampTheFramesAroundTheKeptPart) {
  // 300 (below the level) around 10000 at 40 .. 79: a = 40, r = 79; the
  // fade-in covers 30 .. 39, the fade-out 79 .. 88; 0 .. 29 and 89 .. 119 go.
  std::vector<int16_t> samples(120, 300);
  Fill(samples, 40, 80, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(0, 10, 10)), 0);
  std::vector<int16_t> expected = Slice(samples, 30, 89);
  double gain = 0.0;
  // The gain is summed in steps of 0.1 and the product truncated, and that order matters: eight
  // steps add up to slightly less than 0.8, so 300 gives 239 and not 240. Computing i / 10.0 would
  // expect the wrong sample.
  for (size_t i = 0; i < 10; ++i, gain += 0.1) expected[i] = static_cast<int16_t>(std::trunc(300 * gain));
  gain = 1.0;
  // Index 49 is frame 79, the last loud one, which keeps its full 10000 at gain 1.0. Index 50 is
  // frame 80, where 300 x 0.9 gives 270.
  for (size_t i = 49; i < 59; ++i, gain -= 0.1) expected[i] = static_cast<int16_t>(std::trunc(expected[i] * gain));
  EXPECT_EQ(expected[49], 10000);
  EXPECT_EQ(expected[50], 270);
  EXPECT_EQ(tsytest::ReadAll(*document), expected);
}

TEST_F(AutoTrimCropTest, FadeInStartsAtTheSelectionWhenTheAttackIsTooEarly) {
  // The attack at 5 lies less than 10 frames in: the fade-in covers 0 .. 9,
  // over the sound itself.
  std::vector<int16_t> samples(60, 0);
  Fill(samples, 5, 40, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  // A fade of 10 frames ending before frame 5 would have to start at -5, so it starts at the
  // selection start instead. Frame 5, already loud, comes out as 10000 x 0.5 = 5000.
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(0, 10, 0)), 0);
  const std::vector<int16_t> all = tsytest::ReadAll(*document);
  ASSERT_EQ(all.size(), 40u);  // 0 .. 39, nothing cut before
  double gain = 0.0;
  for (size_t i = 0; i < 10; ++i, gain += 0.1) {
    EXPECT_EQ(all[i], static_cast<int16_t>(std::trunc(samples[i] * gain))) << i;
  }
  EXPECT_EQ(Slice(all, 10, 40), Slice(samples, 10, 40));
}

TEST_F(AutoTrimCropTest, ThresholdNeverReachedChangesNothing) {
  // 300 is just below the level of 327, so no frame qualifies. The command says so and returns 0,
  // not -1, with the sound unchanged even for function 1.
  const std::vector<int16_t> samples(100, 300);
  auto document = MakeDocument(samples, 1, 1000);
  tsytest::MessageCapture messages;
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(1, 0, 0)), 0);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first, "The specified threshold level was not detected.");
  EXPECT_EQ(messages.messages()[0].second, 64u);
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
}

TEST_F(AutoTrimCropTest, ListsFollowBothCutsAndUndoRestoresEverything) {
  std::vector<int16_t> samples(120, 0);
  Fill(samples, 30, 90, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  AddHostRegion(*document, 40, 60);    // in the kept part: moves back by the 30 frames cut before
  AddHostRegion(*document, 100, 110);  // in the tail cut: removed
  AddHostRegion(*document, 10, 50);    // loses its head
  // The third and fourth values are the loop's start and end. Both lie in the kept part, so they
  // move back by 30, to 5 and 50.
  document->SetLoops({{0, 0, 35, 80, 0, 0}});
  document->sound()->resultFlags = 0;
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(0, 0, 0)), 0);
  EXPECT_EQ(document->length(), 60u);
  // The region 10 .. 50 loses frames 10 .. 29 and keeps 30 .. 50, which the cut moves to 0 .. 20.
  // The order of the list is kept, so the result is not sorted by start.
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{10, 30}, {0, 20}}));
  ASSERT_EQ(document->loops().size(), 1u);
  EXPECT_EQ(document->loops()[0].start, 5u);
  EXPECT_EQ(document->loops()[0].end, 50u);
  EXPECT_EQ(document->sound()->resultFlags & 0x47u, 0x47u);  // 7 and the regions bit

  ASSERT_GE(document->UndoCount(), 1u);
  EXPECT_EQ(document->UndoText(document->UndoCount() - 1), "Auto Trim/Crop");
  std::string error;
  // One undo step has to bring back the samples, the removed region and the loop positions
  // together, since both cuts belong to one entry.
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{40, 60}, {100, 110}, {10, 50}}));
  EXPECT_EQ(document->loops()[0].start, 35u);
}

TEST_F(AutoTrimCropTest, EdgeUndoListScalesTheRecordsBeforeTheWholeSoundRecord) {
  // Stereo, left loud at 30 .. 59, fades of 10 frames: a = 30, f1 = 20,
  // r = 59, g2 = 69; A = 0 .. 19 (20 frames), B = 69 .. 99 (31 frames).
  std::vector<int16_t> samples(2 * 100, 0);
  // The right channel stays silent, so the edges come from the left alone, yet both channels are
  // cut at the same frames.
  for (size_t k = 30; k < 60; ++k) samples[2 * k] = 10000;
  auto document = MakeDocument(samples, 2, 1000);
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(0, 10, 10)), 0);
  EXPECT_EQ(document->length(), 49u);
  const std::vector<UndoRecord> records = document->UndoRecords(document->UndoCount() - 1);
  // The entry may begin with other records, so the test compares the last nine and needs at least
  // that many before it steps back from the end.
  ASSERT_GE(records.size(), 9u);
  const std::vector<UndoRecord> tail(records.end() - 9, records.end());
  // The first four count samples: A is 0 and 20 x 2 = 40, B is 69 x 2 = 138 and 31 x 2 = 62. After
  // {15, 4, 0} the two cuts are in frames. The last two are the fades in the shortened sound,
  // again in samples: the fade-out moves from 59 to 59 - 20 = 39, so it starts at 78.
  const UndoRecord expected[9] = {
      {3, 0, 40}, {3, 138, 62}, {2, 40, 20}, {2, 118, 20},  // frames x 2 channels
      {15, 4, 0}, {4, 69, 31},  {4, 0, 20},  {2, 0, 20},   {2, 78, 20},
  };
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(tail[i].kind, expected[i].kind) << i;
    EXPECT_EQ(tail[i].start, expected[i].start) << i;
    EXPECT_EQ(tail[i].count, expected[i].count) << i;
  }
  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
}

TEST_F(AutoTrimCropTest, FailedCutIsReported) {
  std::vector<int16_t> samples(100, 0);
  Fill(samples, 30, 60, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  tsyhost::FailTempSpaceAfter(1);
  tsytest::MessageCapture messages;
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(0, 0, 0)), -1);
  // The fault is switched off before the first ASSERT, because a failed ASSERT leaves the test at
  // once and the fault would stay armed for later tests.
  tsyhost::FailTempSpaceAfter(0);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first, "An error has occured while reducing the size of the temporary file.");
  EXPECT_EQ(messages.messages()[0].second, 48u);
  EXPECT_EQ(document->length(), 100u);
}

TEST_F(AutoTrimCropTest, OneChannelOfStereoAsksAndTrimsBoth) {
  // The right channel decides: loud at 20 .. 39; the left is loud elsewhere.
  std::vector<int16_t> samples(2 * 60, 0);
  // The left channel is loud in all 60 frames. If it took part in the search nothing would be cut,
  // so the 20 frames kept show that the selected channel alone sets the edges.
  for (size_t k = 0; k < 60; ++k) samples[2 * k] = 9000;
  for (size_t k = 20; k < 40; ++k) samples[2 * k + 1] = -9000;
  for (auto policy : {tsyhost::QuestionPolicy::No, tsyhost::QuestionPolicy::Yes}) {
    auto document = MakeDocument(samples, 2, 1000);
    document->SetChannelSelect(1);
    tsytest::MessageCapture messages(policy);
    const int32_t result = tsytest::RunCommand(AutoTrimCropProc, *document, Request(1, 0, 0));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first,
              "The Auto Trim/Crop function will affect both channels.\n\nDo you wish to continue?");
    EXPECT_EQ(messages.messages()[0].second, 36u);
    if (policy == tsyhost::QuestionPolicy::No) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(tsytest::ReadAll(*document), samples);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(tsytest::ReadAll(*document), Slice(samples, 40, 80));
    }
  }
}

TEST_F(AutoTrimCropTest, UndoRefusedChangesNothing) {
  std::vector<int16_t> samples(100, 0);
  Fill(samples, 30, 60, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  // A marker value that must survive: a command that ends because undo was declined may not touch
  // the result flags either.
  document->sound()->resultFlags = 0x1000;
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
  tsytest::ExpectDeclinedUndoChangesNothing(
      *document, [&] { return tsytest::RunCommand(AutoTrimCropProc, *document, Request(1, 0, 0)); });
  EXPECT_EQ(document->sound()->resultFlags, 0x1000u);
}

TEST_F(AutoTrimCropTest, CancelCutsNothing) {
  std::vector<int16_t> samples(2000, 0);
  // The long silence in front gives the second progress report time to arrive before an attack is
  // found. With no edges known there is nothing to cut, and the command returns 0.
  Fill(samples, 700, 1500, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  // The second report comes at the 502nd frame examined, before the attack at 700.
  tsyhost::CancelAfterUpdates(2);
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(1, 0, 0)), 0);
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
}

// Phrases of 10000 at 0 .. 299 and 600 .. 899 with 200 (below the level)
// between and after them; blocks of 100 frames, fades of 20 frames.
std::vector<int16_t> Phrases() {
  // 200 is below the level of 327, yet not zero, so the fades over the silence leave sample values
  // that can be checked.
  std::vector<int16_t> samples(1000, 200);
  Fill(samples, 0, 300, 10000);
  Fill(samples, 600, 900, 10000);
  return samples;
}

TEST_F(AutoTrimCropTest, SilencesBetweenPhrasesBecomeFadesAndRegions) {
  const std::vector<int16_t> samples = Phrases();
  auto document = MakeDocument(samples, 1, 1000);
  tsytest::MessageCapture messages;
  // minSilence counts tenths of a second: 1 is 100 frames at 1,000 Hz, so a single block of
  // silence would already qualify.
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(2, 20, 20, {{"minSilence", "1"}})), 0);
  // The silence from block 300 is 200 frames long (at least 100): a
  // fade-out over 300 .. 319, then the block 500 .. 599 before the second
  // phrase with a fade-in; the silence at the end goes without a fade.
  std::vector<int16_t> expected = Slice(samples, 0, 300);
  // The fade-out starts at the full 200 and ends at 10; the fade-in below starts at 0 and reaches
  // 190 before the rest of its block stays at 200. Together 300 + 20 + 100 + 300 frames make 720.
  for (int32_t k = 20; k >= 1; --k) expected.push_back(static_cast<int16_t>(200 * k / 20));
  for (int32_t k = 0; k < 100; ++k) expected.push_back(static_cast<int16_t>(k < 20 ? 200 * k / 20 : 200));
  const std::vector<int16_t> second = Slice(samples, 600, 900);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(tsytest::ReadAll(*document), expected);
  EXPECT_EQ(document->length(), 720u);
  // The boundary is 320, right after the 300 loud frames and the 20 of the fade-out. As the last
  // frame of its region it is included, so the second phrase's region starts at 321.
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 320}, {321, 719}}));
  EXPECT_EQ(document->regions()[1].name, "Region 002");
  EXPECT_EQ(document->playlist(), (std::vector<uint32_t>{0, 1}));
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_EQ(document->sound()->resultFlags & 0xC7u, 0xC7u);

  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
  EXPECT_TRUE(document->regions().empty());
}

TEST_F(AutoTrimCropTest, PhraseCancelCutsNothing) {
  const std::vector<int16_t> samples = Phrases();
  auto document = MakeDocument(samples, 1, 1000);
  // A cancel while the blocks are copied, before the silence is dropped.
  tsyhost::CancelAfterUpdates(6);
  // Unlike a cancel during the edge search, this one returns -1. The sound must read back
  // unchanged although blocks were already being copied, and the flags are set all the same.
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(2, 20, 20, {{"minSilence", "1"}})), -1);
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
  EXPECT_EQ(document->sound()->resultFlags & 0xC7u, 0xC7u);
}

TEST_F(AutoTrimCropTest, ShortSilencesStayWhole) {
  // Silent blocks from 300 then the sound again in the block from 400: a
  // silence of 100 frames, shorter than 0.2 s, copied whole with its block.
  std::vector<int16_t> samples(700, 200);
  Fill(samples, 0, 300, 10000);
  // The sound returns at 451, inside the block 400 .. 499. Silence is counted in whole blocks, so
  // that block is sounding and the silence is 100 frames, not the 151 quiet ones.
  Fill(samples, 451, 700, 10000);
  auto document = MakeDocument(samples, 1, 1000);
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(2, 20, 20, {{"minSilence", "2"}})), 0);
  // Every frame but the last was copied onto itself; the last, never
  // copied, stays as nothing was dropped, and no cut is made.
  EXPECT_EQ(tsytest::ReadAll(*document), samples);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 699}}));
}

TEST_F(AutoTrimCropTest, PhrasesInTheMiddleStartWithARegionUpToTheSelection) {
  const std::vector<int16_t> phrases = Phrases();
  std::vector<int16_t> samples(100, 10000);
  samples.insert(samples.end(), phrases.begin(), phrases.end());
  auto document = MakeDocument(samples, 1, 1000);
  // The phrases are the same as before, moved by 100 frames, so the boundary 320 becomes 420 and
  // the length 720 becomes 820. The part in front of the selection is kept and gets a region of
  // its own.
  document->Select(100, 1099);
  EXPECT_EQ(tsytest::RunCommand(AutoTrimCropProc, *document, Request(2, 20, 20, {{"minSilence", "1"}})), 0);
  EXPECT_EQ(document->length(), 820u);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 100}, {101, 420}, {421, 819}}));
}

TEST_F(AutoTrimCropTest, PhrasesAskBeforeReplacingRegions) {
  const std::vector<int16_t> samples = Phrases();
  for (auto policy : {tsyhost::QuestionPolicy::No, tsyhost::QuestionPolicy::Yes}) {
    auto document = MakeDocument(samples, 1, 1000);
    // A region in the list is what triggers the question. No must leave both the list and the
    // sound alone; Yes must give the same regions as with an empty list, with no trace of 5 .. 15.
    AddHostRegion(*document, 5, 15);
    tsytest::MessageCapture messages(policy);
    const int32_t result = tsytest::RunCommand(AutoTrimCropProc, *document, Request(2, 20, 20, {{"minSilence", "1"}}));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first,
              "The Auto Trim/Crop function will clear the current Region List and Playlist.\n\nDo you wish to "
              "continue?");
    EXPECT_EQ(messages.messages()[0].second, 292u);
    if (policy == tsyhost::QuestionPolicy::No) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Regions(*document), (std::vector<Span>{{5, 15}}));
      EXPECT_EQ(tsytest::ReadAll(*document), samples);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 320}, {321, 719}}));
    }
  }
}

struct LoopCase {
  uint32_t length;
  std::vector<tsyhost::SampleLoop> loops;
  uint32_t minTail;
  uint32_t expectedLength;
};

TEST_F(AutoTrimCropTest, DataBeyondTheLoopIsCutOrPadded) {
  // The length aimed at is the latest loop end + 1 + minTail, as loop ends are inclusive: 500 + 1
  // + 100 = 601, or 801 when a second loop ends at 700. With minTail 0 the loop's last frame is
  // also the last of the sound.
  const LoopCase cases[] = {
      {1000, {{0, 0, 100, 500, 0, 0}}, 100, 601},                          // cut 601 .. 999
      {1000, {{0, 0, 100, 500, 0, 0}, {1, 0, 550, 700, 0, 0}}, 100, 801},  // the second loop ends later
      {1000, {{0, 0, 100, 500, 0, 0}, {1, 0, 50, 300, 0, 0}}, 0, 501},     // the first loop decides
      {550, {{0, 0, 100, 500, 0, 0}}, 100, 601},                           // padded with 51 silent frames
      {601, {{0, 0, 100, 500, 0, 0}}, 100, 601},                           // already right
      {300, {}, 100, 300},                                                 // no loop: nothing to do
  };
  for (const LoopCase& c : cases) {
    const std::vector<int16_t> samples = tsytest::Ramp(c.length, 2);
    auto document = MakeDocument(samples, 2, 1000);
    document->SetLoops(c.loops);
    EXPECT_EQ(
        tsytest::RunCommand(AutoTrimCropProc, *document, Request(3, 0, 0, {{"minTail", std::to_string(c.minTail)}})),
        0);
    ASSERT_EQ(document->length(), c.expectedLength) << c.length << " " << c.loops.size();
    std::vector<int16_t> expected = samples;
    // resize covers both outcomes: it drops the samples past the new length or appends zeros up to
    // it. The factor 2 turns frames into samples of the stereo sound.
    expected.resize(size_t{c.expectedLength} * 2, 0);
    EXPECT_EQ(tsytest::ReadAll(*document), expected);
    std::string error;
    // The undo check is left out where the length was already right or there was no loop, since
    // those rows change no sound data that an undo could bring back.
    if (c.expectedLength != c.length) {
      ASSERT_TRUE(document->Undo(&error)) << error;
      EXPECT_EQ(tsytest::ReadAll(*document), samples);
    }
  }
}

}  // namespace
