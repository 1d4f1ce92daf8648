// Auto Region: the region writer, the tempo periods and the level onsets on
// small fixtures whose boundaries are worked out by hand from the analysis
// rules (at 1,000 Hz a window is 30 frames, the look-ahead 100, the first
// gap 40 and minBeat 5 a gap of 50), and the command through the host.
#include "tools/auto_region/auto_region.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/module.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"
#include "tools/auto_region/add_region.h"

namespace {

// RunProbe takes the identifiers, name, procedure and block format of the dialog as one value, so
// the probe test below opens exactly this dialog.
constexpr tsytest::DialogUnderTest kDialog = {kAutoRegionDialogId, kAutoRegionName, AutoRegionDlgProc, 2212,
                                              kAutoRegionFormat};
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using tsytest::MakeDocument;

// An inclusive frame range: {0, 9} holds ten frames. The defaulted comparison lets EXPECT_EQ
// compare whole vectors of spans in one step.
struct Span {
  uint32_t first, last;
  bool operator==(const Span&) const = default;
};

// Reduces the region records to their bounds, in list order. Names and entry words are dropped, so
// a test that cares about them has to read the records itself.
std::vector<Span> Regions(tsyhost::Document& document) {
  std::vector<Span> spans;
  for (const tsyhost::Region& region : document.regions()) spans.push_back({region.first, region.last});
  return spans;
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Span; without it a failed comparison prints raw bytes.
void PrintTo(const Span& span, std::ostream* out) { *out << "[" << span.first << ", " << span.last << "]"; }

// Sets the region limit through the host's INI file and message 3.
void SetMaxRegions(const tsytest::TempDir& dir, uint32_t value) {
  // The path has to be set before message 3 goes out, because the module takes up the limit in
  // answer to that message.
  tsyhost::SetIniPath(dir.Write("tessaly.ini", "[Tessaly]\nMaxRegions=" + std::to_string(value) + "\n"));
  TessalyPlugIn(3, 0, 0, 0);
}

class AutoRegionTest : public ::testing::Test {
 protected:
  // 500 is far above what the ordinary fixtures here produce, so the limit stays out of play. The
  // three limit tests lower it to 10 themselves.
  void SetUp() override { SetMaxRegions(dir_, 500); }
  // The region limit and the cancel state live outside the fixture and would carry over into the
  // next test. The path moves to a file that no test here writes, and message 3 makes the module
  // read the setting again.
  void TearDown() override {
    tsyhost::SetIniPath(dir_.path() + "/absent.ini");
    TessalyPlugIn(3, 0, 0, 0);
    tsyhost::CancelAfterUpdates(0);
    tsyhost::ClearCancel();
  }
  tsytest::TempDir dir_;
};

// Field order is minBeat, attack, release, minLevel, useTempo, measures, beats, useReleasePoint.
// The frames worked out in the level tests rest on these values, so changing one moves the
// expected boundaries.
constexpr AutoRegionParams kDefaults = {5, 75, 89, 151, 0, 1, 0, 0};

// Runs the level analysis directly, without AutoRegionProc and its dialog. selEnd is inclusive,
// hence the + 1: a selection of 190 .. 210 passes 21 frames.
int32_t RunLevel(tsyhost::Document& document, AutoRegionParams block = kDefaults) {
  SoundData* sound = document.sound();
  return RunAutoRegionLevel(sound, &block, static_cast<uint32_t>(sound->selStart),
                            static_cast<uint32_t>(sound->selEnd - sound->selStart) + 1);
}

// Converts the selection as RunLevel does. It has no default block, because kDefaults has useTempo
// 0 and a tempo test must choose its own measures and beats.
int32_t RunTempo(tsyhost::Document& document, AutoRegionParams block) {
  SoundData* sound = document.sound();
  return RunAutoRegionTempo(sound, &block, static_cast<uint32_t>(sound->selStart),
                            static_cast<uint32_t>(sound->selEnd - sound->selStart) + 1);
}

// Frames [from, to) alternate +amplitude, -amplitude, starting positive.
void Burst(std::vector<int16_t>& samples, uint32_t from, uint32_t to, int16_t amplitude, uint32_t channels = 1,
           uint32_t channel = 0) {
  // The sign follows k - from, so a burst starts positive at an odd frame too, and neighbouring
  // frames differ in sign. k counts frames; in interleaved stereo, frame 200 of the right channel
  // is sample 401.
  for (uint32_t k = from; k < to; ++k) {
    samples[k * channels + channel] = static_cast<int16_t>((k - from) % 2 == 0 ? amplitude : -amplitude);
  }
}

TEST(AutoRegionValidate, ClampsEveryField) {
  struct Case {
    AutoRegionParams in, out;
  };
  // The second and third rows go past the lower and the upper limits: minBeat 1 .. 300, attack 1
  // .. 100, release 0 .. 109, minLevel 1 .. 1000, measures and beats 0 .. 100. The flags are not
  // clamped: useTempo 7 and useReleasePoint 3 pass through.
  const Case cases[] = {
      {{5, 75, 89, 151, 0, 1, 0, 0}, {5, 75, 89, 151, 0, 1, 0, 0}},
      {{0, 0, -1, 0, 7, -1, -5, 3}, {1, 1, 0, 1, 7, 0, 0, 3}},
      {{301, 101, 110, 1001, 0, 101, 101, 0}, {300, 100, 109, 1000, 0, 100, 100, 0}},
      {{0xFFFFFFFFu, 50, 50, 500, 0, 50, 50, 0}, {300, 50, 50, 500, 0, 50, 50, 0}},  // unsigned minBeat
  };
  for (const Case& c : cases) {
    AutoRegionParams block = c.in;
    // The block is corrected in place and the result is 1 even when fields had to change, so the
    // result does not tell a caller that values moved.
    EXPECT_EQ(ValidateAutoRegion(nullptr, &block), 1);
    EXPECT_EQ(block.minBeat, c.out.minBeat);
    EXPECT_EQ(block.attack, c.out.attack);
    EXPECT_EQ(block.release, c.out.release);
    EXPECT_EQ(block.minLevel, c.out.minLevel);
    EXPECT_EQ(block.useTempo, c.out.useTempo);
    EXPECT_EQ(block.measures, c.out.measures);
    EXPECT_EQ(block.beats, c.out.beats);
    EXPECT_EQ(block.useReleasePoint, c.out.useReleasePoint);
  }
}

TEST(AutoRegionRelease, PositionsToTenthsOfAPercent) {
  // Up to 10 a position is its own value in tenths; above that it is (position - 9) x 10, so 11
  // gives 20 and 89 gives 800. Both rules give 10 at position 10, where they join.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {5, 5}, {9, 9}, {10, 10}, {11, 20}, {89, 800}, {109, 1000}};
  for (auto [position, tenths] : cases) EXPECT_EQ(ReleaseFromPosition(position), tenths) << position;
}

// Every field shown in its control and read back from it unchanged.
TEST_F(AutoRegionTest, DialogControlsGiveBackTheBlock) {
  auto document = MakeDocument(tsytest::Constant(100, 1, 0), 1);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Speech phrases");
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.sets = {{"minBeat", "37"}, {"attack", "40"},  {"release", "12"}, {"minLevel", "396"},
                  {"useTempo", "1"}, {"measures", "3"}, {"beats", "2"}};
  EXPECT_EQ(tsytest::RunCommand(AutoRegionProc, *document, request), -1);
  const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.dialogId, 26u);
  EXPECT_EQ(outcome.format, "%lu %d %d %d %d %d %d %d");
  // useReleasePoint comes from the preset.
  EXPECT_EQ(outcome.block, (std::vector<uint32_t>{37, 40, 12, 396, 1, 3, 2, 1}));
  EXPECT_EQ(outcome.builtinPresets.size(), 6u);
}

TEST_F(AutoRegionTest, DialogShowsLevelsAndReadsTypedValues) {
  auto document = MakeDocument(tsytest::Constant(100, 1, 0), 1);
  AutoRegionParams live = kDefaults;
  const bool ran = RunProbe(
      kDialog, *document, &live,
      [](HWND dialog) {
        AutoRegionParams block = kDefaults;
        // PDM_SETPARAMS fills the controls from the block. The stored units are scaled for
        // display: minBeat 5 is 0.05, minLevel 151 is 15.1 %, and release position 89 is 800
        // tenths, shown as 80.0 %.
        EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &block), 1);
        EXPECT_EQ(Text(dialog, 202), "80.0 %");  // position 89
        EXPECT_EQ(Text(dialog, 203), "75 %");
        EXPECT_EQ(Text(dialog, 204), "15.1 %");
        EXPECT_EQ(Text(dialog, 201), "0.05");
        // With useTempo 0 control 103 is enabled and 205 disabled. The pair swaps once the block
        // carries useTempo 1.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 103)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 205)));

        SetDlgItemText(dialog, 201, "1.25");
        SetDlgItemText(dialog, 205, "2.5");
        SetDlgItemText(dialog, 206, "x");  // not a number: measures stays
        CheckDlgButton(dialog, 209, BST_CHECKED);
        // The typed 1.25 becomes minBeat 125, and 2.5 is cut to 2 beats and written back to
        // control 205 as 2. A text that is no number keeps the value already in the block, so the
        // block passed in must hold valid fields.
        EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &block), 1);
        EXPECT_EQ(block.minBeat, 125u);
        EXPECT_EQ(block.beats, 2);
        EXPECT_EQ(block.measures, 1);
        EXPECT_EQ(block.useTempo, 1);
        EXPECT_EQ(block.release, 89);
        EXPECT_EQ(Text(dialog, 205), "2");

        // The block now has useTempo 1 from the read above, so sending it again checks the tempo
        // state of the controls along with a release position below 10.
        block.release = 5;
        EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &block), 1);
        EXPECT_EQ(Text(dialog, 202), "0.5 %");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 103)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 205)));
      },
      0);
  EXPECT_TRUE(ran);
}

