// Dialog 29, "Multi-Band Dynamics": the output gain, the number of bands,
// the sync and apply-to-all checkboxes, one set of band controls for the
// band picked with the radio buttons, "G&et Thresh." and the band graph.
//
// The band controls are bound to the fields of one BandParams; they show
// and read the current band. The dialog keeps a copy of the band count and
// the bands, refreshed whenever a band control is shown: the graph paints
// it, and reading the controls into a block starts from it.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "effects/dynamics/multi_band_dynamics/band_graph.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_ids.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/math.h"
#include "frame/subclass.h"

namespace {

using namespace multi_band_dynamics_ids;

using Params = MultiBandParams;

// The host's preset dialog control the two extra buttons line up with.
constexpr int32_t kHostButtonColumn = 71;
// Reading the controls into a block starts with the dialog's band copy.
constexpr int32_t kBandCopy = -1;

constexpr char kGettingThreshold[] = "Getting threshold";

// These offsets count from the start of the whole parameter block, those in kBandBindings from a
// single BandParams. Each table works only with its own kind of base pointer.
constexpr ControlBinding kBindings[] = {
    BindFader(kFaderOutputGain, offsetof(Params, outputGain), kTextOutputGain, kMultiBandOutputGainRange),
    BindCheck(kCheckSync, offsetof(Params, syncStereo)),
    BindCheck(kCheckApplyToAll, offsetof(Params, applyToAll)),
};

// The band controls, on the fields of the current band.
constexpr ControlBinding kBandBindings[] = {
    LevelFader(kFaderThreshold, offsetof(BandParams, threshold), kTextThreshold, kBandThresholdRange),
    BindFader(kFaderGain, offsetof(BandParams, gain), kTextGain, kBandGainRange),
    BindTrackbar(kTrackAmount, offsetof(BandParams, amount), 0, kBandAmountRange),
    BindTrackbar(kTrackWidth, offsetof(BandParams, width), 0, kBandWidthRange),
    BindDecimal(kEditAttack, offsetof(BandParams, attack), kSpinAttack, kBandAttackRange)
        .Steps(1, 100)
        .TextLimit(40)
        .Ungrouped(),
    BindDecimal(kEditRelease, offsetof(BandParams, release), kSpinRelease, kBandReleaseRange)
        .Steps(1, 100)
        .TextLimit(40),
    BindInteger(kEditFrequency, offsetof(BandParams, frequency), kSpinFrequency, kBandFrequencyRange)
        .Steps(1, 100)
        .TextLimit(40),
};

// The band copy has to come first: it fills all bands, and the controls then overwrite fields of
// the current one. Amount, width and type are not in the list; they come from the copy, which
// ShowMultiBandControl refreshed when they last changed.
constexpr int32_t kReadOrder[] = {kBandCopy,      kFaderThreshold,  kFaderGain,  kEditAttack,      kEditRelease,
                                  kEditFrequency, kFaderOutputGain, kTrackBands, kCheckApplyToAll, kCheckSync};
constexpr int32_t kShowOrder[] = {kTrackAmount,     kFaderThreshold, kFaderGain,      kTrackWidth, kEditFrequency,
                                  kEditRelease,     kEditAttack,     kComboType,      kTrackBands, kRadioFirstBand,
                                  kCheckApplyToAll, kCheckSync,      kFaderOutputGain};
constexpr int32_t kReadOnCommand[] = {kCheckSync, kCheckApplyToAll};
// What a change of the current band or of the band count shows again.
constexpr int32_t kBandControls[] = {kRadioFirstBand, kTrackAmount, kFaderThreshold, kFaderGain,
                                     kEditAttack,     kEditRelease, kEditFrequency,  kTrackWidth};

// Indexed by the band type, so ShowType limits the type to 0 to 2 before using it.
constexpr const char* kFrequencyLabels[] = {"Below (H&z):", "Center (H&z):", "Above (H&z):"};

// What the dialog knows beyond the parameters: the selected band (from 0), the copy the graph
// paints, and the graph control's former window procedure.
struct MultiBandDialogState {
  int32_t currentBand = 0;
  BandGraphBands graph{};
  WNDPROC graphProc = nullptr;
};
// One instance for the module, set back to its defaults each time a dialog is initialised.
MultiBandDialogState State;
// Borrowed from the entry procedure, which allocates and frees it; null means there is no table to
// paint from.
int32_t* GraphTable = nullptr;

// Limits the count to 1 to kMultiBandMaxBands, so that the count less one is a valid band index
// even for an odd block.
int32_t ActiveBands(const Params* block) {
  return block->bands < 1 ? 1 : (block->bands > kMultiBandMaxBands ? kMultiBandMaxBands : block->bands);
}

BandParams* CurrentBand(Params* block) { return &block->band[State.currentBand]; }

// No background erase is asked for, as the graph is drawn with its own background brush.
void RepaintGraph(HWND dialog) { InvalidateRect(GetDlgItem(dialog, kGraph), nullptr, FALSE); }

// Copies all band entries, including those beyond the count, because reading the controls writes
// the whole array back.
void RefreshBandCopy(const Params* block) {
  State.graph.bands = block->bands;
  std::memcpy(State.graph.band, block->band, sizeof(block->band));
  State.graph.current = State.currentBand;
}

void FillGraphTable() {
  if (GraphTable == nullptr) return;
  constexpr double kTwoPi = 6.283185307179586;
  // Runs from cos(-pi) upwards: entry 0 is 0, the middle is about 1024 and entry 999 is 2047. The
  // peak of the curve would be at 1000, so 2048 is not reached.
  for (int32_t k = 0; k < kBandGraphTableEntries; ++k)
    GraphTable[k] = static_cast<int32_t>((tsymath::Cos(kTwoPi * (k - 1000) / 2000.0) * 0.5 + 0.5) * 2048.0);
}

// A value in tenths with the locale's decimal mark: "%d#%d" and a suffix.
void ShowTenths(HWND dialog, int32_t id, const char* pattern, int32_t value) {
  char format[32];
  InternationalizeFmtEx(format, pattern, 35, 44, 33);
  // Splits the value into whole and tenth: 25 shows as 2 and 5. This suits values from 0 up; a
  // negative one would put a sign on both parts.
  TsSetDlgItemText(dialog, id, format, value / 10, value % 10);
}

// Shows the type and what depends on it: the width controls are enabled only for the middle type,
// and the frequency label says whether the value is an edge or a centre.
void ShowType(HWND dialog, const BandParams* band) {
  const int32_t type = band->type < 0 ? 0 : (band->type > 2 ? 2 : band->type);
  // Selects by position, so the list entries must stand in the order of the type values.
  SendDlgItemMessage(dialog, kComboType, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
  const BOOL width = type == BAND_NOTCH ? TRUE : FALSE;
  for (int32_t id : {kLabelWidth, kTextWidth, kTrackWidth}) EnableWindow(GetDlgItem(dialog, id), width);
  SetDlgItemText(dialog, kLabelFrequency, kFrequencyLabels[type]);
}

void ShowBands(HWND dialog, const Params* block) {
  TsSetDlgItemText(dialog, kTextBands, "%d", block->bands);
  SendDlgItemMessage(dialog, kTrackBands, HCM_SETPOS, 1, block->bands);
  // Starts at 1 because the first band is always there. With two bands, the second radio button is
  // enabled and the third and fourth are disabled.
  for (int32_t i = 1; i < kMultiBandMaxBands; ++i)
    EnableWindow(GetDlgItem(dialog, kRadioFirstBand + i), block->bands > i ? TRUE : FALSE);
}

void ShowBandControls(HWND dialog, Params* block) {
  for (int32_t id : kBandControls) ShowMultiBandControl(dialog, block, id);
}

// The two extra buttons go below the host's button column: apply-to-all 16
// units under it, "G&et Thresh." under that by its height plus 38.
void PlaceExtraButtons(HWND dialog) {
  HWND column = GetDlgItem(dialog, kHostButtonColumn);
  // Without the host's button there is nothing to line up with, and the extra buttons stay as the
  // dialog template has them.
  if (column == nullptr) return;
  RECT anchor{0, 0, 0, 0};
  RECT apply{0, 0, 0, 0};
  RECT measure{0, 0, 0, 0};
  HWND applyButton = GetDlgItem(dialog, kCheckApplyToAll);
  HWND measureButton = GetDlgItem(dialog, kButtonGetThreshold);
  if (applyButton == nullptr || measureButton == nullptr) return;
  GetWindowRect(column, &anchor);
  GetWindowRect(applyButton, &apply);
  GetWindowRect(measureButton, &measure);
  POINT corner{anchor.left, anchor.bottom};
  // GetWindowRect answers in screen coordinates while MoveWindow wants those of the dialog; only
  // the corner needs converting, the sizes are plain differences.
  ScreenToClient(dialog, &corner);
  const int32_t applyHeight = apply.bottom - apply.top;
  const int32_t applyTop = corner.y + 16;
  MoveWindow(applyButton, corner.x, applyTop, apply.right - apply.left, applyHeight, FALSE);
  // For example, with the column ending at 200 and a checkbox 20 high, the checkbox goes to 216
  // and this button to 274.
  MoveWindow(measureButton, corner.x, applyTop + applyHeight + 38, measure.right - measure.left,
             measure.bottom - measure.top, FALSE);
  ShowWindow(applyButton, SW_SHOW);
  ShowWindow(measureButton, SW_SHOW);
}

// Takes over only the painting of the graph control; other messages go on to the procedure it had
// before.
LRESULT CALLBACK BandGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ControlPaint::IsPaintMessage(message)) return CallWindowProc(State.graphProc, window, message, wParam, lParam);
  const ControlPaint paint(window, message, wParam);
  HDC dc = paint.dc();
  RECT area;
  GetClientRect(window, &area);
  const int32_t width = area.right - area.left;
  const int32_t height = area.bottom - area.top;
  if (dc != nullptr && width > 0 && height > 0) {
    // Asks the dialog for its static control brush, as a standard static control would, so the
    // graph's background matches.
    const auto background = reinterpret_cast<HBRUSH>(SendMessage(
        GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    // Drawn off screen and copied in one go to avoid flicker. If the memory DC or the bitmap
    // cannot be had, the graph is drawn straight into the window instead.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (bitmap != nullptr) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      DrawBandGraph(memory, width, height, background, &State.graph, GraphTable);
      BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      // The bitmap has to be selected out of the DC before it can be deleted.
      SelectObject(memory, old);
      DeleteObject(bitmap);
    } else {
      DrawBandGraph(dc, width, height, background, &State.graph, GraphTable);
    }
    // Outside the branches, since the DC may exist even when the bitmap does not.
    if (memory != nullptr) DeleteDC(memory);
  }
  return 0;
}

// Order matters: the state is reset first, as that also clears the saved window procedure, and the
// graph is subclassed last, when the band copy and the table it paints from are ready.
void InitMultiBandDialog(HWND dialog, SoundData*) {
  State = MultiBandDialogState{};
  if (const Params* live = DialogParams<Params>(dialog)) RefreshBandCopy(live);
  PlaceExtraButtons(dialog);
  InitBoundControls(dialog, kBandBindings);
  SendDlgItemMessage(dialog, kTrackBands, HCM_SETMIN, 0, kMultiBandBandsRange.min);
  SendDlgItemMessage(dialog, kTrackBands, HCM_SETMAX, 0, kMultiBandBandsRange.max);
  HFONT small = TsGetUIFont(100);
  for (int32_t id = kFirstGraphLabel; id <= kLastGraphLabel; ++id)
    SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(small), 0);
  for (int32_t type = 0; type < 3; ++type) {
    const LRESULT index =
        SendDlgItemMessage(dialog, kComboType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kMultiBandTypeNames[type]));
    // The type is stored with the entry itself, and ReadMultiBandControl takes it from there
    // rather than from the position.
    if (index != CB_ERR) SendDlgItemMessage(dialog, kComboType, CB_SETITEMDATA, static_cast<WPARAM>(index), type);
  }
  SendDlgItemMessage(dialog, kComboType, CB_SETCURSEL, 0, 0);
  FillGraphTable();
  if (HWND graph = GetDlgItem(dialog, kGraph)) {
    State.graphProc = SetWindowProc(graph, BandGraphWndProc);
  }
}

