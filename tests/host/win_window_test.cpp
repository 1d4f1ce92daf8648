// The headless window layer: resources, dialog creation, messages, words,
// subclassing, control state, timers, posted messages and modal dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/session.h"
#include "host/win/window.h"
#include "tests/host/ui_test_resources.h"

namespace {

using tsyhost::win::CreateDialogFromTemplate;

// A dialog procedure that records what it is sent.
struct Recorder {
  std::vector<UINT> messages;
  // Filled in step with messages, so params[i] holds the arguments of messages[i] and both back()
  // values describe the same call.
  std::vector<std::pair<WPARAM, LPARAM>> params;
  LPARAM initParam = 0;
  INT_PTR endWith = -100;  // EndDialog value on IDOK; -100: never ends
};
// The dialog procedure is a plain function with no room for a context pointer, so it reaches the
// running test's record through this global. It is set in SetUp and null again after TearDown.
Recorder* recorder = nullptr;

// Records a message before acting on it, so one that is sent from inside a case is listed after
// the message that caused it. Returning 1 claims the message; 0 leaves it to the default handling.
INT_PTR RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (recorder == nullptr) return 0;
  recorder->messages.push_back(msg);
  recorder->params.emplace_back(wParam, lParam);
  switch (msg) {
    case WM_INITDIALOG:
      recorder->initParam = lParam;
      return 1;
    case 0x650:  // a private query: answers 1234 through the result word
      // A dialog procedure's return value only tells whether the message was handled. The answer
      // for the sender travels in DWLP_MSGRESULT, which must be set before returning 1.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1234);
      return 1;
    case WM_COMMAND:
      // The high word of wParam carries the notification code, so only the low word is compared
      // with the id. With endWith at -100 the press is still recorded and claimed, but the dialog
      // stays open.
      if (LOWORD(wParam) == IDOK && recorder->endWith != -100) EndDialog(dialog, recorder->endWith);
      return 1;
    default:
      return 0;
  }
}

// Gives each test its own Recorder and compares the number of live windows before and after it. A
// test that destroys the dialog itself must set dialog_ to null, or TearDown would destroy the
// same handle again.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = &record_;
    // Taken as a starting value instead of assuming zero, so windows that exist before the test do
    // not count against it.
    baseline_ = tsyhost::LiveWindowCount();
  }
  void TearDown() override {
    // Comes first for two reasons: the closing messages still find the recorder, and the window
    // count below is taken after the dialog is gone.
    if (dialog_ != nullptr) DestroyWindow(dialog_);
    recorder = nullptr;
    // The handler outlives a single test. Without this reset, one test's lambda would go on
    // driving the modal dialogs of later tests, and the test of the default behaviour relies on
    // none being set.
    tsyhost::SetModalDialogHandler(nullptr);
    EXPECT_EQ(tsyhost::LiveWindowCount(), baseline_) << "windows left behind";
  }
  // Stores the handle in dialog_, where Item and TearDown look for it. Call it at most once per
  // test: a second call would overwrite the first handle, and TearDown would then report that
  // window as left behind.
  HWND Open(uint32_t id = testres::kControlsDialog) {
    const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(testres::Instance(), id);
    EXPECT_NE(tmpl, nullptr);
    std::string error;
    dialog_ = CreateDialogFromTemplate(testres::Instance(), *tmpl, nullptr, nullptr, RecordingProc, &error);
    EXPECT_NE(dialog_, nullptr) << error;
    return dialog_;
  }
  // Needs Open to have run, since the id is looked up among the controls of dialog_.
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }

  Recorder record_;
  // Null means that TearDown has nothing to destroy, which is also the state of tests that never
  // call Open.
  HWND dialog_ = nullptr;
  size_t baseline_ = 0;
};