TEST_F(AutoRegionTest, AddRegionTilesNamesAndSkipsShortRegions) {
  auto document = MakeDocument(tsytest::Constant(100, 1, 0), 1);
  SoundData* sound = document->sound();
  // RegionCount and RegionLastEnd are module state shared between runs, so the reset must come
  // before the first AddRegion for numbering and tiling to start afresh.
  ResetRegions(sound);
  // AddRegion is given just the last frame; the start follows from the previous end. A skipped
  // call returns 0 and leaves the start where it was, so after 0 .. 9 the end 10 adds nothing and
  // the end 11 gives 10 .. 11.
  EXPECT_EQ(AddRegion(sound, 0), 0);  // 0 .. 0 would hold one frame
  EXPECT_EQ(AddRegion(sound, 9), 0);
  EXPECT_EQ(AddRegion(sound, 10), 0);  // 10 .. 10: one frame, skipped
  EXPECT_EQ(AddRegion(sound, 11), 0);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 9}, {10, 11}}));
  EXPECT_EQ(document->regions()[0].name, "Region 001");
  // Skipped calls use up no number: the fourth call made the second region. Names count from 1,
  // playlist indexes from 0.
  EXPECT_EQ(document->regions()[1].name, "Region 002");
  EXPECT_EQ(document->playlist(), (std::vector<uint32_t>{0, 1}));
  const std::array<uint32_t, 15> second = {1, 1, 10, 11, 1, 0, 0, 0, 1, 60, 0, 0, 0, 0, 0};
  EXPECT_EQ(document->regions()[1].entry, second);
  EXPECT_EQ(RegionCount, 2u);
  EXPECT_EQ(RegionLastEnd, 11);
}

