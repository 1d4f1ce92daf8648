// Time Compress/Expand: validation by mode, the mode dispatcher, dialog 12
// with the final length in the sound's time format, and the entry
// procedure with its question, list fix and result flags.
#include "effects/time/time_compress_expand/time_compress_expand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects/time/splice_stretch.h"
#include "effects/time/stretch_modes.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

// Checks the effect from its parameter rules up to the whole command, with expected numbers worked
// out from the mode sizes and the selection length. The final length in the parameter block is in
// hundredths of a percent, so 10000 keeps the length and 8500 shortens to 85 %. Engine tests call
// the dispatcher directly and must put ProgressPrepare and ProgressUnprepare around the run, while
// command tests go through the entry procedure with a preset request that fills the fields. Dialog
// tests open dialog 12 through RunProbe on a silent sound and compare its texts, its frame count
// and the live parameter block.
constexpr tsytest::DialogUnderTest kDialog = {12, "Time Compress/Expand", TimeCompressExpandDlgProc, 2120, "%lu %d %d"};
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using Params = TimeCompressExpandParams;
using tsytest::MakeDocument;
using tsytest::ReadAll;

// Builds interleaved test samples from two sines with amplitudes 9000 and 4000, so the sum stays
// within 13000 and fits 16 bits. The lower tone is 40 Hz higher in each following channel, which
// makes swapped or mixed channels show up in a sample comparison.
std::vector<int16_t> Tones(uint32_t frames, uint32_t channels, uint32_t rate) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      const double t = static_cast<double>(f) / rate;
      v[f * channels + c] = static_cast<int16_t>(
          std::lround(9000 * std::sin(2 * M_PI * (330.0 + 40 * c) * t) + 4000 * std::sin(2 * M_PI * 1234.0 * t)));
    }
  }
  return v;
}

// ---- Validation and the modes ----

TEST(TimeCompressExpandTest, ValidationClampsByMode) {
  // The mode is clamped to 0 to 25 and its clamped value decides the upper length limit: 50000 for
  // modes 0 to 18, 15000 from 19 on. So {30000, 99} becomes mode 25 and then 15000, while
  // {0xFFFFFFFF, -4} becomes mode 0 and 50000, which also shows that the length is compared as
  // unsigned. The lower limit is 5000 in both groups, and the blend value 7 passes through as it
  // is.
  struct Case {
    Params in;
    Params out;
  };
  const Case cases[] = {
      {{4999, 0, 0}, {5000, 0, 0}},     {{50001, 18, 1}, {50000, 18, 1}},      {{30000, 19, 0}, {15000, 19, 0}},
      {{30000, 99, 0}, {15000, 25, 0}}, {{0xFFFFFFFFu, -4, 7}, {50000, 0, 7}}, {{12345, 24, 0}, {12345, 24, 0}},
      {{4000, 23, 0}, {5000, 23, 0}},
  };
  for (const Case& c : cases) {
    Params p = c.in;
    // The result is 1 whether or not a field had to be changed, so a caller cannot tell from it
    // that values were clamped.
    EXPECT_EQ(ValidateTimeCompressExpand(nullptr, &p), 1);
    EXPECT_EQ(p.finalLength, c.out.finalLength);
    EXPECT_EQ(p.stretchMode, c.out.stretchMode);
    EXPECT_EQ(p.blendEdges, c.out.blendEdges);
  }
}