TEST(Resources, FoundInThisExecutablesSection) {
  const HINSTANCE instance = testres::Instance();
  ASSERT_NE(instance, nullptr);
  const rsrc::ResourceDirectory* directory = tsyhost::FindResources(instance);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(std::memcmp(directory->magic, rsrc::kMagic, sizeof(rsrc::kMagic)), 0);
  EXPECT_EQ(tsyhost::FindResources(instance), directory);  // cached

  const rsrc::DialogTemplate* dialog = tsyhost::FindDialog(instance, testres::kPresetDialog);
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->caption, "Test Effect");
  EXPECT_EQ(tsyhost::FindDialog(instance, 12345), nullptr);

  const rsrc::FieldTable* fields = tsyhost::FindFieldTable(instance, testres::kPresetDialog);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->fieldCount, 3u);
  // This dialog does have a template, so the null here tells "no field table" apart from "no such
  // dialog".
  EXPECT_EQ(tsyhost::FindFieldTable(instance, testres::kControlsDialog), nullptr);

  EXPECT_EQ(tsyhost::LoadModuleString(instance, testres::kTitleString), testres::kTitle);
  // A string id that is absent is expected to give an empty string.
  EXPECT_EQ(tsyhost::LoadModuleString(instance, 7), "");
  EXPECT_EQ(tsyhost::FindResources(nullptr), nullptr);
}

TEST(Resources, LoadStringCopiesWithinTheBuffer) {
  char buffer[5];
  // Filled with a visible character, so a terminator found later must have been written by
  // LoadString and not left there by chance.
  std::memset(buffer, 'x', sizeof(buffer));
  // Five bytes hold four characters and the terminator. The title is cut to "Test", and the answer
  // is 4 because the terminator is not counted.
  EXPECT_EQ(LoadString(testres::Instance(), testres::kTitleString, buffer, sizeof(buffer)), 4);
  EXPECT_STREQ(buffer, "Test");
  char big[64];
  EXPECT_EQ(LoadString(testres::Instance(), testres::kTitleString, big, sizeof(big)),
            static_cast<int>(std::strlen(testres::kTitle)));
  EXPECT_STREQ(big, testres::kTitle);
  // The buffer still holds the title from the call before, so the empty string checked next shows
  // that a failed lookup also writes to the buffer.
  EXPECT_EQ(LoadString(testres::Instance(), 99, big, sizeof(big)), 0);
  EXPECT_STREQ(big, "");
}

TEST(Resources, InstanceOfTheMainProgramByName) {
  HMODULE byName = nullptr;
  // A null name asks for the program that started the process, as on Windows.
  ASSERT_TRUE(GetModuleHandleEx(0, nullptr, &byName));
  EXPECT_EQ(byName, testres::Instance());
}

TEST(Resources, LoadModuleReportsMissingFiles) {
  tsyhost::LoadedModule module;
  std::string error;
  EXPECT_FALSE(tsyhost::LoadModule("/nonexistent/libnothing.so", &module, &error));
  EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
  EXPECT_EQ(module.entry, nullptr);
}

TEST_F(WindowTest, DialogHasEveryControlOfItsTemplate) {
  const HWND dialog = Open();
  struct Row {
    int id;
    const char* className;
    const char* text;
  };
  const Row rows[] = {
      {IDOK, "Button", "OK"},
      {testres::kCheck, "Button", "&Check"},
      {testres::kEdit, "Edit", "12"},
      {testres::kStatic, "Static", "Label"},
      {testres::kCombo, "ComboBox", ""},
      {testres::kFader, "TsFader", ""},
      {testres::kSpinner, "TsSpinner", ""},
      {testres::kTrackbar, "TsTrackbar", ""},
      {testres::kHostStatic, "TsStatic", "status"},
      {testres::kEnvelope, "TsEnvelope", ""},
  };
  for (const Row& row : rows) {
    const HWND item = GetDlgItem(dialog, row.id);
    // Stops the test at a missing control, because the calls below need a real handle. The id in
    // the message tells which row failed.
    ASSERT_NE(item, nullptr) << row.id;
    EXPECT_EQ(tsyhost::WindowClassName(item), row.className);
    char text[64];
    GetWindowText(item, text, sizeof(text));
    EXPECT_STREQ(text, row.text);
    EXPECT_EQ(GetDlgCtrlID(item), row.id);
    EXPECT_EQ(GetParent(item), dialog);
  }
  // Dialog units are two pixels.
  RECT rect;
  GetClientRect(dialog, &rect);
  // At two pixels a unit, 340 by 380 pixels stands for a template of 170 by 190 units.
  EXPECT_EQ(rect.right, 340);
  EXPECT_EQ(rect.bottom, 380);
  GetClientRect(Item(testres::kEnvelope), &rect);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 100);
  RECT dialogRect, itemRect;
  GetWindowRect(dialog, &dialogRect);
  GetWindowRect(Item(testres::kEnvelope), &itemRect);
  // Both rectangles are in screen coordinates, so the difference is the control's offset inside
  // the dialog wherever the dialog lies: 8 by 260 pixels, or 4 by 130 units.
  EXPECT_EQ(itemRect.left - dialogRect.left, 8);
  EXPECT_EQ(itemRect.top - dialogRect.top, 260);
}