TEST_F(AutoRegionTest, AddRegionStopsAtTheLimit) {
  SetMaxRegions(dir_, 10);
  ASSERT_EQ(MaxRegions, 10u);
  auto document = MakeDocument(tsytest::Constant(100, 1, 0), 1);
  SoundData* sound = document->sound();
  ResetRegions(sound);
  // The ends 5 .. 50 fill the limit exactly. The eleventh call then returns 1, the signal to stop,
  // and the tenth region keeps its end at 50.
  for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(AddRegion(sound, i * 5), 0);
  EXPECT_EQ(AddRegion(sound, 99), 1);
  ASSERT_EQ(document->regions().size(), 10u);
  EXPECT_EQ(document->regions().back().name, "Region 010");
  EXPECT_EQ(document->regions().back().last, 50u);
}

// 8,000 Hz at 120 beats per minute: 4,000 frames a beat.
struct TempoCase {
  uint32_t length;
  // Goes into the high 16 bits of timeSignature. The period is (measures x beatsPerMeasure +
  // beats) x 4,000 frames, so 1 measure of 3 beats and 1 beat more give 16,000.
  uint32_t beatsPerMeasure;
  int32_t measures, beats;
  std::vector<Span> regions;
};

TEST_F(AutoRegionTest, TempoPeriodsCoverTheWholeSound) {
  // A boundary is the last frame of its region, so the first region, 0 .. 16000, holds one frame
  // more than the period. With 32,002 frames the rest would be the single frame 32001, which
  // AddRegion skips.
  const TempoCase cases[] = {
      // 4 beats a measure, 1 measure: a period of 16,000 frames.
      {40000, 4, 1, 0, {{0, 16000}, {16001, 32000}, {32001, 39999}}},
      // The last boundary falls one frame before the end: no final region.
      {32002, 4, 1, 0, {{0, 16000}, {16001, 32000}}},
      // 3 beats: 12,000 frames.
      {30000, 4, 0, 3, {{0, 12000}, {12001, 24000}, {24001, 29999}}},
      // 3 beats a measure, 1 measure and 1 beat: 16,000 frames.
      {20000, 3, 1, 1, {{0, 16000}, {16001, 19999}}},
      // A period longer than the sound: one region.
      {10000, 4, 1, 0, {{0, 9999}}},
      // No beats in a measure: a period of 0 frames gives one region.
      {10000, 0, 1, 0, {{0, 9999}}},
  };
  for (const TempoCase& c : cases) {
    auto document = MakeDocument(tsytest::Constant(c.length, 1, 0), 1, 8000);
    SoundData* sound = document->sound();
    sound->tempo = 120.0;
    sound->timeSignature = c.beatsPerMeasure << 16 | 4;
    document->Select(100, 200);  // the selection bounds only the undo entry
    EXPECT_EQ(RunTempo(*document, {5, 75, 89, 151, 1, c.measures, c.beats, 0}), 0);
    EXPECT_EQ(Regions(*document), c.regions) << c.length << " " << c.measures << " " << c.beats;
    EXPECT_EQ(document->playlist().size(), c.regions.size());
  }
}

