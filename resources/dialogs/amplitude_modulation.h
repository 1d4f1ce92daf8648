// Dialog template 16, "Amplitude Modulation".
#pragma once

#include "effects/modulation/amplitude_modulation/amplitude_modulation_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kAmplitudeModulationControls[] = {
    dlg::Label("&Dry out\n(-Inf. to 0 dB)", 6, 6, 60, 18, SS_CENTER),
    dlg::ValueText(202, 6, 26, 60, 18),
    dlg::Fader(102, 22, 46, 28, 100),

    dlg::Label("&Modulated out\n(-Inf. to 0 dB)", 72, 6, 60, 18, SS_CENTER),
    dlg::ValueText(201, 72, 26, 60, 18),
    dlg::Fader(101, 88, 46, 28, 100),

    dlg::Label("M&odulator shape:", 142, 8, 110, 9),
    dlg::Radio(103, kShapeNames[0], true, 150, 20, 60, 10),
    dlg::Radio(104, kShapeNames[1], false, 150, 32, 60, 10),

    dlg::Label("Modulator &frequency (Hz):", 142, 56, 110, 9),
    dlg::Edit(200, 142, 68, 60, 12),
    dlg::Spinner(100, 203, 68, 10, 12),

    dlg::CheckBox(105, "Modulate &channels out of phase (pan)", 142, 96, 120, 20),
};

inline constexpr rsrc::DialogTemplate kAmplitudeModulationDialogTemplate =
    dlg::MakeDialog(kAmplitudeModulationDialogId, kAmplitudeModulationName, 268, 152, kAmplitudeModulationControls);
