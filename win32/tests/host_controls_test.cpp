// The host's control classes as real window classes of TSYHOST.DLL: each
// control keeps its own state in its window, and the scroll logic reads it.
#include <gtest/gtest.h>

#include "frame/host/tsyusr32.h"
#include "host/ui/control_state.h"

namespace {

class HostControls : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "Static", "controls", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND Make(const char* className, int id) {
    return CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 40, 100, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  HWND parent_ = nullptr;
};

TEST_F(HostControls, EachRangeControlKeepsItsOwnRangeAndPosition) {
  HWND a = Make("TsFader", 1);
  HWND b = Make("TsFader", 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SendMessageA(a, HCM_SETMIN, 0, -50);
  SendMessageA(a, HCM_SETMAX, 0, 50);
  SendMessageA(a, HCM_SETPOS, 1, -20);
  SendMessageA(b, HCM_SETMAX, 0, 10);
  SendMessageA(b, HCM_SETPOS, 1, 99);  // held at the maximum
  EXPECT_EQ(SendMessageA(a, HCM_GETPOS, 0, 0), -20);
  EXPECT_EQ(SendMessageA(b, HCM_GETPOS, 0, 0), 10);
  // A maximum below the position moves the position down with it.
  SendMessageA(a, HCM_SETMAX, 0, -30);
  EXPECT_EQ(SendMessageA(a, HCM_GETPOS, 0, 0), -30);
  const tsyhost::RangeState* state = tsyhost::FindRangeState(a);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->min, -50);
  EXPECT_EQ(state->max, -30);
}

TEST_F(HostControls, ScrollLogicReadsTheControlsState) {
  HWND fader = Make("TsFader", 1);
  HWND trackbar = Make("TsTrackbar", 2);
  for (HWND w : {fader, trackbar}) {
    SendMessageA(w, HCM_SETMAX, 0, 100);
    SendMessageA(w, HCM_SETPOS, 1, 50);
  }
  // Upright fader: a line up raises by the line step; flat trackbar: lowers.
  EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_LINEUP, fader, 5, 20), 55);
  EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, SB_LINEUP, trackbar, 5, 20), 45);
  EXPECT_EQ(SendMessageA(trackbar, HCM_GETPOS, 0, 0), 45);
  // Held within the range.
  EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_PAGEUP, fader, 5, 60), 100);
  // A window of another class has no range: the spinner answers the value it was given.
  HWND text = Make("TsStatic", 3);
  EXPECT_EQ(tsyhost::FindRangeState(text), nullptr);
  EXPECT_EQ(Spinner_DefScrollProc(WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(text), 1, 10, 7), 7);
}

TEST_F(HostControls, EnvelopeKeepsAtMostItsLargestNumberOfPoints) {
  HWND envelope = Make("TsEnvelope", 4);
  ASSERT_NE(envelope, nullptr);
  SendMessageA(envelope, HCM_ENVSETMAXPOINTS, 0, 3);
  const tsyhost::EnvelopePoint points[5] = {{0, 1}, {10, 2}, {20, 3}, {30, 4}, {40, 5}};
  SendMessageA(envelope, HCM_ENVSETPOINTS, 5, reinterpret_cast<LPARAM>(points));
  tsyhost::EnvelopePoint back[8] = {};
  ASSERT_EQ(SendMessageA(envelope, HCM_ENVGETPOINTS, 8, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ(back[2].x, 20);
  EXPECT_EQ(back[2].y, 3);
  // Fewer asked for than there are: that many.
  EXPECT_EQ(SendMessageA(envelope, HCM_ENVGETPOINTS, 2, reinterpret_cast<LPARAM>(back)), 2);
}

TEST_F(HostControls, StaticReadOutShowsItsText) {
  HWND text = Make("TsStatic", 5);
  ASSERT_NE(text, nullptr);
  SetWindowTextA(text, "-6.0 dB");
  char shown[32] = {};
  GetWindowTextA(text, shown, sizeof shown);
  EXPECT_STREQ(shown, "-6.0 dB");
}

}  // namespace
