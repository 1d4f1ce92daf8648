// Find: the four searches on small fixtures whose expected positions are
// worked out by hand from the search rules, the validator, and the command
// through the host's preset dialog.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/module_support.h"
#include "tools/find/find.h"

namespace {

using tsytest::MakeDocument;

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Search {
  int32_t threshold, sensitivity, type;
};

// Runs SearchEvent over the document's selection.
int32_t RunSearch(tsyhost::Document& document, Search search) {
  SoundData* sound = document.sound();
  FindParams block{search.threshold, search.sensitivity, search.type};
  return SearchEvent(sound, &block, static_cast<uint32_t>(sound->selStart),
                     static_cast<uint32_t>(sound->selEnd - sound->selStart) + 1);
}

std::vector<int16_t> Silence(uint32_t frames, uint32_t channels = 1) { return tsytest::Constant(frames, channels, 0); }

TEST(FindValidate, ClampsByTypeThenSensitivityThenType) {
  struct Case {
    FindParams in, out;
  };
  const Case cases[] = {
      {{15, 50, 1}, {-60, 50, 1}},          // the defaults row
      {{-20, 0, 1}, {-60, 1, 1}},           // a sensitivity of 0 is stored as 1
      {{-700, 50, 1}, {-600, 50, 1}},
      {{-1000, 200, 2}, {-960, 100, 2}},
      {{5, 5, 2}, {0, 5, 2}},
      {{-50, 5, 3}, {-100, 5, 3}},
      {{-2000, 5, 3}, {-960, 5, 3}},
      {{123, 5, 4}, {123, 5, 4}},           // the largest peak has no level
      {{123, 5, 7}, {123, 5, 4}},           // an unknown type leaves the threshold alone
      {{-20, 5, 0}, {-20, 5, 1}},
  };
  for (const Case& c : cases) {
    FindParams block = c.in;
    EXPECT_EQ(ValidateFind(nullptr, &block), 1);
    EXPECT_EQ(block.threshold, c.out.threshold) << c.in.threshold << " type " << c.in.searchType;
    EXPECT_EQ(block.sensitivity, c.out.sensitivity);
    EXPECT_EQ(block.searchType, c.out.searchType);
  }
}

// "Find clipping": 0 dB gives the level 32767; the search starts 50 frames in.
TEST(FindLevel, ClippingFromFiftyFramesOnIncludingMinusFullScale) {
  std::vector<int16_t> samples = Silence(200);
  samples[30] = 32767;   // before first + 50: not examined
  samples[70] = -32768;  // |-32768| reaches the level
  auto document = MakeDocument(samples, 1);
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLevelAtOrAbove}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 70u);
  EXPECT_EQ(document->sound()->cursorMark, 70u);
}

TEST(FindLevel, RangeOfFiftyOneFramesFindsNothing) {
  std::vector<int16_t> samples = Silence(200);
  samples[50] = 32767;
  auto document = MakeDocument(samples, 1);
  document->Select(0, 50);  // positions from 50 while p < 50: none
  document->sound()->cursorPos = 7;
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLevelAtOrAbove}), kFindNothingFound);
  EXPECT_EQ(document->sound()->cursorPos, 7u);

  document->Select(0, 51);  // now frame 50 is examined
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLevelAtOrAbove}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 50u);
}

TEST(FindLevel, ChannelChoiceDecidesWhatIsExamined) {
  std::vector<int16_t> samples = Silence(200, 2);
  samples[2 * 80 + 1] = 32767;  // right channel at frame 80
  samples[2 * 90] = 32767;      // left channel at frame 90
  struct Case {
    int32_t channelSelect;
    uint32_t found;
  };
  for (const Case c : {Case{0, 90}, Case{1, 80}, Case{2, 80}}) {
    auto document = MakeDocument(samples, 2);
    document->SetChannelSelect(c.channelSelect);
    EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLevelAtOrAbove}), 0);
    EXPECT_EQ(document->sound()->cursorPos, c.found) << "channel choice " << c.channelSelect;
  }
}

