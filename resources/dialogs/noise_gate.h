// Dialog template 20, "Noise Gate".
#pragma once

#include "effects/dynamics/noise_gate/noise_gate_ids.h"
#include "effects/dynamics/noise_gate/noise_gate_params.h"
#include "resources/dialog_builder.h"

namespace noise_gate_ids {

// Describes the noise gate dialog: a threshold fader beside attack and release times, which are
// typed or stepped. A spinner starts one unit after its edit, as in 90 + 50 = 140 and 141.
inline constexpr rsrc::ControlTemplate kNoiseGateControls[] = {
    dlg::Label("&Threshold level\n(-Inf. to 0 dB)", 6, 6, 70, 18, SS_CENTER),
    dlg::ValueText(kTextThreshold, 6, 26, 70, 18),
    dlg::Fader(kFaderThreshold, 27, 46, 28, 100),

    dlg::Label("Attac&k time (1 to 500 ms):", 90, 20, 120, 9),
    dlg::Edit(kEditAttack, 90, 32, 50, 12),
    dlg::Spinner(kSpinnerAttack, 141, 32, 10, 12),

    dlg::Label("&Release time (1 to 2,000 ms):", 90, 62, 120, 9),
    dlg::Edit(kEditRelease, 90, 74, 50, 12),
    dlg::Spinner(kSpinnerRelease, 141, 74, 10, 12),
};

}  // namespace noise_gate_ids

// The fader is the tallest part, ending at 146 of 152, and the time captions reach 210 of 220.
inline constexpr rsrc::DialogTemplate kNoiseGateDialogTemplate =
    dlg::MakeDialog(kNoiseGateDialogId, kNoiseGateName, 220, 152, noise_gate_ids::kNoiseGateControls);
