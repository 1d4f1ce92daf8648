// PresetDialogBox driving effect dialogs written here after the
// effect-dialog protocol: defaults, built-in and user presets, field
// values, preview, graph, capture, cancel and the preset list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/host/ui_test_png.h"
#include "tests/host/ui_test_resources.h"

namespace {

using tsyhost::PresetRequest;

// Three 32-bit fields, so the block is 12 bytes and the format "%d %lu %d" covers it with one
// conversion per field. Words() lists the fields in this same order; a field added here needs a
// change in both.
struct TestParams {
  int32_t gain;   // -800 .. 0
  uint32_t rate;  // 1 .. 5000; 0 is refused
  int32_t mode;   // 103 or 104
};

// A null name marks a preset that can be asked for by index but has no name; it is listed as an
// empty string.
struct PresetRow {
  const char* name;
  TestParams values;
};

// Tests refer to these rows by index, so the order matters. Row 0 is also the starting value of
// live_, which is why a run that asks for no preset ends with row 0's values.
constexpr PresetRow kPresets[] = {
    {nullptr, {-100, 100, 103}},
    {"Soft", {-400, 50, 104}},
    {nullptr, {-200, 200, 103}},
    {"Hard", {0, 1000, 104}},
};

// What the dialog procedure saw, plus two switches, rejectRead and widenRange, that a test sets to
// steer its answers. SetUp clears it once per test; a test that runs several dialogs sees the sums
// unless it resets it.
struct Trace {
  int selChanged = 0;
  int destroyed = 0;
  int reads = 0;
  // Makes the read of the controls answer 0 without asking ValidateTest, so the refusal comes at
  // the end of the dialog and not from a bad value.
  bool rejectRead = false;
  // Kept only to compare addresses after the run. TearDown expects the block's own preview pointer
  // to be null by then, so do not read through this one.
  SoundData* preview = nullptr;
  int32_t previewSelStart = -1;
  int32_t previewSelEnd = -1;
  uint32_t previewLength = 0;
  // The samples in the test sound run from 0 to 999, so -1 can only mean that nothing was read.
  int32_t previewFirstSample = -1;
  int rangeAsked = 0;
  bool widenRange = false;
};
Trace trace;

// Clamps in place and refuses only a rate of 0, before it changes anything. Gain -5000 with rate
// 9999 becomes -800 with 5000 and still counts as usable.
int32_t ValidateTest(TestParams* p) {
  if (p->rate == 0) return 0;
  p->gain = std::clamp(p->gain, -800, 0);
  p->rate = std::min<uint32_t>(p->rate, 5000);
  p->mode = std::clamp(p->mode, 103, 104);
  return 1;
}

// The inverse of ReadTest: what is written here is what an accepted dialog reads back. Callers
// validate first, so the values lie within the control ranges set in WM_INITDIALOG.
void ShowTest(HWND dialog, const TestParams& p) {
  SendDlgItemMessage(dialog, testres::kGainFader, HCM_SETPOS, 1, p.gain);
  SetDlgItemInt(dialog, testres::kRateEdit, p.rate, FALSE);
  SendDlgItemMessage(dialog, testres::kRateSpinner, HCM_SETPOS, 1, static_cast<LPARAM>(p.rate));
  // The mode is passed as the id of the button to check, so its values double as control ids and
  // must stay within the radio group.
  CheckRadioButton(dialog, testres::kModeSine, testres::kModeSquare, p.mode);
}

void ReadTest(HWND dialog, TestParams* p) {
  p->gain = static_cast<int32_t>(SendDlgItemMessage(dialog, testres::kGainFader, HCM_GETPOS, 0, 0));
  BOOL ok = FALSE;
  const UINT rate = GetDlgItemInt(dialog, testres::kRateEdit, &ok, FALSE);
  // When the edit's text is not a number, ok is FALSE and the returned 0 means nothing. The rate
  // then keeps what the caller put in the block.
  if (ok) p->rate = rate;
  p->mode = DlgWhichRadioButton(dialog, testres::kModeSine, testres::kModeSquare, testres::kModeSine);
}

// A dialog procedure's return value only says that the message was handled; the actual result
// travels in DWLP_MSGRESULT. A refusal is therefore value 0 with a return of 1, which differs from
// a message nobody handled.
INT_PTR Answer(HWND dialog, LONG value) {
  SetWindowLong(dialog, DWLP_MSGRESULT, value);
  return 1;
}

INT_PTR TestDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Nothing in this procedure stores the block pointer; it has to be in DWLP_USER before the first
  // message that uses block arrives.
  auto* block = reinterpret_cast<PresetDialogBlock*>(GetWindowLongPtr(dialog, DWLP_USER));
  // Valid as parameters only for the messages that carry them. PDM_GETRANGE passes two int32_t
  // frame numbers in the same lParam and casts again.
  auto* params = reinterpret_cast<TestParams*>(lParam);
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, testres::kGainFader, HCM_SETMIN, 0, -800);
      SendDlgItemMessage(dialog, testres::kGainFader, HCM_SETMAX, 0, 0);
      SendDlgItemMessage(dialog, testres::kRateSpinner, HCM_SETMIN, 0, 1);
      SendDlgItemMessage(dialog, testres::kRateSpinner, HCM_SETMAX, 0, 5000);
      SendDlgItemMessage(dialog, testres::kRateSpinner, HCM_SETBUDDY,
                         reinterpret_cast<WPARAM>(GetDlgItem(dialog, testres::kRateEdit)), 8);
      SetTimer(dialog, 100, 750, nullptr);
      return 1;
    // Serves two requests: the low word 0xFFFF asks for the current control values, and any other
    // value is the index of a built-in preset.
    case PDM_GETPARAMS: {
      const uint32_t k = LOWORD(wParam);
      // Tested before the range check below, which would otherwise refuse 0xFFFF as an index
      // beyond the table.
      if (k == 0xFFFF) {
        ++trace.reads;
        ReadTest(dialog, params);
        return Answer(dialog, trace.rejectRead ? 0 : ValidateTest(params));
      }
      // Index 4 is the first to get 0, which marks the end of the built-in presets.
      if (k >= std::size(kPresets)) return Answer(dialog, 0);
      *params = kPresets[k].values;
      // An unnamed row leaves presetName as it was, so the empty name the tests expect for rows 0
      // and 2 depends on it being empty beforehand.
      if (kPresets[k].name != nullptr) std::strcpy(block->presetName, kPresets[k].name);
      return Answer(dialog, 1);
    }
    case PDM_SETPARAMS: {
      // Validation comes first, so the controls show clamped values, and a refused block never
      // reaches them.
      const int32_t usable = ValidateTest(params);
      if (usable != 0) ShowTest(dialog, *params);
      return Answer(dialog, usable);
    }
    case PDM_VALIDATE:
      return Answer(dialog, ValidateTest(params));
    case PDM_SELCHANGED:
      ++trace.selChanged;
      return 1;
    case PDM_PREVIEW:
      // Refusing before the trace is filled leaves trace.preview null, so a recorded preview
      // implies usable parameters.
      if (ValidateTest(params) == 0) return Answer(dialog, 0);
      trace.preview = block->preview;
      trace.previewSelStart = block->preview->selStart;
      trace.previewSelEnd = block->preview->selEnd;
      trace.previewLength = block->preview->length;
      {
        // Each sample in the test sound equals its frame number, so this one value tells which
        // frame of the original stands at the start of the preview's selection.
        int16_t sample = 0;
        if (tsyhost::Document::FromSound(block->preview)
                ->ReadFrames(static_cast<uint32_t>(block->preview->selStart), 1, &sample)) {
          trace.previewFirstSample = sample;
        }
      }
      return Answer(dialog, 1);
    case PDM_GETRANGE: {
      ++trace.rangeAsked;
      // Goes in and out: the two numbers arrive as the sound's selection, and whatever they hold
      // on return is the range to preview.
      auto* range = reinterpret_cast<int32_t*>(lParam);
      EXPECT_EQ(range[0], block->sound->selStart);
      EXPECT_EQ(range[1], block->sound->selEnd);
      if (trace.widenRange) {
        range[0] = 0;
        // The end is inclusive, so 1000 frames give 999.
        range[1] = static_cast<int32_t>(block->sound->length) - 1;
      }
      return Answer(dialog, 1);
    }
    case WM_DESTROY:
      ++trace.destroyed;
      return 0;
    default:
      return 0;
  }
}

