// The effect-dialog protocol and the binding layer, on Amplitude
// Modulation's dialog as the host's preset dialog creates and drives it. A
// probe procedure in front of the effect's sends the protocol messages
// itself once the host has set the dialog up.
#include "frame/effect_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"
#include "frame/control_binding.h"
#include "frame/protocol.h"
#include "frame/validate.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

// Opens the dialog through RunProbe and runs a lambda against it, which sends the protocol
// messages or calls the dialog procedure directly and then compares the controls, the parameter
// structures and the dialog's block. The fixture holds the stereo document and live_, whose
// address goes to the dialog, so a lambda can see what the dialog writes there. Within a lambda
// the order of steps matters, because the dialog keeps its state from one message to the next. The
// last two tests need no dialog and call the number conversion and the clamping functions
// directly.
constexpr tsytest::DialogUnderTest kDialog = {16, "Amplitude Modulation", AmplitudeModulationDlgProc, 2003,
                                              "%lu %d %d %d %d"};
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using Params = AmplitudeModulationParams;

// EXPECT rather than ASSERT lets the comparison go on after a mismatch, so one run reports all the
// fields that differ.
void ExpectParams(const Params& actual, const Params& expected) {
  EXPECT_EQ(actual.frequency, expected.frequency);
  EXPECT_EQ(actual.modulatedLevel, expected.modulatedLevel);
  EXPECT_EQ(actual.dryLevel, expected.dryLevel);
  EXPECT_EQ(actual.outOfPhase, expected.outOfPhase);
  EXPECT_EQ(actual.shape, expected.shape);
}

class EffectDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;
  void SetUp() override {
    // The second channel matters: InitGivesRangesAndDisablesPanOnMono relies on it when it expects
    // control 105 to be enabled.
    document_ = tsytest::MakeDocument(tsytest::Ramp(500, 2), 2, 8000);
    ASSERT_NE(document_, nullptr);
  }
  std::unique_ptr<tsyhost::Document> document_;
  // The dialog works on this very object, not on a copy: BlockCarriesTheRequest checks the
  // address, and the scrolling test reads the dialog's changes from it. It therefore has to
  // outlive the dialog.
  Params live_ = {10, 0, 0, 0, 104};
};

TEST_F(EffectDialogTest, BlockCarriesTheRequest) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    const PresetDialogBlock* block = DialogBlock(dialog);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, sizeof(PresetDialogBlock));
    EXPECT_EQ(block->dialogFlags, kDialogFlagPreview);
    EXPECT_EQ(block->templateId, 16u);
    EXPECT_EQ(block->sound, document_->sound());
    EXPECT_EQ(block->paramSize, sizeof(Params));
    EXPECT_EQ(block->params, &live_);
    EXPECT_STREQ(block->format, "%lu %d %d %d %d");
    EXPECT_STREQ(block->storeName, "tsycfx");
    EXPECT_STREQ(block->effectName, "Amplitude Modulation");
    EXPECT_EQ(block->zero64, 0u);
    EXPECT_EQ(block->helpId, 2003u);
    // The OR is zero only when all four words are zero.
    EXPECT_EQ(block->zero36[0] | block->zero36[1] | block->zero36[2] | block->zero36[3], 0u);
    EXPECT_EQ(DialogSound(dialog), document_->sound());
    EXPECT_EQ(DialogParams<Params>(dialog), &live_);
  }));
}