TEST_F(WindowTest, UnknownControlClassFailsTheDialog) {
  const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(testres::Instance(), testres::kBadDialog);
  ASSERT_NE(tmpl, nullptr);
  std::string error;
  // The handle is not stored in dialog_, so TearDown destroys nothing. Its window count therefore
  // also checks that a failed creation removes whatever it had already made.
  EXPECT_EQ(CreateDialogFromTemplate(testres::Instance(), *tmpl, nullptr, nullptr, RecordingProc, &error), nullptr);
  EXPECT_NE(error.find("NoSuchClass"), std::string::npos) << error;
}

TEST_F(WindowTest, DialogAnswersThroughItsResultWord) {
  const HWND dialog = Open();
  // RecordingProc itself returns 1 here; the sender must see the 1234 left in the result word
  // instead.
  EXPECT_EQ(SendMessage(dialog, 0x650, 0, 0), 1234);
  // An unhandled message goes to the default handling.
  EXPECT_EQ(SendMessage(dialog, 0x651, 7, 8), 0);
  ASSERT_GE(record_.messages.size(), 2u);
  EXPECT_EQ(record_.messages.back(), 0x651u);
  EXPECT_EQ(record_.params.back(), (std::pair<WPARAM, LPARAM>{7, 8}));
  // WM_INITDIALOG's answer comes back directly.
  EXPECT_EQ(SendMessage(dialog, WM_INITDIALOG, 0, 99), 1);
  EXPECT_EQ(record_.initParam, 99);
}

TEST_F(WindowTest, DialogWordsKeepPointersAndThirtyTwoBitValues) {
  const HWND dialog = Open();
  int anchor = 0;
  // The address of a local variable uses the full pointer width on a 64-bit host, so a word that
  // kept only 32 bits would normally fail the comparison below.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&anchor));
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtr(dialog, DWLP_USER)), &anchor);
  EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));

  // Written through the 32-bit call and read back through both. Without sign extension the
  // pointer-sized read would give 4294967295 on a 64-bit host.
  SetWindowLong(dialog, DWLP_MSGRESULT, -1);
  EXPECT_EQ(GetWindowLong(dialog, DWLP_MSGRESULT), -1);
  EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_MSGRESULT), -1);  // sign-extended
  SetWindowLongPtr(dialog, GWLP_USERDATA, 42);
  EXPECT_EQ(GetWindowLongPtr(dialog, GWLP_USERDATA), 42);
  EXPECT_EQ(GetWindowLongPtr(Item(testres::kEdit), GWLP_ID), testres::kEdit);
}

// The procedure that FaderSubclass replaced. It must be set before the subclass gets a message to
// pass on; the test assigns it straight from the swap and sends nothing in between.
LRESULT (*originalFaderProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
int subclassCalls = 0;

// Counts before it decides, so a message it answers alone and one it passes on each add one to
// subclassCalls.
LRESULT FaderSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++subclassCalls;
  if (msg == 0x6F0) return 77;  // handled by the subclass alone
  return CallWindowProc(originalFaderProc, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, SubclassSeesMessagesAndPassesThemOn) {
  Open();
  const HWND fader = Item(testres::kFader);
  SendMessage(fader, HCM_SETMAX, 0, 500);
  // Set while the control still has its own procedure, so reading 321 later through the subclass
  // shows that the swap left the control's state alone.
  SendMessage(fader, HCM_SETPOS, 1, 321);
  originalFaderProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(fader, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FaderSubclass)));
  ASSERT_NE(originalFaderProc, nullptr);
  EXPECT_EQ(GetWindowLongPtr(fader, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&FaderSubclass));
  subclassCalls = 0;
  EXPECT_EQ(SendMessage(fader, 0x6F0, 0, 0), 77);
  EXPECT_EQ(SendMessage(fader, HCM_GETPOS, 0, 0), 321);
  // One call for 0x6F0, answered by the subclass alone, and one for HCM_GETPOS, which was passed
  // on.
  EXPECT_EQ(subclassCalls, 2);
  // Putting the old procedure back ends the subclass.
  SetWindowLongPtr(fader, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalFaderProc));
  // The answer is 0 and no longer 77, and the count stays at 2: the message now goes straight to
  // the control's own procedure.
  EXPECT_EQ(SendMessage(fader, 0x6F0, 0, 0), 0);
  EXPECT_EQ(subclassCalls, 2);
}

