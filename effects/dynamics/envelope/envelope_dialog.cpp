// Dialog 21: the curve over the selection's waveform, its time and level
// labels, the status line under the pointer and the smoothing switch.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "effects/dynamics/envelope/envelope.h"
#include "effects/dynamics/envelope/envelope_ids.h"
#include "effects/dynamics/envelope/envelope_wave.h"
#include "frame/math.h"

namespace {

using namespace envelope_ids;

using Params = EnvelopeParams;

// Milliseconds between pointer checks, so the status line can keep its text for about 0.75 s after
// the pointer has left the curve.
constexpr UINT kPointerPeriod = 750;
constexpr int32_t kStatusFont = 102;
constexpr int32_t kLabelFont = 100;
constexpr int32_t kWaveMode = 2;  // the rectified peak from the bottom edge

// Only the check box maps straight onto a field; the curve has no binding and is moved by hand in
// ShowEnvelopeControl and ReadEnvelopeControl.
constexpr ControlBinding kBindings[] = {
    BindCheck(kCheckSmooth, offsetof(Params, smooth)),
};

constexpr int32_t kControlOrder[] = {kCheckSmooth, kCurve};

// The dialog's own values; one dialog is open at a time.
EnvelopeWaveState Wave;

HWND Curve(HWND dialog) { return GetDlgItem(dialog, kCurve); }

// Wave outlives the dialog, so values left by an earlier opening are cleared here. The axis limits
// equal the block's units, 0 to 500 across and 0 to 100 up, so points pass between block and
// control unscaled.
void InitEnvelopeDialog(HWND dialog, SoundData*) {
  Wave.busy = false;
  const HWND curve = Curve(dialog);
  SendMessage(curve, HCM_ENVSETYMIN, 0, 0);
  SendMessage(curve, HCM_ENVSETYMAX, 0, kEnvelopeMaxLevel);
  SendMessage(curve, HCM_ENVSETXMIN, 0, 0);
  SendMessage(curve, HCM_ENVSETXMAX, 0, kEnvelopeMaxPosition);
  SendMessage(curve, HCM_ENVSETMAXPOINTS, 0, kEnvelopeMaxPoints);
  SendMessage(curve, HCM_ENVCURSOR, 0, reinterpret_cast<LPARAM>(dialog));
  SendDlgItemMessage(dialog, kStatusLine, WM_SETFONT, reinterpret_cast<WPARAM>(TsGetUIFont(kStatusFont)), 0);
  SetDlgItemText(dialog, kStatusLine, "");
  const auto labelFont = reinterpret_cast<WPARAM>(TsGetUIFont(kLabelFont));
  for (int32_t id = kFirstTimeLabel; id < kFirstTimeLabel + kWaveTimeLabels; ++id)
    SendDlgItemMessage(dialog, id, WM_SETFONT, labelFont, 0);
  for (int32_t id = kFirstLevelLabel; id <= kLastLevelLabel; ++id) {
    SendDlgItemMessage(dialog, id, WM_SETFONT, labelFont, 0);
  }
  SetTimer(dialog, kWavePointerTimer, kPointerPeriod, nullptr);
  Wave.graphMade = false;
  Wave.drawnChannel = 0;
  // Posted, not called: DrawEnvelopeWave refuses to draw in a dialog that is not visible yet.
  PostMessage(dialog, kMessageDrawWave, 0, 0);
}

void DrawWave(HWND dialog, bool keepCombo, bool honourHostFlag) {
  DrawEnvelopeWave(dialog, Curve(dialog), DialogSound(dialog), keepCombo, honourHostFlag, kWaveMode, &Wave);
}

// A ticked check box keeps the channel choice and lifts the length limit for the redraw. Otherwise
// the combo is refilled for the new selection and the automatic limit applies.
void SelectionChanged(HWND dialog, SoundData*) {
  DrawWave(dialog, IsDlgButtonChecked(dialog, kWaveCheckId) != 0, false);
}

// Only the curve goes back to preset 0; smooth keeps its setting. All 16 slots are copied, so no
// old point survives behind the new count.
void ResetEnvelope(HWND dialog) {
  Params* block = DialogParams<Params>(dialog);
  if (block == nullptr) return;
  const Params& defaults = kEnvelopePresets[0].values;
  block->count = defaults.count;
  std::memcpy(block->points, defaults.points, sizeof(block->points));
  ShowEnvelopeControl(dialog, block, kCurve);
}

}  // namespace

