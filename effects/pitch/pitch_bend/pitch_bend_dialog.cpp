// Dialog 22: the curve over the selection's waveform, the bend range fader
// with its semitone labels, the time labels and the pointer read-out.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "effects/dynamics/envelope/envelope_wave.h"
#include "effects/pitch/pitch_bend/pitch_bend.h"
#include "effects/pitch/pitch_bend/pitch_bend_ids.h"

namespace {

using namespace pitch_bend_ids;

using Params = PitchBendParams;

// In milliseconds, as SetTimer takes it.
constexpr UINT kPointerPeriod = 750;
constexpr int32_t kStatusFont = 102;
constexpr int32_t kLabelFont = 100;
constexpr int32_t kWaveMode = 1;  // the waveform about its middle line

// Only the fader is bound to a field. The curve is a list of points, so ShowPitchBendControl and
// ReadPitchBendControl handle it by hand before they turn to this table.
constexpr ControlBinding kBindings[] = {
    BindFader(kFaderRange, offsetof(Params, bendRange), 0, kPitchBendBendRangeRange).Steps(1, 0),
};

constexpr int32_t kControlOrder[] = {kFaderRange, kCurve};

// The dialog's own values; one dialog is open at a time.
EnvelopeWaveState Wave;

HWND Curve(HWND dialog) { return GetDlgItem(dialog, kCurve); }

void InitPitchBendDialog(HWND dialog, SoundData*) {
  // Wave is static and outlives the dialog, so what an earlier opening left in it is reset here
  // and below.
  Wave.busy = false;
  const HWND curve = Curve(dialog);
  // The axes use the block's own units, offsets -100 to 100 and positions 0 to 500, so points pass
  // between block and control without conversion.
  SendMessage(curve, HCM_ENVSETYMIN, 0, -kPitchBendMaxOffset);
  SendMessage(curve, HCM_ENVSETYMAX, 0, kPitchBendMaxOffset);
  SendMessage(curve, HCM_ENVSETXMIN, 0, 0);
  SendMessage(curve, HCM_ENVSETXMAX, 0, kPitchBendMaxPosition);
  SendMessage(curve, HCM_ENVSETMAXPOINTS, 0, kPitchBendMaxPoints);
  SendMessage(curve, HCM_ENVCURSOR, 0, reinterpret_cast<LPARAM>(dialog));
  SendDlgItemMessage(dialog, kStatusLine, WM_SETFONT, reinterpret_cast<WPARAM>(TsGetUIFont(kStatusFont)), 0);
  SetDlgItemText(dialog, kStatusLine, "");
  const auto labelFont = reinterpret_cast<WPARAM>(TsGetUIFont(kLabelFont));
  for (int32_t id : {kLabelTop, kLabelMiddle, kLabelBottom}) SendDlgItemMessage(dialog, id, WM_SETFONT, labelFont, 0);
  for (int32_t id = kFirstTimeLabel; id < kFirstTimeLabel + kWaveTimeLabels; ++id) {
    SendDlgItemMessage(dialog, id, WM_SETFONT, labelFont, 0);
  }
  SetTimer(dialog, kWavePointerTimer, kPointerPeriod, nullptr);
  Wave.graphMade = false;
  Wave.drawnChannel = 0;
  // Posted rather than called, so the first drawing waits until this routine has returned to the
  // message loop.
  PostMessage(dialog, kMessageDrawWave, 0, 0);
}

void DrawWave(HWND dialog, bool keepCombo, bool honourHostFlag) {
  DrawEnvelopeWave(dialog, Curve(dialog), DialogSound(dialog), keepCombo, honourHostFlag, kWaveMode, &Wave);
}

void SelectionChanged(HWND dialog, SoundData*) {
  DrawWave(dialog, IsDlgButtonChecked(dialog, kWaveCheckId) != 0, false);
}

// The labels give the semitones at the curve's limits: with a bendRange of 12, offset 100 is +12
// semitones and offset 50 is +6.
void ShowFaderLabels(HWND dialog, const Params* block) {
  char text[32];
  std::snprintf(text, sizeof(text), "+%d", block->bendRange);
  SetDlgItemText(dialog, kLabelTop, text);
  std::snprintf(text, sizeof(text), "-%d", block->bendRange);
  SetDlgItemText(dialog, kLabelBottom, text);
  SetDlgItemText(dialog, kLabelMiddle, "0");
}

// A flat line at 0 from the first point's position to the end.
void ResetEnvelope(HWND dialog) {
  Params* block = DialogParams<Params>(dialog);
  if (block == nullptr) return;
  block->count = 2;
  block->points[0].offset = 0;
  block->points[1] = {kPitchBendMaxPosition, 0};
  // The control holds its own points, and a later read copies them over the block, so the reset
  // line has to be sent to it too.
  ShowPitchBendControl(dialog, block, kCurve);
}

}  // namespace