TEST_F(EffectDialogTest, GetParamsLoadsKnownPresetsOnly) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [](HWND dialog) {
    PresetDialogBlock* block = DialogBlock(dialog);
    ASSERT_NE(block, nullptr);
    std::strcpy(block->presetName, "keep me");
    // Five different nonzero values, so a refused request that cleared or loaded the structure
    // would show.
    Params p = {1, 2, 3, 4, 5};
    // Past the seven rows: 0 and nothing changes.
    for (WPARAM k : {WPARAM{7}, WPARAM{8}, WPARAM{0xFFFE}}) {
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, k, &p), 0);
      ExpectParams(p, {1, 2, 3, 4, 5});
      EXPECT_STREQ(block->presetName, "keep me");
    }
    // Row 0 has no name: the defaults, the name buffer untouched.
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0, &p), 1);
    ExpectParams(p, {10, 50, 50, 0, 104});
    EXPECT_STREQ(block->presetName, "keep me");
    // A named row: its values and its name. Only the low word is the index.
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0x50000 | 2, &p), 1);
    // Read whole, the index would be 327682 and lie past the seven rows. The answer 1 and the
    // values of row 2 show that the high word was dropped.
    ExpectParams(p, {8, -796, -194, 0, 103});
    EXPECT_STREQ(block->presetName, "Slow tremolo");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 6, &p), 1);
    ExpectParams(p, {20000, 0, -8000, 1, 103});
    EXPECT_STREQ(block->presetName, "2,000 Hz ring modulator");
  }));
}

TEST_F(EffectDialogTest, SetParamsShowsAndGetParamsReadsBack) {
  // The second locale swaps the two separators, so text built with fixed characters would fail in
  // one of the rounds. The frequency is stored in tenths: 12345 has to show as 1,234.5 in the
  // first round and as 1.234,5 in the second.
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    tsyhost::SetLocale(locale);
    const std::string thousands(1, locale.thousands);
    const std::string decimal(1, locale.decimal);
    ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [&](HWND dialog) {
      Params shown = {12345, -600, -8000, 1, 103};
      EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &shown), 1);
      EXPECT_EQ(Text(dialog, 200), "1" + thousands + "234" + decimal + "5");
      EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_GETPOS, 0, 0), 12345);
      EXPECT_EQ(SendDlgItemMessage(dialog, 101, HCM_GETPOS, 0, 0), -600);
      EXPECT_EQ(SendDlgItemMessage(dialog, 102, HCM_GETPOS, 0, 0), -8000);
      char level[128];
      EXPECT_EQ(Text(dialog, 201), TsFormatdBPercent(level, -600, 2, 2, -8000));
      EXPECT_EQ(Text(dialog, 202), TsFormatdBPercent(level, -8000, 2, 2, -8000));
      EXPECT_EQ(IsDlgButtonChecked(dialog, 105), BST_CHECKED);
      // The shape value is itself the id of the radio button to check: 103 checks button 103 and
      // leaves 104 clear.
      EXPECT_EQ(IsDlgButtonChecked(dialog, 103), BST_CHECKED);
      EXPECT_EQ(IsDlgButtonChecked(dialog, 104), BST_UNCHECKED);

      // Starts at zero so that the match below has to come from the controls. Index 0xFFFF asks
      // for the dialog's current state, while 0xFFFE in the preset test is refused as a row that
      // does not exist.
      Params read = {0, 0, 0, 0, 0};
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
      ExpectParams(read, shown);

      // SETPARAMS validates before it shows.
      Params wild = {0, 5, -9000, 0, 200};
      EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &wild), 1);
      // The validated values are written back into the caller's structure: frequency 0 rises to 1,
      // level 5 drops to 0, -9000 rises to -8000, and shape 200 becomes 104. A caller must not
      // expect its input to stay as it was.
      ExpectParams(wild, {1, 0, -8000, 0, 104});
      EXPECT_EQ(Text(dialog, 200), "0" + decimal + "1");
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
      ExpectParams(read, {1, 0, -8000, 0, 104});
    }));
  }
}