// The curve dialog: three levels and up to four points.
struct CurveParams {
  // No control shows the levels, so reading the dialog leaves them as they came in. Together the
  // struct has 3 + 1 + 8 = 12 words, one for each conversion in the format the test passes.
  int32_t levels[3];
  // How many points are in use, 1 to 4; each takes two words of the array below.
  uint32_t count;
  // Pairs of x and y: point n starts at index 2n, so the second point of "0:0,250:50" lands in
  // elements 2 and 3.
  int32_t points[8];
};

INT_PTR CurveDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* params = reinterpret_cast<CurveParams*>(lParam);
  const HWND curve = GetDlgItem(dialog, testres::kCurve);
  switch (msg) {
    case WM_INITDIALOG:
      SendMessage(curve, HCM_ENVSETXMIN, 0, 0);
      SendMessage(curve, HCM_ENVSETXMAX, 0, 500);
      SendMessage(curve, HCM_ENVSETYMIN, 0, 0);
      SendMessage(curve, HCM_ENVSETYMAX, 0, 100);
      // Four points of two words fill points[8] exactly. Raising this limit needs a larger array
      // and a higher bound in PDM_SETPARAMS.
      SendMessage(curve, HCM_ENVSETMAXPOINTS, 0, 4);
      return 1;
    case PDM_GETPARAMS:
      if (LOWORD(wParam) == 0xFFFF) {
        params->count =
            static_cast<uint32_t>(SendMessage(curve, HCM_ENVGETPOINTS, 4, reinterpret_cast<LPARAM>(params->points)));
        // A curve without points is refused, so count is at least 1 in an accepted block.
        return Answer(dialog, params->count >= 1 ? 1 : 0);
      }
      // The dialog has a single built-in preset, at index 0.
      if (LOWORD(wParam) != 0) return Answer(dialog, 0);
      *params = {{10, 20, 30}, 2, {0, 100, 500, 0}};
      return Answer(dialog, 1);
    case PDM_SETPARAMS:
      // Checked before the points are sent, because the envelope reads count pairs from an array
      // with room for four.
      if (params->count < 1 || params->count > 4) return Answer(dialog, 0);
      SendMessage(curve, HCM_ENVSETPOINTS, params->count, reinterpret_cast<LPARAM>(params->points));
      return Answer(dialog, 1);
    default:
      return 0;
  }
}

