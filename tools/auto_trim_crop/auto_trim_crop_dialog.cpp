// Dialog 24: the function, the attack and release faders, the fades, the
// minimum silence (function 2) and the tail after the loop (function 3).
#include <cstddef>

#include "tools/auto_trim_crop/auto_trim_crop.h"
#include "tools/auto_trim_crop/auto_trim_crop_ids.h"

namespace {

using namespace auto_trim_crop_ids;

using Params = TrimParams;

// Ties the controls of dialog 24 to the fields of a TrimParams block and greys out those the
// chosen function does not use. The bindings pair control ids with field offsets, and the
// AutoTrimCropDialog table hands them, with the show, read and init callbacks, to
// EffectDialogProc. A new choice in the function list takes its own path: it is read into the live
// block first and shown afterwards, so the enabled controls follow it.
constexpr ControlBinding kBindings[] = {
    BindCombo(kComboFunction, offsetof(Params, trimFunction)),
    BindInteger(kEditFadeIn, offsetof(Params, fadeInMs), kSpinnerFadeIn, kAutoTrimCropFadeRange)
        .Steps(1, 100)
        .Ungrouped(),
    BindInteger(kEditFadeOut, offsetof(Params, fadeOutMs), kSpinnerFadeOut, kAutoTrimCropFadeRange)
        .Steps(1, 100)
        .Ungrouped(),
    LevelFader(kFaderRelease, offsetof(Params, releaseLevel), kTextRelease, kAutoTrimCropLevelRange)
        .Steps(1, 100)
        .LevelDecimals(2),
    LevelFader(kFaderAttack, offsetof(Params, attackLevel), kTextAttack, kAutoTrimCropLevelRange)
        .Steps(1, 100)
        .LevelDecimals(2),
    BindDecimal(kEditSilence, offsetof(Params, minSilence), kSpinnerSilence, kAutoTrimCropMinSilenceRange)
        .Steps(1, 100)
        .Ungrouped(),
    BindInteger(kEditTail, offsetof(Params, minTail), kSpinnerTail, kAutoTrimCropMinTailRange)
        .Unsigned()
        .Steps(1, 1000)
        .Dword(),
};

// Spinners and value texts are absent because kBindings names them beside their edit field or
// fader.
constexpr int32_t kControlOrder[] = {kComboFunction, kEditFadeIn,  kEditFadeOut, kFaderRelease,
                                     kFaderAttack,   kEditSilence, kEditTail};

// Both ends are included, so the ids of a group must stay consecutive in the ids header.
void EnableRange(HWND dialog, int32_t firstId, int32_t lastId, bool enable) {
  for (int32_t id = firstId; id <= lastId; ++id) EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

void ShowFunction(HWND dialog, const Params* block) {
  ShowBoundControl(dialog, kBindings, block, kComboFunction);
  const int32_t function = block->trimFunction;
  EnableRange(dialog, 101, 115, function <= kTrimSilences);
  EnableRange(dialog, 116, 118, function == kTrimAfterLoop);
  // Must come after the first call, whose range also covers 113 to 115. With function 0, that call
  // enables 101 to 115 and this one disables 113 to 115 again.
  EnableRange(dialog, 113, 115, function == kTrimSilences);
}

void InitAutoTrimCropDialog(HWND dialog, SoundData*) {
  SendDlgItemMessage(dialog, kComboFunction, CB_RESETCONTENT, 0, 0);
  // The names go in by function number, 0 to 3, so their array must keep the order of the kTrim
  // constants.
  for (const char* name : kTrimFunctionNames) {
    SendDlgItemMessage(dialog, kComboFunction, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

}  // namespace

void ShowAutoTrimCropControl(HWND dialog, Params* block, int32_t id) {
  if (id == kComboFunction) {
    ShowFunction(dialog, block);
    return;
  }
  ShowBoundControl(dialog, kBindings, block, id);
}

void ReadAutoTrimCropControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> AutoTrimCropDialog = {
    .presets = kAutoTrimCropPresets,
    .validate = ValidateAutoTrimCrop,
    .show = ShowAutoTrimCropControl,
    .read = ReadAutoTrimCropControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = nullptr,
    .init = InitAutoTrimCropDialog,
};

INT_PTR CALLBACK AutoTrimCropDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Other commands end here with 0 and do not reach EffectDialogProc.
    if (LOWORD(wParam) != kComboFunction || HIWORD(wParam) != CBN_SELCHANGE) return 0;
    Params* live = DialogParams<Params>(dialog);
    if (live != nullptr) {
      // Reading comes first because ShowFunction works from the block, which still holds the
      // previous function.
      ReadAutoTrimCropControl(dialog, live, kComboFunction);
      ShowFunction(dialog, live);
    }
    return 1;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, AutoTrimCropDialog);
}
