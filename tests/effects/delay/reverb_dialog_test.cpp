// Reverb through its entry procedure and dialog 28 as the host's preset
// dialog drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "effects/delay/reverb/reverb.h"
#include "frame/protocol.h"
#include "host/session.h"
#include "tests/effects/delay/delay_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

// Consumed by RunProbe in ControlsShowTheBlock, which talks to the controls directly; the other
// tests reach the reverb through ReverbProc instead.
constexpr tsytest::DialogUnderTest kDialog = {kReverbDialogId, kReverbName, ReverbDlgProc, kReverbHelpId,
                                              kReverbFormat};
using tsytest::RunProbe;
using tsytest::Text;

using Params = ReverbParams;
using delaytest::Impulse;
using delaytest::MakeSound;
using delaytest::Samples;

// Flattens a parameter block so that two blocks compare word by word. The division rounds down
// while memcpy copies the full size, so the size of Params must stay a multiple of 4.
std::vector<uint32_t> Words(const Params& p) {
  std::vector<uint32_t> words(sizeof(Params) / 4);
  std::memcpy(words.data(), &p, sizeof(Params));
  return words;
}

class ReverbDialogTest : public ::testing::Test {
 protected:
  // A fixture member lives for the whole test body, which matters because expected texts such as
  // "2.0" and "10,000" depend on the locale's separators.
  tsytest::PointLocale locale_;
};

TEST_F(ReverbDialogTest, PresetsAreListed) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  const tsyhost::PresetOutcome outcome = tsytest::ListPresets(ReverbProc, *document);
  EXPECT_EQ(outcome.effectName, "Reverb");
  EXPECT_EQ(outcome.format, "%d%d%d,%d%d%d,%d%d%d,%d%d%d%d%d%d%d%d%d%d");
  EXPECT_EQ(outcome.dialogId, 28u);
  const char* names[] = {"Bright hall", "Cathedral", "Dense room", "Long hall",      "Medium hall", "Metal tank",
                         "Plate",       "Sewer",     "Small hall", "Very long hall", "Medium room"};
  // The list is one longer than names: entry 0 is skipped below, so names[10], "Medium room", is
  // checked against entry 11. The assertion has to stop the test on a short list before the loop
  // indexes it.
  ASSERT_EQ(outcome.builtinPresets.size(), 12u);
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(outcome.builtinPresets[i + 1], names[i]);
}

// Every preset comes back through the controls as validation leaves it:
// "Medium room" stores an early level of -900, which becomes -800.
TEST_F(ReverbDialogTest, DialogRoundTripKeepsEveryValidatedPreset) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  tsytest::ExpectPresetsRoundTripTheDialog(ReverbProc, *document, std::size(kReverbPresets), [](size_t i) {
    Params expected = kReverbPresets[i].values;
    // Index 11 is "Medium room"; every other preset must return exactly as stored.
    if (i == 11) expected.earlyLevel = -800;
    return Words(expected);
  });
}

TEST_F(ReverbDialogTest, ControlsShowTheBlock) {
  auto document = MakeSound(8000, 2, tsytest::Ramp(100, 2));
  Params live = kReverbPresets[0].values;
  ASSERT_TRUE(RunProbe(kDialog, *document, &live, [](HWND dialog) {
    ASSERT_EQ(SendDlgItemMessage(dialog, 303, CB_GETCOUNT, 0, 0), 19);
    ASSERT_EQ(SendDlgItemMessage(dialog, 304, CB_GETCOUNT, 0, 0), 10);
    char text[64] = {};
    // CB_GETLBTEXT takes no buffer length, so text must have room for the longest entry read here
    // plus its terminator.
    SendDlgItemMessage(dialog, 303, CB_GETLBTEXT, 17, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Plate 2, ringy");
    // Combo indexes count from zero while the labels count from one, so index 6 reads "Mode 7".
    SendDlgItemMessage(dialog, 304, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Mode 7 (8 ms, pan right)");

    Params shown = kReverbPresets[7].values;  // "Plate": no high cut, 2.0 s, 15 ms
    // Cleared first so that the 1 read back can only come from this PDM_SETPARAMS.
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
    ReverbDlgProc(dialog, PDM_SETPARAMS, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_MSGRESULT), 1);
    EXPECT_EQ(Text(dialog, 200), "2.0");
    EXPECT_EQ(Text(dialog, 213), "15");
    EXPECT_EQ(SendDlgItemMessage(dialog, 303, CB_GETCURSEL, 0, 0), 16);
    EXPECT_EQ(SendDlgItemMessage(dialog, 304, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 107), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 105)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 106)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 108), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 109)));
    // The disabled high cut field still shows its value, with a thousands separator.
    EXPECT_EQ(Text(dialog, 105), "10,000");
    EXPECT_EQ(Text(dialog, 109), "20");

    shown.preDelay = 0;
    // Decay is held in tenths of a second, so 47 shows as "4.7"; a pre-delay of 0 shows as a word,
    // not a number.
    shown.decay = 47;
    ReverbDlgProc(dialog, PDM_SETPARAMS, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(Text(dialog, 213), "Off");
    EXPECT_EQ(Text(dialog, 200), "4.7");

    // A new selection in a combo box goes into the live block.
    Params* live =
        static_cast<Params*>(reinterpret_cast<PresetDialogBlock*>(GetWindowLongPtr(dialog, DWLP_USER))->params);
    // CB_SETCURSEL does not notify the parent, so the test must send CBN_SELCHANGE itself for the
    // dialog to pick up the selection.
    SendDlgItemMessage(dialog, 303, CB_SETCURSEL, 6, 0);
    EXPECT_EQ(ReverbDlgProc(dialog, WM_COMMAND, MAKELONG(303, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, 303))),
              1);
    EXPECT_EQ(live->reverbMode, 6);
  }));
}

TEST_F(ReverbDialogTest, FieldValuesSetByNameReachTheRun) {
  // Early reflections only, style "Mode 4 (16 ms)" on a mono impulse.
  const std::vector<int16_t> input = Impulse(3000, 1, 0, 10000);
  auto document = MakeSound(44100, 1, input);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Bright hall");
  // These override single fields of "Bright hall". At -800 the reverb and dry parts vanish from
  // the result, leaving only the early reflections at level 0.
  request.sets = {{"reverbLevel", "-800"}, {"dryLevel", "-800"}, {"earlyLevel", "0"}, {"earlyStyle", "3"}};
  // Zeroed so that the flags checked after the run must have been set by it.
  document->sound()->resultFlags = 0;
  ASSERT_EQ(tsytest::RunCommand(ReverbProc, *document, request), 0);
  EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
  std::vector<int16_t> expected(3000, 0);
  // Sample 708 at 44100 Hz is about 16.05 ms, matching the style's 16 ms. Against the impulse of
  // 10000, the three reflections have gains of 0.79, -0.8 and 0.4.
  expected[708] = 7900;
  expected[1332] = -8000;
  expected[2429] = 4000;
  EXPECT_EQ(Samples(*document), expected);
  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(Samples(*document), input);
}

TEST_F(ReverbDialogTest, PreviewRunsOnACopy) {
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeSound(22050, 2, input);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Plate");
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preview = true;
  // A previewed capture returns -1, unlike the 0 of an applied run, so success shows in
  // previewResult and the document's samples must stay as they were.
  EXPECT_EQ(tsytest::RunCommand(ReverbProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(Samples(*document), input);
}

}  // namespace