// The painted-graph dialog: one word, the height of a red line in the
// graph, which its own painter draws off-screen and copies to the window.
WNDPROC graphOldProc = nullptr;
// GraphPainter is a window procedure and gets no parameter block, so PDM_SETPARAMS leaves the
// height here for the next paint.
int32_t graphLine = 0;

// Replaces the control's own painting and passes every other message on to the procedure it
// displaced, so the control otherwise behaves as before.
LRESULT GraphPainter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return CallWindowProc(graphOldProc, hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Asks the dialog for the background brush as a static control would, but with the off-screen
  // context, since that is where the brush is used.
  auto brush = reinterpret_cast<HBRUSH>(SendMessage(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                    reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(hwnd)));
  FillRect(memory, &client, brush);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(memory, pen);
  MoveToEx(memory, 0, graphLine, nullptr);
  // LineTo leaves out its end point, and client.right is one past the last column, so the line
  // spans the full width.
  LineTo(memory, client.right, graphLine);
  // A pen must not be deleted while it is selected into a context, so the old one goes back first.
  // The bitmap gets the same treatment below, after the copy that still needs it.
  SelectObject(memory, oldPen);
  DeleteObject(pen);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(hwnd, &ps);
  return 0;
}

INT_PTR PaintedGraphDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* line = reinterpret_cast<int32_t*>(lParam);
  const HWND graph = GetDlgItem(dialog, testres::kPaintedGraph);
  switch (msg) {
    case WM_INITDIALOG:
      // The previous procedure is kept in a global, so only one such dialog can be open at a time.
      graphOldProc =
          reinterpret_cast<WNDPROC>(SetWindowLongPtr(graph, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GraphPainter)));
      return 1;
    case WM_DESTROY:
      // WM_DESTROY reaches the dialog before its children are destroyed, so the control still
      // exists and gets its own procedure back for its last messages.
      SetWindowLongPtr(graph, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(graphOldProc));
      return 0;
    case PDM_GETPARAMS:
      if (LOWORD(wParam) == 0) *line = 10;
      // For 0xFFFF there is no control to read, so the line keeps the value the caller passed in
      // and is accepted as it is. Index 0 gives the height 10, and any other index is refused.
      return Answer(dialog, LOWORD(wParam) <= 0 || LOWORD(wParam) == 0xFFFF ? 1 : 0);
    case PDM_SETPARAMS:
      // Stored before the graph is invalidated, so the repaint draws the new height.
      graphLine = *line;
      InvalidateRect(graph, nullptr, TRUE);
      return Answer(dialog, *line >= 0 ? 1 : 0);
    default:
      return 0;
  }
}

