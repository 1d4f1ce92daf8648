// Chorus: validation, the presets, dialog 10 with its controls, ranges and
// enabling rule, and the command end to end on the modulated delay line.
#include "effects/modulation/chorus/chorus.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/modulation/modulated_delay.h"
#include "frame/host/tsykrn32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/effects/modulation/signals.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using Params = ChorusParams;
using tsytest::Enabled;
using tsytest::MakeDocument;
using tsytest::Position;
using tsytest::ReadAll;
using tsytest::Text;

// The format carries eleven %d fields, as many as Words returns for a block. Every message the
// dialog tests send goes through this descriptor.
const tsytest::DialogUnderTest kDialog = {10, "Chorus", ChorusDlgProc, 2004, "%d %d %d %d %d %d %d %d %d %d %d"};

// Flattens a block into words in field order, so that two blocks, or a block and the host's
// captured words, compare with one vector equality. The casts wrap negative levels modulo 2^32:
// -44 becomes 4294967252, and the expected side wraps the same way. A change to the field order
// must be made here and in the preset rows together.
std::vector<uint32_t> Words(const Params& p) {
  return {static_cast<uint32_t>(p.delay),
          static_cast<uint32_t>(p.rate),
          static_cast<uint32_t>(p.depth),
          static_cast<uint32_t>(p.chorusLevel),
          static_cast<uint32_t>(p.dryLevel),
          static_cast<uint32_t>(p.feedback),
          static_cast<uint32_t>(p.inputGain),
          static_cast<uint32_t>(p.attenuate),
          static_cast<uint32_t>(p.attenuateFrequency),
          static_cast<uint32_t>(p.size),
          static_cast<uint32_t>(p.invert)};
}

// Row order is part of the contract: tests compare names by index and pick rows 8 ("Chorus 3") and
// 11 ("Cheap TV") by number. Row 0 is unnamed and holds the same values as "Chorus 1"; the fixture
// starts from it.
struct Preset {
  const char* name;
  Params values;
};
// delay, rate, depth, chorusLevel, dryLevel, feedback, inputGain, attenuate,
// attenuateFrequency, size, invert
const Preset kPresets[] = {
    {"", {400, 8, 3, -44, -60, 0, 0, 0, 5000, 3, 0}},
    {"Fast flange 1", {12, 7, 100, -34, -34, 32, 0, 0, 5000, 1, 0}},
    {"Slow flange 1", {8, 5, 75, -57, -49, 50, 0, 0, 5000, 1, 0}},
    {"Slow flange 2", {12, 5, 100, -44, -80, 60, -20, 0, 5000, 1, 0}},
    {"Chorus/vibrato 1", {100, 5, 100, -37, -37, 57, 0, 0, 5000, 1, 0}},
    {"Chorus/vibrato 2", {292, 70, 8, -69, -37, 37, 0, 0, 5000, 1, 0}},
    {"Chorus 5", {292, 21, 12, -77, -49, 37, 0, 0, 5000, 2, 0}},
    {"Chorus 4", {90, 5, 26, -52, -49, 26, 0, 0, 5000, 2, 0}},
    {"Chorus 3", {405, 5, 8, -60, -60, 16, 0, 0, 5000, 3, 0}},
    {"Chorus 2", {300, 5, 8, -60, -60, 15, 0, 0, 5000, 2, 0}},
    {"Chorus 1", {400, 8, 3, -44, -60, 0, 0, 0, 5000, 3, 0}},
    {"Cheap TV", {1, 1, 100, 0, 0, 0, -20, 0, 5000, 2, 1}},
    {"Fast flange 2", {50, 23, 16, -57, -57, 70, 0, 0, 5000, 1, 0}},
    {"Echo-vibrato 1", {1000, 60, 8, -140, -92, 15, 0, 0, 5000, 2, 0}},
    {"Echo-vibrato 2", {1000, 60, 5, -60, -92, 0, 0, 0, 5000, 1, 0}},
    {"Echo-vibrato 4", {1000, 200, 1, -60, -92, 50, 0, 0, 5000, 1, 0}},
    {"Vibrato-verb 3", {1000, 50, 1, -140, -92, 60, 0, 0, 5000, 1, 0}},
    {"Echo-vibrato 3", {1000, 200, 1, -80, -92, 50, 0, 0, 5000, 3, 0}},
    {"Vibrato-verb 1", {1000, 70, 1, -91, -92, 50, 0, 0, 5000, 3, 0}},
    {"Vibrato-verb 2", {1000, 56, 3, -60, -92, 60, 0, 0, 5000, 3, 0}},
    {"Hard flange", {8, 5, 75, -31, -31, 90, -20, 0, 5000, 1, 0}},
    {"Slow flange 4", {6, 2, 75, -31, -44, 0, 0, 0, 5000, 1, 0}},
    {"Slow flange 3", {5, 7, 80, -31, -80, 20, 0, 0, 5000, 1, 0}},
};

