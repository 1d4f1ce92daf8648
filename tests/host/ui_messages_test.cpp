// Message boxes and their Yes/No policy; progress updates and cancelling.
#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "host/session.h"
#include "host/win/window.h"
#include "tests/host/ui_test_resources.h"

namespace {

// Checks what the user-interface calls answer and write when no user is there. The message tests
// put a recording sink in place of the normal output, then compare the answer of TsMsgBox with the
// policy and the recorded text and style with what was asked. The progress tests read the 1 or 0
// of ProgressUpdateEx as go on or stop, while a call counter, a direct request, a raised signal or
// FinishRun changes the cancel state. Sink, policy and cancel state outlive a single test, so the
// fixtures put them back. The last test works on a dialog built from a resource template.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds this fixture's address, so the sink must be gone before the fixture is
    // destroyed; TearDown sees to that even when an ASSERT ends the test early.
    tsyhost::SetMessageSink([this](const std::string& text, uint32_t style) { shown_.emplace_back(text, style); });
  }
  void TearDown() override {
    tsyhost::SetMessageSink(nullptr);
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::Ask);
  }
  std::vector<std::pair<std::string, uint32_t>> shown_;
};

TEST_F(MessageTest, QuestionsFollowThePolicy) {
  struct Case {
    tsyhost::QuestionPolicy policy;
    uint32_t style;
    int32_t answer;
  };
  // The policy outranks the box's default button: with MB_DEFBUTTON2 the default is No, yet the
  // Yes policy still answers IDYES.
  const Case cases[] = {
      {tsyhost::QuestionPolicy::Yes, 36, IDYES},
      {tsyhost::QuestionPolicy::No, 36, IDNO},
      // The tests run without a terminal: asking answers No.
      {tsyhost::QuestionPolicy::Ask, 36, IDNO},
      {tsyhost::QuestionPolicy::Yes, MB_YESNO | MB_DEFBUTTON2, IDYES},
      // Anything but a Yes/No box is acknowledged with OK.
      {tsyhost::QuestionPolicy::No, 48, IDOK},
      {tsyhost::QuestionPolicy::Yes, 64, IDOK},
  };
  for (const Case& c : cases) {
    tsyhost::SetQuestionPolicy(c.policy);
    EXPECT_EQ(
        TsMsgBox(nullptr, c.style, "The %s function will affect both channels.\n\nDo you wish to continue?", "Chorus"),
        c.answer)
        << c.style;
  }
  // A box answered by policy still reaches the sink, so there is one record for each row, in call
  // order.
  ASSERT_EQ(shown_.size(), std::size(cases));
  // The sink gets the formatted text with its line breaks intact; joining into one line belongs to
  // the default output.
  EXPECT_EQ(shown_[0].first, "The Chorus function will affect both channels.\n\nDo you wish to continue?");
  EXPECT_EQ(shown_[0].second, 36u);
}

TEST_F(MessageTest, LowMemoryIsAWarning) {
  ShowLowMemory(nullptr, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].first, "There is not enough memory to complete the operation.");
  EXPECT_EQ(shown_[0].second, 48u);
}

TEST_F(MessageTest, MessagesOfALackOfResourcesAreNoted) {
  struct Case {
    const char* text;
    bool tempSpace, lowMemory;
  };
  const Case cases[] = {
      {"You do not have enough temporary disk space to complete the operation.", true, false},
      {"An error has occured while reducing the size of the temporary file.", true, false},
      {"There is not enough memory to complete the operation.", false, true},
      {"No events of the specified type were located.", false, false},
      {"You do not have enough temporary disk space", false, false},  // only the whole text
  };
  for (const Case& c : cases) {
    // Reports stay set until cleared. Without this, the third row would still see tempSpace from
    // the first two and fail.
    tsyhost::ClearResourceReports();
    // The format is only "%s", so a match proves that the finished text is compared, not the
    // format string.
    TsMsgBox(nullptr, 48, "%s", c.text);
    EXPECT_EQ(tsyhost::ResourceReportsShown().tempSpace, c.tempSpace) << c.text;
    EXPECT_EQ(tsyhost::ResourceReportsShown().lowMemory, c.lowMemory) << c.text;
  }
  tsyhost::ClearResourceReports();
  ShowLowMemory(nullptr, 0);
  EXPECT_TRUE(tsyhost::ResourceReportsShown().lowMemory);
  tsyhost::ClearResourceReports();
  EXPECT_FALSE(tsyhost::ResourceReportsShown().lowMemory);
}