TEST_F(WindowTest, RangeControlsClampTheirPosition) {
  Open();
  struct Case {
    int id;
    int32_t min, max, pos, expected;
  };
  const Case cases[] = {
      {testres::kFader, -8000, 0, 50, 0},  {testres::kFader, -8000, 0, -9000, -8000},
      {testres::kSpinner, 1, 50000, 0, 1}, {testres::kSpinner, 1, 50000, 49999, 49999},
      {testres::kTrackbar, 1, 4, 7, 4},
  };
  for (const Case& c : cases) {
    const HWND control = Item(c.id);
    // The bounds go in before the position, which is held to them. For the fader's -8000 to 0, a
    // position of 50 becomes 0 and -9000 becomes -8000; the spinner's 49999 lies within 1 to 50000
    // and stays.
    SendMessage(control, HCM_SETMIN, 0, c.min);
    SendMessage(control, HCM_SETMAX, 0, c.max);
    SendMessage(control, HCM_SETPOS, 1, c.pos);
    EXPECT_EQ(SendMessage(control, HCM_GETPOS, 0, 0), c.expected) << c.id << " " << c.pos;
  }
  // Narrowing the range moves the position into it.
  const HWND fader = Item(testres::kFader);
  // The fader's range is still -8000 to 0 from the cases above, so -10 is accepted. Lowering the
  // maximum to -100 must then move the position without another HCM_SETPOS.
  SendMessage(fader, HCM_SETPOS, 1, -10);
  SendMessage(fader, HCM_SETMAX, 0, -100);
  EXPECT_EQ(SendMessage(fader, HCM_GETPOS, 0, 0), -100);
  // Bounds given upper first, both above the old range.
  const HWND trackbar = Item(testres::kTrackbar);
  // The trackbar's range is 1 to 4 at this point. The two messages must leave it at 300 to 500, so
  // that 100 is raised to 300 and 600 lowered to 500.
  SendMessage(trackbar, HCM_SETMAX, 0, 500);
  SendMessage(trackbar, HCM_SETMIN, 0, 300);
  SendMessage(trackbar, HCM_SETPOS, 1, 100);
  EXPECT_EQ(SendMessage(trackbar, HCM_GETPOS, 0, 0), 300);
  SendMessage(trackbar, HCM_SETPOS, 1, 600);
  EXPECT_EQ(SendMessage(trackbar, HCM_GETPOS, 0, 0), 500);
}

TEST_F(WindowTest, SpinnerKeepsItsBuddy) {
  Open();
  const HWND spinner = Item(testres::kSpinner);
  SendMessage(spinner, HCM_SETBUDDY, reinterpret_cast<WPARAM>(Item(testres::kEdit)), 8);
  // The buddy is checked in the window layer's own record of the control, not through a message.
  const tsyhost::win::Window* w = tsyhost::win::Find(spinner);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->range.buddy, Item(testres::kEdit));
  EXPECT_EQ(w->range.buddyFlags, 8);
}

