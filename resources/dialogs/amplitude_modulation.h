// Dialog template 16, "Amplitude Modulation".
#pragma once

#include "effects/modulation/amplitude_modulation/amplitude_modulation_ids.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation_params.h"
#include "resources/dialog_builder.h"

namespace amplitude_modulation_ids {

// Lays out the amplitude modulation dialog as a constant table that MakeDialog below turns into a
// template. Positions and sizes are in dialog units. The two level columns share one pattern:
// caption, value text, fader, on a common centre line, so the dry text (6 + 30) and its fader (22
// + 14) both centre on 36. A caption with an access key stands just before its control, because
// Windows passes the key's focus on to the next control that accepts it.
inline constexpr rsrc::ControlTemplate kAmplitudeModulationControls[] = {
    dlg::Label("&Dry out\n(-Inf. to 0 dB)", 6, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextDry, 6, 26, 60, 18),
    dlg::Fader(kFaderDry, 22, 46, 28, 100),

    dlg::Label("&Modulated out\n(-Inf. to 0 dB)", 72, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextModulated, 72, 26, 60, 18),
    dlg::Fader(kFaderModulated, 88, 46, 28, 100),

    dlg::Label("M&odulator shape:", 142, 8, 110, 9),
    dlg::Radio(kRadioSine, kShapeNames[0], true, 150, 20, 60, 10),
    dlg::Radio(kRadioSquare, kShapeNames[1], false, 150, 32, 60, 10),

    dlg::Label("Modulator &frequency (Hz):", 142, 56, 110, 9),
    dlg::Edit(kEditFrequency, 142, 68, 60, 12),
    dlg::Spinner(kSpinnerFrequency, 203, 68, 10, 12),

    dlg::CheckBox(kCheckOutOfPhase, "Modulate &channels out of phase (pan)", 142, 96, 132, 20),
};

}  // namespace amplitude_modulation_ids

// Width and height must enclose the table: the check box ends at 142 + 132 = 274 of 276, and the
// faders at 46 + 100 = 146 of 152.
inline constexpr rsrc::DialogTemplate kAmplitudeModulationDialogTemplate =
    dlg::MakeDialog(kAmplitudeModulationDialogId, kAmplitudeModulationName, 276, 152,
                    amplitude_modulation_ids::kAmplitudeModulationControls);
