// Dialog 16: two level faders, the modulator shape, its frequency and the
// out-of-phase switch.
#include <cstddef>

#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation_ids.h"

namespace {

using namespace amplitude_modulation_ids;

using Params = AmplitudeModulationParams;

// Binds each control to a field of the parameter block by its byte offset, then gathers the
// bindings, presets and callbacks into one table. The dialog procedure hands that table to the
// shared EffectDialogProc with each message, and showing and reading use the same bindings in
// opposite directions. The shape is stored as the radio button's own id, 103 or 104, so
// renumbering the buttons means changing kShapeSine and kShapeSquare as well.
constexpr ControlBinding kBindings[] = {
    LevelFader(kFaderModulated, offsetof(Params, modulatedLevel), kTextModulated, kAmplitudeModulationLevelRange)
        .Steps(1, 100)
        .LevelDecimals(2),
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kAmplitudeModulationLevelRange)
        .Steps(1, 100)
        .LevelDecimals(2),
    BindRadios(kRadioSine, kRadioSquare, offsetof(Params, shape)).Default(kRadioSine),
    BindDecimal(kEditFrequency, offsetof(Params, frequency), kSpinnerFrequency, kAmplitudeModulationFrequencyRange)
        .Unsigned()
        .Steps(1, 100),
    BindCheck(kCheckOutOfPhase, offsetof(Params, outOfPhase)).Unsigned(),
};

// kRadioSine stands for both shape buttons, since one binding covers the pair.
constexpr int32_t kControlOrder[] = {kFaderModulated, kFaderDry, kEditFrequency, kCheckOutOfPhase, kRadioSine};

// Panning needs two channels.
void InitAmplitudeModulationDialog(HWND dialog, SoundData* sound) {
  // A null sound leaves the check box enabled, as does a sound with two or more channels.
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