TEST(StretchModesTest, TableAndNames) {
  // The table has rows for modes 0 to 23 only. Modes 24 and 25 have names but no row, so code that
  // indexes the table by mode has to branch off before them.
  ASSERT_EQ(std::size(StretchModeTable), 24u);
  EXPECT_STREQ(StretchModeName(0), "A01. Music 1 (minimum flange, may echo)");
  EXPECT_STREQ(StretchModeName(18), "A19. Drums (tiny echo)");
  EXPECT_STREQ(StretchModeName(19), "B01. Music (small changes, slight chorusing)");
  EXPECT_STREQ(StretchModeName(23), "B05. Speech");
  EXPECT_STREQ(StretchModeName(24), "C01. Tessaly 3.0");
  EXPECT_STREQ(StretchModeName(25), "C02. Tessaly 3.0, drums");
  // One past the last mode gives a null name, which a loop over the names can use as its end.
  EXPECT_EQ(StretchModeName(26), nullptr);
  // The rows share these three values. Ratio and blend belong to the single run and are put into a
  // copy of the row, as the dispatcher test does by hand.
  for (const StretchMode& row : StretchModeTable) {
    EXPECT_EQ(row.params.lengthMode, kStretchChangeLength) << row.name;
    EXPECT_EQ(row.params.blendEdges, 0) << row.name;
    EXPECT_EQ(row.params.spare7, 300) << row.name;
  }
  // Labels count from 1 within their letter and the table from 0, so A10 is row 9.
  const StretchParams& a10 = StretchModeTable[9].params;
  EXPECT_EQ(a10.segmentMs, 150);
  EXPECT_EQ(a10.searchMs, 25);
  EXPECT_EQ(a10.fadeMs, 30);
  EXPECT_EQ(a10.acceptLevel, 2500);
  EXPECT_EQ(StretchModeTable[7].params.spare8, -200);
  EXPECT_EQ(StretchModeTable[21].params.searchStep, 50);
}

TEST(StretchModesTest, DispatcherRunsTheSpliceModesWithTheBlocksRatio) {
  const std::vector<int16_t> input = Tones(20000, 2, 8000);
  // The run with the mode's row, ratio and blend from the block...
  auto viaDispatcher = MakeDocument(input, 2, 8000);
  ASSERT_NE(viaDispatcher, nullptr);
  // Mode 4 with a length of 70 % and blending on. The blend flag differs from the 0 in the table
  // row, so a dispatcher that forgot to pass it on would give other samples.
  Params block = {7000, 4, 1};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  ASSERT_EQ(RunTimeStretch(viaDispatcher->sound(), &block, 1000, 15000, "T"), 0);
  // ... is the engine's run with that row.
  auto direct = MakeDocument(input, 2, 8000);
  ASSERT_NE(direct, nullptr);
  // A copy, so that setting ratio and blend leaves the shared table unchanged for the tests that
  // read it later.
  StretchParams row = StretchModeTable[4].params;
  row.ratio = 7000;
  row.blendEdges = 1;
  ASSERT_EQ(SpliceStretch(direct->sound(), &row, 1000, 15000, "T"), 0);
  ProgressUnprepare(&ModuleProgress);
  EXPECT_EQ(ReadAll(*viaDispatcher), ReadAll(*direct));
  // Equal output alone would also hold if both runs had done nothing, so the length must have
  // dropped as well.
  EXPECT_LT(viaDispatcher->length(), 20000u);
}

// The B modes run the fold engine: the range changes length, no message.
TEST(StretchModesTest, BModesRunTheFoldEngine) {
  const std::vector<int16_t> input = Tones(6000, 1, 8000);
  // These are the first and the last of the B modes, B01 and B05.
  for (int32_t mode : {19, 23}) {
    SCOPED_TRACE(mode);
    tsytest::MessageCapture messages;
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    Params block = {9000, mode, 0};
    ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
    EXPECT_EQ(RunTimeStretch(document->sound(), &block, 0, 6000, "T"), 0);
    ProgressUnprepare(&ModuleProgress);
    EXPECT_EQ(block.stretchMode, mode);
    EXPECT_LT(document->length(), 6000u);
    // The length change must arrive as a single undo entry, so that one undo step takes back the
    // whole run.
    EXPECT_EQ(document->UndoCount(), 1u);
    EXPECT_TRUE(messages.messages().empty());
  }
}

TEST(StretchModesTest, NegativeModeIsModeZero) {
  const std::vector<int16_t> input = Tones(6000, 1, 8000);
  // A negative mode is mode 0, which runs.
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  Params block = {9000, -7, 0};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  EXPECT_EQ(RunTimeStretch(document->sound(), &block, 0, 6000, "T"), 0);
  ProgressUnprepare(&ModuleProgress);
  // The clamped mode is written back into the caller's block, so -7 reads as 0 after the run.
  EXPECT_EQ(block.stretchMode, 0);
  EXPECT_LT(document->length(), 6000u);
}