// The first case puts the limited fields below their minimum, the second above their maximum, and
// the third inside the limits. The field invert has no limits here: 5 and -3 come back as they
// went in.
TEST(ChorusTest, ValidationClampsEveryField) {
  struct Case {
    Params in;
    Params out;
  };
  const Case cases[] = {
      {{0, 0, 0, -801, -801, -1, -801, -1, 99, 0, 5}, {1, 1, 1, -800, -800, 0, -800, 0, 100, 1, 5}},
      {{2001, 201, 1001, 1, 1, 101, 1, 2, 10001, 4, -3}, {2000, 200, 1000, 0, 0, 100, 0, 1, 10000, 3, -3}},
      // A delay beyond the spinner's 100.0 ms and a depth beyond the trackbar's 100 % stay.
      {{1500, 8, 500, -44, -60, 0, 0, 1, 5000, 3, 0}, {1500, 8, 500, -44, -60, 0, 0, 1, 5000, 3, 0}},
  };
  for (const Case& c : cases) {
    Params p = c.in;
    // Validation works in place, so each case is copied first. It answers 1 whether or not it had
    // to change a field, so the result cannot be used to detect a correction.
    EXPECT_EQ(ValidateChorus(nullptr, &p), 1);
    EXPECT_EQ(Words(p), Words(c.out));
  }
}

TEST(ChorusTest, PresetsAreListed) {
  auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
  ASSERT_NE(document, nullptr);
  const tsyhost::PresetOutcome outcome = tsytest::ListPresets(ChorusProc, *document);
  EXPECT_TRUE(outcome.opened);
  EXPECT_EQ(outcome.effectName, "Chorus");
  EXPECT_EQ(outcome.format, "%d %d %d %d %d %d %d %d %d %d %d");
  EXPECT_EQ(outcome.dialogId, 10u);
  ASSERT_EQ(outcome.builtinPresets.size(), std::size(kPresets));
  // Starts at 1 because row 0 has no name to compare; the size check above still counts it.
  for (size_t i = 1; i < std::size(kPresets); ++i) EXPECT_EQ(outcome.builtinPresets[i], kPresets[i].name);
}

// Loading a preset shows it; OK reads the controls back: every preset comes
// back as it is, in either locale.
TEST(ChorusTest, DialogRoundTripKeepsEveryPreset) {
  auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
  ASSERT_NE(document, nullptr);
  // The row count includes the unnamed row 0, and the callback supplies the expected words for
  // each index.
  tsytest::ExpectPresetsRoundTripTheDialog(ChorusProc, *document, std::size(kPresets),
                                           [](size_t i) { return Words(kPresets[i].values); });
}