TEST_F(WindowTest, ComboBoxItemsSelectionAndData) {
  Open();
  const HWND combo = Item(testres::kCombo);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Left channel only")), 0);
  EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Mix channels")), 1);
  // Adding and inserting both answer with the new item's index. Inserting at 1 pushes "Mix
  // channels" from 1 to 2, so the order is now left, right, mix.
  EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("Right channel only")), 1);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  // Each item carries its index plus one. The value 3 thus marks "Mix channels" and is used below
  // to recognise it after its index has changed.
  for (int i = 0; i < 3; ++i) SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i + 1);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 3);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 3, 0), CB_ERR);

  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 2, 0), 2);
  char text[64];
  // The answer is the length without the terminator, 18 characters for "Right channel only".
  // Reading an item's text does not select it.
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 18);
  EXPECT_STREQ(text, "Right channel only");
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 2, 0), 12);
  // The window text of the combo box is that of the selected item, here item 2.
  GetWindowText(combo, text, sizeof(text));
  EXPECT_STREQ(text, "Mix channels");
  // A start of -1 searches from the first item. Case is ignored but the whole text must match, so
  // "mix CHANNELS" finds item 2 while "Mix" finds nothing.
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("mix CHANNELS")),
            2);
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Mix")), CB_ERR);

  // Deleting an item before the selection keeps the selected item.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 1, 0), 3);
  // An index beyond the list fails and also clears the selection, which the next line checks.
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(WindowTest, RadioGroupsAndCheckBoxes) {
  const HWND dialog = Open();
  CheckRadioButton(dialog, testres::kRadioA, testres::kRadioC, testres::kRadioC);
  // This button lies outside the group from kRadioA to kRadioC. Checked here, it must stay checked
  // through the click below, which shows where the group ends.
  CheckDlgButton(dialog, testres::kRadioOther, BST_CHECKED);
  EXPECT_EQ(DlgWhichRadioButton(dialog, testres::kRadioA, testres::kRadioC, 0), testres::kRadioC);

  // A click checks the button and clears the rest of its group only.
  ASSERT_TRUE(tsyhost::ClickButton(Item(testres::kRadioB)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kRadioA), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kRadioB), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kRadioC), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kRadioOther), BST_CHECKED);
  EXPECT_EQ(record_.messages.back(), static_cast<UINT>(WM_COMMAND));
  // The control's id is in the low word and the notification code in the high word, the form that
  // RecordingProc takes apart with LOWORD.
  EXPECT_EQ(record_.params.back().first, MAKELONG(testres::kRadioB, BN_CLICKED));

  // No button in the group has the id 0, so this unchecks them all. DlgWhichRadioButton then
  // returns its last argument, the caller's value for "none".
  CheckRadioButton(dialog, testres::kRadioA, testres::kRadioC, 0);
  EXPECT_EQ(DlgWhichRadioButton(dialog, testres::kRadioA, testres::kRadioC, 103), 103);

  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kCheck), BST_UNCHECKED);
  // Each click on a check box turns its state over: unchecked, checked, then unchecked again.
  tsyhost::ClickButton(Item(testres::kCheck));
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kCheck), BST_CHECKED);
  tsyhost::ClickButton(Item(testres::kCheck));
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kCheck), BST_UNCHECKED);

  // A disabled control cannot be clicked; a push button has no check.
  EnableWindow(Item(testres::kCheck), FALSE);
  EXPECT_FALSE(IsWindowEnabled(Item(testres::kCheck)));
  EXPECT_FALSE(tsyhost::ClickButton(Item(testres::kCheck)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, testres::kCheck), BST_UNCHECKED);
  EXPECT_TRUE(EnableWindow(Item(testres::kCheck), TRUE));  // it was disabled
  CheckDlgButton(dialog, IDOK, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDOK), BST_UNCHECKED);
}

TEST_F(WindowTest, EditTextLimitAndNumbers) {
  const HWND dialog = Open();
  const HWND edit = Item(testres::kEdit);
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  // Typing stops at the limit of 5, so the last two of the seven characters are lost.
  ASSERT_TRUE(tsyhost::TypeText(edit, "1234567"));
  char text[32];
  GetDlgItemText(dialog, testres::kEdit, text, sizeof(text));
  EXPECT_STREQ(text, "12345");
  EXPECT_EQ(record_.params.back().first, MAKELONG(testres::kEdit, EN_CHANGE));
  EXPECT_EQ(GetWindowTextLength(edit), 5);

  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL translated;
    UINT value;
  };
  // The translated flag tells a real zero from a failure. Blanks around the number are allowed, a
  // minus sign only in a signed read, and trailing letters never. 2147483648 is one above the
  // largest signed 32-bit value, while 4294967295 is exactly the largest unsigned one.
  const Case cases[] = {
      {"42", TRUE, TRUE, 42},         {" -17 ", TRUE, TRUE, static_cast<UINT>(-17)},
      {"-17", FALSE, FALSE, 0},       {"12ab", TRUE, FALSE, 0},
      {"", TRUE, FALSE, 0},           {"4294967295", FALSE, TRUE, 4294967295u},
      {"2147483648", TRUE, FALSE, 0},
  };
  for (const Case& c : cases) {
    // The limit of 5 is still set, but it must not cut text set by the program: the ten digits of
    // 4294967295 have to be read back whole.
    SetDlgItemText(dialog, testres::kEdit, c.text);
    // Starts as neither TRUE nor FALSE, so a call that leaves it alone fails the comparison.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, testres::kEdit, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  // The last argument asks for a signed number; read as unsigned, the same bits would be
  // 4294967291.
  SetDlgItemInt(dialog, testres::kEdit, static_cast<UINT>(-5), TRUE);
  GetDlgItemText(dialog, testres::kEdit, text, sizeof(text));
  EXPECT_STREQ(text, "-5");
}

