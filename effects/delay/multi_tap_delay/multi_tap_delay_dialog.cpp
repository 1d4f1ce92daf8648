// Dialog 13: input, dry and wet faders, the sweep, feedback and number of
// taps, the low-pass, the controls of the current tap and the echo graph.
//
// The delay, gain and pan controls show one tap at a time, the one picked
// with the radio buttons. The dialog keeps its own copy of the taps, from
// which the graph is painted and from which those three controls are read
// back into a block.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "effects/delay/multi_tap_delay/echo_graph.h"
#include "effects/delay/multi_tap_delay/multi_tap_delay.h"
#include "effects/delay/multi_tap_delay/multi_tap_delay_ids.h"
#include "frame/subclass.h"

namespace {

using namespace multi_tap_delay_ids;

using Params = MultiTapParams;

constexpr int32_t kScaleLabels[] = {kScaleTop, kScaleName, kScaleBottom, kScaleZero};

// Graph lengths in milliseconds. The number itself is stored as the item data of each combo box
// entry, so the text shown can be formatted freely. A length outside kEchoGraphMinMs to
// kEchoGraphMaxMs would be listed but drawn clamped.
constexpr int32_t kGraphLengths[] = {500, 1000, 3000, 5000};

constexpr ControlBinding Track(int32_t id, uint32_t offset, int32_t text, FieldRange range, int32_t page,
                               const char* format) {
  return {.id = id,
          .kind = ControlKind::Trackbar,
          .offset = offset,
          .valueText = text,
          .min = range.min,
          .max = range.max,
          .lineStep = 1,
          .pageStep = page,
          .format = format};
}

// Controls that map to one fixed field of the block. The delay, gain and pan controls are absent
// because their field depends on the current tap, so they need their own cases for showing,
// reading and scrolling.
constexpr ControlBinding kBindings[] = {
    LevelFader(kFaderInput, offsetof(Params, inputGain), kTextInput, kMultiTapLevelRange),
    LevelFader(kFaderWet, offsetof(Params, wetLevel), kTextWet, kMultiTapLevelRange),
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kMultiTapLevelRange),
    Track(kTrackFeedback, offsetof(Params, feedback), kTextFeedback, kMultiTapFeedbackRange, 10, "%d %%"),
    Track(kTrackTaps, offsetof(Params, taps), kTextTaps, kMultiTapTapsRange, 2, "%d"),
    Track(kTrackDepth, offsetof(Params, depth), kTextDepth, kMultiTapDepthRange, 10, "%d %%"),
    BindDecimal(kEditRate, offsetof(Params, rate), kSpinRate, kMultiTapRateRange).TextLimit(40),
    BindCheck(kCheckLowpass, offsetof(Params, lowpass)).Enables(kEditLowpass, kSpinLowpass),
    BindInteger(kEditLowpass, offsetof(Params, lowpassFrequency), kSpinLowpass, kMultiTapLowpassFrequencyRange)
        .Steps(1, 100)
        .TextLimit(40),
};

// Includes the three tap controls: reading them fills the whole delay, gain and pan arrays from
// the dialog's copy.
constexpr int32_t kReadOrder[] = {kTrackTaps,   kFaderWet, kFaderDry,   kTrackFeedback, kFaderInput, kCheckLowpass,
                                  kEditLowpass, kEditRate, kTrackDepth, kTrackDelay,    kFaderGain,  kTrackPan};
// The tap controls are left out because showing kTrackTaps already shows them through ShowTaps.
constexpr int32_t kShowOrder[] = {kTrackTaps,    kFaderWet,    kFaderDry, kTrackFeedback, kFaderInput,
                                  kCheckLowpass, kEditLowpass, kEditRate, kTrackDepth};
constexpr int32_t kReadOnCommand[] = {kCheckLowpass};

// The dialog's own state: the tap shown in the tap controls and the copy
// of the taps that the graph shows.
struct MultiTapDialogState {
  // Zero-based index into the tap arrays, equal to the radio button's id minus kRadioFirstTap.
  int32_t currentTap = 0;
  // Filled whole when the dialog opens. After that only the tap arrays, the number of taps and the
  // feedback follow the block, so the other fields must not be relied on.
  Params graph{};
  // The graph control's own procedure, null while the control is not subclassed.
  WNDPROC graphProc = nullptr;
};
// One instance for the module, reset by InitMultiTapDialog, so it serves one open dialog at a
// time.
MultiTapDialogState State;

