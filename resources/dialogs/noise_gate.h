// Dialog template 20, "Noise Gate".
#pragma once

#include "effects/dynamics/noise_gate/noise_gate_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kNoiseGateControls[] = {
    dlg::Label("&Threshold level\n(-Inf. to 0 dB)", 6, 6, 70, 18, SS_CENTER),
    dlg::ValueText(204, 6, 26, 70, 18),
    dlg::Fader(101, 27, 46, 28, 100),

    dlg::Label("Attac&k time (1 to 500 ms):", 90, 20, 120, 9),
    dlg::Edit(203, 90, 32, 50, 12),
    dlg::Spinner(103, 141, 32, 10, 12),

    dlg::Label("&Release time (1 to 2,000 ms):", 90, 62, 120, 9),
    dlg::Edit(202, 90, 74, 50, 12),
    dlg::Spinner(102, 141, 74, 10, 12),
};

inline constexpr rsrc::DialogTemplate kNoiseGateDialogTemplate =
    dlg::MakeDialog(kNoiseGateDialogId, kNoiseGateName, 220, 152, kNoiseGateControls);