TEST_F(WindowTest, EnvelopeKeepsItsCurveAndNotifies) {
  const HWND dialog = Open();
  const HWND envelope = Item(testres::kEnvelope);
  SendMessage(envelope, HCM_ENVSETXMIN, 0, -840);
  SendMessage(envelope, HCM_ENVSETXMAX, 0, 0);
  SendMessage(envelope, HCM_ENVSETYMIN, 0, -840);
  SendMessage(envelope, HCM_ENVSETYMAX, 0, 0);
  SendMessage(envelope, HCM_ENVSETMAXPOINTS, 0, 4);
  // The dialog names itself as the receiver of both reports. The edit and the pointer move further
  // down then reach RecordingProc under these same message numbers.
  SendMessage(envelope, HCM_ENVCHANGE, 0, reinterpret_cast<LPARAM>(dialog));
  SendMessage(envelope, HCM_ENVCURSOR, 0, reinterpret_cast<LPARAM>(dialog));
  // The arguments of this message and the next are read back below through EnvelopeMessage. 0x61D
  // is not sent in this test, so asking for it must fail.
  SendMessage(envelope, 0x619, 1, 0);
  SendMessage(envelope, 0x61C, 0, 120);

  const int32_t in[][2] = {{-840, -840}, {-210, -210}, {0, 0}, {-5, -6}, {-7, -8}};
  // Five points meet a limit of 4, so {-7, -8} is dropped and out[3] is {-5, -6}.
  SendMessage(envelope, HCM_ENVSETPOINTS, 5, reinterpret_cast<LPARAM>(in));
  int32_t out[8][2] = {};
  // At most the largest number of points is kept; the answer is the count copied.
  EXPECT_EQ(SendMessage(envelope, HCM_ENVGETPOINTS, 8, reinterpret_cast<LPARAM>(out)), 4);
  EXPECT_EQ(out[1][0], -210);
  EXPECT_EQ(out[3][1], -6);
  // Four points are held, but the caller has room for 2, so only 2 are copied.
  EXPECT_EQ(SendMessage(envelope, HCM_ENVGETPOINTS, 2, reinterpret_cast<LPARAM>(out)), 2);

  WPARAM wParam = 0;
  LPARAM lParam = 0;
  ASSERT_TRUE(tsyhost::EnvelopeMessage(envelope, 0x619, &wParam, &lParam));
  EXPECT_EQ(wParam, 1u);
  ASSERT_TRUE(tsyhost::EnvelopeMessage(envelope, 0x61C, &wParam, &lParam));
  EXPECT_EQ(lParam, 120);
  EXPECT_FALSE(tsyhost::EnvelopeMessage(envelope, 0x61D, &wParam, &lParam));

  // A user's edit is held within the axes, then reported.
  ASSERT_TRUE(tsyhost::EditEnvelope(envelope, {{-900, -840}, {-300, -100}, {10, 5}}));
  EXPECT_EQ(record_.messages.back(), HCM_ENVCHANGE);
  EXPECT_EQ(SendMessage(envelope, HCM_ENVGETPOINTS, 8, reinterpret_cast<LPARAM>(out)), 3);
  EXPECT_EQ(out[0][0], -840);
  EXPECT_EQ(out[1][0], -300);
  EXPECT_EQ(out[1][1], -100);
  EXPECT_EQ(out[2][0], 0);
  EXPECT_EQ(out[2][1], 0);

  // The pointer report packs signed 16-bit x and y.
  ASSERT_TRUE(tsyhost::PointEnvelope(envelope, -420, -630));
  EXPECT_EQ(record_.messages.back(), HCM_ENVCURSOR);
  const LPARAM packed = record_.params.back().second;
  // The halves come out as unsigned words, so each needs the cast to regain its sign: -420 travels
  // as 65116.
  EXPECT_EQ(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(packed))), -420);
  EXPECT_EQ(static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(packed))), -630);
  // ... and moves the pointer over the control.
  POINT pointer;
  GetCursorPos(&pointer);
  RECT rect;
  GetWindowRect(envelope, &rect);
  EXPECT_TRUE(PtInRect(&rect, pointer));
  // The pointer position outlives the test, so it is moved far away and later windows do not start
  // out under it.
  tsyhost::SetPointerPosition({-10000, -10000});
}

