// Dialog template 30, "Normalize".
#pragma once

#include "effects/dynamics/normalize/normalize_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kNormalizeControls[] = {
    dlg::Radio(101, kNormalizeModeNames[0], true, 6, 6, 90, 10),
    dlg::Radio(102, kNormalizeModeNames[1], false, 6, 18, 130, 10),

    dlg::Label("Normali&ze to\n(-60 to 0 dB)", 6, 34, 70, 18, SS_CENTER),
    dlg::ValueText(103, 6, 54, 70, 18),
    dlg::Fader(100, 27, 74, 28, 100),

    dlg::GroupBox("Scan settings", 84, 34, 196, 112, 203),
    dlg::LabelText(204, "Ignore belo&w\n(-Inf. to 0 dB)", 90, 46, 70, 18),
    dlg::ValueText(201, 90, 66, 70, 18),
    dlg::Fader(202, 111, 86, 28, 56),
    dlg::LabelText(205, "A&ttack time (1 to 500 ms):", 166, 50, 110, 9, SS_LEFT),
    dlg::Edit(208, 166, 62, 50, 12),
    dlg::Spinner(209, 217, 62, 10, 12),
    dlg::LabelText(211, "R&elease time (1 to 500 ms):", 166, 82, 110, 9, SS_LEFT),
    dlg::Edit(206, 166, 94, 50, 12),
    dlg::Spinner(207, 217, 94, 10, 12),
    dlg::CheckBox(210, "Use equal l&oudness contour", 166, 116, 110, 10),

    dlg::PushButton(104, "Scan &Levels", 6, 180, 70, 14),
    dlg::Label("Peak:\nRMS:", 84, 180, 30, 18),
    dlg::ValueText(105, 116, 180, 70, 18, SS_LEFT),
    dlg::LabelText(212, "If &clipping occurs:", 84, 152, 70, 9, SS_LEFT),
    dlg::Combo(200, 156, 150, 124, 60),
    dlg::CheckBox(106, "Use current scan le&vel (do not scan selection)", 6, 202, 220, 10),
};

inline constexpr rsrc::DialogTemplate kNormalizeDialogTemplate =
    dlg::MakeDialog(kNormalizeDialogId, kNormalizeName, 286, 218, kNormalizeControls);
