// Dialog 20: the threshold fader and the attack and release times.
#include <cstddef>

#include "effects/dynamics/noise_gate/noise_gate.h"
#include "effects/dynamics/noise_gate/noise_gate_ids.h"

namespace {

using namespace noise_gate_ids;

using Params = NoiseGateParams;

// Binds the three integers of the parameter block to their controls by byte offset, so one table
// serves both showing and reading. The show and read functions pass it to the shared helpers,
// NoiseGateDialog gathers it with the presets, validator and process function, and the dialog
// procedure hands each message on with that record.
constexpr ControlBinding kBindings[] = {
    LevelFader(kFaderThreshold, offsetof(Params, threshold), kTextThreshold, kNoiseGateThresholdRange),
    BindInteger(kEditRelease, offsetof(Params, release), kSpinnerRelease, kNoiseGateReleaseRange),
    BindInteger(kEditAttack, offsetof(Params, attack), kSpinnerAttack, kNoiseGateAttackRange).Ungrouped(),
};

// Serves as both the read and the show order; a newly bound control needs its id added here as
// well.
constexpr int32_t kControlOrder[] = {kFaderThreshold, kEditRelease, kEditAttack};

}  // namespace

void ShowNoiseGateControl(HWND dialog, Params* block, int32_t id) { ShowBoundControl(dialog, kBindings, block, id); }

void ReadNoiseGateControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> NoiseGateDialog = {
    .presets = kNoiseGatePresets,
    .validate = ValidateNoiseGate,
    .show = ShowNoiseGateControl,
    .read = ReadNoiseGateControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunNoiseGate,
};

INT_PTR CALLBACK NoiseGateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, NoiseGateDialog);
}
