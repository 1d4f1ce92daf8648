// Dialog 30: peak or RMS mode, the target level fader, the scan settings,
// Scan Levels with its read-out and the clipping choice.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "effects/dynamics/normalize/normalize.h"
#include "effects/dynamics/normalize/normalize_ids.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"

namespace {

using namespace normalize_ids;

using Params = NormalizeParams;

// Controls enabled only in RMS mode.

constexpr ControlBinding kBindings[] = {
    BindRadios(kRadioPeak, kRadioRms, offsetof(Params, mode)),
    LevelFader(kFaderIgnoreBelow, offsetof(Params, ignoreBelow), kTextIgnoreBelow, kNormalizeIgnoreBelowRange),
    BindInteger(kEditRelease, offsetof(Params, release), kSpinnerRelease, kNormalizeReleaseRange)
        .Steps(1, 50)
        .TextLimit(40),
    BindInteger(kEditAttack, offsetof(Params, attack), kSpinnerAttack, kNormalizeAttackRange)
        .Steps(1, 50)
        .TextLimit(40),
    BindCombo(kComboClipping, offsetof(Params, clipping)),
    BindCheck(kCheckEqualLoudness, offsetof(Params, equalLoudness)),
    BindCheck(kCheckUseScan, offsetof(Params, useScanLevel)),
};

// The target fader stands for the target of the current mode: one row per
// mode, in hundredths of a dB.
constexpr ControlBinding TargetFader(uint32_t offset) {
  // Fields hold hundredths of a dB, so a line step moves the target by 0.01 dB and a page step by
  // 1 dB.
  return {.id = kFaderTarget,
          .kind = ControlKind::Fader,
          .offset = offset,
          .valueText = kTextTarget,
          .min = -6000,
          .max = 0,
          .lineStep = 1,
          .pageStep = 100,
          .levelDecimals = 2,
          .floor = 0};
}
constexpr ControlBinding kPeakTargetFader[] = {TargetFader(offsetof(Params, peakTarget))};
constexpr ControlBinding kRmsTargetFader[] = {TargetFader(offsetof(Params, rmsTarget))};

// Picks the row by the block's current mode, so mode must be up to date before the fader is shown,
// read or scrolled. Any mode other than RMS gets the peak target.
ControlBindings TargetBinding(const Params* block) {
  return block->mode == kNormalizeModeRms ? ControlBindings(kRmsTargetFader) : ControlBindings(kPeakTargetFader);
}

// The radio pair comes before the target fader because ReadTarget uses the mode to decide which
// target the fader position belongs to.
constexpr int32_t kReadOrder[] = {kRadioPeak,  kFaderIgnoreBelow, kFaderTarget,        kEditRelease,
                                  kEditAttack, kComboClipping,    kCheckEqualLoudness, kCheckUseScan};
// Same order as for reading, plus the level read-out, which is display only.
constexpr int32_t kShowOrder[] = {kRadioPeak,     kFaderIgnoreBelow,   kFaderTarget, kEditRelease, kEditAttack,
                                  kComboClipping, kCheckEqualLoudness, kTextLevels,  kCheckUseScan};
constexpr int32_t kReadOnCommand[] = {kCheckUseScan, kCheckEqualLoudness};

// Shows the current mode's target and saves both targets in NormalizeScan, from where ReadTarget
// takes the one the fader does not show.
void ShowTarget(HWND dialog, Params* block) {
  ShowBoundControl(dialog, TargetBinding(block), block, kFaderTarget);
  NormalizeScan.peakTarget = block->peakTarget;
  NormalizeScan.rmsTarget = block->rmsTarget;
}

// The single fader can supply only one target. The other comes from the copies ShowTarget made: in
// RMS mode the fader gives rmsTarget and peakTarget is restored, so neither is lost.
void ReadTarget(HWND dialog, Params* block) {
  ReadBoundControl(dialog, TargetBinding(block), block, kFaderTarget);
  if (block->mode == kNormalizeModeRms) {
    block->peakTarget = NormalizeScan.peakTarget;
  } else {
    block->rmsTarget = NormalizeScan.rmsTarget;
  }
}

void ShowLevels(HWND dialog) {
  if (NormalizeScan.peak < 0) {
    SetDlgItemText(dialog, kTextLevels, "--\n--");
    return;
  }
  // Works in whole tenths of a dB, cut toward zero: -12.34 dB becomes -123 and reads as -12.3. The
  // result is held between -96.0 and 0.
  const double rms = std::trunc(NormalizeScan.rmsLevel * 10.0);
  const auto r = static_cast<long>(rms < -960.0 ? -960.0 : (rms > 0.0 ? 0.0 : rms));
  // A peak of 0 is a measured silence and shows as -96.0, unlike -1, which shows dashes. A peak of
  // 16384 gives -6.02 dB, so k is -60.
  const double peakLevel = NormalizeScan.peak < 1 ? -96.0 : PeakLevelDb(NormalizeScan.peak);
  const auto k = static_cast<long>(peakLevel * 10.0);
  // The star marks levels that Scan Levels did not measure on the current selection.
  const char* marker = NormalizeScan.valid != 0 ? "" : "*";
  char format[64];
  InternationalizeFmtEx(format, "%s%ld#%ld dB%s\n%s%ld#%ld dB%s", '#', ',', '!');
  // The sign is passed apart from the digits because the whole part can be zero: k = -5 gives "-",
  // 0 and 5, where -5 / 10 alone would lose the minus.
  TsSetDlgItemText(dialog, kTextLevels, format, k < 0 ? "-" : "", std::labs(k) / 10, std::labs(k) % 10, marker,
                   r < 0 ? "-" : "", std::labs(r) / 10, std::labs(r) % 10, marker);
}

// Stored levels survive from an earlier dialog but lose their valid mark, so they appear with a
// star. Either target row would serve to set up the fader, as the two differ only in the field
// offset.
void InitNormalize(HWND dialog, SoundData*) {
  NormalizeScan.valid = 0;
  NormalizeScan.busy = 0;
  InitBoundControls(dialog, kPeakTargetFader);
  SendDlgItemMessage(dialog, kComboClipping, CB_RESETCONTENT, 0, 0);
  // The names are added in NormalizeClipChoice order, so list positions 0 to 3 match the values of
  // clipping.
  for (const char* choice : kNormalizeClipNames) {
    SendDlgItemMessage(dialog, kComboClipping, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
  }
}

// The old levels stay stored and usable, but no longer count as those of the current selection.
void ClearScanValid(HWND, SoundData*) { NormalizeScan.valid = 0; }

// Scan Levels: measures the peak and RMS level of the selection with the
// current settings and keeps them; nothing is changed.
void ScanLevels(HWND dialog, Params* block) {
  SoundData* sound = DialogSound(dialog);
  if (sound == nullptr) return;
  // Mode and clipping are borrowed for the scan and put back below. CLIP_SCAN_ONLY lies outside
  // kNormalizeClippingRange, so it must not stay in the block.
  const int32_t clipping = block->clipping;
  const int32_t mode = block->mode;
  block->clipping = CLIP_SCAN_ONLY;
  block->mode = kNormalizeModeRms;
  NormalizeScan.busy = 1;
  ProgressPrepare(dialog, &ModuleProgress, "Scanning for peak and RMS levels...", 0, kDialogProgressFlags);
  // On any other result the valid mark and the read-out stay as they were.
  if (NormalizeRun(sound, sound, block, kNormalizeName) == 0) {
    NormalizeScan.valid = 1;
    ShowLevels(dialog);
    // The first stored peak makes the checkbox available, so its enabled state is refreshed here.
    ShowNormalizeControl(dialog, block, kCheckUseScan);
  }
  // Reached after success, failure and cancelling alike, so the user's own mode and clipping
  // choice always return.
  ProgressUnprepare(&ModuleProgress);
  NormalizeScan.busy = 0;
  block->clipping = clipping;
  block->mode = mode;
}

// The preview takes its levels from the real selection and changes the
// preview sound.
int32_t RunNormalizePreview(HWND dialog, Params* block) {
  if (ValidateNormalize(dialog, block) == 0) return 0;
  const PresetDialogBlock* request = DialogBlock(dialog);
  SoundData* preview = request != nullptr ? request->preview : nullptr;
  SoundData* sound = DialogSound(dialog);
  if (preview == nullptr || sound == nullptr) return 0;
  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  const int32_t result = NormalizeRun(preview, sound, block, kNormalizeName);
  ProgressUnprepare(&ModuleProgress);
  // Turns the run's 0 for success into the 1 that the preview message answers with; a cancelled or
  // failed run answers 0.
  return result == 0 ? 1 : 0;
}

}  // namespace

void ShowNormalizeControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kRadioPeak:
    case kRadioRms: {
      ShowBoundControl(dialog, kBindings, block, kRadioPeak);
      const BOOL rms = block->mode == kNormalizeModeRms ? TRUE : FALSE;
      // Walks the whole id range and skips ids without a control. A new control that should follow
      // RMS mode needs an id inside this range.
      for (int32_t control = kRmsControlsFirst; control <= kRmsControlsLast; ++control) {
        if (HWND item = GetDlgItem(dialog, control)) EnableWindow(item, rms);
      }
      break;
    }
    case kFaderTarget:
      ShowTarget(dialog, block);
      break;
    case kTextLevels:
      ShowLevels(dialog);
      break;
    case kCheckUseScan:
      ShowBoundControl(dialog, kBindings, block, id);
      // Without a stored peak there is nothing to reuse, so the box is disabled. A stored peak of
      // 0 still enables it.
      if (HWND item = GetDlgItem(dialog, kCheckUseScan)) EnableWindow(item, NormalizeScan.peak >= 0 ? TRUE : FALSE);
      break;
    default:
      ShowBoundControl(dialog, kBindings, block, id);
      break;
  }
}

