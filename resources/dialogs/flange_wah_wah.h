// Dialog template 18, "Flange/Wah-Wah".
#pragma once

#include "effects/modulation/flange_wah_wah/flange_wah_wah_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kFlangeControls[] = {
    dlg::Label("&Effect:", 6, 6, 50, 9),
    dlg::Radio(1001, kFlangeModeNames[0], true, 12, 17, 50, 10),
    dlg::Radio(1002, kFlangeModeNames[1], false, 12, 29, 50, 10),
    dlg::Radio(1003, kFlangeModeNames[2], false, 12, 41, 50, 10),

    dlg::Label("Dr&y out\n(-Inf. to 12 dB)", 70, 6, 60, 18, SS_CENTER),
    dlg::ValueText(203, 70, 26, 60, 18),
    dlg::Fader(103, 86, 46, 28, 100),

    dlg::Label("&Wet out\n(-Inf. to 12 dB)", 134, 6, 60, 18, SS_CENTER),
    dlg::ValueText(202, 134, 26, 60, 18),
    dlg::Fader(102, 150, 46, 28, 100),

    dlg::Label("&Rate (0.1 to 20.0 Hz):", 204, 6, 120, 9),
    dlg::Edit(200, 204, 17, 60, 12),
    dlg::Spinner(100, 265, 17, 10, 12),

    dlg::Label("&Depth (1 to 100 %):", 204, 36, 100, 9),
    dlg::ValueText(201, 304, 36, 30, 9, SS_RIGHT),
    dlg::Trackbar(101, 204, 46, 130, 14),

    {"Static", "&Center frequency (Hz):", 1000, dlg::kChild | SS_LEFT, 204, 66, 120, 9},
    dlg::Edit(204, 204, 77, 60, 12),
    dlg::Spinner(104, 265, 77, 10, 12),

    {"Static", "R&esonance (1 to 100 %):", 107, dlg::kChild | SS_LEFT, 204, 96, 100, 9},
    dlg::ValueText(106, 304, 96, 30, 9, SS_RIGHT),
    dlg::Trackbar(105, 204, 106, 130, 14),
};

inline constexpr rsrc::DialogTemplate kFlangeDialogTemplate =
    dlg::MakeDialog(kFlangeDialogId, "Flange/Wah-Wah", 340, 152, kFlangeControls);
