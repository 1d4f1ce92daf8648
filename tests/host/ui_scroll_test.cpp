// The scroll procedures of the host's fader, trackbar and spinner, and the
// automation that sends a user's scroll to the dialog.
#include <gtest/gtest.h>

#include <string>

#include "frame/host/tsyusr32.h"
#include "host/session.h"
#include "host/win/window.h"
#include "tests/host/ui_test_resources.h"

namespace {

// One scroll as the dialog procedure saw it, with the value the scroll procedure returned. A zero
// msg stands for no scroll since the last reset, which the edit control check relies on.
struct Scroll {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  int32_t answer = 0;
};
// Global because the dialog procedure is a plain callback with no access to the fixture. It keeps
// its contents from test to test, so clear it before asserting that nothing arrived.
Scroll lastScroll;

// Passes scrolls to the host's procedures as an effect dialog does (line 1, page 100).
INT_PTR ScrollingProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_VSCROLL && msg != WM_HSCROLL) return 0;
  const auto control = reinterpret_cast<HWND>(lParam);
  // The whole record is replaced before a scroll procedure runs; the branches below then fill in
  // the answer.
  lastScroll = {msg, wParam, lParam, 0};
  if (GetDlgCtrlID(control) == testres::kTrackbar) {
    lastScroll.answer = Trackbar_DefScrollProc(msg, wParam, control, 1, 100);
  } else if (GetDlgCtrlID(control) == testres::kSpinner) {
    // Unlike the other two, the spinner procedure takes the current value as an argument, so it is
    // read from the control first.
    lastScroll.answer = Spinner_DefScrollProc(msg, wParam, lParam, 1, 100,
                                              static_cast<int32_t>(SendMessage(control, HCM_GETPOS, 0, 0)));
  } else {
    lastScroll.answer = Fader_DefScrollProc(msg, wParam, control, 1, 100);
  }
  return 1;
}

class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, but TearDown still runs.
    const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(testres::Instance(), testres::kControlsDialog);
    ASSERT_NE(tmpl, nullptr);
    std::string error;
    dialog_ =
        tsyhost::win::CreateDialogFromTemplate(testres::Instance(), *tmpl, nullptr, nullptr, ScrollingProc, &error);
    ASSERT_NE(dialog_, nullptr) << error;
  }
  void TearDown() override { DestroyWindow(dialog_); }
  // Sends the range before the position, because a position sent first would meet the range left
  // by an earlier case.
  HWND Control(int id, int32_t min, int32_t max, int32_t pos) const {
    HWND control = GetDlgItem(dialog_, id);
    SendMessage(control, HCM_SETMIN, 0, min);
    SendMessage(control, HCM_SETMAX, 0, max);
    SendMessage(control, HCM_SETPOS, 1, pos);
    return control;
  }
  HWND dialog_ = nullptr;
};

// The thumb is cut to 16 bits: -2500 travels as 63036 and must come back signed from the fader,
// while the spinner's 50000 must not come back as -15536.
WPARAM Code(UINT code, int thumb = 0) { return MAKELONG(static_cast<WORD>(code), static_cast<WORD>(thumb)); }

TEST_F(ScrollTest, UprightFaderRisesWithUpCodes) {
  struct Case {
    UINT code;
    int thumb;
    int32_t start, expected;
  };
  // Up codes raise the value and SB_TOP means the maximum. Steps stop at the range: a page up from
  // -50 would reach 50 and gives 0, a page down from -7950 would reach -8050 and gives -8000.
  const Case cases[] = {
      {SB_LINEUP, 0, -4000, -3999},
      {SB_LINEDOWN, 0, -4000, -4001},
      {SB_PAGEUP, 0, -4000, -3900},
      {SB_PAGEDOWN, 0, -4000, -4100},
      {SB_TOP, 0, -4000, 0},
      {SB_BOTTOM, 0, -4000, -8000},
      {SB_THUMBPOSITION, -2500, -4000, -2500},
      {SB_THUMBTRACK, -8000, 0, -8000},
      {SB_ENDSCROLL, 0, -4000, -4000},
      {SB_PAGEUP, 0, -50, 0},
      {SB_PAGEDOWN, 0, -7950, -8000},
      {SB_LINEUP, 0, 0, 0},
  };
  for (const Case& c : cases) {
    HWND fader = Control(testres::kFader, -8000, 0, c.start);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, Code(c.code, c.thumb), fader, 1, 100), c.expected)
        << c.code << " from " << c.start;
    EXPECT_EQ(SendMessage(fader, HCM_GETPOS, 0, 0), c.expected) << c.code;
  }
}