// Gives the graph control its own procedure back. The dialog's WM_DESTROY arrives before its child
// windows are destroyed, so the control still exists; clearing the pointer makes a second call do
// nothing.
void RestoreGraphProc(HWND dialog) {
  HWND graph = GetDlgItem(dialog, kGraph);
  if (graph != nullptr && State.graphProc != nullptr)
    SetWindowProc(graph, State.graphProc);
  State.graphProc = nullptr;
}

// The scroll messages of the number of bands and of the band controls.
bool ScrollBandControl(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto control = reinterpret_cast<HWND>(lParam);
  // Scroll messages without a control handle come from a window's own scroll bar and are left to
  // the common procedure.
  if (control == nullptr) return false;
  Params* live = DialogParams<Params>(dialog);
  if (live == nullptr) return false;
  if (GetDlgCtrlID(control) == kTrackBands && message == WM_HSCROLL) {
    live->bands = Trackbar_DefScrollProc(message, wParam, control, 1, 2);
    ShowMultiBandControl(dialog, live, kTrackBands);
    // Lowering the count may drop the selected band: going from four bands to two with the fourth
    // selected moves the selection to the second.
    if (State.currentBand >= ActiveBands(live)) State.currentBand = ActiveBands(live) - 1;
    ShowBandControls(dialog, live);
    return true;
  }
  // A negative result means that the control is not in the band table and the message goes on; 0
  // means handled with nothing to show again; a positive one is the id of the control to refresh.
  const int32_t changed = ScrollBoundControl(dialog, kBandBindings, CurrentBand(live), message, wParam, lParam);
  if (changed < 0) return false;
  if (changed > 0) ShowMultiBandControl(dialog, live, changed);
  return true;
}

