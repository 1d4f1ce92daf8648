// Dialog 20: the threshold fader and the attack and release times.
#include <cstddef>

#include "effects/dynamics/noise_gate/noise_gate.h"
#include "effects/dynamics/noise_gate/noise_gate_ids.h"

namespace {

using namespace noise_gate_ids;

using Params = NoiseGateParams;

constexpr ControlBinding kBindings[] = {
    {.id = kFaderThreshold,
     .kind = ControlKind::Fader,
     .offset = offsetof(Params, threshold),
     .valueText = kTextThreshold,
     .min = kGateThresholdSilent,
     .max = 0,
     .lineStep = 1,
     .pageStep = 10,
     .levelDecimals = 1,
     .floor = kGateThresholdSilent},
    {.id = kEditRelease,
     .kind = ControlKind::IntegerEdit,
     .offset = offsetof(Params, release),
     .spinner = kSpinnerRelease,
     .min = 1,
     .max = 2000,
     .lineStep = 1,
     .pageStep = 10,
     .textLimit = 20},
    {.id = kEditAttack,
     .kind = ControlKind::IntegerEdit,
     .offset = offsetof(Params, attack),
     .spinner = kSpinnerAttack,
     .min = 1,
     .max = 500,
     .lineStep = 1,
     .pageStep = 10,
     .textLimit = 20,
     .ungrouped = true},
};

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