TEST_F(EffectDialogTest, GetParamsReadsTypedTextAndValidates) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [](HWND dialog) {
    Params p = {440, 0, 0, 0, 103};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    struct Typed {
      const char* text;
      uint32_t frequency;  // after validation
      const char* shown;   // the edit after reading, before validation
    };
    // The order of the rows counts, since the dialog stays open between them: "abc" expects 25005
    // because the row before left that value.
    const Typed typed[] = {
        {"12.34", 123, "12.3"},      // truncated toward zero
        {"9999", 50000, "9,999.0"},  // read as 99990, then clamped
        {"0.05", 1, "0.0"},          // read as 0, then 1
        {"-3", 1, "0.0"},            // negative: 0, then 1
        {"2,500.5", 25005, "2,500.5"},
        {"abc", 25005, "2,500.5"},  // not a number: the value before stays
    };
    for (const Typed& t : typed) {
      SetDlgItemText(dialog, 200, t.text);
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &p), 1) << t.text;
      EXPECT_EQ(p.frequency, t.frequency) << t.text;
      // Reading rewrites the edit with the value as parsed, and validation comes after. The text
      // 9999 is shown as 9,999.0 while the returned frequency is cut to 50000, so the edit and the
      // structure may differ after PDM_GETPARAMS.
      EXPECT_EQ(Text(dialog, 200), t.shown) << t.text;
    }
  }));
}

TEST_F(EffectDialogTest, InitGivesRangesAndDisablesPanOnMono) {
  // One channel against the fixture's two: checking both keeps a box that is disabled, or enabled,
  // in either case from passing.
  auto mono = tsytest::MakeDocument(tsytest::Ramp(100, 1), 1, 8000);
  ASSERT_NE(mono, nullptr);
  ASSERT_TRUE(
      RunProbe(kDialog, *mono, &live_, [](HWND dialog) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 105))); }));
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [](HWND dialog) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 105)));
    // The controls hold their positions within the ranges given at init.
    SendDlgItemMessage(dialog, 101, HCM_SETPOS, 1, -9000);
    // The position goes straight to the control rather than through PDM_SETPARAMS, so it is the
    // range set at init that holds -9000 at -8000. The limits tested here are the same as those
    // the validation applies.
    EXPECT_EQ(SendDlgItemMessage(dialog, 101, HCM_GETPOS, 0, 0), -8000);
    SendDlgItemMessage(dialog, 102, HCM_SETPOS, 1, 100);
    EXPECT_EQ(SendDlgItemMessage(dialog, 102, HCM_GETPOS, 0, 0), 0);
    SendDlgItemMessage(dialog, 100, HCM_SETPOS, 1, 60000);
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_GETPOS, 0, 0), 50000);
    SendDlgItemMessage(dialog, 100, HCM_SETPOS, 1, 0);
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_GETPOS, 0, 0), 1);
  }));
}