// Gives each test its own directory with an empty preset store and a mono document of 1000 frames
// with frames 100 to 299 selected. Block() describes a dialog, Run() opens the standard one with a
// request, and the result is checked in live_, block_, trace and LastPresetOutcome().
class PresetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace = Trace{};
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tsy_preset_XXXXXX";
    dir_ = mkdtemp(pattern);
    // Points the store into the test's directory, so saved presets do not end up in the store of
    // whoever runs the tests and vanish with the directory.
    tsyhost::SetPresetStorePath(dir_ + "/tsycfx.presets");
    tsyhost::DocumentFormat format;
    format.channels = 1;
    std::string error;
    document_ = tsyhost::Document::Create(format, &error, dir_);
    ASSERT_NE(document_, nullptr) << error;
    std::vector<int16_t> samples(1000);
    // Sample i has the value i, which lets the preview test recognise a frame by its content; 999
    // fits easily in 16 bits.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
    ASSERT_TRUE(document_->AppendFrames(samples.data(), 1000, &error)) << error;
    document_->Select(100, 299);
    live_ = kPresets[0].values;
    // Counted before any dialog opens; TearDown compares against it to find windows a dialog left
    // behind.
    baseline_ = tsyhost::LiveWindowCount();
  }
  void TearDown() override {
    EXPECT_EQ(tsyhost::LiveWindowCount(), baseline_) << "the dialog was left open";
    // Whether or not a preview was made, the block must come back without a pointer to it.
    EXPECT_EQ(block_.preview, nullptr);
    document_.reset();
    tsyhost::SetPresetStorePath("");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  PresetDialogBlock* Block(uint32_t dialogId = testres::kPresetDialog, DLGPROC proc = TestDialogProc,
                           void* params = nullptr, uint32_t size = sizeof(TestParams), const char* name = "Test Effect",
                           const char* format = "%d %lu %d") {
    // Starts from an empty block each time, so no preset name or preview pointer carries over. The
    // result points to the fixture's one block, and the next call overwrites it.
    block_ = PresetDialogBlock{};
    block_.size = 396;
    block_.dialogFlags = 8;
    block_.instance = testres::Instance();
    block_.templateId = dialogId;
    block_.dialogProc = proc;
    block_.sound = document_->sound();
    // Must match the struct that the dialog procedure casts to; a caller with its own procedure
    // passes its own params, size and format too.
    block_.paramSize = size;
    block_.params = params != nullptr ? params : &live_;
    block_.format = format;
    block_.storeName = "tsycfx";
    block_.effectName = name;
    block_.helpId = 2003;
    return &block_;
  }

  // Always opens the standard test dialog. Tests with another template set the request and call
  // PresetDialogBox themselves.
  int32_t Run(const PresetRequest& request) {
    tsyhost::SetPresetRequest(request);
    return PresetDialogBox(nullptr, Block());
  }

  // Sets no action and so relies on accepting being the default of PresetRequest. An empty preset
  // name starts from the live block.
  static PresetRequest Accept(const std::string& preset = {}) {
    PresetRequest request;
    request.preset = preset;
    return request;
  }

  // The block as the outcome and the store hold it: a negative number becomes its two's
  // complement, so gain -100 is the word 4294967196.
  static std::vector<uint32_t> Words(const TestParams& p) {
    return {static_cast<uint32_t>(p.gain), p.rate, static_cast<uint32_t>(p.mode)};
  }
  static bool Same(const TestParams& a, const TestParams& b) {
    return a.gain == b.gain && a.rate == b.rate && a.mode == b.mode;
  }

  std::string dir_;
  std::unique_ptr<tsyhost::Document> document_;
  PresetDialogBlock block_{};
  TestParams live_{};
  size_t baseline_ = 0;
};