// Gives each dialog test its own stereo document and a live block. The live block is handed to the
// probe, and clicks and scrolls are then checked by reading live_ back. The expected texts, such
// as "123.4" and "2,500", use a decimal point and a comma for thousands, so they depend on the
// locale held for the whole test by locale_.
class ChorusDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;
  void SetUp() override {
    document_ = MakeDocument(tsytest::Ramp(500, 2), 2, 8000);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can dereference
    // document_ without checking it again.
    ASSERT_NE(document_, nullptr);
  }
  // The block's direction depends on the message: PDM_SETPARAMS shows its values in the controls,
  // PDM_GETPARAMS fills it from them.
  LONG_PTR Send(HWND dialog, UINT message, WPARAM wParam, Params* block) {
    return tsytest::Send(kDialog, dialog, message, wParam, block);
  }
  std::unique_ptr<tsyhost::Document> document_;
  Params live_ = kPresets[0].values;
};

// The values differ from the starting preset in every field, so a control that was not refreshed
// shows up. Delay and rate are stored in tenths: 1234 reads "123.4" and 57 reads "5.7".
TEST_F(ChorusDialogTest, ShowsEveryControl) {
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    Params shown = {1234, 57, 42, -800, -31, 17, -125, 1, 2500, 2, 1};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &shown), 1);
    EXPECT_EQ(Text(dialog, 200), "123.4");
    EXPECT_EQ(Position(dialog, 100), 1000);  // the spinner stops at 100.0 ms
    EXPECT_EQ(Text(dialog, 201), "5.7");
    EXPECT_EQ(Position(dialog, 101), 57);
    EXPECT_EQ(Text(dialog, 202), "42 %");
    EXPECT_EQ(Position(dialog, 102), 42);
    char level[128];
    // The expected text comes from the shared formatter, with -800 as its lowest level, rather
    // than from a literal. The buffer is reused by the next two checks, so each comparison has to
    // finish within its own statement.
    EXPECT_EQ(Text(dialog, 203), TsFormatdBPercent(level, -800, 2, 1, -800));
    EXPECT_EQ(Text(dialog, 204), TsFormatdBPercent(level, -31, 2, 1, -800));
    EXPECT_EQ(Text(dialog, 206), TsFormatdBPercent(level, -125, 2, 1, -800));
    EXPECT_EQ(Position(dialog, 103), -800);
    EXPECT_EQ(Position(dialog, 104), -31);
    EXPECT_EQ(Position(dialog, 106), -125);
    EXPECT_EQ(Text(dialog, 205), "17 %");
    EXPECT_EQ(Position(dialog, 105), 17);
    EXPECT_EQ(Text(dialog, 208), "2");
    EXPECT_EQ(Position(dialog, 109), 2);
    EXPECT_EQ(Text(dialog, 107), "2,500");
    EXPECT_EQ(Position(dialog, 108), 2500);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 207), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 209), BST_CHECKED);
    EXPECT_TRUE(Enabled(dialog, 107));
    EXPECT_TRUE(Enabled(dialog, 108));

    // The typed delay beyond the spinner is what the block gets.
    Params read = {};
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    // The spinner of the delay stands at 1000 while the block must return 1234, so the delay has
    // to be read from the edit and not from the spinner's position.
    EXPECT_EQ(Words(read), Words(shown));
    SetDlgItemText(dialog, 200, "150.0");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.delay, 1500);
    // Without a decimal part the text still means whole units: "250" is 2500 tenths, which is then
    // limited to 2000, the same maximum that ValidateChorus applies.
    SetDlgItemText(dialog, 200, "250");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.delay, 2000);
  }));
}

// The attenuation edit and spinner follow check box 207; the stored
// frequency stays as it was while they are disabled.
TEST_F(ChorusDialogTest, AttenuationEnablesItsFrequency) {
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    live_ = {400, 8, 3, -44, -60, 0, 0, 0, 3300, 3, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 207), BST_UNCHECKED);
    EXPECT_FALSE(Enabled(dialog, 107));
    EXPECT_FALSE(Enabled(dialog, 108));

    // CheckDlgButton only changes the check mark and sends no click notification, so the click is
    // delivered separately. The handler then finds the new state already in the button.
    CheckDlgButton(dialog, 207, BST_CHECKED);
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 207), 1);
    EXPECT_EQ(live_.attenuate, 1);
    EXPECT_TRUE(Enabled(dialog, 107));
    EXPECT_TRUE(Enabled(dialog, 108));

    CheckDlgButton(dialog, 207, BST_UNCHECKED);
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 207), 1);
    EXPECT_EQ(live_.attenuate, 0);
    EXPECT_FALSE(Enabled(dialog, 107));
    EXPECT_EQ(live_.attenuateFrequency, 3300);

    CheckDlgButton(dialog, 209, BST_CHECKED);
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 209), 1);
    EXPECT_EQ(live_.invert, 1);
    // Other commands are not handled.
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 200), 0);
  }));
}