TEST_F(MessageTest, LongTextsAreFormattedWhole) {
  // The result is 3000 + 3 = 3003 characters; the "|42" after the long word shows that the tail
  // isn't cut off.
  const std::string word(3000, 'a');
  TsMsgBox(nullptr, 64, "%s|%d", word.c_str(), 42);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].first, word + "|42");
}

TEST(MessageDefaultSink, OneLineOnStandardError) {
  // A null sink selects the default output, which adds the prefix and turns the blank line between
  // paragraphs into one space.
  tsyhost::SetMessageSink(nullptr);
  testing::internal::CaptureStderr();
  TsMsgBox(nullptr, 48, "You do not have enough temporary disk space.\n\nFree some and try %s.", "again");
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, "tsyfx: You do not have enough temporary disk space. Free some and try again.\n");
}

class ProgressTest : public ::testing::Test {
 protected:
  void TearDown() override {
    tsyhost::CancelAfterUpdates(0);
    tsyhost::ClearCancel();
  }
  // Value-initialised, because several tests call ProgressUpdateEx on it without ProgressPrepare
  // or ProgressInitEx.
  ProgressBlock block_{};
};

TEST_F(ProgressTest, CancelAfterUpdatesAnswersZeroFromTheNthCallOn) {
  ProgressPrepare(nullptr, &block_, nullptr, 0, 0);
  ProgressInitEx(nullptr, &block_, "Chorus", 10000);
  // With a count of 3, calls one and two answer 1, and the third and later ones answer 0.
  tsyhost::CancelAfterUpdates(3);
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 1000, 1), 1);
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 2000, 1), 1);
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 3000, 1), 0);
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 4000, 1), 0);
  // Zero switches the counter off, and the next update answers 1 again without a ClearCancel.
  tsyhost::CancelAfterUpdates(0);
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 5000, 1), 1);
  ProgressEnd(&block_);
  ProgressUnprepare(&block_);
}

TEST_F(ProgressTest, RequestedCancelHoldsUntilCleared) {
  EXPECT_FALSE(tsyhost::CancelRequested());
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 1, 1), 1);
  tsyhost::RequestCancel();
  EXPECT_TRUE(tsyhost::CancelRequested());
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 2, 1), 0);
  // Asking doesn't use up the request: a second update is refused as well.
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 3, 1), 0);
  tsyhost::ClearCancel();
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 4, 1), 1);
}

// The handler covers these; each test puts the defaults back.
void RestoreDefaultSignals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
}

TEST_F(ProgressTest, InterruptSetsTheCancelFlag) {
  tsyhost::InstallInterruptHandler();
  testing::internal::CaptureStderr();
  // raise returns only after the handler has run, so the flag can be checked straight away. The
  // capture just keeps the notice out of the test output.
  std::raise(SIGINT);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(tsyhost::CancelRequested());
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 1, 1), 0);
  tsyhost::ClearCancel();
  RestoreDefaultSignals();
}

TEST_F(ProgressTest, TerminationAndHangUpCancelLikeAnInterrupt) {
  tsyhost::InstallInterruptHandler();
  for (const int sig : {SIGTERM, SIGHUP}) {
    // Cleared in each pass, so that SIGHUP can't succeed on the flag left by SIGTERM.
    tsyhost::ClearCancel();
    testing::internal::CaptureStderr();
    std::raise(sig);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\ntsyfx: cancelling\n") << sig;
    EXPECT_TRUE(tsyhost::CancelRequested()) << sig;
    EXPECT_EQ(ProgressUpdateEx(&block_, 0, 1, 1), 0) << sig;
  }
  tsyhost::ClearCancel();
  RestoreDefaultSignals();
}