TEST_F(EffectDialogTest, ScrollingStoresInTheLiveBlockAndShows) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    // The values lie well inside their ranges, so a step of 1 or 100 in either direction is not
    // cut short at an end.
    Params start = {1000, -4000, -2000, 0, 103};
    live_ = start;
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    char level[128];

    // Fader: a page is 100 hundredths of a dB.
    HWND fader = GetDlgItem(dialog, 101);
    // The call has the form of a Windows scroll notification, with the scroll code in wParam and
    // the control's handle in lParam. The handle tells the procedure which field to change.
    EXPECT_EQ(AmplitudeModulationDlgProc(dialog, WM_VSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(fader)), 1);
    // The absolute difference checks the size of the step and leaves its direction open.
    EXPECT_EQ(std::abs(live_.modulatedLevel - start.modulatedLevel), 100);
    EXPECT_EQ(Text(dialog, 201), TsFormatdBPercent(level, live_.modulatedLevel, 2, 2, -8000));
    EXPECT_EQ(SendDlgItemMessage(dialog, 101, HCM_GETPOS, 0, 0), live_.modulatedLevel);
    HWND dry = GetDlgItem(dialog, 102);
    EXPECT_EQ(AmplitudeModulationDlgProc(dialog, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(dry)), 1);
    EXPECT_EQ(std::abs(live_.dryLevel - start.dryLevel), 1);
    EXPECT_EQ(Text(dialog, 202), TsFormatdBPercent(level, live_.dryLevel, 2, 2, -8000));

    // Spinner: a line is 1, a page 100; the edit follows.
    HWND spinner = GetDlgItem(dialog, 100);
    EXPECT_EQ(AmplitudeModulationDlgProc(dialog, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(spinner)), 1);
    EXPECT_EQ(std::abs(static_cast<int32_t>(live_.frequency) - 1000), 1);
    const uint32_t afterLine = live_.frequency;
    EXPECT_EQ(AmplitudeModulationDlgProc(dialog, WM_VSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(spinner)), 1);
    EXPECT_EQ(std::abs(static_cast<int32_t>(live_.frequency) - static_cast<int32_t>(afterLine)), 100);
    char expected[32];
    // No thousands separator is needed: after the two steps from 1000 the value lies between 899
    // and 1101, which shows as 89.9 to 110.1.
    std::snprintf(expected, sizeof(expected), "%u.%u", live_.frequency / 10, live_.frequency % 10);
    EXPECT_EQ(Text(dialog, 200), expected);

    // Scroll code 8 first takes what was typed.
    SetDlgItemText(dialog, 200, "321.7");
    EXPECT_EQ(AmplitudeModulationDlgProc(dialog, WM_VSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(spinner)), 1);
    // The typed 321.7 becomes 3217 tenths in the live parameters, and the spinner's own position
    // has to follow, or the two would disagree.
    EXPECT_EQ(live_.frequency, 3217u);
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_GETPOS, 0, 0), 3217);

    // The radio buttons and the check box reach the block only when read.
    CheckRadioButton(dialog, 103, 104, 104);
    EXPECT_EQ(AmplitudeModulationDlgProc(dialog, WM_COMMAND, MAKELONG(104, BN_CLICKED), 0), 0);
    EXPECT_EQ(live_.shape, 103);
  }));
}

// The binding layer's number conversion.
TEST(ControlBindingTest, TypedNumbersAreTruncatedIntoTheFieldsRange) {
  // The result is expected as a raw 32-bit pattern for both kinds of field, so a signed -12
  // appears as 0xFFFFFFF4.
  struct Case {
    double value;
    bool isUnsigned;
    uint32_t expected;
  };
  // Values beyond the field stop at its nearest end instead of wrapping: 5e12 gives 0xFFFFFFFF
  // unsigned and 0x7FFFFFFF signed. A negative number in an unsigned field gives 0, and so does a
  // NaN in a signed one.
  const Case cases[] = {
      {123.9, true, 123},
      {-0.5, true, 0},
      {-12.0, true, 0},
      {5e12, true, 0xFFFFFFFFu},
      {4294967295.0, true, 0xFFFFFFFFu},
      {-12.9, false, static_cast<uint32_t>(-12)},
      {12.9, false, 12},
      {-5e12, false, 0x80000000u},
      {5e12, false, 0x7FFFFFFFu},
      {std::nan(""), false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateToField(c.value, c.isUnsigned), c.expected) << c.value;
}

TEST(ValidateTest, ComparisonsAreSignedOrUnsignedAsNamed) {
  // The function's name decides the comparison, not the variable's type, which is why each call
  // gets a variable of the opposite signedness with the same 32 bits.
  uint32_t u = 0xFFFFFFFFu;
  ClampSigned(u, 1, 100);  // -1 as signed: below
  EXPECT_EQ(u, 1u);
  int32_t s = -1;
  ClampUnsigned(s, 1, 100);  // 0xFFFFFFFF as unsigned: above
  EXPECT_EQ(s, 100);
  int32_t inRange = 50;
  ClampSigned(inRange, -100, 100);
  EXPECT_EQ(inRange, 50);
  uint32_t zero = 0;
  ClampUnsigned(zero, 1, 50000);
  EXPECT_EQ(zero, 1u);
}

}  // namespace
