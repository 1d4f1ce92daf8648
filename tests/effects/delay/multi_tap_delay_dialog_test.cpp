// Multi-Tap Delay through its entry procedure and dialog 13 as the host's
// preset dialog drives them: presets, field values, the current tap, the
// pan controls and the graph length.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "effects/delay/multi_tap_delay/multi_tap_delay.h"
#include "frame/protocol.h"
#include "host/session.h"
#include "tests/effects/delay/delay_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

// Drives the effect in two ways. Some tests send a preset request through the entry procedure
// MultiTapProc and then read the outcome, the parameter block and the samples. The others open the
// dialog with RunProbe and, inside its callback, send messages to the dialog procedure and read
// the controls back. The numeric control ids used throughout are the dialog's own. Parameter
// blocks are compared as 32-bit words, and the expected values come from the built-in preset
// table, mainly row 2 with its six taps.
constexpr tsytest::DialogUnderTest kDialog = {kMultiTapDialogId, kMultiTapName, MultiTapDlgProc, kMultiTapHelpId,
                                              kMultiTapFormat};
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using Params = MultiTapParams;
using delaytest::Impulse;
using delaytest::MakeSound;
using delaytest::Samples;

// Copies the block into 32-bit words so that two blocks can be compared with one EXPECT_EQ. It
// relies on Params being made up of 4-byte fields without padding; a field of another size would
// break both the word count and the index of each field.
std::vector<uint32_t> Words(const Params& p) {
  std::vector<uint32_t> words(sizeof(Params) / 4);
  std::memcpy(words.data(), &p, sizeof(Params));
  return words;
}

// gtest builds a new fixture for each test, so the locale object is in place before the test body
// starts and is destroyed after it ends.
class MultiTapDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;
};

TEST_F(MultiTapDialogTest, PresetsAreListed) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  const tsyhost::PresetOutcome outcome = tsytest::ListPresets(MultiTapProc, *document);
  EXPECT_TRUE(outcome.opened);
  EXPECT_EQ(outcome.effectName, "Multi-Tap Delay");
  // One %d for each word of the block: three groups of eight for delays, gains and pans, then 6 +
  // 3 single values, 33 in all. The order must match the layout of Params.
  EXPECT_EQ(outcome.format, "%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d,%d%d%d");
  EXPECT_EQ(outcome.dialogId, 13u);
  // The assertion stops the test before a shorter list could be indexed at 25. List positions
  // agree with the rows of kMultiTapPresets, the unnamed row 0 included.
  ASSERT_EQ(outcome.builtinPresets.size(), 26u);
  EXPECT_EQ(outcome.builtinPresets[1], "Default all parameters");
  EXPECT_EQ(outcome.builtinPresets[10], "Stadium");
  EXPECT_EQ(outcome.builtinPresets[25], "Channel delay for stereo simulation");
}

// Loading a preset shows it; OK reads every control back, the three tap
// controls from the dialog's copy of the taps. Every preset comes back
// as it was, in either locale.
TEST_F(MultiTapDialogTest, DialogRoundTripKeepsEveryPreset) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  // The lambda supplies the expected words for row i, taken straight from the table, so a value
  // that the dialog rounds, clamps or drops shows up as a difference.
  tsytest::ExpectPresetsRoundTripTheDialog(MultiTapProc, *document, std::size(kMultiTapPresets),
                                           [](size_t i) { return Words(kMultiTapPresets[i].values); });
  // One row spelled out: "Small room 1".
  const Params& room = kMultiTapPresets[2].values;
  EXPECT_EQ(room.taps, 6);
  EXPECT_EQ(room.tapDelays[5], 309);
  EXPECT_EQ(room.tapGains[0], -48);
  EXPECT_EQ(room.tapPans[3], -38);
  EXPECT_EQ(room.rate, 15);
}