TEST_F(AutoRegionTest, TempoRegionsStopAtTheLimitWithoutTheFinalOne) {
  SetMaxRegions(dir_, 10);
  // 80,100 frames hold twenty boundaries, twice the limit. The tenth region ends at 10 x 4,000 =
  // 40000, the frames after it belong to no region, and the run still returns 0.
  auto document = MakeDocument(tsytest::Constant(4000 * 20 + 100, 1, 0), 1, 8000);
  document->sound()->tempo = 120.0;
  document->sound()->timeSignature = 4u << 16;
  EXPECT_EQ(RunTempo(*document, {5, 75, 89, 151, 1, 0, 1, 0}), 0);  // a period of 4,000 frames
  ASSERT_EQ(document->regions().size(), 10u);
  EXPECT_EQ(document->regions().front().name, "Region 001");
  EXPECT_EQ(document->regions().back().name, "Region 010");
  EXPECT_EQ(document->regions().back().first, 36001u);
  EXPECT_EQ(document->regions().back().last, 40000u);
}

TEST_F(AutoRegionTest, OnsetAfterSilenceStartsARegionAtTheFrameBeforeIt) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  auto document = MakeDocument(samples, 1, 1000);
  EXPECT_EQ(RunLevel(*document), 0);
  // Window 180 .. 210 finds the burst; the crossings before frame 200 are
  // 199 (0 to 0) and 200, so the onset is 199. The burst's end only ends the
  // sounding state.
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 199}, {200, 599}}));
  EXPECT_EQ(document->playlist(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(AutoRegionTest, OnsetIsTheEarlierOfTheLastTwoZeroCrossings) {
  // A background of 10 gives a threshold of 10 x 200 / 100 = 20; the quiet
  // -15 from frame 190 is one crossing, the loud sample at 200 the next.
  std::vector<int16_t> samples(600, 0);
  for (uint32_t k = 0; k < 190; ++k) samples[k] = 10;
  // 15 is below the threshold of 20, so this stretch is no onset by itself. Its change of sign
  // still counts as a crossing, which moves the boundary ten frames ahead of the loud sample.
  for (uint32_t k = 190; k < 200; ++k) samples[k] = -15;
  Burst(samples, 200, 400, 20000);
  auto document = MakeDocument(samples, 1, 1000);
  EXPECT_EQ(RunLevel(*document), 0);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 190}, {191, 599}}));
}

