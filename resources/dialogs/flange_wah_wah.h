// Dialog template 18, "Flange/Wah-Wah".
#pragma once

#include "effects/modulation/flange_wah_wah/flange_wah_wah_ids.h"
#include "effects/modulation/flange_wah_wah/flange_wah_wah_params.h"
#include "resources/dialog_builder.h"

namespace flange_wah_wah_ids {

// Combines a three-way effect choice, two output faders and the rate, depth, centre frequency and
// resonance settings in one table. The radio captions come from kFlangeModeNames by index, so
// reordering that array would put the wrong name on a button. The centre and resonance captions
// are written out as raw entries because they need ids, which dlg::Label does not take. A raw
// entry gives class, text, id, style, then x, y, width and height.
inline constexpr rsrc::ControlTemplate kFlangeControls[] = {
    dlg::Label("&Effect:", 6, 6, 50, 9),
    dlg::Radio(kRadioFlange, kFlangeModeNames[0], true, 12, 17, 50, 10),
    dlg::Radio(kRadioPhaser, kFlangeModeNames[1], false, 12, 29, 50, 10),
    dlg::Radio(kRadioWahWah, kFlangeModeNames[2], false, 12, 41, 50, 10),

    dlg::Label("Dr&y out\n(-Inf. to 12 dB)", 70, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextDry, 70, 26, 60, 18),
    dlg::Fader(kFaderDry, 86, 46, 28, 100),

    dlg::Label("&Wet out\n(-Inf. to 12 dB)", 134, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextWet, 134, 26, 60, 18),
    dlg::Fader(kFaderWet, 150, 46, 28, 100),

    dlg::Label("&Rate (0.1 to 20.0 Hz):", 204, 6, 120, 9),
    dlg::Edit(kEditRate, 204, 17, 60, 12),
    dlg::Spinner(kSpinnerRate, 265, 17, 10, 12),

    dlg::Label("&Depth (1 to 100 %):", 204, 36, 100, 9),
    dlg::ValueText(kTextDepth, 304, 36, 30, 9, SS_RIGHT),
    dlg::Trackbar(kTrackbarDepth, 204, 46, 130, 14),

    {"Static", "&Center frequency (Hz):", kLabelCenter, dlg::kChild | SS_LEFT, 204, 66, 120, 9},
    dlg::Edit(kEditCenter, 204, 77, 60, 12),
    dlg::Spinner(kSpinnerCenter, 265, 77, 10, 12),

    {"Static", "R&esonance (1 to 100 %):", kLabelResonance, dlg::kChild | SS_LEFT, 204, 96, 100, 9},
    dlg::ValueText(kTextResonance, 304, 96, 30, 9, SS_RIGHT),
    dlg::Trackbar(kTrackbarResonance, 204, 106, 130, 14),
};

}  // namespace flange_wah_wah_ids

// Trackbars and their value texts both end at 334 of 340 (204 + 130 and 304 + 30), and the faders
// at 146 of 152.
inline constexpr rsrc::DialogTemplate kFlangeDialogTemplate =
    dlg::MakeDialog(kFlangeDialogId, "Flange/Wah-Wah", 340, 152, flange_wah_wah_ids::kFlangeControls);