void ShowPitchBendTimeLabels(HWND dialog) { ShowWaveTimeLabels(dialog, kFirstTimeLabel); }

// The buffer must hold at least 128 bytes. It is emptied first, so an early return leaves an empty
// string.
void FormatPitchBendCursor(HWND dialog, char* text, int32_t x, int32_t y) {
  text[0] = '\0';
  SoundData* sound = DialogSound(dialog);
  const Params* block = DialogParams<Params>(dialog);
  int32_t first = 0;
  int32_t last = 0;
  if (block == nullptr || !EnvelopeWaveRange(sound, &first, &last)) return;
  const int32_t range = block->bendRange;
  // The pitch in tenths of a semitone, truncated toward zero: y = 50 with a range of 12 gives (150
  // * 0.005 * 24 - 12) * 10 = 60, shown as 6 and 0 tenths.
  const auto t = static_cast<int32_t>(((y + 100) * 0.005 * (2 * range) - range) * 10.0);
  char position[64];
  // Maps x to a frame, rounded to the nearest: for frames 1000 to 1999, x = 250 gives 1500. At x =
  // 500 the result is 2000, one past the last frame.
  FormatWavePosition(sound, position,
                     static_cast<uint32_t>(x * 0.002 * (static_cast<double>(last) - first + 1.0) + first + 0.5));
  char format[64];
  // Between -0.9 and -0.1 the whole part is 0 and would print without a sign, so the minus is
  // written into the format. For t = -5 the parts are -0 and 5.
  if (t < 0 && t / 10 == 0) {
    InternationalizeFmt(format, "-0#%.01u semitones at %s", 35, 44);
    std::snprintf(text, 128, format, static_cast<unsigned>(std::abs(t % 10)), position);
  } else {
    InternationalizeFmt(format, "%d#%.01u semitones at %s", 35, 44);
    // The remainder has the sign of t, so abs is needed before the unsigned cast: t = -15 gives -1
    // and 5.
    std::snprintf(text, 128, format, t / 10, static_cast<unsigned>(std::abs(t % 10)), position);
  }
}

void ShowPitchBendControl(HWND dialog, Params* block, int32_t id) {
  if (id == kCurve) {
    SendDlgItemMessage(dialog, kCurve, HCM_ENVSETPOINTS, block->count, reinterpret_cast<LPARAM>(block->points));
    ShowPitchBendTimeLabels(dialog);
    return;
  }
  ShowBoundControl(dialog, kBindings, block, id);
  // The labels are derived from bendRange, so they are rewritten whenever the fader is shown.
  if (id == kFaderRange) ShowFaderLabels(dialog, block);
}

void ReadPitchBendControl(HWND dialog, Params* block, int32_t id) {
  if (id == kCurve) {
    // The limit passed is the most points a curve may have, and the reply is taken as the new
    // count. ValidatePitchBend later clamps the values and moves the last point to 500.
    const LRESULT count = SendDlgItemMessage(dialog, kCurve, HCM_ENVGETPOINTS, kPitchBendMaxPoints,
                                             reinterpret_cast<LPARAM>(block->points));
    block->count = static_cast<uint32_t>(count);
    return;
  }
  ReadBoundControl(dialog, kBindings, block, id);
}

// The extern declaration in the header gives this const object external linkage, which the command
// table in pitch_bend.cpp relies on.
const EffectDialog<Params> PitchBendDialog = {
    .presets = kPitchBendPresets,
    .validate = ValidatePitchBend,
    .show = ShowPitchBendControl,
    .read = ReadPitchBendControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .init = InitPitchBendDialog,
    .selectionChanged = SelectionChanged,
};

namespace {

// The preview entry validates the dialog's block in place but converts a copy to frames and
// speeds, so the block stays in dialog units.
const CurveWaveDialog<Params> kCurveWave = {
    .wave = &Wave,
    .curve = kCurve,
    .resetButton = kButtonReset,
    .statusLine = kStatusLine,
    .drawWave = DrawWave,
    .formatCursor = FormatPitchBendCursor,
    .preview = RunPitchBendPreview,
    .reset = ResetEnvelope,
};

}  // namespace

INT_PTR CALLBACK PitchBendDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return CurveWaveDialogProc(dialog, message, wParam, lParam, kCurveWave, PitchBendDialog);
}