TEST_F(PresetDialogTest, WithoutARequestTheDefaultsAreAccepted) {
  EXPECT_EQ(PresetDialogBox(nullptr, Block()), IDOK);
  const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
  EXPECT_TRUE(outcome.opened);
  EXPECT_TRUE(outcome.error.empty()) << outcome.error;
  EXPECT_EQ(outcome.effectName, "Test Effect");
  EXPECT_EQ(outcome.format, "%d %lu %d");
  EXPECT_EQ(outcome.dialogId, testres::kPresetDialog);
  EXPECT_EQ(outcome.instance, testres::Instance());
  EXPECT_EQ(outcome.block, Words(kPresets[0].values));
  EXPECT_TRUE(Same(live_, kPresets[0].values));
  // Opening and accepting without changes gives one selection notice, one read of the controls and
  // one destroy.
  EXPECT_EQ(trace.selChanged, 1);
  EXPECT_EQ(trace.reads, 1);
  EXPECT_EQ(trace.destroyed, 1);
  EXPECT_EQ(outcome.builtinPresets, (std::vector<std::string>{"", "Soft", "", "Hard"}));
}

// A host that runs several commands in one process (the sweeps) reads the
// outcome after each: a new request forgets the previous dialog's outcome,
// so a command that opens no dialog is not seen with another's.
TEST_F(PresetDialogTest, ANewRequestForgetsThePreviousOutcome) {
  ASSERT_EQ(Run(Accept("Soft")), IDOK);
  ASSERT_TRUE(tsyhost::LastPresetOutcome().opened);
  // No dialog runs after this line, so it is setting the request, not opening a dialog, that
  // clears the outcome.
  tsyhost::SetPresetRequest(Accept());
  EXPECT_FALSE(tsyhost::LastPresetOutcome().opened);
  EXPECT_TRUE(tsyhost::LastPresetOutcome().block.empty());
  EXPECT_TRUE(tsyhost::LastPresetOutcome().builtinPresets.empty());
}

TEST_F(PresetDialogTest, BuiltinPresetsByNameOrIndex) {
  struct Case {
    const char* preset;
    size_t row;
  };
  // Names match in any case, and a plain number is an index, the only way to reach the unnamed row
  // 2.
  const Case cases[] = {{"soft", 1}, {"HARD", 3}, {"2", 2}, {"0", 0}, {"1", 1}};
  for (const Case& c : cases) {
    // Equal to no row of the table, so a match afterwards shows that the run wrote the values.
    live_ = {-1, 1, 103};
    ASSERT_EQ(Run(Accept(c.preset)), IDOK) << c.preset << ": " << tsyhost::LastPresetOutcome().error;
    EXPECT_TRUE(Same(live_, kPresets[c.row].values)) << c.preset;
    EXPECT_EQ(tsyhost::LastPresetOutcome().block, Words(kPresets[c.row].values)) << c.preset;
    EXPECT_STREQ(block_.presetName, kPresets[c.row].name != nullptr ? kPresets[c.row].name : "") << c.preset;
  }
  // The values reached the controls and were read back from them.
  EXPECT_EQ(trace.reads, static_cast<int>(std::size(cases)));
}

TEST_F(PresetDialogTest, UnknownPresetIsRefused) {
  // "4" is one past the last row. A sign or a leading space keeps the text from counting as an
  // index, so those two fail like an unknown name.
  for (const char* preset : {"Loud", "4", "-1", " 1"}) {
    live_ = {-7, 7, 104};
    EXPECT_EQ(Run(Accept(preset)), -1) << preset;
    EXPECT_EQ(tsyhost::LastPresetOutcome().error, std::string("unknown preset '") + preset + "'");
    EXPECT_TRUE(Same(live_, (TestParams{-7, 7, 104})));
    EXPECT_TRUE(tsyhost::LastPresetOutcome().block.empty());
  }
}