// Measures over the sound's selection with the values now in the dialog's block.
void MeasureCurrentBand(HWND dialog) {
  Params* live = DialogParams<Params>(dialog);
  SoundData* sound = DialogSound(dialog);
  if (live == nullptr || sound == nullptr) return;
  ProgressPrepare(dialog, &ModuleProgress, kGettingThreshold, 0, kDialogProgressFlags);
  MeasureBandThreshold(sound, live, State.currentBand, kGettingThreshold);
  // Shown whatever the outcome: a cancelled measurement leaves the threshold as it was, so the
  // fader just repeats its value.
  ShowMultiBandControl(dialog, live, kFaderThreshold);
  ProgressUnprepare(&ModuleProgress);
}

// "Apply to all" widens the preview's range to the whole sound.
INT_PTR AnswerRange(HWND dialog, LPARAM lParam) {
  Params* live = DialogParams<Params>(dialog);
  // Reads the checkbox at this moment, so the answer follows what the user sees and not an older
  // value in the block.
  if (live != nullptr) ReadBoundControl(dialog, kBindings, live, kCheckApplyToAll);
  SoundData* sound = DialogSound(dialog);
  auto* range = reinterpret_cast<int32_t*>(lParam);
  if (live != nullptr && live->applyToAll != 0 && sound != nullptr && range != nullptr && sound->length > 0) {
    range[0] = 0;
    // The second entry is the last frame and not the one after it: a length of 1000 gives 0 to
    // 999.
    range[1] = static_cast<int32_t>(sound->length - 1);
  }
  return DialogAnswer(dialog, 1);
}

}  // namespace

