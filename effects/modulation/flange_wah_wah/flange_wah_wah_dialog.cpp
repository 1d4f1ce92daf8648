// Dialog 18: the effect, dry and wet faders, rate and depth, and the centre
// frequency and resonance that only the phaser and wah-wah use.
#include <cstddef>

#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"
#include "effects/modulation/flange_wah_wah/flange_wah_wah_ids.h"

namespace {

using namespace flange_wah_wah_ids;

using Params = FlangeParams;

constexpr int32_t kLevelFloor = -800;

constexpr ControlBinding kBindings[] = {
    {.id = kRadioFlange,
     .kind = ControlKind::RadioGroup,
     .offset = offsetof(Params, mode),
     .lastId = kRadioWahWah,
     .radioBase = kRadioFlange,
     .defaultId = kRadioFlange},
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kLevelFloor, 120),
    LevelFader(kFaderWet, offsetof(Params, wetLevel), kTextWet, kLevelFloor, 120),
    {.id = kEditRate,
     .kind = ControlKind::DecimalEdit,
     .offset = offsetof(Params, rate),
     .spinner = kSpinnerRate,
     .min = 1,
     .max = 200,
     .lineStep = 1,
     .pageStep = 10,
     .decimals = 1,
     .textLimit = 20},
    {.id = kTrackbarDepth,
     .kind = ControlKind::Trackbar,
     .offset = offsetof(Params, depth),
     .valueText = kTextDepth,
     .min = 1,
     .max = 100,
     .lineStep = 1,
     .pageStep = 10,
     .format = "%d %%"},
    {.id = kEditCenter,
     .kind = ControlKind::IntegerEdit,
     .offset = offsetof(Params, centerFrequency),
     .spinner = kSpinnerCenter,
     .min = 100,
     .max = 5000,
     .lineStep = 1,
     .pageStep = 100,
     .textLimit = 20},
    {.id = kTrackbarResonance,
     .kind = ControlKind::Trackbar,
     .offset = offsetof(Params, resonance),
     .valueText = kTextResonance,
     .min = 1,
     .max = 100,
     .lineStep = 1,
     .pageStep = 10,
     .format = "%d %%"},
};

constexpr int32_t kControlOrder[] = {kEditRate, kTrackbarDepth, kTrackbarResonance, kFaderWet,
                                     kFaderDry, kRadioFlange,   kEditCenter};

constexpr int32_t kCommandIds[] = {kRadioFlange, kRadioPhaser, kRadioWahWah};

// Controls of the phaser and wah-wah only; Flange has no centre frequency
// or resonance.
constexpr int32_t kFilterControls[] = {kEditCenter,        kSpinnerCenter, kLabelCenter,
                                       kTrackbarResonance, kTextResonance, kLabelResonance};

bool IsModeButton(int32_t id) { return id >= kRadioFlange && id <= kRadioWahWah; }

}  // namespace

void ShowFlangeControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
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