TEST_F(PresetDialogTest, UserPresetRoundTripThroughTheStore) {
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Test Effect", "Mine", "%d %lu %d", Words({-250, 321, 104}), &error)) << error;
  ASSERT_EQ(Run(Accept("mine")), IDOK) << tsyhost::LastPresetOutcome().error;
  EXPECT_TRUE(Same(live_, (TestParams{-250, 321, 104})));
  // The request said "mine"; the block gets the spelling that was stored.
  EXPECT_STREQ(block_.presetName, "Mine");

  // A captured block saved and loaded again gives the same block.
  PresetRequest capture = Accept("Hard");
  capture.action = PresetRequest::Action::Capture;
  capture.sets = {{"gain", "-33"}};
  // Capture returns -1 although it succeeds, because nothing was accepted; the captured values are
  // found in the outcome. Row 3 with gain -33 gives {-33, 1000, 104}.
  ASSERT_EQ(Run(capture), -1);
  const std::vector<uint32_t> captured = tsyhost::LastPresetOutcome().block;
  ASSERT_EQ(captured, Words({-33, 1000, 104}));
  ASSERT_TRUE(tsyhost::SaveUserPreset("Test Effect", "Captured", "%d %lu %d", captured, &error)) << error;
  live_ = kPresets[0].values;
  ASSERT_EQ(Run(Accept("Captured")), IDOK) << tsyhost::LastPresetOutcome().error;
  EXPECT_EQ(tsyhost::LastPresetOutcome().block, captured);

  // A user preset the validator refuses is an error, and the block stays.
  ASSERT_TRUE(tsyhost::SaveUserPreset("Test Effect", "Broken", "%d %lu %d", Words({-1, 0, 103}), &error));
  live_ = {-5, 5, 103};
  EXPECT_EQ(Run(Accept("Broken")), -1);
  EXPECT_NE(tsyhost::LastPresetOutcome().error.find("rejected"), std::string::npos);
  EXPECT_TRUE(Same(live_, (TestParams{-5, 5, 103})));
}

TEST_F(PresetDialogTest, FieldValuesAreAppliedThroughTheDialog) {
  PresetRequest request = Accept("Soft");
  request.sets = {{"gain", "-300"}, {"RATE", "+42"}};
  ASSERT_EQ(Run(request), IDOK) << tsyhost::LastPresetOutcome().error;
  // Gain and rate come from the request, while mode 104 remains from "Soft". Field names match in
  // any case, and a leading plus is accepted.
  EXPECT_TRUE(Same(live_, (TestParams{-300, 42, 104})));
  // The validator's clamping shows in the accepted block.
  request.sets = {{"gain", "-5000"}, {"rate", "9999"}};
  ASSERT_EQ(Run(request), IDOK);
  EXPECT_TRUE(Same(live_, (TestParams{-800, 5000, 104})));
}

TEST_F(PresetDialogTest, BadFieldValuesAreRefused) {
  struct Case {
    const char* field;
    const char* value;
    const char* error;
  };
  // 4294967296 is one more than an unsigned word holds and 2147483648 one more than a signed one.
  // The last case parses well and is refused by ValidateTest, hence its different message.
  const Case cases[] = {
      {"speed", "1", "unknown field 'speed' (fields: gain, rate, mode)"},
      {"rate", "abc", "bad value 'abc' for field 'rate'"},
      {"rate", "-1", "bad value '-1' for field 'rate'"},
      {"rate", "4294967296", "bad value '4294967296' for field 'rate'"},
      {"gain", "2147483648", "bad value '2147483648' for field 'gain'"},
      {"gain", "12x", "bad value '12x' for field 'gain'"},
      {"gain", "", "bad value '' for field 'gain'"},
      {"rate", "0", "the dialog rejected the field values"},
  };
  for (const Case& c : cases) {
    live_ = kPresets[0].values;
    PresetRequest request;
    // A valid mode goes first. Should it reach the live block before the second field fails, mode
    // would be 104 instead of 103 and the comparison below would notice.
    request.sets = {{"mode", "104"}, {c.field, c.value}};
    EXPECT_EQ(Run(request), -1) << c.field << "=" << c.value;
    EXPECT_EQ(tsyhost::LastPresetOutcome().error, c.error);
    EXPECT_TRUE(Same(live_, kPresets[0].values)) << "the live block changed for " << c.field;
  }
}

TEST_F(PresetDialogTest, PreviewRunsOnACopyOfTheSelection) {
  PresetRequest request;
  request.preview = true;
  ASSERT_EQ(Run(request), IDOK) << tsyhost::LastPresetOutcome().error;
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  ASSERT_NE(trace.preview, nullptr);
  EXPECT_NE(trace.preview, document_->sound());
  // The copy keeps the frame numbers: the same selection on frames 0 to 299.
  EXPECT_EQ(trace.previewLength, 300u);
  EXPECT_EQ(trace.previewSelStart, 100);
  EXPECT_EQ(trace.previewSelEnd, 299);
  EXPECT_EQ(trace.previewFirstSample, 100);
  EXPECT_EQ(trace.rangeAsked, 1);
}