// ---- The entry procedure ----

tsyhost::PresetRequest Sets(uint32_t finalLength, int32_t mode, int32_t blend = 0) {
  // Values travel as text under their field names, in the order of the three conversions in the
  // format string. Blend is off unless the caller asks for it.
  tsyhost::PresetRequest request;
  request.sets = {{"finalLength", std::to_string(finalLength)},
                  {"stretchMode", std::to_string(mode)},
                  {"blendEdges", std::to_string(blend)}};
  return request;
}

TEST(TimeCompressExpandTest, PresetsAreListedAndCaptured) {
  auto document = MakeDocument(Tones(1000, 2, 8000), 2, 8000);
  ASSERT_NE(document, nullptr);
  tsyhost::PresetRequest request;
  const tsyhost::PresetOutcome listed = tsytest::ListPresets(TimeCompressExpandProc, *document);
  EXPECT_EQ(listed.effectName, "Time Compress/Expand");
  EXPECT_EQ(listed.format, "%lu %d %d");
  EXPECT_EQ(listed.dialogId, 12u);
  ASSERT_EQ(listed.builtinPresets.size(), 2u);
  EXPECT_EQ(listed.builtinPresets[1], "Time compress to 85 % of original");

  // The dialog turns numbers into text and back, so the captured block has to be the same with a
  // decimal point and with a decimal comma.
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    // The locale is global and outlives the test. The checks up to the restoring call are EXPECT
    // ones, because a fatal check would leave the function early and hand the changed locale to
    // later tests.
    const tsyhost::Locale saved = tsyhost::GetLocale();
    tsyhost::SetLocale(locale);
    for (const auto& [preset, block] : {std::pair{std::string("0"), std::vector<uint32_t>{10000, 0, 0}},
                                        std::pair{std::string("1"), std::vector<uint32_t>{8500, 2, 0}}}) {
      request = tsytest::AcceptPreset(preset);
      request.action = tsyhost::PresetRequest::Action::Capture;
      // Capture takes the parameters without processing the sound, and the procedure then returns
      // -1, the same value as when the user declines.
      EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, request), -1);
      EXPECT_EQ(tsyhost::LastPresetOutcome().error, "");
      EXPECT_EQ(tsyhost::LastPresetOutcome().block, block);
    }
    // Field values through the dialog and back.
    request = Sets(12345, 9, 1);
    request.action = tsyhost::PresetRequest::Action::Capture;
    EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, request), -1);
    // The captured block holds length, mode and blend as three 32-bit words.
    EXPECT_EQ(tsyhost::LastPresetOutcome().block, (std::vector<uint32_t>{12345, 9, 1}));
    tsyhost::SetLocale(saved);
  }
}