void ReadNormalizeControl(HWND dialog, Params* block, int32_t id) {
  // The target fader has no row in kBindings, since its field depends on the mode.
  if (id == kFaderTarget) {
    ReadTarget(dialog, block);
    return;
  }
  ReadBoundControl(dialog, kBindings, block, id);
}

const EffectDialog<Params> NormalizeDialog = {
    .presets = kNormalizePresets,
    .validate = ValidateNormalize,
    .show = ShowNormalizeControl,
    .read = ReadNormalizeControl,
    .readOrder = kReadOrder,
    .showOrder = kShowOrder,
    .bindings = kBindings,
    .process = NormalizeSelection,
    .init = InitNormalize,
    .readOnCommand = kReadOnCommand,
    .selectionChanged = ClearScanValid,
};

// Handles what depends on the mode or the scan state, and passes the rest to the shared
// EffectDialogProc.
INT_PTR CALLBACK NormalizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PDM_ISBUSY:
      return DialogAnswer(dialog, NormalizeScan.busy);

    case PDM_PREVIEW: {
      Params* block = MessageParams<Params>(dialog, lParam);
      return DialogAnswer(dialog, block != nullptr ? RunNormalizePreview(dialog, block) : 0);
    }

    case WM_VSCROLL:
      // lParam holds the handle of the scrolled control; other faders go on to the shared
      // procedure.
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kFaderTarget)) {
        Params* live = DialogParams<Params>(dialog);
        if (live == nullptr) return 0;
        // After a move ShowTarget also renews the saved copies. Without that, scrolling the peak
        // target to -300 and switching to RMS would let ReadTarget bring back the older peak
        // value.
        if (ScrollBoundControl(dialog, TargetBinding(live), live, message, wParam, lParam) > 0)
          ShowTarget(dialog, live);
        return 1;
      }
      break;

    case WM_COMMAND: {
      Params* live = DialogParams<Params>(dialog);
      if (live == nullptr) break;
      const int32_t id = LOWORD(wParam);
      // The mode is read first, because both the enabling of the RMS controls and the choice of
      // target to show depend on it.
      if (id == kRadioPeak || id == kRadioRms) {
        ReadNormalizeControl(dialog, live, kRadioPeak);
        ShowNormalizeControl(dialog, live, kRadioPeak);
        ShowTarget(dialog, live);
        return 1;
      }
      if (id == kButtonScan) {
        ScanLevels(dialog, live);
        return 1;
      }
      if (id == kComboClipping) {
        // Other notifications from the list are taken as handled without reading it.
        if (HIWORD(wParam) == CBN_SELCHANGE) ReadNormalizeControl(dialog, live, kComboClipping);
        return 1;
      }
      break;
    }

    default:
      break;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, NormalizeDialog);
}