TEST_F(AutoRegionTest, SecondOnsetAfterTheGapAndTheReleasePoint) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  Burst(samples, 500, 550, 20000);
  auto document = MakeDocument(samples, 1, 1000);
  EXPECT_EQ(RunLevel(*document), 0);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 199}, {200, 499}, {500, 599}}));

  // With the release point, the window 409 .. 439 is below 80 % of the peak
  // and so are the 100 frames from 410: a region ends at 438. The second
  // burst is then 91 frames past that boundary and starts another.
  std::vector<int16_t> single(600, 0);
  Burst(single, 200, 400, 20000);
  auto released = MakeDocument(single, 1, 1000);
  AutoRegionParams block = kDefaults;
  // OnsetAfterSilenceStartsARegionAtTheFrameBeforeIt runs the same samples with this flag at 0 and
  // gets two regions, so the end at 438 comes from the flag. 80 % of the peak is 16000, and the
  // sound is silent from 400.
  block.useReleasePoint = 1;
  EXPECT_EQ(RunLevel(*released, block), 0);
  EXPECT_EQ(Regions(*released), (std::vector<Span>{{0, 199}, {200, 438}, {439, 599}}));
}

TEST_F(AutoRegionTest, MinimumLevelDecidesWhetherAnOnsetCounts) {
  // 32767 x 151 / 1000 = 4947.
  const std::pair<int16_t, size_t> cases[] = {{4947, 1}, {4948, 2}};
  // A level equal to the minimum is not enough: 4947 leaves one region over the whole sound, and
  // 4948 adds the onset.
  for (auto [amplitude, regions] : cases) {
    std::vector<int16_t> samples(600, 0);
    Burst(samples, 200, 400, amplitude);
    auto document = MakeDocument(samples, 1, 1000);
    EXPECT_EQ(RunLevel(*document), 0);
    EXPECT_EQ(document->regions().size(), regions) << amplitude;
  }
}

TEST_F(AutoRegionTest, AttackSensitivityScalesThePreviousPeak) {
  // Windows of 1,000 then a step to 2,500 from frame 300: at sensitivity
  // 75 (K = 200) that exceeds 2,000; at sensitivity 1 (K = 496) it would
  // need more than 4,960.
  std::vector<int16_t> samples(600, 0);
  // The level of 1,000 from frame 0 makes no onset, because the first window is not tested and
  // merely gives the next one a peak to be compared with.
  Burst(samples, 0, 300, 1000);
  Burst(samples, 300, 600, 2500);
  for (auto [attack, expected] : {std::pair{75, 2}, std::pair{1, 1}}) {
    auto document = MakeDocument(samples, 1, 1000);
    AutoRegionParams block = kDefaults;
    block.attack = attack;
    // The default minLevel would reject 2,500, which is below 4947, at either sensitivity. With 1
    // the minimum is 32767 x 1 / 1000 = 32, and the attack setting alone decides.
    block.minLevel = 1;
    EXPECT_EQ(RunLevel(*document, block), 0);
    ASSERT_EQ(document->regions().size(), static_cast<size_t>(expected)) << attack;
    if (expected == 2) {
      EXPECT_EQ(document->regions()[0].last, 299u);  // the crossing before frame 300
    }
  }
}