TEST_F(PresetDialogTest, PreviewRangeMayBeWidenedByTheDialog) {
  trace.widenRange = true;
  PresetRequest request;
  request.preview = true;
  ASSERT_EQ(Run(request), IDOK) << tsyhost::LastPresetOutcome().error;
  // Frames 0 to 999, against 300 when the dialog leaves the range alone.
  EXPECT_EQ(trace.previewLength, 1000u);
  EXPECT_EQ(trace.previewSelStart, 0);
  EXPECT_EQ(trace.previewSelEnd, 999);
  // The edited sound itself is not touched.
  EXPECT_EQ(document_->sound()->selStart, 100);
  EXPECT_EQ(document_->sound()->selEnd, 299);
}

TEST_F(PresetDialogTest, NoPreviewSoundUnlessAskedFor) {
  ASSERT_EQ(Run(Accept()), IDOK);
  EXPECT_EQ(trace.rangeAsked, 0);
  EXPECT_EQ(trace.preview, nullptr);
}

TEST_F(PresetDialogTest, CaptureCancelAndTheDialogsVerdict) {
  PresetRequest capture = Accept("Soft");
  capture.action = PresetRequest::Action::Capture;
  EXPECT_EQ(Run(capture), -1);
  // Capture and failure both return -1; the empty error text tells them apart.
  EXPECT_TRUE(tsyhost::LastPresetOutcome().error.empty());
  EXPECT_EQ(tsyhost::LastPresetOutcome().block, Words(kPresets[1].values));

  live_ = {-9, 9, 103};
  trace = Trace{};
  PresetRequest cancel = Accept("Soft");
  cancel.action = PresetRequest::Action::Cancel;
  EXPECT_EQ(Run(cancel), -1);
  // Cancelling skips the read of the controls but still destroys the dialog.
  EXPECT_EQ(trace.reads, 0);
  EXPECT_EQ(trace.destroyed, 1);
  EXPECT_TRUE(Same(live_, (TestParams{-9, 9, 103})));
  EXPECT_TRUE(tsyhost::LastPresetOutcome().opened);

  trace = Trace{};
  trace.rejectRead = true;
  EXPECT_EQ(Run(Accept()), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().error, "the dialog rejected the parameters");
}

TEST_F(PresetDialogTest, RequestIsUsedOnce) {
  ASSERT_EQ(Run(Accept("Hard")), IDOK);
  EXPECT_TRUE(Same(live_, kPresets[3].values));
  // Row 0 differs from "Hard", so a leftover request would show up in the second run.
  live_ = kPresets[0].values;
  EXPECT_EQ(PresetDialogBox(nullptr, Block()), IDOK);
  EXPECT_TRUE(Same(live_, kPresets[0].values));
}

TEST_F(PresetDialogTest, ListPresetsNamesBuiltinAndUserPresets) {
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Test Effect", "Mine", "%d %lu %d", Words({-1, 2, 103}), &error));
  ASSERT_TRUE(tsyhost::SaveUserPreset("Other Effect", "Theirs", "%d", {1}, &error));
  PresetRequest list;
  list.action = PresetRequest::Action::ListPresets;
  EXPECT_EQ(Run(list), -1);
  const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
  EXPECT_EQ(outcome.builtinPresets, (std::vector<std::string>{"", "Soft", "", "Hard"}));
  // The preset of the other effect is in the same store file but must not be listed here.
  EXPECT_EQ(outcome.userPresets, std::vector<std::string>{"Mine"});
  // Listing asks for the named rows too, and the procedure copies their names into its block, yet
  // the caller's name must come back empty.
  EXPECT_STREQ(block_.presetName, "");
  EXPECT_TRUE(Same(live_, kPresets[0].values));
}

TEST_F(PresetDialogTest, MissingDialogTemplateIsAnError) {
  tsyhost::SetPresetRequest(Accept());
  EXPECT_EQ(PresetDialogBox(nullptr, Block(4242)), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().error, "dialog 4242 is not among the module's resources");
  // A null block is reported as a failure like any other.
  EXPECT_EQ(PresetDialogBox(nullptr, nullptr), -1);
}

