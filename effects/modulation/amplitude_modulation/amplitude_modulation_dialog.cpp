// Dialog 16: two level faders, the modulator shape, its frequency and the
// out-of-phase switch.
#include <cstddef>

#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation_ids.h"

namespace {

using namespace amplitude_modulation_ids;

using Params = AmplitudeModulationParams;

constexpr ControlBinding kBindings[] = {
    {.id = kFaderModulated,
     .kind = ControlKind::Fader,
     .offset = offsetof(Params, modulatedLevel),
     .valueText = kTextModulated,
     .min = kLevelSilent,
     .max = 0,
     .lineStep = 1,
     .pageStep = 100,
     .levelDecimals = 2,
     .floor = kLevelSilent},
    {.id = kFaderDry,
     .kind = ControlKind::Fader,
     .offset = offsetof(Params, dryLevel),
     .valueText = kTextDry,
     .min = kLevelSilent,
     .max = 0,
     .lineStep = 1,
     .pageStep = 100,
     .levelDecimals = 2,
     .floor = kLevelSilent},
    {.id = kRadioSine,
     .kind = ControlKind::RadioGroup,
     .offset = offsetof(Params, shape),
     .lastId = kRadioSquare,
     .defaultId = kRadioSine},
    {.id = kEditFrequency,
     .kind = ControlKind::DecimalEdit,
     .offset = offsetof(Params, frequency),
     .isUnsigned = true,
     .spinner = kSpinnerFrequency,
     .min = 1,
     .max = 50000,
     .lineStep = 1,
     .pageStep = 100,
     .decimals = 1,
     .textLimit = 20},
    {.id = kCheckOutOfPhase, .kind = ControlKind::CheckBox, .offset = offsetof(Params, outOfPhase), .isUnsigned = true},
};

constexpr int32_t kControlOrder[] = {kFaderModulated, kFaderDry, kEditFrequency, kCheckOutOfPhase, kRadioSine};

// Panning needs two channels.
void InitAmplitudeModulationDialog(HWND dialog, SoundData* sound) {
  if (sound != nullptr && sound->channels < 2) EnableWindow(GetDlgItem(dialog, kCheckOutOfPhase), FALSE);
}

}  // namespace

void ShowAmplitudeModulationControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
}

void ReadAmplitudeModulationControl(HWND dialog, Params* block, int32_t id) {
  ReadBoundControl(dialog, kBindings, block, id);
}

const EffectDialog<Params> AmplitudeModulationDialog = {
    .presets = kAmplitudeModulationPresets,
    .validate = ValidateAmplitudeModulation,
    .show = ShowAmplitudeModulationControl,
    .read = ReadAmplitudeModulationControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunAmplitudeModulation,
    .init = InitAmplitudeModulationDialog,
};

INT_PTR CALLBACK AmplitudeModulationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, AmplitudeModulationDialog);
}
