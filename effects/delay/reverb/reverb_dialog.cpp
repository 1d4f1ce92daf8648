// Dialog 28: the reverberation mode and early-reflection style, the dry,
// reverb and early faders, the decay and pre-delay, and the two filters.
#include <cstddef>

#include "effects/delay/reverb/reverb.h"
#include "effects/delay/reverb/reverb_ids.h"

namespace {

using namespace reverb_ids;

using Params = ReverbParams;

// Binds one of the two cut-off edits. Its limits arrive as literals, 10 to 5000 and 100 to 15000,
// and repeat kReverbLowCutFrequencyRange and kReverbHighCutFrequencyRange, so a change to either
// range must be made in kBindings too.
constexpr ControlBinding Frequency(int32_t id, uint32_t offset, int32_t spinner, int32_t min, int32_t max) {
  return {.id = id,
          .kind = ControlKind::IntegerEdit,
          .offset = offset,
          .spinner = spinner,
          .min = min,
          .max = max,
          .lineStep = 1,
          .pageStep = 100,
          .textLimit = 40};
}

// The decay and pre-delay read-outs are written here, not by the bindings.
constexpr ControlBinding kBindings[] = {
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kReverbLevelRange),
    LevelFader(kFaderReverb, offsetof(Params, reverbLevel), kTextReverb, kReverbLevelRange),
    LevelFader(kFaderEarly, offsetof(Params, earlyLevel), kTextEarly, kReverbLevelRange),
    BindTrackbar(kTrackDecay, offsetof(Params, decay), 0, kReverbDecayRange).Steps(1, 5),
    BindTrackbar(kTrackPreDelay, offsetof(Params, preDelay), 0, kReverbPreDelayRange),
    BindCheck(kCheckLowCut, offsetof(Params, lowCut)).Enables(kEditLowCut, kSpinLowCut),
    Frequency(kEditLowCut, offsetof(Params, lowCutFrequency), kSpinLowCut, 10, 5000),
    BindCheck(kCheckHighCut, offsetof(Params, highCut)).Enables(kEditHighCut, kSpinHighCut),
    Frequency(kEditHighCut, offsetof(Params, highCutFrequency), kSpinHighCut, 100, 15000),
    BindCombo(kComboMode, offsetof(Params, reverbMode)),
    BindCombo(kComboStyle, offsetof(Params, earlyStyle)),
};

// One entry for each of the eleven bindings, used for reading as well as showing. Spinners and
// read-out texts are left out because they are handled along with the control they belong to.
constexpr int32_t kControlOrder[] = {kFaderReverb,   kFaderDry,    kTrackDecay,  kFaderEarly,
                                     kCheckHighCut,  kEditHighCut, kCheckLowCut, kEditLowCut,
                                     kTrackPreDelay, kComboMode,   kComboStyle};
// The combos are missing here because ReverbDlgProc reads them itself.
constexpr int32_t kReadOnCommand[] = {kCheckHighCut, kCheckLowCut};

// Adds the names in table order, so an item's position in the list equals the index that
// reverbMode or earlyStyle stores. A combo that sorted its items would break that match.
void InitReverbDialog(HWND dialog, SoundData*) {
  for (const ReverbMode& mode : kReverbModes)
    SendDlgItemMessage(dialog, kComboMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode.name));
  for (const EarlyStyle& style : kEarlyStyles)
    SendDlgItemMessage(dialog, kComboStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style.name));
}

}  // namespace

void ShowReverbControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
  if (id == kTrackDecay) {
    // Splits tenths into whole seconds and one decimal: 25 gives "2.5", and the minimum of 5 gives
    // "0.5".
    TsSetDlgItemText(dialog, kTextDecay, "%d.%d", block->decay / 10, block->decay % 10);
  } else if (id == kTrackPreDelay) {
    if (block->preDelay == 0) {
      SetDlgItemText(dialog, kTextPreDelay, "Off");
    } else {
      TsSetDlgItemText(dialog, kTextPreDelay, "%d", block->preDelay);
    }
  }
}

void ReadReverbControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> ReverbDialog = {
    .presets = kReverbPresets,
    .validate = ValidateReverb,
    .show = ShowReverbControl,
    .read = ReadReverbControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = ProcessReverb,
    .init = InitReverbDialog,
    .readOnCommand = kReadOnCommand,
};

// Takes the two combos' notifications before the shared procedure sees them. Only a changed
// selection is read into the block; their other notifications return 0 at once.
INT_PTR CALLBACK ReverbDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const int32_t id = LOWORD(wParam);
    if (id == kComboMode || id == kComboStyle) {
      if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
      // Without a live block nothing is read, yet the message still counts as handled.
      if (Params* live = DialogParams<Params>(dialog)) ReadReverbControl(dialog, live, id);
      return 1;
    }
  }
  return EffectDialogProc(dialog, message, wParam, lParam, ReverbDialog);
}