// At 1000 Hz one millisecond is one frame, so the impulse at frame 2 with a 5 ms tap comes out at
// frame 7. Wet 0 is unity gain and dry -800 is silence, which is why the original impulse
// disappears. The other taps have gain 0 and add nothing.
TEST_F(MultiTapDialogTest, FieldValuesSetByNameReachTheRun) {
  const std::vector<int16_t> input = Impulse(40, 1, 2, 10000);
  auto document = MakeSound(1000, 1, input);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("");
  request.sets = {{"tapDelays", "5,1,1,1,1,1,1,1"},
                  {"tapGains", "100,0,0,0,0,0,0,0"},
                  {"wetLevel", "0"},
                  {"dryLevel", "-800"},
                  {"feedback", "0"},
                  {"rate", "37"}};
  // Cleared first, so that the flags checked below can only come from this run.
  document->sound()->resultFlags = 0;
  ASSERT_EQ(tsytest::RunCommand(MultiTapProc, *document, request), 0);
  const std::vector<uint32_t>& block = tsyhost::LastPresetOutcome().block;
  // 3 x 8 tap values plus 9 single fields make 33 words. Word 0 is the first tap delay and word 32
  // is the rate, so the two checks below cover both ends of the layout.
  ASSERT_EQ(block.size(), 33u);
  EXPECT_EQ(block[0], 5u);
  EXPECT_EQ(block[32], 37u);
  EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
  std::vector<int16_t> expected(40, 0);
  expected[7] = 10000;
  EXPECT_EQ(Samples(*document), expected);
  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(Samples(*document), input);
}

TEST_F(MultiTapDialogTest, EntryResultsAndFlags) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 1, 7);
  {
    // A cancel on the progress bar answers 1 and still writes the flags.
    auto document = MakeSound(8000, 1, input);
    // An arbitrary starting value; finding kRewriteFlags afterwards proves that the cancelled run
    // replaced it.
    document->sound()->resultFlags = 77;
    // The count of 1 cancels at the first progress report.
    const int32_t result = tsytest::RunCancelledAfter(
        1, [&] { return tsytest::RunCommand(MultiTapProc, *document, tsytest::AcceptPreset("Stadium")); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
  }
}

TEST_F(MultiTapDialogTest, PreviewRunsOnACopy) {
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeSound(8000, 2, input);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Small hall 1");
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preview = true;
  // The command itself answers -1, while the result of the preview run is reported separately as
  // 1. The unchanged samples show that the preview did not write to the document.
  EXPECT_EQ(tsytest::RunCommand(MultiTapProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(Samples(*document), input);
}

TEST_F(MultiTapDialogTest, CurrentTapButtonsShowOneTapAndKeepItsChanges) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  Params live = kMultiTapPresets[0].values;
  ASSERT_TRUE(RunProbe(kDialog, *document, &live, [](HWND dialog) {
    Params shown = kMultiTapPresets[2].values;  // "Small room 1": six taps
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &shown), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 300), BST_CHECKED);
    // Buttons 300 to 307 stand for taps 1 to 8; with six taps in use, 306 and 307 must be
    // disabled.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 300 + i)) != 0, i < 6) << i;
    EXPECT_EQ(Text(dialog, 210), "17 ms");
    EXPECT_EQ(Text(dialog, 211), "-48 %");
    EXPECT_EQ(Text(dialog, 212), "-24 %");
    EXPECT_EQ(Text(dialog, 204), "6");
    EXPECT_EQ(Text(dialog, 200), "30 %");

    // The live block is what the scroll messages change.
    Params* live =
        static_cast<Params*>(reinterpret_cast<PresetDialogBlock*>(GetWindowLongPtr(dialog, DWLP_USER))->params);
    *live = shown;
    // CheckRadioButton only moves the check mark and sends no click notification, so the
    // WM_COMMAND is sent by hand on the next line. Button 302 is the third tap, index 2 in the
    // arrays.
    CheckRadioButton(dialog, 300, 307, 302);
    MultiTapDlgProc(dialog, WM_COMMAND, MAKELONG(302, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 302)));
    EXPECT_EQ(Text(dialog, 210), "85 ms");
    EXPECT_EQ(Text(dialog, 211), "-11 %");
    EXPECT_EQ(Text(dialog, 212), "-14 %");
    EXPECT_EQ(SendDlgItemMessage(dialog, 110, HCM_GETPOS, 0, 0), 85);

    // One line right on the delay and on the pan of tap 3.
    EXPECT_EQ(MultiTapDlgProc(dialog, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 110))), 1);
    // SB_LINEDOWN has the same value as SB_LINERIGHT, so each message adds one: the delay goes
    // from 85 to 86 and the pan from -14 to -13.
    EXPECT_EQ(MultiTapDlgProc(dialog, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 112))), 1);
    EXPECT_EQ(live->tapDelays[2], 86);
    EXPECT_EQ(live->tapPans[2], -13);
    EXPECT_EQ(Text(dialog, 210), "86 ms");
    EXPECT_EQ(Text(dialog, 212), "-13 %");

    // Reading the controls takes all eight taps from the dialog's copy,
    // the pan change included.
    Params read = kMultiTapPresets[0].values;
    // The target starts from the default row rather than from the shown preset, so a match with
    // the expected block must come from the dialog.
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    Params expected = shown;
    expected.tapDelays[2] = 86;
    expected.tapPans[2] = -13;
    EXPECT_EQ(Words(read), Words(expected));

    // Showing the number of taps again makes tap 1 current.
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &expected), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 300), BST_CHECKED);
    // Tap 1 still has its own delay of 17 ms, untouched by the change to tap 3.
    EXPECT_EQ(Text(dialog, 210), "17 ms");
  }));
}