TEST(TimeCompressExpandTest, CompressMovesTheListsAndUndoRestoresAll) {
  // Both ends of the selection are inclusive, so it holds 21999 - 2000 + 1 = 20000 frames.
  const uint32_t rate = 8000, frames = 30000, first = 2000, last = 21999;
  const std::vector<int16_t> input = Tones(frames, 2, rate);
  auto document = MakeDocument(input, 2, rate);
  ASSERT_NE(document, nullptr);
  document->Select(first, last);
  // One region lies after the selection and one before it, stored out of order. Only the later one
  // may move, and both must keep their place in the list.
  document->regions().push_back({25000, 26000, "after"});
  document->regions().push_back({100, 900, "before"});
  document->SetLoops({{0, 0, 24000, 28000, 0, 0}});
  // Cleared first, so that the bits found after the run were set by it.
  document->sound()->resultFlags = 0;

  // A03 at 85 %, 8,000 Hz: H = 600, h = trunc(600 / 0.85 + 0.5) = 706,
  // n_out = trunc(600 / 706 x 20000) = 16997.
  const uint32_t outFrames = 16997;
  // The result is 16997 frames and not 17000, the exact 85 %, because h is rounded to whole frames
  // before the length is derived from it.
  ASSERT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, Sets(8500, 2)), 0);
  ASSERT_EQ(document->length(), frames - 20000 + outFrames);
  // The shift is -3003. Added to an unsigned position it wraps round to the right value: 25000
  // becomes 21997.
  const int32_t shift = static_cast<int32_t>(outFrames) - 20000;
  ASSERT_EQ(document->regions().size(), 2u);
  EXPECT_EQ(document->regions()[0].first, 25000u + shift);
  EXPECT_EQ(document->regions()[0].last, 26000u + shift);
  EXPECT_EQ(document->regions()[1].first, 100u);
  ASSERT_EQ(document->loops().size(), 1u);
  EXPECT_EQ(document->loops()[0].start, 24000u + shift);
  // 0x107 with the host's bits for the regions and loops it moved.
  EXPECT_EQ(document->sound()->resultFlags & tsytest::kRewriteFlags, tsytest::kRewriteFlags);
  // Bits outside the rewrite flags must be set too, since here a region and a loop have moved.
  EXPECT_NE(document->sound()->resultFlags & ~tsytest::kRewriteFlags, 0u);
  // The frames after the selection are the old ones.
  const std::vector<int16_t> out = ReadAll(*document);
  // Compares the left channel of the 8000 frames after the selection: input frame 22000 is now
  // frame 18997.
  for (uint32_t f = 0; f < frames - last - 1; ++f) {
    ASSERT_EQ(out[(first + outFrames + f) * 2], input[(last + 1 + f) * 2]) << f;
  }
  EXPECT_EQ(document->UndoText(document->UndoCount() - 1), "Time Compress/Expand");

  std::string error;
  // One undo step must restore samples, regions and loops together, or the lists would point at
  // the wrong frames.
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(ReadAll(*document), input);
  EXPECT_EQ(document->regions()[0].first, 25000u);
  EXPECT_EQ(document->loops()[0].start, 24000u);
}

TEST(TimeCompressExpandTest, ExpandGrowsTheSelectionAndUndoRestoresIt) {
  const std::vector<int16_t> input = Tones(12000, 1, 8000);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  // Selects 8000 frames. At 120 % they become 9600, which is where the 1600 extra frames come
  // from.
  document->Select(1000, 8999);
  // A10 at 120 %: H = 600, h = trunc(600 / 1.2 + 0.5) = 500, n_out = 9600.
  ASSERT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, Sets(12000, 9, 1)), 0);
  ASSERT_EQ(document->length(), 12000u + 1600u);
  const std::vector<int16_t> out = ReadAll(*document);
  // Blended edges: the first frame of the selection is as it was.
  EXPECT_EQ(out[1000], input[1000]);
  // The 3000 frames after the selection begin at 9000 in the input and at 1000 + 9600 = 10600 in
  // the output.
  for (uint32_t f = 0; f < 3000; ++f) ASSERT_EQ(out[10600 + f], input[9000 + f]) << f;
  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(ReadAll(*document), input);
}

TEST(TimeCompressExpandTest, NoListFixFromFlags128) {
  auto document = MakeDocument(Tones(10000, 1, 8000), 1, 8000);
  ASSERT_NE(document, nullptr);
  document->Select(0, 4999);
  document->regions().push_back({7000, 8000, "after"});
  // With this flag the samples are still shortened, but the region behind the selection keeps its
  // position 7000.
  document->sound()->flags = 128;
  document->sound()->resultFlags = 0;
  ASSERT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, Sets(8000, 2)), 0);
  EXPECT_LT(document->length(), 10000u);
  EXPECT_EQ(document->regions()[0].first, 7000u);
  // An exact comparison this time: no bits for moved lists may be added when the lists are left
  // alone.
  EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
}

