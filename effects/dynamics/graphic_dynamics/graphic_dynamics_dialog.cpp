// Dialog 27, the curve editor: the transfer curve in an envelope control,
// the output gain fader, attack and release, the two checkboxes, and the
// Threshold and Ratio trackbars that are read off the curve and reshape it.
#include <cstddef>
#include <cstdint>

#include "effects/dynamics/graphic_dynamics/curve_editor.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics_ids.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"

namespace {

using namespace graphic_dynamics_ids;

using Params = GraphicDynamicsParams;

// Every static text that gets the small label font in InitGraphicDynamicsDialog. The offsets count
// on each axis having eight consecutive ids: kFirstInputLabel + 6 is 306, just before
// kLastInputLabel at 307.
constexpr int32_t kAxisLabels[] = {
    kFirstInputLabel,      kFirstInputLabel + 1,  kFirstInputLabel + 2,  kFirstInputLabel + 3,  kFirstInputLabel + 4,
    kFirstInputLabel + 5,  kFirstInputLabel + 6,  kLastInputLabel,       kInputAxisName,        kInputAxisUnit,
    kFirstOutputLabel,     kFirstOutputLabel + 1, kFirstOutputLabel + 2, kFirstOutputLabel + 3, kFirstOutputLabel + 4,
    kFirstOutputLabel + 5, kFirstOutputLabel + 6, kLastOutputLabel,      kOutputAxisName};

// Envelope settings of the curve: the graph's division lines every 12 dB.
constexpr UINT kEnvSetOption = 0x619;
constexpr UINT kEnvSetGridX = 0x61C;
constexpr UINT kEnvSetGridY = 0x61D;
// In tenths of a dB, so the 840 units of each axis divide into seven steps of 12 dB, whose eight
// bounds match the eight labels per axis.
constexpr LPARAM kGridSpacing = 120;

// The status line is cleared once the pointer has left the graph.
constexpr UINT_PTR kStatusTimer = 100;
constexpr UINT kStatusTimerPeriod = 750;

constexpr int32_t kUIFontLabels = 100;
constexpr int32_t kUIFontStatus = 102;

// The envelope control and the two trackbars have no entry here. The show and read functions below
// handle those ids themselves and pass the others on to this table.
constexpr ControlBinding kBindings[] = {
    BindFader(kFaderOutputGain, offsetof(Params, outputGain), kTextOutputGain, kGraphicDynamicsOutputGainRange),
    BindDecimal(kEditRelease, offsetof(Params, release), kSpinnerRelease, kGraphicDynamicsReleaseRange)
        .Steps(1, 100)
        .Ungrouped(),
    BindDecimal(kEditAttack, offsetof(Params, attack), kSpinnerAttack, kGraphicDynamicsAttackRange)
        .Steps(1, 100)
        .Ungrouped(),
    BindCheck(kCheckAutoGain, offsetof(Params, autoGain)),
    BindCheck(kCheckSyncStereo, offsetof(Params, syncStereo)),
};

// Used for both reading and showing. The trackbars are left out because showing kEnvelopeCurve
// works out both readings and refreshes them too.
constexpr int32_t kControlOrder[] = {kFaderOutputGain, kEditRelease,   kEditAttack,
                                     kEnvelopeCurve,   kCheckAutoGain, kCheckSyncStereo};

// The dialog-wide values read off the curve; one dialog runs at a time.
int32_t CurrentThreshold = -210;
int32_t CurrentRatio = 10;
// Nonzero while the status timer runs, so that WM_DESTROY knows whether there is a timer to kill.
UINT_PTR StatusTimer = 0;

HWND CurveControl(HWND dialog) { return GetDlgItem(dialog, kEnvelopeCurve); }

// The index is held to the last slot of the array if pointCount exceeds it, and an empty curve
// answers 0.
int32_t LastOutput(const Params* block) {
  const int32_t last = block->pointCount > kCurveMaxPoints ? kCurveMaxPoints - 1 : block->pointCount - 1;
  return last >= 0 ? block->points[last].output : 0;
}

// The text and the trackbar are both set from CurrentThreshold, so a caller must update that value
// first.
void ShowThreshold(HWND dialog) {
  char text[64];
  TsFormatdBPercentEx(text, CurrentThreshold, 2, 1, 0, 1);
  SetDlgItemText(dialog, kTextThreshold, text);
  SendDlgItemMessage(dialog, kTrackbarThreshold, HCM_SETPOS, 1, CurrentThreshold);
}

// A ratio below 10 means that the output rises faster than the input above the knee. The
// trackbar's range starts at 10 and cannot express that, so the text shows dashes.
void ShowRatio(HWND dialog) {
  if (CurrentRatio >= kRatioInfinite) {
    TsSetDlgItemText(dialog, kTextRatio, "Inf.:1");
  } else if (CurrentRatio < 10) {
    TsSetDlgItemText(dialog, kTextRatio, "--");
  } else {
    char format[32];
    InternationalizeFmtEx(format, "%d#%d:1", 35, 44, 33);
    // Tenths are split into whole and fraction: 45 gives 4 and 5, for a ratio of 4.5:1.
    TsSetDlgItemText(dialog, kTextRatio, format, CurrentRatio / 10, CurrentRatio % 10);
  }
  SendDlgItemMessage(dialog, kTrackbarRatio, HCM_SETPOS, 1, CurrentRatio);
}

// Threshold and ratio read off the curve, then shown.
void ShowCurveReadings(HWND dialog, Params* block) {
  int32_t knee = 0;
  // This must come before RatioFromCurve: it sorts the points, and the knee index is valid only
  // for the sorted order.
  CurrentThreshold = FindEditorKnee(block, &knee);
  CurrentRatio = RatioFromCurve(block, knee);
  ShowThreshold(dialog);
  ShowRatio(dialog);
}

// Overwrites the block's points and count with what the control holds. The trackbar moves call
// this first, so that they reshape the curve as the user last left it and not an older copy.
void ReadCurve(HWND dialog, Params* block) {
  const LRESULT count =
      SendMessage(CurveControl(dialog), HCM_ENVGETPOINTS, kCurveMaxPoints, reinterpret_cast<LPARAM>(block->points));
  block->pointCount = static_cast<int32_t>(count);
}

void InitGraphicDynamicsDialog(HWND dialog, SoundData*) {
  const HWND curve = CurveControl(dialog);
  SendMessage(curve, HCM_ENVSETYMIN, 0, kCurveFloor);
  SendMessage(curve, HCM_ENVSETXMIN, 0, kCurveFloor);
  SendMessage(curve, HCM_ENVSETYMAX, 0, 0);
  SendMessage(curve, HCM_ENVSETXMAX, 0, 0);
  SendMessage(curve, HCM_ENVSETMAXPOINTS, 0, kCurveMaxPoints);
  SendMessage(curve, HCM_ENVSETMINPOINTS, 0, kCurveMinPoints);
  SendMessage(curve, kEnvSetOption, 1, 0);
  SendMessage(curve, kEnvSetGridX, 0, kGridSpacing);
  SendMessage(curve, kEnvSetGridY, 0, kGridSpacing);
  // The dialog's handle goes along with these two messages; GraphicDynamicsDlgProc handles the
  // same two message ids when they arrive at the dialog.
  SendMessage(curve, HCM_ENVCURSOR, 0, reinterpret_cast<LPARAM>(dialog));
  SendMessage(curve, HCM_ENVCHANGE, 0, reinterpret_cast<LPARAM>(dialog));

  SendDlgItemMessage(dialog, kStatusLine, WM_SETFONT, reinterpret_cast<WPARAM>(TsGetUIFont(kUIFontStatus)), 0);
  SetDlgItemText(dialog, kStatusLine, "");
  // With no callback given, the ticks arrive as WM_TIMER in the dialog procedure.
  StatusTimer = SetTimer(dialog, kStatusTimer, kStatusTimerPeriod, nullptr);

  SendDlgItemMessage(dialog, kTrackbarRatio, HCM_SETMIN, 0, kGraphicDynamicsRatioRange.min);
  SendDlgItemMessage(dialog, kTrackbarRatio, HCM_SETMAX, 0, kGraphicDynamicsRatioRange.max);
  SendDlgItemMessage(dialog, kTrackbarThreshold, HCM_SETMIN, 0, kGraphicDynamicsThresholdRange.min);
  SendDlgItemMessage(dialog, kTrackbarThreshold, HCM_SETMAX, 0, kGraphicDynamicsThresholdRange.max);

  const auto labelFont = reinterpret_cast<WPARAM>(TsGetUIFont(kUIFontLabels));
  for (int32_t id : kAxisLabels) SendDlgItemMessage(dialog, id, WM_SETFONT, labelFont, 0);
}

// The sync checkbox is enabled only for a sound whose channelSelect is 2; with no sound it is
// disabled.
void GraphicDynamicsSelectionChanged(HWND dialog, SoundData* sound) {
  EnableWindow(GetDlgItem(dialog, kCheckSyncStereo), sound != nullptr && sound->channelSelect == 2 ? TRUE : FALSE);
}

// Puts the curve back on the diagonal and leaves gain, times and checkboxes alone. The middle
// point at -210 is then the knee, and the slope above it is 210 in to 210 out, so the readings
// become -21.0 dB and 1.0:1.
void ResetGraph(HWND dialog, Params* block) {
  block->pointCount = 3;
  block->points[0] = {kCurveFloor, kCurveFloor};
  block->points[1] = {-210, -210};
  block->points[2] = {0, 0};
  SendCurveToControl(CurveControl(dialog), block);
  ShowCurveReadings(dialog, block);
}

// The Threshold trackbar moves the knee and keeps the ratio above it.
void MoveThreshold(HWND dialog, Params* block, UINT message, WPARAM wParam, HWND trackbar) {
  const int32_t t = Trackbar_DefScrollProc(message, wParam, trackbar, 1, 30);
  const HWND curve = CurveControl(dialog);
  ReadCurve(dialog, block);
  // The shift is relative to the threshold held so far: going from -210 to -180 moves the middle
  // points by 30, or 3 dB.
  ShiftCurveByThreshold(curve, block, t - CurrentThreshold);
  CurrentThreshold = t;
  ShowThreshold(dialog);

  int32_t knee = 0;
  // The shift can hold points back or prune one, which changes positions and indices, so the knee
  // is looked up again before the curve above it is scaled.
  CurrentThreshold = FindEditorKnee(block, &knee);
  const int32_t kneeY = block->points[knee].output;
  // The ratio is the one held from before the shift, not a new reading. A curve that expanded
  // above its knee, with a ratio below 10, is brought to 1.0:1 here.
  if (CurrentRatio < 10) CurrentRatio = 10;
  if (CurrentRatio > kRatioInfinite) CurrentRatio = kRatioInfinite;
  const int32_t target = TargetLastOutput(CurrentThreshold, CurrentRatio, kneeY);
  // ScaleCurveAboveKnee takes a difference, not a level. With the knee at -180 in and out and a
  // ratio of 20, the 180 units of input above it give 90 of output, so the target is -90; a last
  // output of 0 then moves by -90.
  ScaleCurveAboveKnee(curve, block, knee, target - LastOutput(block));
  ShowRatio(dialog);
}

// The Ratio trackbar tilts the curve above the knee.
void MoveRatio(HWND dialog, Params* block, UINT message, WPARAM wParam, HWND trackbar) {
  // Unlike MoveThreshold, this leaves the knee where it is and takes the new ratio straight from
  // the trackbar. The threshold is still read again, since the user may have edited the curve.
  const int32_t r = Trackbar_DefScrollProc(message, wParam, trackbar, 1, 10);
  ReadCurve(dialog, block);
  int32_t knee = 0;
  CurrentThreshold = FindEditorKnee(block, &knee);
  const int32_t kneeY = block->points[knee].output;
  CurrentRatio = r;
  const int32_t target = TargetLastOutput(CurrentThreshold, CurrentRatio, kneeY);
  ScaleCurveAboveKnee(CurveControl(dialog), block, knee, target - LastOutput(block));
  ShowThreshold(dialog);
  ShowRatio(dialog);
}

// "Gain of -6.0 dB at -12.0 dB, -18.0 dB" for the point under the pointer.
void ShowPointerGain(HWND dialog, LPARAM position) {
  // The words are unsigned but the levels are negative, so the cast to 16 signed bits restores
  // them: -120 arrives as 65416.
  const int32_t x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(position)));
  const int32_t y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(position)));
  char gain[64];
  char input[64];
  char output[64];
  // Gain is output minus input, both in tenths: -180 less -120 is -60, shown as -6.0 dB.
  TsFormatdBPercentEx(gain, y - x, 2, 1, kCurveFloor, 5);
  TsFormatdBPercentEx(input, x, 2, 1, kCurveFloor, 5);
  TsFormatdBPercentEx(output, y, 2, 1, kCurveFloor, 5);
  TsSetDlgItemText(dialog, kStatusLine, "Gain of %s dB at %s%c %s dB", gain, input,
                   static_cast<char>(TsGetInternatChar(0)), output);
}