// Width and height from a PNG file's header.
bool PngSize(const std::string& path, uint32_t* width, uint32_t* height) {
  std::ifstream in(path, std::ios::binary);
  // A PNG file starts with an 8-byte signature and 8 bytes of chunk length and type, then width
  // and height, 4 bytes each with the high byte first.
  unsigned char header[24];
  if (!in.read(reinterpret_cast<char*>(header), sizeof(header))) return false;
  if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return false;
  *width = (uint32_t{header[16]} << 24) | (uint32_t{header[17]} << 16) | (uint32_t{header[18]} << 8) | header[19];
  *height = (uint32_t{header[20]} << 24) | (uint32_t{header[21]} << 16) | (uint32_t{header[22]} << 8) | header[23];
  return true;
}

TEST_F(PresetDialogTest, ArrayAndPointFieldsAndTheGraph) {
  CurveParams curve{{1, 2, 3}, 1, {0, 0}};
  // Captures curve by reference, so an accepted run changes the block the next one starts from. No
  // preset is named, which is why the third level stays 3 and does not become the 30 of the
  // built-in preset.
  auto run = [&](const std::vector<std::pair<std::string, std::string>>& sets, const std::string& graph = {}) {
    PresetRequest request;
    request.sets = sets;
    request.graphPath = graph;
    tsyhost::SetPresetRequest(request);
    return PresetDialogBox(nullptr, Block(testres::kCurveDialog, CurveDialogProc, &curve, sizeof(CurveParams),
                                          "Curve Effect", "%d %d %d %lu %d %d %d %d %d %d %d %d"));
  };
  const std::string png = dir_ + "/graph.png";
  ASSERT_EQ(run({{"levels", "7,8"}, {"curve", "0:0,250:50,500:100"}}, png), IDOK) << tsyhost::LastPresetOutcome().error;
  EXPECT_EQ(curve.levels[0], 7);
  EXPECT_EQ(curve.levels[1], 8);
  EXPECT_EQ(curve.levels[2], 3);  // an array given in part keeps the rest
  EXPECT_EQ(curve.count, 3u);     // read back from the envelope
  // Three points fill six words: 0, 0, 250, 50, 500, 100.
  EXPECT_EQ(curve.points[2], 250);
  EXPECT_EQ(curve.points[5], 100);
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(PngSize(png, &width, &height));
  EXPECT_EQ(width, 120u);  // the envelope, 60 x 40 dialog units
  EXPECT_EQ(height, 80u);

  struct Case {
    const char* field;
    const char* value;
  };
  // In order: too many levels, an empty element, a point without y, a point with three parts, a
  // fifth point, and no point at all.
  const Case bad[] = {{"levels", "1,2,3,4"},
                      {"levels", "1,,2"},
                      {"curve", "0:0,1"},
                      {"curve", "1:2:3"},
                      {"curve", "0:0,1:1,2:2,3:3,4:4"},
                      {"curve", ""}};
  for (const Case& c : bad) {
    EXPECT_EQ(run({{c.field, c.value}}), -1) << c.field << "=" << c.value;
    EXPECT_EQ(tsyhost::LastPresetOutcome().error,
              std::string("bad value '") + c.value + "' for field '" + c.field + "'");
  }
  // A dialog without a graph cannot draw one.
  PresetRequest request;
  request.graphPath = png;
  EXPECT_EQ(Run(request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().error, "the dialog has no graph");
}

TEST_F(PresetDialogTest, GraphPaintedByTheDialogsOwnPainter) {
  int32_t line = 0;
  PresetRequest request;
  request.sets = {{"line", "30"}};
  request.graphPath = dir_ + "/painted.png";
  tsyhost::SetPresetRequest(request);
  ASSERT_EQ(PresetDialogBox(nullptr, Block(testres::kPaintedGraphDialog, PaintedGraphDialogProc, &line, sizeof(line),
                                           "Graph Effect", "%d")),
            IDOK)
      << tsyhost::LastPresetOutcome().error;
  EXPECT_EQ(line, 30);
  testpng::Image image;
  ASSERT_TRUE(testpng::ReadPng(request.graphPath, &image));
  EXPECT_EQ(image.width, 100);  // the subclassed static, 50 x 25 dialog units
  EXPECT_EQ(image.height, 50);
  EXPECT_EQ(image.At(50, 30), RGB(255, 0, 0));
  // Height 10 is the built-in preset's line, so the picture shows the requested value alone.
  EXPECT_NE(image.At(50, 10), RGB(255, 0, 0));
}

}  // namespace