TEST_F(AutoRegionTest, StereoBoundaryDelaysTheOtherChannel) {
  // Left starts at 200; right at 250, within the 50-frame gap that the
  // left boundary at 199 sets for both channels.
  std::vector<int16_t> samples(2 * 600, 0);
  Burst(samples, 200, 400, 20000, 2, 0);
  Burst(samples, 250, 400, 20000, 2, 1);
  auto document = MakeDocument(samples, 2, 1000);
  EXPECT_EQ(RunLevel(*document), 0);
  EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 199}, {200, 599}}));

  // The right channel alone finds its own onset.
  auto right = MakeDocument(samples, 2, 1000);
  // The left channel no longer sets a boundary at 199, so the right burst is free to set its own
  // at 249. That is no more than 50 frames past 199, which is why the run above dropped it.
  right->SetChannelSelect(1);
  EXPECT_EQ(RunLevel(*right), 0);
  EXPECT_EQ(Regions(*right), (std::vector<Span>{{0, 249}, {250, 599}}));
}

TEST_F(AutoRegionTest, SelectionBoundsOnlyTheBoundaries) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  auto middle = MakeDocument(samples, 1, 1000);
  middle->Select(100, 450);
  EXPECT_EQ(RunLevel(*middle), 0);
  // Windows from 100: 100 .. 130 (not tested), 130 .. 160, 160 .. 190, 190 .. 220.
  EXPECT_EQ(Regions(*middle), (std::vector<Span>{{0, 199}, {200, 599}}));

  auto quiet = MakeDocument(samples, 1, 1000);
  // The burst lies wholly before 420, so there is no onset. The list still gets one region over
  // the whole sound, not over the selection.
  quiet->Select(420, 599);
  EXPECT_EQ(RunLevel(*quiet), 0);
  EXPECT_EQ(Regions(*quiet), (std::vector<Span>{{0, 599}}));

  auto shortSelection = MakeDocument(samples, 1, 1000);
  shortSelection->Select(190, 210);  // shorter than one window
  EXPECT_EQ(RunLevel(*shortSelection), 0);
  EXPECT_EQ(Regions(*shortSelection), (std::vector<Span>{{0, 599}}));
}

TEST_F(AutoRegionTest, LevelRegionsStopAtTheLimit) {
  SetMaxRegions(dir_, 10);
  // 20 bursts of 30 frames, 100 frames apart: each is an onset.
  std::vector<int16_t> samples(2100, 0);
  for (uint32_t i = 0; i < 20; ++i) Burst(samples, 100 + 100 * i, 130 + 100 * i, 20000);
  auto document = MakeDocument(samples, 1, 1000);
  EXPECT_EQ(RunLevel(*document), 0);
  ASSERT_EQ(document->regions().size(), 10u);
  EXPECT_EQ(document->regions().back().name, "Region 010");
  // An end below 2099 shows that the tenth place went to an onset and that no closing region up to
  // the last frame was added.
  EXPECT_LT(document->regions().back().last, 2099u);
}