TEST(FindLevel, OnlyACursorSearchesFromTheCursorToTheEnd) {
  std::vector<int16_t> samples = Silence(400);
  samples[120] = 32767;  // within cursor + 50: skipped
  samples[160] = 32767;
  auto document = MakeDocument(samples, 1);
  document->SetCursorOnly(100);
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLevelAtOrAbove}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 160u);
}

// "Find next word" at 44,100 Hz: -35 dB gives P = 1778, the level 582 and a
// minimum silence of 2646 frames; the run must exceed it.
TEST(FindEndOfSilence, NeedsMoreThanSixtyMillisecondsBelowTheLevel) {
  const Search nextWord{-350, 1, kSearchEndOfSilence};
  {
    std::vector<int16_t> samples = Silence(4000);
    for (int i = 0; i < 10; ++i) samples[i] = 1000;  // loud: the run starts after it
    samples[10 + 2647] = 600;                        // after 2647 quiet frames
    auto document = MakeDocument(samples, 1);
    EXPECT_EQ(RunSearch(*document, nextWord), 0);
    EXPECT_EQ(document->sound()->cursorPos, 2657u);
  }
  {
    std::vector<int16_t> samples = Silence(4000);
    for (int i = 0; i < 10; ++i) samples[i] = 1000;
    samples[10 + 2646] = 600;  // only 2646 quiet frames: not the end of a silence
    auto document = MakeDocument(samples, 1);
    EXPECT_EQ(RunSearch(*document, nextWord), kFindNothingFound);
  }
  {
    std::vector<int16_t> samples = Silence(4000);
    for (int i = 0; i < 10; ++i) samples[i] = 1000;
    samples[10 + 2646] = 582;  // equal to the level: neither extends nor ends the run
    samples[10 + 2648] = 583;  // 2647 quiet frames by now
    auto document = MakeDocument(samples, 1);
    EXPECT_EQ(RunSearch(*document, nextWord), 0);
    EXPECT_EQ(document->sound()->cursorPos, 2658u);
  }
}

// A square-ish noise of steps of 100 with one step of 1900 at frame 150, at
// 44,100 Hz: H = 66, the slope limit at -60 dB is trunc(100 * 0.32767 *
// 20000 / 44100) = 14. The window around 150 sums 130 steps of 100 and the
// 1900: 14900 / 132 = 112.9. With sensitivity 1 (F = 10.4) only 150 passes
// (1173 < 1900); with 100 (F = 0.5) the first candidate, 66, already does
// (13100 / 132 * 0.5 = 49 < 100).
std::vector<int16_t> StepInNoise() {
  std::vector<int16_t> samples(300);
  for (int i = 0; i < 300; ++i) samples[i] = static_cast<int16_t>((i < 150 ? 0 : 2000) + 100 * (i % 2));
  return samples;
}

TEST(FindGlitch, SensitivityScalesTheAverageStep) {
  auto document = MakeDocument(StepInNoise(), 1);
  EXPECT_EQ(RunSearch(*document, {-600, 1, kSearchGlitch}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 150u);

  document = MakeDocument(StepInNoise(), 1);
  EXPECT_EQ(RunSearch(*document, {-600, 100, kSearchGlitch}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 66u);
}

TEST(FindGlitch, WindowPastTheEndEndsTheSearch) {
  std::vector<int16_t> samples = Silence(300);
  for (int i = 250; i < 300; ++i) samples[i] = 1000;  // a step at 250: 250 + 66 > 300
  auto document = MakeDocument(samples, 1);
  document->sound()->cursorPos = 3;
  EXPECT_EQ(RunSearch(*document, {-600, 100, kSearchGlitch}), kFindNothingFound);
  EXPECT_EQ(document->sound()->cursorPos, 3u);
}

TEST(FindGlitch, StepBeforeAFullHalfWindowIsNotACandidate) {
  std::vector<int16_t> samples = Silence(300);
  for (int i = 40; i < 300; ++i) samples[i] = 1000;  // 40 - 66 < first
  auto document = MakeDocument(samples, 1);
  EXPECT_EQ(RunSearch(*document, {-600, 100, kSearchGlitch}), kFindNothingFound);
}

TEST(FindLargestPeak, EarliestOfEqualPeaksAndNeverTheLastFrame) {
  std::vector<int16_t> samples = Silence(100);
  samples[20] = -900;
  samples[40] = 900;   // equal magnitude later: not taken
  samples[99] = 5000;  // the last frame is never examined
  auto document = MakeDocument(samples, 1);
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLargestPeak}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 20u);
  EXPECT_EQ(document->sound()->cursorMark, 20u);
}