void SetBandGraphTable(int32_t* table) { GraphTable = table; }

// Shows one control from the block. All band controls end in a refresh of the band copy and a
// repaint of the graph, so whoever changes a band field must show its control afterwards, or both
// the graph and the next read of the controls will use old values.
void ShowMultiBandControl(HWND dialog, Params* block, int32_t id) {
  BandParams* band = CurrentBand(block);
  switch (id) {
    case kRadioFirstBand:
      CheckRadioButton(dialog, kRadioFirstBand, kRadioLastBand, kRadioFirstBand + State.currentBand);
      break;
    case kComboType:
      ShowType(dialog, band);
      break;
    case kTrackBands:
      ShowBands(dialog, block);
      break;
    case kTrackAmount:
      SendDlgItemMessage(dialog, kTrackAmount, HCM_SETPOS, 1, band->amount);
      ShowTenths(dialog, kTextAmount, "%d#%d:1", band->amount);
      break;
    case kTrackWidth:
      SendDlgItemMessage(dialog, kTrackWidth, HCM_SETPOS, 1, band->width);
      ShowTenths(dialog, kTextWidth, "%d#%d oct.", band->width);
      break;
    case kFaderOutputGain:
    case kCheckSync:
    case kCheckApplyToAll:
      ShowBoundControl(dialog, kBindings, block, id);
      // The graph does not depend on these three, so the copy and the repaint are skipped.
      return;
    default:
      ShowBoundControl(dialog, kBandBindings, band, id);
      break;
  }
  RefreshBandCopy(block);
  RepaintGraph(dialog);
}

void ReadMultiBandControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kBandCopy:
      // Overwrites all bands of the block, so it has to run before the current band's controls are
      // read.
      std::memcpy(block->band, State.graph.band, sizeof(block->band));
      break;
    case kTrackBands:
      block->bands = static_cast<int32_t>(SendDlgItemMessage(dialog, kTrackBands, HCM_GETPOS, 0, 0));
      break;
    case kComboType: {
      const LRESULT selection = SendDlgItemMessage(dialog, kComboType, CB_GETCURSEL, 0, 0);
      // With nothing selected in the list the band keeps its type.
      if (selection != CB_ERR) {
        CurrentBand(block)->type = static_cast<int32_t>(
            SendDlgItemMessage(dialog, kComboType, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
      }
      break;
    }
    case kFaderOutputGain:
    case kCheckSync:
    case kCheckApplyToAll:
      ReadBoundControl(dialog, kBindings, block, id);
      break;
    default:
      ReadBoundControl(dialog, kBandBindings, CurrentBand(block), id);
      break;
  }
}

// Hands the common dialog code this effect's callbacks and tables. Its bindings are the block-wide
// ones only; the band controls are reached through the show and read functions, which know the
// current band.
const EffectDialog<Params> MultiBandDialog = {
    .presets = kMultiBandPresets,
    .validate = ValidateMultiBand,
    .show = ShowMultiBandControl,
    .read = ReadMultiBandControl,
    .readOrder = kReadOrder,
    .showOrder = kShowOrder,
    .bindings = kBindings,
    .process = ProcessMultiBand,
    .init = InitMultiBandDialog,
    .readOnCommand = kReadOnCommand,
};

// Handles what depends on the current band and leaves the rest to EffectDialogProc, to which each
// break leads.
INT_PTR CALLBACK MultiBandDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      RestoreGraphProc(dialog);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Scrolling the output gain is not handled here, as it is not a band control, and goes on to
      // the common procedure.
      if (ScrollBandControl(dialog, message, wParam, lParam)) return 1;
      break;
    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      Params* live = DialogParams<Params>(dialog);
      if (id == kComboType) {
        if (live == nullptr) return 0;
        // Read, then show: the second step renews the label, the width controls and the band copy
        // for the new type.
        ReadMultiBandControl(dialog, live, kComboType);
        ShowMultiBandControl(dialog, live, kComboType);
        return 1;
      }
      if (id >= kRadioFirstBand && id <= kRadioLastBand) {
        if (live == nullptr) return 0;
        // Asks the radio group which button is checked and turns it into an index from 0; the
        // first band is the fallback when none is.
        State.currentBand =
            DlgWhichRadioButton(dialog, kRadioFirstBand, kRadioLastBand, kRadioFirstBand) - kRadioFirstBand;
        ShowBandControls(dialog, live);
        // The type is not among kBandControls, so it is shown separately for the newly selected
        // band.
        ShowMultiBandControl(dialog, live, kComboType);
        return 1;
      }
      if (id == kButtonGetThreshold) {
        MeasureCurrentBand(dialog);
        return 1;
      }
      break;
    }
    case PDM_SETPARAMS:
      // New parameters start at the first band. The index is reset before the common procedure
      // handles the message, so controls shown there already refer to that band.
      State.currentBand = 0;
      break;
    case PDM_GETRANGE:
      return AnswerRange(dialog, lParam);
    default:
      break;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, MultiBandDialog);
}