TEST(TimeCompressExpandTest, FullLengthDoesNothing) {
  const std::vector<int16_t> input = Tones(5000, 2, 8000);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  // A single selected channel of a stereo sound normally raises the question, so silence here
  // shows that an unchanged length is recognised before the question is asked.
  document->SetChannelSelect(0);
  // A marker value: a run that does nothing must not even clear or add result flags.
  document->sound()->resultFlags = 77;
  tsytest::MessageCapture messages;
  EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, tsytest::AcceptPreset("")), 0);
  EXPECT_EQ(ReadAll(*document), input);
  EXPECT_EQ(document->UndoCount(), 0u);
  EXPECT_EQ(document->sound()->resultFlags, 77u);
  // No question either.
  EXPECT_TRUE(messages.messages().empty());
}

TEST(TimeCompressExpandTest, OneChannelOfAStereoSoundAsksFirst) {
  const std::vector<int16_t> input = Tones(8000, 2, 8000);
  const std::string question =
      "The Time Compress/Expand function will affect both channels.\n\nDo you wish to continue?";
  {
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    document->SetChannelSelect(1);
    // Answering No ends the command with -1 before any sample is touched.
    EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, Sets(8000, 2)), -1);
    EXPECT_EQ(ReadAll(*document), input);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, question);
    EXPECT_EQ(messages.messages()[0].second, 36u);
  }
  {
    // Yes: both channels change length.
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::Yes);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    document->SetChannelSelect(0);
    EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, Sets(8000, 2)), 0);
    // Although one channel is selected, the length of the whole sound drops, which is why the
    // question has to be asked.
    EXPECT_LT(document->length(), 8000u);
    EXPECT_EQ(messages.messages().size(), 1u);
  }
  for (uint32_t channels : {1u, 2u}) {
    // Mono, or both channels: no question.
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
    auto document = MakeDocument(Tones(8000, channels, 8000), channels, 8000);
    ASSERT_NE(document, nullptr);
    // A question would be answered No under this policy and give -1, so the result 0 also shows
    // that none came up.
    EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, Sets(8000, 2)), 0);
    EXPECT_TRUE(messages.messages().empty());
  }
}

TEST(TimeCompressExpandTest, PreviewRunsOnACopyOverTheSelection) {
  const std::vector<int16_t> input = Tones(9000, 2, 8000);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  document->Select(1000, 7999);
  tsyhost::PresetRequest request = Sets(7000, 2);
  request.action = tsyhost::PresetRequest::Action::Capture;
  // The preview runs inside the captured dialog session. It must report success in previewResult
  // while the document's own samples stay as they were.
  request.preview = true;
  EXPECT_EQ(tsytest::RunCommand(TimeCompressExpandProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(ReadAll(*document), input);
}

// ---- Dialog 12 ----

uint32_t FinalFrames(HWND dialog) { return DialogBlock(dialog)->zero36[3]; }

// Common ground for the dialog tests. The test framework builds a new fixture for every test, so
// changes to the live block in one test do not reach the next.
class TimeCompressExpandDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;

  // Makes a silent mono sound with 50 unselected frames on both sides of the selection, so a
  // read-out that used the length of the whole sound would show a wrong number. The selection must
  // have at least one frame, as its last frame is computed as 50 + selected - 1.
  std::unique_ptr<tsyhost::Document> Sound(uint32_t selected, uint32_t rate = 44100, int32_t timeFormat = 0) {
    auto document = MakeDocument(tsytest::Constant(selected + 100, 1, 0), 1, rate);
    document->Select(50, 50 + selected - 1);
    document->sound()->timeFormat = timeFormat;
    document->sound()->tempo = 120.0;
    return document;
  }

  Params live_ = {10000, 0, 0};
};

TEST_F(TimeCompressExpandDialogTest, ReadOutsShowLengthsPercentAndTempo) {
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    tsyhost::SetLocale(locale);
    const std::string d(1, locale.decimal);
    const std::string t(1, locale.thousands);
    auto document = Sound(10000);
    ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
      EXPECT_EQ(Text(dialog, 411), "120" + d + "000 BPM");
      // The list offers the 24 table modes and the two C modes.
      EXPECT_EQ(SendDlgItemMessage(dialog, 412, CB_GETCOUNT, 0, 0), 26);
      Send(dialog, PDM_SELCHANGED, 0, nullptr);
      EXPECT_EQ(Text(dialog, 400), "10" + t + "000");
      EXPECT_EQ(Text(dialog, 408), "&Final length (samples):");
      EXPECT_EQ(Text(dialog, 409), "Original length (samples):");

      // With 10000 frames selected, hundredths of a percent and frames are the same number, here
      // 8000. The tests with other selection lengths tell the two units apart.
      Params p = {8000, 3, 1};
      EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
      EXPECT_EQ(SendDlgItemMessage(dialog, 412, CB_GETCURSEL, 0, 0), 3);
      EXPECT_EQ(IsDlgButtonChecked(dialog, 1023), BST_CHECKED);
      EXPECT_EQ(Text(dialog, 405), "80" + d + "00 %");
      EXPECT_EQ(FinalFrames(dialog), 8000u);
      EXPECT_EQ(Text(dialog, 406), "8" + t + "000");
      EXPECT_EQ(SendDlgItemMessage(dialog, 407, HCM_GETPOS, 0, 0), 8000);
      // 120 BPM at 80 % becomes 150 BPM.
      EXPECT_EQ(Text(dialog, 410), "150" + d + "000 BPM");

      // Read back unchanged.
      Params read = {0, 0, 0};
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
      EXPECT_EQ(read.finalLength, 8000u);
      EXPECT_EQ(read.stretchMode, 3);
      EXPECT_EQ(read.blendEdges, 1);
    }));
  }
}