// Checks the limits of the controls first, then the distance each one moves for a page and for a
// line. The control limits are narrower than the validation limits for delay (1000 against 2000)
// and depth (100 against 1000).
TEST_F(ChorusDialogTest, RangesAndScrollSteps) {
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    struct Range {
      int id;
      int32_t min;
      int32_t max;
    };
    for (const Range& r :
         {Range{100, 1, 1000}, Range{101, 1, 200}, Range{102, 1, 100}, Range{103, -800, 0}, Range{104, -800, 0},
          Range{105, 0, 100}, Range{106, -800, 0}, Range{109, 1, 3}, Range{108, 100, 10000}}) {
      SCOPED_TRACE(r.id);
      // Pushes the position 1000 beyond each end and expects it to stop there. For control 103,
      // -1800 must give -800 and 1000 must give 0.
      SendDlgItemMessage(dialog, r.id, HCM_SETPOS, 1, r.min - 1000);
      EXPECT_EQ(Position(dialog, r.id), r.min);
      SendDlgItemMessage(dialog, r.id, HCM_SETPOS, 1, r.max + 1000);
      EXPECT_EQ(Position(dialog, r.id), r.max);
    }

    // Each value lies far enough from both ends that a full page in either direction is not cut
    // short; size 2 can just move to 1 or 3. With attenuate at 1, the frequency controls are
    // enabled while they are scrolled.
    const Params middle = {400, 50, 50, -400, -400, 50, -400, 1, 5000, 2, 0};
    // Ties a control to the block field it drives through a member pointer, so one loop covers
    // them all. The page value is the expected distance for SB_PAGEUP; a line is 1 everywhere.
    struct Step {
      int id;
      UINT message;
      int32_t Params::*field;
      int32_t page;
    };
    const Step steps[] = {
        {102, WM_HSCROLL, &Params::depth, 10},       {105, WM_HSCROLL, &Params::feedback, 10},
        {109, WM_HSCROLL, &Params::size, 1},         {100, WM_VSCROLL, &Params::delay, 100},
        {101, WM_VSCROLL, &Params::rate, 10},        {108, WM_VSCROLL, &Params::attenuateFrequency, 100},
        {103, WM_VSCROLL, &Params::chorusLevel, 10}, {104, WM_VSCROLL, &Params::dryLevel, 10},
        {106, WM_VSCROLL, &Params::inputGain, 10},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.id);
      for (const auto& [code, step] : {std::pair{SB_PAGEUP, s.page}, std::pair{SB_LINEDOWN, 1}}) {
        // Block and controls are both reset before each scroll; otherwise the distance would
        // include the previous step.
        live_ = middle;
        EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
        EXPECT_EQ(tsytest::Scroll(kDialog, dialog, s.message, code, s.id), 1);
        // Only the distance is compared, because page up and line down move in opposite
        // directions.
        EXPECT_EQ(std::abs(live_.*s.field - middle.*s.field), step);
      }
    }
    EXPECT_EQ(Text(dialog, 208), std::to_string(live_.size));

    // Scroll code 8 on a spinner first takes what was typed into its edit.
    SetDlgItemText(dialog, 107, "7,777");
    EXPECT_EQ(tsytest::Scroll(kDialog, dialog, WM_VSCROLL, SB_ENDSCROLL, 108), 1);
    EXPECT_EQ(live_.attenuateFrequency, 7777);
    SetDlgItemText(dialog, 201, "12.3");
    EXPECT_EQ(tsytest::Scroll(kDialog, dialog, WM_VSCROLL, SB_ENDSCROLL, 101), 1);
    EXPECT_EQ(live_.rate, 123);
  }));
}