TEST(FindLargestPeak, SelectionStartsAtItsFirstFrame) {
  std::vector<int16_t> samples = Silence(100);
  samples[10] = 700;
  auto document = MakeDocument(samples, 1);
  document->Select(10, 60);
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLargestPeak}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 10u);
}

TEST(FindLargestPeak, SilenceWithOnlyACursorKeepsTheCursor) {
  auto document = MakeDocument(Silence(500), 1);
  document->SetCursorOnly(123);
  ASSERT_EQ(document->sound()->cursorMark, kNone);
  EXPECT_EQ(RunSearch(*document, {0, 1, kSearchLargestPeak}), 0);
  EXPECT_EQ(document->sound()->cursorPos, 123u);
  EXPECT_EQ(document->sound()->cursorMark, 123u);
}

TEST(FindCommand, NothingFoundShowsTheMessageAndAnswers101) {
  auto document = MakeDocument(Silence(300), 1);
  tsytest::MessageCapture capture;
  const int32_t result = tsytest::RunCommand(FindProc, *document, tsytest::AcceptPreset("Find clipping"));
  EXPECT_EQ(result, kFindNothingFound);
  EXPECT_EQ(document->sound()->resultFlags, 276u);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0].first, "No events of the specified type were located.");
  EXPECT_EQ(capture.messages()[0].second, 64u);
}

TEST(FindCommand, FoundMovesTheCursorQuietly) {
  std::vector<int16_t> samples = Silence(300);
  samples[200] = 9000;
  auto document = MakeDocument(samples, 1);
  tsytest::MessageCapture capture;
  EXPECT_EQ(tsytest::RunCommand(FindProc, *document, tsytest::AcceptPreset("Find largest peak (maximum value)")), 0);
  EXPECT_EQ(document->sound()->cursorPos, 200u);
  EXPECT_EQ(document->sound()->resultFlags, 276u);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(document->UndoCount(), 0u);  // Find records no undo
}

TEST(FindCommand, TypeChangeBringsTheThresholdIntoItsRange) {
  auto document = MakeDocument(Silence(300), 1);
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.sets = {{"threshold", "-20"}, {"searchType", "2"}};
  tsytest::MessageCapture capture;
  tsytest::RunCommand(FindProc, *document, request);
  ASSERT_EQ(tsyhost::LastPresetOutcome().block.size(), 3u);
  EXPECT_EQ(static_cast<int32_t>(tsyhost::LastPresetOutcome().block[0]), -20);

  request.sets = {{"threshold", "-20"}, {"searchType", "1"}};
  tsytest::RunCommand(FindProc, *document, request);
  EXPECT_EQ(static_cast<int32_t>(tsyhost::LastPresetOutcome().block[0]), -60);
}

TEST(FindCommand, PresetsAreOfferedInOrder) {
  auto document = MakeDocument(Silence(100), 1);
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::ListPresets;
  tsytest::RunCommand(FindProc, *document, request);
  const auto& names = tsyhost::LastPresetOutcome().builtinPresets;
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[1], "Small glitch finder");
  EXPECT_EQ(names[5], "Find next word");
  EXPECT_EQ(names[7], "Find largest peak (maximum value)");
}

}  // namespace