void ClearStatusOutsideGraph(HWND dialog) {
  POINT pointer{0, 0};
  RECT graph{0, 0, 0, 0};
  // Both calls answer in screen coordinates, so the test below needs no conversion. If either
  // fails, the status text stays until a later tick.
  if (GetCursorPos(&pointer) == FALSE || GetWindowRect(CurveControl(dialog), &graph) == FALSE) return;
  if (PtInRect(&graph, pointer) == FALSE) SetDlgItemText(dialog, kStatusLine, "");
}

}  // namespace

int32_t EditorThreshold() { return CurrentThreshold; }
int32_t EditorRatio() { return CurrentRatio; }

void ShowGraphicDynamicsControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kEnvelopeCurve: {
      // The readings sort the points, so the control gets them in order.
      int32_t knee = 0;
      CurrentThreshold = FindEditorKnee(block, &knee);
      CurrentRatio = RatioFromCurve(block, knee);
      SendCurveToControl(CurveControl(dialog), block);
      ShowThreshold(dialog);
      ShowRatio(dialog);
      break;
    }
    // The trackbar cases show the values already held; the block is not consulted.
    case kTrackbarThreshold:
      ShowThreshold(dialog);
      break;
    case kTrackbarRatio:
      ShowRatio(dialog);
      break;
    default:
      ShowBoundControl(dialog, kBindings, block, id);
      break;
  }
}