// Both timer procedures append here, so the order in which timers of different windows fired can
// be compared. A test must clear it before use.
std::vector<std::pair<HWND, UINT_PTR>> fired;
void CALLBACK_TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) { fired.emplace_back(hwnd, id); }

INT_PTR TimerDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_TIMER) {
    fired.emplace_back(dialog, wParam);
    if (wParam == 7) KillTimer(dialog, 8);  // a timer may stop another before it fires
    return 1;
  }
  return 0;
}

TEST_F(WindowTest, TimersFireOnlyWhenAsked) {
  const HWND dialog = Open();
  // Swapped in after the dialog is open, so the recorder sees the creation messages and this
  // procedure only what follows.
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&TimerDialogProc));
  fired.clear();
  EXPECT_EQ(SetTimer(dialog, 7, 750, nullptr), 7u);
  EXPECT_EQ(SetTimer(dialog, 8, 750, nullptr), 8u);
  EXPECT_EQ(SetTimer(Item(testres::kFader), 3, 100, CALLBACK_TimerProc), 3u);
  EXPECT_TRUE(fired.empty());
  tsyhost::FireTimers(dialog);
  // Three timers are set but two fire: 7 goes first and stops 8 before its turn. The fader's timer
  // fires as well, so firing for the dialog must take in its controls.
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0], (std::pair<HWND, UINT_PTR>{dialog, 7}));
  EXPECT_EQ(fired[1], (std::pair<HWND, UINT_PTR>{Item(testres::kFader), 3}));
  // Lists the dialog's own timers only. The fader's timer 3 is still running, as the last check of
  // this test shows.
  EXPECT_EQ(tsyhost::LiveTimers(dialog), std::vector<UINT_PTR>{7});
  EXPECT_TRUE(KillTimer(dialog, 7));
  EXPECT_FALSE(KillTimer(dialog, 7));
  fired.clear();
  tsyhost::FireTimers(dialog);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(WindowTest, PostedMessagesWaitForTheLoop) {
  const HWND dialog = Open();
  ASSERT_TRUE(PostMessage(dialog, 0x664, 1, 2));
  // The check for an empty list must come first, since back() on an empty vector is undefined.
  EXPECT_TRUE(record_.messages.empty() || record_.messages.back() != 0x664u);
  tsyhost::PumpMessages();
  ASSERT_FALSE(record_.messages.empty());
  EXPECT_EQ(record_.messages.back(), 0x664u);
  // Messages for a window that is gone are dropped.
  const size_t before = record_.messages.size();
  PostMessage(dialog, 0x665, 0, 0);
  DestroyWindow(dialog);
  dialog_ = nullptr;
  const size_t afterDestroy = record_.messages.size();
  tsyhost::PumpMessages();
  EXPECT_EQ(record_.messages.size(), afterDestroy);
  EXPECT_GT(afterDestroy, before);  // WM_DESTROY came
  // The window is gone when this message is posted, so it is refused at once, unlike the earlier
  // one, which was queued while the window still existed.
  EXPECT_FALSE(PostMessage(dialog, 0x665, 0, 0));
}

std::vector<std::string> destroyed;
LRESULT (*staticOriginal)(HWND, UINT, WPARAM, LPARAM) = nullptr;
// Notes the destruction and still passes the message on, so the control's own procedure gets to
// handle it.
LRESULT DestroyWatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) destroyed.push_back("child");
  return CallWindowProc(staticOriginal, hwnd, msg, wParam, lParam);
}
INT_PTR DestroyDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_DESTROY) destroyed.push_back("dialog");
  return 0;
}