TEST_F(TimeCompressExpandDialogTest, TypedLengthsBecomeTheFinalLength) {
  auto document = Sound(10001);
  ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
    Params p = {10000, 0, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    // An odd selection length makes rounding visible: 100 % is 10001 frames, not the 10000 of the
    // parameter.
    EXPECT_EQ(FinalFrames(dialog), 10001u);
    // 12,000 of 10,001 frames: trunc(12000 / 10001 x 10000 + 0.5) = 11999, F the typed value.
    SetDlgItemText(dialog, 406, "12000");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &p), 1);
    EXPECT_EQ(p.finalLength, 11999u);
    EXPECT_EQ(FinalFrames(dialog), 12000u);
    // Beyond the limit of a B mode (150 %): the limit, and F = trunc(10001 x 1.5) = 15001, not rounded.
    Params b = {10000, 19, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &b), 1);
    SetDlgItemText(dialog, 406, "20000");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &b), 1);
    EXPECT_EQ(b.finalLength, 15000u);
    // Rounding 15001.5 would give 15002, one frame beyond the 150 % limit.
    EXPECT_EQ(FinalFrames(dialog), 15001u);
    // Below 50 %: 5000 and F = trunc(10001 x 0.5 + 0.5) = 5001.
    SetDlgItemText(dialog, 406, "10");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &b), 1);
    EXPECT_EQ(b.finalLength, 5000u);
    EXPECT_EQ(FinalFrames(dialog), 5001u);
    // Not a position: the final length stays.
    SetDlgItemText(dialog, 406, "soon");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &b), 1);
    // The unreadable text still yields the result 1, and the 5000 from the step before must
    // survive instead of turning into 0.
    EXPECT_EQ(b.finalLength, 5000u);
  }));
}