// Reading the curve changes the block but not the held threshold and ratio, while reading a
// trackbar changes only the held value and leaves the curve as it is.
void ReadGraphicDynamicsControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kEnvelopeCurve:
      ReadCurve(dialog, block);
      break;
    case kTrackbarThreshold:
      CurrentThreshold = static_cast<int32_t>(SendDlgItemMessage(dialog, kTrackbarThreshold, HCM_GETPOS, 0, 0));
      break;
    case kTrackbarRatio:
      CurrentRatio = static_cast<int32_t>(SendDlgItemMessage(dialog, kTrackbarRatio, HCM_GETPOS, 0, 0));
      break;
    default:
      ReadBoundControl(dialog, kBindings, block, id);
      break;
  }
}

const EffectDialog<Params> GraphicDynamicsDialog = {
    .presets = kGraphicDynamicsPresets,
    .validate = ValidateGraphicDynamics,
    .show = ShowGraphicDynamicsControl,
    .read = ReadGraphicDynamicsControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunGraphicDynamics,
    .init = InitGraphicDynamicsDialog,
    .selectionChanged = GraphicDynamicsSelectionChanged,
};

// Cases that return keep the message from EffectDialogProc; those that break out of the switch
// hand it on with the GraphicDynamicsDialog table.
INT_PTR CALLBACK GraphicDynamicsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      if (StatusTimer != 0) {
        KillTimer(dialog, kStatusTimer);
        StatusTimer = 0;
      }
      return 0;

    case WM_TIMER:
      if (wParam == kStatusTimer) ClearStatusOutsideGraph(dialog);
      return 1;

    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonResetGraph) {
        Params* live = DialogParams<Params>(dialog);
        if (live == nullptr) return 0;
        ResetGraph(dialog, live);
        return 1;
      }
      break;

    case WM_HSCROLL: {
      const auto control = reinterpret_cast<HWND>(lParam);
      // A window's own scroll bar sends a null handle, which becomes id 0 and matches neither
      // trackbar. Scrolling from other controls goes on to EffectDialogProc.
      const int32_t id = control != nullptr ? GetDlgCtrlID(control) : 0;
      if (id != kTrackbarThreshold && id != kTrackbarRatio) break;
      Params* live = DialogParams<Params>(dialog);
      if (live == nullptr) return 0;
      if (id == kTrackbarThreshold) {
        MoveThreshold(dialog, live, message, wParam, control);
      } else {
        MoveRatio(dialog, live, message, wParam, control);
      }
      return 1;
    }

    case HCM_ENVCHANGE: {
      Params* live = DialogParams<Params>(dialog);
      if (live == nullptr) return 0;
      // The edited curve must be in the block before the readings are taken from it. The points
      // are sorted there, but nothing is sent back to the control.
      ReadCurve(dialog, live);
      ShowCurveReadings(dialog, live);
      return 1;
    }

    case HCM_ENVCURSOR:
      ShowPointerGain(dialog, lParam);
      return 1;

    default:
      break;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, GraphicDynamicsDialog);
}
