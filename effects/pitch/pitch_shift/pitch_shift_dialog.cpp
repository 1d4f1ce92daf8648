// Dialog 14: semitones and cents with their spinners, the two ways of
// shifting (keep the duration with a mode, or resample with an optional
// filter), and the read-outs of the transposition ratio and the length the
// selection will have.
#include <cmath>
#include <cstddef>

#include "effects/pitch/pitch_shift/pitch_shift.h"
#include "effects/pitch/pitch_shift/pitch_shift_ids.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

using namespace pitch_shift_ids;

using Params = PitchShiftParams;

constexpr int32_t kReadOutFont = 102;
constexpr char kRatioPicture[] = "00.0000";

constexpr ControlBinding kBindings[] = {
    BindInteger(kEditSemitones, offsetof(Params, semitones), kSpinnerSemitones, kPitchShiftSemitonesRange)
        .Steps(1, 0)
        .Ungrouped(),
    BindDecimal(kEditCents, offsetof(Params, cents), kSpinnerCents, kPitchShiftCentsRange).Ungrouped(),
    BindCheck(kCheckPreserve, offsetof(Params, preserveDuration)),
    BindCheck(kCheckAntiAlias, offsetof(Params, antiAlias)),
    BindCombo(kComboMode, offsetof(Params, mode)),
    BindCheck(kCheckBlendEdges, offsetof(Params, blendEdges)),
};

constexpr int32_t kReadOrder[] = {kCheckPreserve, kEditSemitones,  kEditCents,
                                  kComboMode,     kCheckAntiAlias, kCheckBlendEdges};
constexpr int32_t kShowOrder[] = {kEditSemitones, kEditCents,      kComboMode,
                                  kCheckPreserve, kCheckAntiAlias, kCheckBlendEdges};
constexpr int32_t kReadOnCommand[] = {kCheckPreserve};

void Enable(HWND dialog, int32_t id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE); }

// The ratio f, and the selection's length afterwards: the same with the
// duration kept, else divided by f and truncated.
void ShowReadOuts(HWND dialog, const Params* block) {
  const double f = PitchShiftFactor(block);
  char text[128];
  FormatFloat(text, f, kRatioPicture);
  SetDlgItemText(dialog, kTextRatio, text);

  SoundData* sound = DialogSound(dialog);
  if (sound == nullptr) return;
  double frames = static_cast<double>(sound->length);
  if (const auto range = SelectedFrames(sound)) frames = static_cast<double>(range->frames);
  if (block->preserveDuration == 0) frames = std::trunc(frames / f);
  const uint32_t shown = frames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
  TsFormatStatusStringEx(sound, text, shown, -1, 0, 1);
  SetDlgItemText(dialog, kTextLength, text);
}

// A shift field with everything that follows from it.
void ShowShift(HWND dialog, const Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
  ShowReadOuts(dialog, block);
  Enable(dialog, kCheckAntiAlias, block->preserveDuration == 0);
}

// Keeping the duration narrows the semitones to an octave each way and
// brings in the modes; resampling brings in the filter.
void ShowPreserveDuration(HWND dialog, Params* block) {
  ShowBoundControl(dialog, kBindings, block, kCheckPreserve);
  const bool keep = block->preserveDuration != 0;
  const int32_t limit = keep ? kSemitonesKeepLength : kSemitonesResampled;
  TsSetDlgItemText(dialog, kLabelSemitones, "Se&mitones to shift pitch by (-%d to %d):", limit, limit);
  ClampSigned(block->semitones, -limit, limit);
  SendDlgItemMessage(dialog, kSpinnerSemitones, HCM_SETMIN, 0, -limit);
  SendDlgItemMessage(dialog, kSpinnerSemitones, HCM_SETMAX, 0, limit);
  ShowShift(dialog, block, kEditSemitones);
  Enable(dialog, kCheckBlendEdges, keep);
  Enable(dialog, kComboMode, keep);
  Enable(dialog, kLabelMode, keep);
  Enable(dialog, kCheckAntiAlias, !keep);
}

void InitPitchShiftDialog(HWND dialog, SoundData*) {
  const HFONT font = TsGetUIFont(kReadOutFont);
  for (int32_t id : {kTextRatio, kTextLength}) {
    SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  SendDlgItemMessage(dialog, kComboMode, CB_RESETCONTENT, 0, 0);
  for (int32_t mode = 0; mode < kPitchModeCount; ++mode) {
    SendDlgItemMessage(dialog, kComboMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PitchShiftModeName(mode)));
  }
}

}  // namespace

void ShowPitchShiftControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kEditSemitones:
    case kEditCents:
      ShowShift(dialog, block, id);
      break;
    case kCheckPreserve:
      ShowPreserveDuration(dialog, block);
      break;
    default:
      ShowBoundControl(dialog, kBindings, block, id);
      break;
  }
}

void ReadPitchShiftControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> PitchShiftDialog = {
    .presets = kPitchShiftPresets,
    .validate = ValidatePitchShift,
    .show = ShowPitchShiftControl,
    .read = ReadPitchShiftControl,
    .readOrder = kReadOrder,
    .showOrder = kShowOrder,
    .bindings = kBindings,
    .init = InitPitchShiftDialog,
    .readOnCommand = kReadOnCommand,
};

INT_PTR CALLBACK PitchShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kComboMode) {
        if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
        Params* live = DialogParams<Params>(dialog);
        if (live == nullptr) return 0;
        ReadBoundControl(dialog, kBindings, live, kComboMode);
        return 1;
      }
      break;

    case WM_VSCROLL: {
      // A typed value taken on the spinner's end codes changes the read-outs
      // even when the spinner then leaves it.
      const INT_PTR handled = EffectDialogProc(dialog, message, wParam, lParam, PitchShiftDialog);
      Params* live = DialogParams<Params>(dialog);
      if (handled != 0 && live != nullptr) ShowReadOuts(dialog, live);
      return handled;
    }

    case PDM_PREVIEW: {
      Params* block = MessageParams<Params>(dialog, lParam);
      return DialogAnswer(dialog, block != nullptr ? RunPitchShiftPreview(dialog, block) : 0);
    }

    default:
      break;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, PitchShiftDialog);
}