TEST_F(TimeCompressExpandDialogTest, LengthsInTimeFormats) {
  // Seconds at 44.1 kHz: one second of a two-second selection is 50 %.
  auto seconds = Sound(88200, 44100, 2);
  ASSERT_TRUE(RunProbe(kDialog, *seconds, &live_, [&](HWND dialog) {
    Send(dialog, PDM_SELCHANGED, 0, nullptr);
    EXPECT_EQ(Text(dialog, 408), "&Final length (seconds):");
    EXPECT_EQ(Text(dialog, 400), "2.000");
    Params p = {7500, 0, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    // 75 % of 88200 frames is 66150 frames, which is 1.5 seconds at this rate.
    EXPECT_EQ(Text(dialog, 406), "1.500");
    SetDlgItemText(dialog, 406, "1.25");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &p), 1);
    // 1.25 seconds is 55125 frames, and 55125 / 88200 = 0.625, hence 6250.
    EXPECT_EQ(p.finalLength, 6250u);
    EXPECT_EQ(FinalFrames(dialog), 55125u);
  }));
  // Hours, minutes, seconds and milliseconds.
  auto clock = Sound(441000, 44100, 1);
  ASSERT_TRUE(RunProbe(kDialog, *clock, &live_, [&](HWND dialog) {
    Send(dialog, PDM_SELCHANGED, 0, nullptr);
    EXPECT_EQ(Text(dialog, 408), "&Final length (h:m:s.ms):");
    EXPECT_EQ(Text(dialog, 400), "0:00:10.000");
    Params p = {10000, 0, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    EXPECT_EQ(Text(dialog, 406), "0:00:10.000");
    SetDlgItemText(dialog, 406, "0:00:12.500");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &p), 1);
    EXPECT_EQ(p.finalLength, 12500u);
    // The spinner moves by a millisecond, 44 frames, in this format.
    const uint32_t before = FinalFrames(dialog);
    tsyhost::ScrollControl(GetDlgItem(dialog, 407), SB_LINEUP);
    // A millisecond at 44100 Hz is 44.1 frames, and the step drops the fraction.
    EXPECT_EQ(FinalFrames(dialog), before + 44);
  }));
}

TEST_F(TimeCompressExpandDialogTest, ModeChangeAndSelectionChangeSetTheSpinnerLimits) {
  auto document = Sound(10000);
  // 300 % is valid only in an A mode, so the switch to a B mode below has to pull the length down.
  live_ = {30000, 0, 0};
  ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(FinalFrames(dialog), 30000u);
    // From an A mode at 300 % to a B mode: 150 %.
    ASSERT_TRUE(tsyhost::SelectComboItem(GetDlgItem(dialog, 412), 20));
    // Choosing a mode updates the live block at once, without a PDM_GETPARAMS, and the length is
    // clamped in the same step.
    EXPECT_EQ(live_.stretchMode, 20);
    EXPECT_EQ(live_.finalLength, 15000u);
    EXPECT_EQ(FinalFrames(dialog), 15000u);
    EXPECT_EQ(Text(dialog, 405), "150.00 %");

    // Back to an A mode: the spinner reaches 500 %.
    ASSERT_TRUE(tsyhost::SelectComboItem(GetDlgItem(dialog, 412), 1));
    tsyhost::ScrollControl(GetDlgItem(dialog, 407), SB_TOP);
    EXPECT_EQ(FinalFrames(dialog), 50000u);
    EXPECT_EQ(live_.finalLength, 50000u);
    // After a selection change its top is 150 % until the mode is shown again.
    Send(dialog, PDM_SELCHANGED, 0, nullptr);
    tsyhost::ScrollControl(GetDlgItem(dialog, 407), SB_TOP);
    // Mode 1 is still selected and would allow 50000, so the limit here comes from the selection
    // change and not from the mode.
    EXPECT_EQ(FinalFrames(dialog), 15000u);
    EXPECT_EQ(live_.finalLength, 15000u);
    tsyhost::ScrollControl(GetDlgItem(dialog, 407), SB_BOTTOM);
    EXPECT_EQ(FinalFrames(dialog), 5000u);
    EXPECT_EQ(live_.finalLength, 5000u);
    // One line up in samples is one frame.
    tsyhost::ScrollControl(GetDlgItem(dialog, 407), SB_LINEUP);
    EXPECT_EQ(FinalFrames(dialog), 5001u);
    // One frame of 10000 is exactly one hundredth of a percent, so frames and parameter rise
    // together.
    EXPECT_EQ(live_.finalLength, 5001u);
  }));
}

TEST_F(TimeCompressExpandDialogTest, ValidateRecomputesTheFrames) {
  auto document = Sound(20000);
  ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
    Params p = {60000, 21, 0};
    EXPECT_EQ(Send(dialog, PDM_VALIDATE, 0, &p), 1);
    EXPECT_EQ(p.finalLength, 15000u);
    // The frame count must follow the clamped length: 20000 frames at 150 % are 30000, where the
    // unclamped 60000 would have given 120000.
    EXPECT_EQ(FinalFrames(dialog), 30000u);
  }));
}

}  // namespace