TEST_F(AutoRegionTest, CommandAsksBeforeClearingRegionsAndUndoRestoresThem) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  for (auto policy : {tsyhost::QuestionPolicy::No, tsyhost::QuestionPolicy::Yes}) {
    auto document = MakeDocument(samples, 1, 1000);
    tsyhost::Region old;
    old.first = 10;
    old.last = 20;
    old.name = "Mine";
    document->regions().push_back(old);
    document->playlist().push_back(0);
    // Cleared just before the command, so 192 after a Yes comes from the command, and 0 after a No
    // shows that it set nothing.
    document->sound()->resultFlags = 0;
    tsytest::MessageCapture messages(policy);
    const int32_t result = tsytest::RunCommand(AutoRegionProc, *document, tsytest::AcceptPreset(""));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first,
              "The Auto Region function will clear the current Regions List and Playlist.\n\nDo you wish to continue?");
    EXPECT_EQ(messages.messages()[0].second, 292u);
    if (policy == tsyhost::QuestionPolicy::No) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Regions(*document), (std::vector<Span>{{10, 20}}));
      EXPECT_EQ(document->sound()->resultFlags, 0u);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Regions(*document), (std::vector<Span>{{0, 199}, {200, 599}}));
    EXPECT_EQ(document->sound()->resultFlags, 192u);
    ASSERT_GE(document->UndoCount(), 1u);
    EXPECT_EQ(document->UndoText(document->UndoCount() - 1), "Auto Region");
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(Regions(*document), (std::vector<Span>{{10, 20}}));
    EXPECT_EQ(document->regions()[0].name, "Mine");
    EXPECT_EQ(document->playlist(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(tsytest::ReadAll(*document), samples);
  }
}

TEST_F(AutoRegionTest, EmptyListAsksNothing) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  auto document = MakeDocument(samples, 1, 1000);
  // A question would be answered No and end the command with -1, so the result 0 with two regions
  // confirms that an empty list is replaced without asking.
  tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
  EXPECT_EQ(tsytest::RunCommand(AutoRegionProc, *document, tsytest::AcceptPreset("Drum beats")), 0);
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_EQ(document->regions().size(), 2u);
}

TEST_F(AutoRegionTest, TempoWithNothingToCountSaysSo) {
  auto document = MakeDocument(tsytest::Constant(100, 1, 0), 1, 8000);
  document->sound()->resultFlags = 5;
  tsytest::MessageCapture messages;
  tsyhost::PresetRequest request = tsytest::AcceptPreset("");
  // ValidateAutoRegion accepts 0 in both fields, so the pair gets through validation and the
  // command has to catch it before counting periods.
  request.sets = {{"useTempo", "1"}, {"measures", "0"}, {"beats", "0"}};
  EXPECT_EQ(tsytest::RunCommand(AutoRegionProc, *document, request), -1);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first, "Measures and Beats are both zero. No action will be taken.");
  EXPECT_EQ(messages.messages()[0].second, 64u);
  EXPECT_EQ(document->sound()->resultFlags, 5u);
}

TEST_F(AutoRegionTest, CancelKeepsTheRegionsMadeSoFar) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  auto document = MakeDocument(samples, 1, 1000);
  tsyhost::Region old;
  old.first = 10;
  old.last = 20;
  document->regions().push_back(old);
  tsytest::MessageCapture messages(tsyhost::QuestionPolicy::Yes);
  // The first report comes before the first window is examined.
  tsyhost::CancelAfterUpdates(1);
  // The list is cleared before the analysis begins, so a cancel at the first report leaves it
  // empty. The result -1 therefore does not mean that the document is untouched.
  EXPECT_EQ(tsytest::RunCommand(AutoRegionProc, *document, tsytest::AcceptPreset("")), -1);
  EXPECT_TRUE(document->regions().empty());
  EXPECT_EQ(document->sound()->resultFlags, 192u);
  // The second report (the 12th window, at frame 360) comes after the onset.
  auto later = MakeDocument(samples, 1, 1000);
  // The cancel raised in the first run has to be cleared before a new countdown is set, or it
  // could stop this run at once.
  tsyhost::ClearCancel();
  tsyhost::CancelAfterUpdates(2);
  EXPECT_EQ(tsytest::RunCommand(AutoRegionProc, *later, tsytest::AcceptPreset("")), -1);
  // After a cancel the closing region 200 .. 599 is not added; the list ends at the last onset
  // found.
  EXPECT_EQ(Regions(*later), (std::vector<Span>{{0, 199}}));
}

}  // namespace