// A pan shares a tap between left and right, so its controls are enabled only when both channels
// are processed (channel choice 2). The dialog picks up a new choice on PDM_SELCHANGED, so the
// message must follow each SetChannelSelect.
TEST_F(MultiTapDialogTest, PanControlsFollowTheChannelChoice) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  Params live = kMultiTapPresets[0].values;
  ASSERT_TRUE(RunProbe(kDialog, *document, &live, [&document](HWND dialog) {
    const int panControls[] = {112, 215, 216, 217, 212};
    document->SetChannelSelect(2);
    MultiTapDlgProc(dialog, PDM_SELCHANGED, 0, 0);
    for (int id : panControls) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    document->SetChannelSelect(0);
    MultiTapDlgProc(dialog, PDM_SELCHANGED, 0, 0);
    for (int id : panControls) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
  }));
}

TEST_F(MultiTapDialogTest, GraphLengthsAreOfferedInTheCombo) {
  auto document = MakeSound(8000, 1, tsytest::Ramp(100, 1));
  Params live = kMultiTapPresets[0].values;
  ASSERT_TRUE(RunProbe(kDialog, *document, &live, [](HWND dialog) {
    // A failed ASSERT here leaves only the callback, not the whole test, but it keeps the loop
    // below from asking for items that do not exist.
    ASSERT_EQ(SendDlgItemMessage(dialog, 311, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendDlgItemMessage(dialog, 311, CB_GETCURSEL, 0, 0), 0);
    const char* texts[] = {"500", "1,000", "3,000", "5,000"};
    const LRESULT data[] = {500, 1000, 3000, 5000};
    for (int i = 0; i < 4; ++i) {
      char text[32] = {};
      // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest item and its
      // terminator; 32 bytes are ample for "5,000".
      SendDlgItemMessage(dialog, 311, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      EXPECT_STREQ(text, texts[i]);
      // The length in milliseconds is kept as item data, so the grouped text "1,000" never has to
      // be parsed back into 1000.
      EXPECT_EQ(SendDlgItemMessage(dialog, 311, CB_GETITEMDATA, i, 0), data[i]);
    }
    EXPECT_EQ(Text(dialog, 220), "100 %");
    EXPECT_EQ(Text(dialog, 222), "-100 %");
  }));
}

}  // namespace