TEST_F(WindowTest, DestroyingADialogDestroysItsControlsParentFirst) {
  const HWND dialog = Open();
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&DestroyDialogProc));
  const HWND label = Item(testres::kStatic);
  staticOriginal =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DestroyWatch)));
  // Left running on purpose: the last check needs a live timer to show that destroying a window
  // stops its timers.
  SetTimer(dialog, 1, 10, nullptr);
  destroyed.clear();
  ASSERT_TRUE(DestroyWindow(dialog));
  dialog_ = nullptr;
  // The dialog hears WM_DESTROY before its controls do, so its procedure can still use them at
  // that point, as on Windows.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"dialog", "child"}));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(label));
  EXPECT_EQ(SendMessage(label, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_TRUE(tsyhost::LiveTimers(dialog).empty());
}

TEST_F(WindowTest, VisibilityFollowsTheParent) {
  const HWND dialog = Open();
  const HWND edit = Item(testres::kEdit);
  EXPECT_FALSE(IsWindowVisible(edit));  // the dialog is not shown yet
  ShowWindow(dialog, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(edit));
  ShowWindow(edit, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(edit));
  // The style bit holds the control's own state, while IsWindowVisible also depends on the dialog:
  // the edit was invisible at first although nothing had hidden the edit itself.
  EXPECT_EQ(GetWindowLongPtr(edit, GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(WindowTest, WndCenterPlacesATopLevelDialogMidScreen) {
  const HWND dialog = Open();
  ASSERT_TRUE(WndCenter(dialog, nullptr, 0, 32769));
  RECT rect;
  GetWindowRect(dialog, &rect);
  // 340 x 380 pixels on the 1280 x 1024 headless screen.
  EXPECT_EQ(rect.left, (1280 - 340) / 2);
  // Half of the room that is left: 940 / 2 = 470 across and 644 / 2 = 322 down.
  EXPECT_EQ(rect.top, (1024 - 380) / 2);
}

TEST_F(WindowTest, ModalDialogEndsWithTheEndDialogValue) {
  // Must be set before the modal call, which returns only when the dialog is over. A value that is
  // no button's id shows that the result comes from EndDialog.
  record_.endWith = 77;
  // The handler plays the user while the dialog is open. The click on the check box is recorded
  // but ends nothing; the OK press makes RecordingProc call EndDialog.
  tsyhost::SetModalDialogHandler([](HWND dialog) {
    tsyhost::ClickButton(GetDlgItem(dialog, testres::kCheck));
    tsyhost::ClickButton(GetDlgItem(dialog, IDOK));
  });
  // The modal call makes and destroys its own window, so dialog_ stays null and TearDown's count
  // checks that the window is gone. The 555 arrives as the lParam of WM_INITDIALOG.
  EXPECT_EQ(DialogBoxParam(testres::Instance(), testres::kControlsDialog, nullptr, RecordingProc, 555), 77);
  EXPECT_EQ(record_.initParam, 555);
  ASSERT_GE(record_.messages.size(), 3u);
  EXPECT_EQ(record_.messages.front(), static_cast<UINT>(WM_INITDIALOG));
  EXPECT_NE(std::find(record_.messages.begin(), record_.messages.end(), static_cast<UINT>(WM_DESTROY)),
            record_.messages.end());
}

TEST_F(WindowTest, ModalDialogByDefaultPressesOk) {
  record_.endWith = IDOK;
  // With no handler set, OK is pressed by default, and RecordingProc answers that by ending the
  // dialog with IDOK.
  EXPECT_EQ(DialogBoxParam(testres::Instance(), testres::kControlsDialog, nullptr, RecordingProc, 0), IDOK);
  // A procedure that never ends the dialog leaves it cancelled.
  record_.endWith = -100;
  EXPECT_EQ(DialogBoxParam(testres::Instance(), testres::kControlsDialog, nullptr, RecordingProc, 0), IDCANCEL);
  // No template has this id, so no dialog can be opened; -1 keeps that apart from IDOK and
  // IDCANCEL.
  EXPECT_EQ(DialogBoxParam(testres::Instance(), 4242, nullptr, RecordingProc, 0), -1);
}

TEST(HostMainWindow, MenuRecordNamesTheMainWindow) {
  const HWND main = tsyhost::HostMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_NE(GetMenu(main), nullptr);
  const auto* record = static_cast<const tsyhost::HostWindowRecordLayout*>(tsyhost::HostMenuRecord());
  // The record comes as an untyped pointer, so its size field is compared with the layout before
  // the other fields are read through the cast.
  EXPECT_EQ(record->size, sizeof(tsyhost::HostWindowRecordLayout));
  EXPECT_EQ(record->mainWindow, main);
  EXPECT_EQ(GetMenu(record->mainWindow), GetMenu(main));
}

}  // namespace