// One decision between a cancel and the result: a cancel before FinishRun
// makes it answer false; after it, an interrupt neither cancels nor says so.
TEST_F(ProgressTest, FinishRunDecidesBetweenACancelAndTheResult) {
  tsyhost::InstallInterruptHandler();
  tsyhost::ClearCancel();
  EXPECT_TRUE(tsyhost::FinishRun());
  EXPECT_TRUE(tsyhost::FinishRun());  // and stays so
  testing::internal::CaptureStderr();
  std::raise(SIGINT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(tsyhost::CancelRequested());
  EXPECT_EQ(ProgressUpdateEx(&block_, 0, 1, 1), 1);

  // ClearCancel also takes back the decision made by FinishRun; without it the next interrupt
  // would be ignored like the one above.
  tsyhost::ClearCancel();
  testing::internal::CaptureStderr();
  std::raise(SIGINT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\ntsyfx: cancelling (press Ctrl-C again to quit)\n");
  EXPECT_FALSE(tsyhost::FinishRun());
  EXPECT_TRUE(tsyhost::CancelRequested());

  // The test hook raises the interrupt once, before or after the decision.
  tsyhost::ClearCancel();
  // -1 raises the interrupt ahead of the decision, so FinishRun answers false; 1 further down
  // raises it afterwards, so the result stands and nothing is written.
  tsyhost::InterruptAtFinish(-1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(tsyhost::FinishRun());
  testing::internal::GetCapturedStderr();
  tsyhost::ClearCancel();
  EXPECT_TRUE(tsyhost::FinishRun());  // the hook fired once
  tsyhost::ClearCancel();
  tsyhost::InterruptAtFinish(1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(tsyhost::FinishRun());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(tsyhost::CancelRequested());
  tsyhost::ClearCancel();
  RestoreDefaultSignals();
}

TEST_F(ProgressTest, HiddenBarWritesNothing) {
  tsyhost::SetProgressVisible(true);  // standard error is not a terminal here
  testing::internal::CaptureStderr();
  ProgressPrepare(nullptr, &block_, nullptr, 0, 0);
  ProgressInitEx(nullptr, &block_, "Reverb", 100);
  ProgressUpdateEx(&block_, 0, 50, 1);
  ProgressEnd(&block_);
  ProgressUnprepare(&block_);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The fixture's TearDown doesn't reset visibility, so the test does it here.
  tsyhost::SetProgressVisible(false);
}

}  // namespace

namespace {

// Answering 0 tells the dialog manager that the message wasn't handled, which leaves default
// processing in charge.
INT_PTR NoProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(DialogHelpers, FormattedTextsTitlesBeepsAndHelp) {
  const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(testres::Instance(), testres::kControlsDialog);
  ASSERT_NE(tmpl, nullptr);
  std::string error;
  HWND dialog = tsyhost::win::CreateDialogFromTemplate(testres::Instance(), *tmpl, nullptr, nullptr, NoProc, &error);
  ASSERT_NE(dialog, nullptr) << error;
  // Mixes string, integer and character arguments, so an argument read with the wrong type would
  // spoil the text compared below.
  ASSERT_TRUE(TsSetDlgItemText(dialog, testres::kStatic, "Gain of %s dB at %d%c", "-3.5", 12, ';'));
  char text[64];
  GetDlgItemText(dialog, testres::kStatic, text, sizeof(text));
  EXPECT_STREQ(text, "Gain of -3.5 dB at 12;");
  // An id without a control must be reported as false.
  EXPECT_FALSE(TsSetDlgItemText(dialog, 9999, "%d", 1));

  SoundData sound{};
  TsSetDialogTitle(dialog, &sound);  // a sound without a name leaves the caption
  GetWindowText(dialog, text, sizeof(text));
  EXPECT_STREQ(text, "Controls");
  tsyhost::SetSoundTitle(&sound, "take1.wav");
  TsSetDialogTitle(dialog, &sound);
  GetWindowText(dialog, text, sizeof(text));
  EXPECT_STREQ(text, "Controls - take1.wav");
  tsyhost::SetSoundTitle(&sound, "");

  // Compared as a difference, since earlier code in the same process may have beeped already.
  const uint32_t beeps = tsyhost::BeepCount();
  MessageBeep(0);
  MessageBeep(0xFFFFFFFF);
  EXPECT_EQ(tsyhost::BeepCount(), beeps + 2);

  TsHelp(1, 2202);
  EXPECT_EQ(tsyhost::LastHelpRequest(), (std::pair<int32_t, uint32_t>{1, 2202}));
  DestroyWindow(dialog);
}

}  // namespace