// Limits the count without changing the block: 0 gives 1 and 12 gives 8, so at least the first tap
// can always be selected.
int32_t ActiveTaps(const Params* block) { return block->taps < 1 ? 1 : (block->taps > 8 ? 8 : block->taps); }

// Only marks the graph for painting, so several calls in a row can end in one paint. The
// background is not erased because the bitmap covers the whole client area.
void RepaintGraph(HWND dialog) { InvalidateRect(GetDlgItem(dialog, kGraph), nullptr, FALSE); }

// The copy follows the block whenever the tap controls, the number of taps
// or the feedback are shown.
void RefreshGraphCopy(HWND dialog, const Params* block, bool repaint) {
  // The arrays are copied whole, inactive taps included, so reading them back keeps the values of
  // taps that are switched off at the moment.
  std::memcpy(State.graph.tapDelays, block->tapDelays, sizeof(block->tapDelays));
  std::memcpy(State.graph.tapGains, block->tapGains, sizeof(block->tapGains));
  std::memcpy(State.graph.tapPans, block->tapPans, sizeof(block->tapPans));
  State.graph.taps = block->taps;
  State.graph.feedback = block->feedback;
  if (repaint) RepaintGraph(dialog);
}

void SetPosition(HWND dialog, int32_t id, int32_t position) { SendDlgItemMessage(dialog, id, HCM_SETPOS, 1, position); }

void ShowTapControl(HWND dialog, Params* block, int32_t id) {
  const int32_t tap = State.currentTap;
  char text[64];
  switch (id) {
    case kTrackDelay:
      std::snprintf(text, sizeof(text), "%d", block->tapDelays[tap]);
      PrettyNumber(text);
      // The unit is added after PrettyNumber has worked on the bare digits. The limit of strncat
      // does not count the terminator, hence the 1: with 5 characters in the text, 64 - 5 - 1 = 58
      // more may follow.
      std::strncat(text, " ms", sizeof(text) - std::strlen(text) - 1);
      SetDlgItemText(dialog, kTextDelay, text);
      SetPosition(dialog, kTrackDelay, block->tapDelays[tap]);
      break;
    case kFaderGain:
      TsSetDlgItemText(dialog, kTextGain, "%d %%", block->tapGains[tap]);
      SetPosition(dialog, kFaderGain, block->tapGains[tap]);
      break;
    case kTrackPan:
      TsSetDlgItemText(dialog, kTextPan, "%d %%", block->tapPans[tap]);
      SetPosition(dialog, kTrackPan, block->tapPans[tap]);
      break;
  }
  // The pan does not change the graph, but the copy must hold it too: the
  // tap controls are read back from the copy.
  RefreshGraphCopy(dialog, block, id != kTrackPan);
}

// Showing the number of taps makes tap 1 current and enables the buttons
// of the active taps only.
void ShowTaps(HWND dialog, Params* block) {
  ShowBoundControl(dialog, kBindings, block, kTrackTaps);
  // Must be set before the tap controls are shown below, since they read it. It also keeps the
  // shown tap active: when the count drops from 8 to 3 while tap 6 is shown, that tap's button is
  // about to be disabled.
  State.currentTap = 0;
  // Checking the button this way sends no click to the dialog, so the tap controls have to be
  // shown explicitly.
  CheckRadioButton(dialog, kRadioFirstTap, kRadioLastTap, kRadioFirstTap);
  const int32_t taps = ActiveTaps(block);
  for (int32_t i = 0; i < kMultiTapMaxTaps; ++i)
    EnableWindow(GetDlgItem(dialog, kRadioFirstTap + i), i < taps ? TRUE : FALSE);
  for (int32_t id : {kTrackDelay, kFaderGain, kTrackPan}) ShowTapControl(dialog, block, id);
}

