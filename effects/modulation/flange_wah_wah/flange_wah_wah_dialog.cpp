// Dialog 18: the effect, dry and wet faders, rate and depth, and the centre
// frequency and resonance that only the phaser and wah-wah use.
#include <cstddef>

#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"
#include "effects/modulation/flange_wah_wah/flange_wah_wah_ids.h"

namespace {

using namespace flange_wah_wah_ids;

using Params = FlangeParams;

// Binds the dialog's controls to a flange block and adds one rule of its own to the shared show
// step: the centre frequency and resonance controls are enabled only while the mode is not flange.
// That rule runs when a mode button is shown, so a mode change must be followed by showing one of
// them. Base makes the stored mode count from the first radio button, so id 1003 becomes 1003 -
// 1001 = 2, kModeWahWah.
constexpr ControlBinding kBindings[] = {
    BindRadios(kRadioFlange, kRadioWahWah, offsetof(Params, mode)).Base(kRadioFlange).Default(kRadioFlange),
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kFlangeLevelRange),
    LevelFader(kFaderWet, offsetof(Params, wetLevel), kTextWet, kFlangeLevelRange),
    BindDecimal(kEditRate, offsetof(Params, rate), kSpinnerRate, kFlangeRateRange),
    BindTrackbar(kTrackbarDepth, offsetof(Params, depth), kTextDepth, kFlangeDepthRange).Format("%d %%"),
    BindInteger(kEditCenter, offsetof(Params, centerFrequency), kSpinnerCenter, kFlangeCenterFrequencyRange)
        .Steps(1, 100),
    BindTrackbar(kTrackbarResonance, offsetof(Params, resonance), kTextResonance, kFlangeResonanceRange)
        .Format("%d %%"),
};

constexpr int32_t kControlOrder[] = {kEditRate, kTrackbarDepth, kTrackbarResonance, kFaderWet,
                                     kFaderDry, kRadioFlange,   kEditCenter};

// All three buttons are listed because a click reports the id of the button pressed, whereas
// kControlOrder needs only the first to stand for the group.
constexpr int32_t kCommandIds[] = {kRadioFlange, kRadioPhaser, kRadioWahWah};

// Controls of the phaser and wah-wah only; Flange has no centre frequency
// or resonance.
constexpr int32_t kFilterControls[] = {kEditCenter,        kSpinnerCenter, kLabelCenter,
                                       kTrackbarResonance, kTextResonance, kLabelResonance};

// The range test relies on the three radio ids being consecutive, 1001 to 1003, in the order of
// the modes.
bool IsModeButton(int32_t id) { return id >= kRadioFlange && id <= kRadioWahWah; }

}  // namespace

void ShowFlangeControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
  // Other controls do not affect which filter controls apply, so showing them leaves the enabled
  // state as it was.
  if (!IsModeButton(id)) return;
  const BOOL enable = block->mode != kModeFlange ? TRUE : FALSE;
  for (int32_t control : kFilterControls) EnableWindow(GetDlgItem(dialog, control), enable);
}

void ReadFlangeControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> FlangeDialog = {
    .presets = kFlangePresets,
    .validate = ValidateFlange,
    .show = ShowFlangeControl,
    .read = ReadFlangeControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunFlangeSelection,
    .readOnCommand = kCommandIds,
};

INT_PTR CALLBACK FlangeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, FlangeDialog);
}