void ShowEnvelopeTimeLabels(HWND dialog) { ShowWaveTimeLabels(dialog, kFirstTimeLabel); }

void FormatEnvelopeCursor(HWND dialog, char* text, int32_t x, int32_t y) {
  text[0] = '\0';
  SoundData* sound = DialogSound(dialog);
  int32_t first = 0;
  int32_t last = 0;
  if (!EnvelopeWaveRange(sound, &first, &last)) return;
  x = std::min(std::max(x, 0), kEnvelopeMaxPosition);
  y = std::min(std::max(y, 0), kEnvelopeMaxLevel);
  const double fx = x * 0.002;
  const double fy = y * 0.01;
  // t counts tenths of a percent and d tenths of a dB, both truncated: y = 50 gives t = 500 and d
  // = -60, printed as 50 and 0, -6 and 0. A zero level never reaches the logarithm.
  const auto t = static_cast<int32_t>(fy * 1000.0);
  const int32_t d = fy != 0.0 ? static_cast<int32_t>(tsymath::Log10(fy) * 200.0) : 0;
  char position[64];
  // For frames 1000 to 1999 and x = 250 this is 1000 * 0.5 + 1000 + 0.5, cut to frame 1500.
  FormatWavePosition(sound, position,
                     static_cast<uint32_t>((static_cast<double>(last) - first + 1.0) * fx + first + 0.5));
  char format[64];
  if (t == 0) {
    InternationalizeFmt(format, "%d#%u %% (-Inf. dB) at %s", 35, 44);
    std::snprintf(text, 128, format, t / 10, t % 10, position);
  } else if (d < 0 && d / 10 == 0) {
    // For -1 to -9 tenths the division d / 10 gives 0 and loses the sign, so the format carries
    // the minus itself: y = 90 gives d = -9, printed as -0 and 9.
    InternationalizeFmt(format, "%d#%u %% (-0#%u dB) at %s", 35, 44);
    std::snprintf(text, 128, format, t / 10, t % 10, std::abs(d % 10), position);
  } else {
    InternationalizeFmt(format, "%d#%u %% (%d#%u dB) at %s", 35, 44);
    std::snprintf(text, 128, format, t / 10, t % 10, d / 10, std::abs(d % 10), position);
  }
}

void ShowEnvelopeControl(HWND dialog, Params* block, int32_t id) {
  if (id == kCurve) {
    SendDlgItemMessage(dialog, kCurve, HCM_ENVSETPOINTS, block->count, reinterpret_cast<LPARAM>(block->points));
    ShowEnvelopeTimeLabels(dialog);
    return;
  }
  ShowBoundControl(dialog, kBindings, block, id);
}

void ReadEnvelopeControl(HWND dialog, Params* block, int32_t id) {
  if (id == kCurve) {
    // The array's capacity goes along with the request, and the control's answer is stored as the
    // count; the range 2 to 16 is left to ValidateEnvelope.
    const LRESULT count = SendDlgItemMessage(dialog, kCurve, HCM_ENVGETPOINTS, kEnvelopeMaxPoints,
                                             reinterpret_cast<LPARAM>(block->points));
    block->count = static_cast<uint32_t>(count);
    return;
  }
  ReadBoundControl(dialog, kBindings, block, id);
}

const EffectDialog<Params> EnvelopeDialog = {
    .presets = kEnvelopePresets,
    .validate = ValidateEnvelope,
    .show = ShowEnvelopeControl,
    .read = ReadEnvelopeControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .init = InitEnvelopeDialog,
    .selectionChanged = SelectionChanged,
};

namespace {

const CurveWaveDialog<Params> kCurveWave = {
    .wave = &Wave,
    .curve = kCurve,
    .resetButton = kButtonReset,
    .statusLine = kStatusLine,
    .drawWave = DrawWave,
    .formatCursor = FormatEnvelopeCursor,
    .preview = RunEnvelopePreview,
    .reset = ResetEnvelope,
};

}  // namespace

// CurveWaveDialogProc sees each message first and answers those about the curve and waveform
// through kCurveWave; what it does not handle goes on to EffectDialogProc with EnvelopeDialog.
INT_PTR CALLBACK EnvelopeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return CurveWaveDialogProc(dialog, message, wParam, lParam, kCurveWave, EnvelopeDialog);
}