// The scroll of a tap control: the host's scroll logic, then the current
// tap of the live block and of the copy.
bool ScrollTapControl(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto control = reinterpret_cast<HWND>(lParam);
  // Scroll messages of a window's own scroll bars carry no control handle. False leaves the
  // message to the common dialog procedure.
  if (control == nullptr) return false;
  const int32_t id = GetDlgCtrlID(control);
  Params* live = DialogParams<Params>(dialog);
  if (live == nullptr) return false;
  const int32_t tap = State.currentTap;
  int32_t* field = nullptr;
  int32_t position = 0;
  // Each control is accepted only with the message of its direction: delay and pan scroll
  // horizontally, gain vertically.
  if (id == kTrackDelay && message == WM_HSCROLL) {
    field = &live->tapDelays[tap];
    position = Trackbar_DefScrollProc(message, wParam, control, 1, 100);
  } else if (id == kTrackPan && message == WM_HSCROLL) {
    field = &live->tapPans[tap];
    position = Trackbar_DefScrollProc(message, wParam, control, 1, 10);
  } else if (id == kFaderGain && message == WM_VSCROLL) {
    field = &live->tapGains[tap];
    position = Fader_DefScrollProc(message, wParam, control, 1, 10);
  } else {
    return false;
  }
  // An unchanged position needs no new text or repaint, but the message still counts as handled.
  if (position != *field) {
    *field = position;
    // The live block must already hold the new position, because the text, the control and the
    // graph copy are all set from it. Called earlier, this would move the control back.
    ShowTapControl(dialog, live, id);
  }
  return true;
}

// The pan of a tap means something only when both channels are processed.
void EnablePanControls(HWND dialog, SoundData* sound) {
  // Without a sound the pan controls are disabled too. Only the windows change; the pan values in
  // the block stay.
  const BOOL both = sound != nullptr && sound->channelSelect == 2 ? TRUE : FALSE;
  for (int32_t id : {kTrackPan, kLabelPan, kLabelRight, kLabelLeft, kTextPan})
    EnableWindow(GetDlgItem(dialog, id), both);
}

// Returns a length within the graph's limits in every case. With no selection it is the minimum,
// and a failed item query gives CB_ERR, which is -1 and so is raised to the minimum as well.
int32_t SelectedGraphLength(HWND dialog) {
  const LRESULT selection = SendDlgItemMessage(dialog, kComboLength, CB_GETCURSEL, 0, 0);
  if (selection == CB_ERR) return kEchoGraphMinMs;
  const auto length =
      static_cast<int32_t>(SendDlgItemMessage(dialog, kComboLength, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
  if (length < kEchoGraphMinMs) return kEchoGraphMinMs;
  if (length > kEchoGraphMaxMs) return kEchoGraphMaxMs;
  return length;
}

// The graph control's window procedure while the dialog is open: each
// paint (or picture) draws the graph into an off-screen bitmap and copies
// it.
LRESULT CALLBACK EchoGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Everything but painting goes to the control's own procedure, which therefore draws nothing
  // itself while the dialog is open.
  if (!ControlPaint::IsPaintMessage(message)) return CallWindowProc(State.graphProc, window, message, wParam, lParam);
  const ControlPaint paint(window, message, wParam);
  HDC dc = paint.dc();
  RECT area;
  GetClientRect(window, &area);
  const int32_t width = area.right - area.left;
  const int32_t height = area.bottom - area.top;
  if (dc != nullptr && width > 0 && height > 0) {
    HDC memory = CreateCompatibleDC(dc);
    // Made compatible with the target, not with the memory context: a new memory context holds a
    // monochrome bitmap, and the graph would lose its colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The length is read from the combo box at each paint, so a new selection needs nothing more
    // than a repaint.
    PaintEchoGraph(memory, width, height, &State.graph, State.currentTap, SelectedGraphLength(GetParent(window)));
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // The bitmap has to be out of the context before it is deleted; otherwise each paint would
    // leave one behind.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  return 0;
}

void InitMultiTapDialog(HWND dialog, SoundData* sound) {
  // Drops the tap and the saved procedure of an earlier opening before anything below uses them.
  State = MultiTapDialogState{};
  if (const Params* live = DialogParams<Params>(dialog)) State.graph = *live;

  // These three controls have no entry in kBindings, so their ranges are set here by hand.
  SendDlgItemMessage(dialog, kTrackDelay, HCM_SETMIN, 0, kMultiTapDelayRange.min);
  SendDlgItemMessage(dialog, kTrackDelay, HCM_SETMAX, 0, kMultiTapDelayRange.max);
  SendDlgItemMessage(dialog, kFaderGain, HCM_SETMIN, 0, kMultiTapGainRange.min);
  SendDlgItemMessage(dialog, kFaderGain, HCM_SETMAX, 0, kMultiTapGainRange.max);
  SendDlgItemMessage(dialog, kTrackPan, HCM_SETMIN, 0, kMultiTapPanRange.min);
  SendDlgItemMessage(dialog, kTrackPan, HCM_SETMAX, 0, kMultiTapPanRange.max);

  for (int32_t length : kGraphLengths) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", length);
    PrettyNumber(text);
    const LRESULT index = SendDlgItemMessage(dialog, kComboLength, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Uses the index returned by the combo box, not a loop counter, so the data stays with its
    // text even if the list sorts its entries.
    if (index != CB_ERR) SendDlgItemMessage(dialog, kComboLength, CB_SETITEMDATA, static_cast<WPARAM>(index), length);
  }
  SendDlgItemMessage(dialog, kComboLength, CB_SETCURSEL, 0, 0);

  HFONT small = TsGetUIFont(100);
  for (int32_t id : {kLabelLeft, kLabelRight})
    SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(small), 0);
  for (int32_t id : kScaleLabels) SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(small), 0);

  if (HWND graph = GetDlgItem(dialog, kGraph)) {
    State.graphProc = SetWindowProc(graph, EchoGraphWndProc);
  }
  EnablePanControls(dialog, sound);
}