// Runs the delay line without the dialog or validation, so p must already be within limits. The
// selection end is inclusive, hence the + 1: 1000 to 4999 is 4000 frames. The progress preparation
// and removal must enclose the run.
int32_t RunDirect(tsyhost::Document& document, Params p) {
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const auto first = static_cast<uint32_t>(document.sound()->selStart);
  const auto frames = static_cast<uint32_t>(document.sound()->selEnd - document.sound()->selStart + 1);
  const int32_t result = RunModulatedDelay(document.sound(), &p, first, frames, "Chorus");
  ProgressUnprepare(&ModuleProgress);
  return result;
}

// The command runs the delay line over the selection of the chosen channel;
// the other channel stays as it was, and the undo gives the input back.
TEST(ChorusTest, CommandProcessesTheSelection) {
  const std::vector<int16_t> input = modtest::Tones(6000, 2, 0.0071, 0.0213);
  for (int32_t channelSelect : {0, 1, 2}) {
    SCOPED_TRACE(channelSelect);
    auto document = MakeDocument(input, 2, 22050);
    auto expected = MakeDocument(input, 2, 22050);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(expected, nullptr);
    // Both documents need the same selection and channel choice before either run, since the
    // routine takes them from the sound.
    for (auto* d : {document.get(), expected.get()}) {
      d->Select(1000, 4999);
      d->SetChannelSelect(channelSelect);
    }
    document->sound()->resultFlags = 0;
    ASSERT_EQ(tsytest::RunCommand(ChorusProc, *document, tsytest::AcceptPreset("Chorus 3")), 0);
    EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
    ASSERT_EQ(RunDirect(*expected, kPresets[8].values), 0);
    const std::vector<int16_t> out = ReadAll(*document);
    // Both sides use the same delay line, so equality shows that the command passed on the right
    // preset, range and channel, not that the effect's arithmetic is right. The next check rules
    // out that both runs left the samples alone.
    EXPECT_EQ(out, ReadAll(*expected));
    EXPECT_NE(out, input);
    for (size_t i = 0; i < out.size(); ++i) {
      const size_t frame = i / 2;
      // Samples are interleaved, so i / 2 is the frame and i % 2 the channel; a choice of 2 means
      // both. Sample 2001 is channel 1 of frame 1000: it must be untouched when channel 0 is
      // chosen, but may change for 1 or 2.
      if ((channelSelect != 2 && static_cast<size_t>(channelSelect) != i % 2) || frame < 1000 || frame > 4999) {
        ASSERT_EQ(out[i], input[i]) << i;
      }
    }
    EXPECT_EQ(document->UndoText(0), "Chorus");
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*document), input);
  }
}

TEST(ChorusTest, EntryResults) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 1, 7);
  {
    // A cancel on the progress bar answers 1 and still writes the flags.
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    // A value planted beforehand lets the later check tell flags written by the command from flags
    // left over.
    document->sound()->resultFlags = 77;
    const int32_t result = tsytest::RunCancelledAfter(
        1, [&] { return tsytest::RunCommand(ChorusProc, *document, tsytest::AcceptPreset("Chorus 1")); });
    // The cancel result differs between effects: the Amplitude Modulation entry answers -1 to the
    // same cancel, so callers cannot test for one common value.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
  }
}

TEST(ChorusTest, PreviewRunsOnACopy) {
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Cheap TV");
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preview = true;
  // The captured request ends with -1 although the preview itself reports 1, so the two results
  // have to be checked separately. The last check shows that the document's samples stayed as they
  // were.
  EXPECT_EQ(tsytest::RunCommand(ChorusProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().block, Words(kPresets[11].values));
  EXPECT_EQ(ReadAll(*document), input);
}

}  // namespace