TEST_F(ScrollTest, TrackbarRunsFromTheLeft) {
  struct Case {
    UINT code;
    int thumb;
    int32_t start, expected;
  };
  // The direction is the reverse of the fader's: SB_LINEUP lowers the value and SB_TOP is the
  // minimum, 10. A page down from 450 would reach 550 and stops at 500.
  const Case cases[] = {
      {SB_LINEUP, 0, 200, 199}, {SB_LINEDOWN, 0, 200, 201},  {SB_PAGEUP, 0, 200, 100},       {SB_PAGEDOWN, 0, 200, 300},
      {SB_TOP, 0, 200, 10},     {SB_BOTTOM, 0, 200, 500},    {SB_THUMBTRACK, 480, 200, 480}, {SB_PAGEDOWN, 0, 450, 500},
      {SB_LINEUP, 0, 10, 10},   {SB_ENDSCROLL, 0, 321, 321},
  };
  for (const Case& c : cases) {
    HWND trackbar = Control(testres::kTrackbar, 10, 500, c.start);
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, Code(c.code, c.thumb), trackbar, 1, 100), c.expected)
        << c.code << " from " << c.start;
    EXPECT_EQ(SendMessage(trackbar, HCM_GETPOS, 0, 0), c.expected);
  }
}

TEST_F(ScrollTest, SpinnerStepsFromTheCurrentValue) {
  struct Case {
    UINT code;
    int thumb;
    int32_t current, expected, shown;
  };
  const Case cases[] = {
      {SB_LINEUP, 0, 10, 11, 11},
      {SB_LINEDOWN, 0, 10, 9, 9},
      {SB_PAGEUP, 0, 49990, 50000, 50000},
      {SB_PAGEDOWN, 0, 50, 1, 1},
      {SB_THUMBPOSITION, 50000, 10, 50000, 50000},
      {SB_TOP, 0, 10, 50000, 50000},
      {SB_BOTTOM, 0, 10, 1, 1},
      // Codes 8 and 9 leave the value as it came; the control shows it within its range.
      {SB_ENDSCROLL, 0, 1234, 1234, 1234},
      {9, 0, 60000, 60000, 50000},
      {SB_LINEUP, 0, 60000, 50000, 50000},
  };
  for (const Case& c : cases) {
    // The control starts at 5, a value different from each case's current, so a line up answering
    // 11 shows that the step began at the argument 10 and not at the control's own position.
    HWND spinner = Control(testres::kSpinner, 1, 50000, 5);
    EXPECT_EQ(
        Spinner_DefScrollProc(WM_VSCROLL, Code(c.code, c.thumb), reinterpret_cast<LPARAM>(spinner), 1, 100, c.current),
        c.expected)
        << c.code << " from " << c.current;
    EXPECT_EQ(SendMessage(spinner, HCM_GETPOS, 0, 0), c.shown) << c.code;
  }
}

TEST_F(ScrollTest, AutomationSendsTheScrollToTheParent) {
  // One page up from -100 adds 100 and lands exactly on the maximum, 0.
  HWND fader = Control(testres::kFader, -8000, 0, -100);
  tsyhost::ScrollControl(fader, SB_PAGEUP);
  EXPECT_EQ(lastScroll.msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(lastScroll.lParam, reinterpret_cast<LPARAM>(fader));
  EXPECT_EQ(lastScroll.answer, 0);

  // The thumb position must arrive in the high word of wParam, and a trackbar must get the
  // horizontal message.
  HWND trackbar = Control(testres::kTrackbar, 1, 4, 2);
  tsyhost::ScrollControl(trackbar, SB_THUMBPOSITION, 3);
  EXPECT_EQ(lastScroll.msg, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(HIWORD(lastScroll.wParam), 3);
  EXPECT_EQ(lastScroll.answer, 3);

  // ScrollingProc reads 100 from the spinner before stepping, hence 99.
  HWND spinner = Control(testres::kSpinner, 0, 20000, 100);
  tsyhost::ScrollControl(spinner, SB_LINEDOWN);
  EXPECT_EQ(lastScroll.msg, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(lastScroll.answer, 99);

  // Other controls do not scroll.
  lastScroll = {};
  EXPECT_EQ(tsyhost::ScrollControl(GetDlgItem(dialog_, testres::kEdit), SB_LINEUP), 0);
  EXPECT_EQ(lastScroll.msg, 0u);
}

}  // namespace