// Runs on WM_DESTROY, when the child windows still exist, so the graph gets its own procedure back
// for its last messages. Clearing the pointer makes a second call do nothing.
void RestoreGraphProc(HWND dialog) {
  HWND graph = GetDlgItem(dialog, kGraph);
  if (graph != nullptr && State.graphProc != nullptr)
    SetWindowProc(graph, State.graphProc);
  State.graphProc = nullptr;
}

}  // namespace

void ShowMultiTapControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kTrackTaps:
      ShowTaps(dialog, block);
      break;
    case kTrackDelay:
    case kFaderGain:
    case kTrackPan:
      ShowTapControl(dialog, block, id);
      break;
    case kTrackFeedback:
      ShowBoundControl(dialog, kBindings, block, id);
      // The feedback is an ordinary bound control, but the graph copy holds it too and has to be
      // brought up to date.
      RefreshGraphCopy(dialog, block, true);
      break;
    default:
      ShowBoundControl(dialog, kBindings, block, id);
      break;
  }
}

// The tap controls show a single tap, so their positions are not queried: with tap 3 shown,
// reading kTrackDelay still returns the delays of all taps. This relies on each tap change passing
// through ShowTapControl, which updates the copy.
void ReadMultiTapControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kTrackDelay:
      std::memcpy(block->tapDelays, State.graph.tapDelays, sizeof(block->tapDelays));
      break;
    case kFaderGain:
      std::memcpy(block->tapGains, State.graph.tapGains, sizeof(block->tapGains));
      break;
    case kTrackPan:
      std::memcpy(block->tapPans, State.graph.tapPans, sizeof(block->tapPans));
      break;
    default:
      ReadBoundControl(dialog, kBindings, block, id);
      break;
  }
}

const EffectDialog<Params> MultiTapDialog = {
    .presets = kMultiTapPresets,
    .validate = ValidateMultiTap,
    .show = ShowMultiTapControl,
    .read = ReadMultiTapControl,
    .readOrder = kReadOrder,
    .showOrder = kShowOrder,
    .bindings = kBindings,
    .process = ProcessMultiTap,
    .init = InitMultiTapDialog,
    .readOnCommand = kReadOnCommand,
    .selectionChanged = EnablePanControls,
};

// Takes the messages that concern the tap controls and the graph, and passes the rest to the
// common dialog procedure.
INT_PTR CALLBACK MultiTapDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      RestoreGraphProc(dialog);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (ScrollTapControl(dialog, message, wParam, lParam)) return 1;
      break;
    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      if (id >= kRadioFirstTap && id <= kRadioLastTap) {
        // The button ids must be consecutive: kRadioFirstTap + 2 selects index 2, the third tap.
        State.currentTap = id - kRadioFirstTap;
        if (Params* live = DialogParams<Params>(dialog)) {
          for (int32_t tapControl : {kTrackDelay, kFaderGain, kTrackPan}) ShowTapControl(dialog, live, tapControl);
        }
        // Showing the tap controls repaints only when there is a live block; the graph also
        // depends on the current tap, so it is repainted in either case.
        RepaintGraph(dialog);
        return 1;
      }
      if (id == kComboLength && HIWORD(wParam) == CBN_SELCHANGE) {
        RepaintGraph(dialog);
        return 1;
      }
      break;
    }
  }
  return EffectDialogProc(dialog, message, wParam, lParam, MultiTapDialog);
}
