// Dialog template 10, "Chorus".
#pragma once

#include "effects/modulation/chorus/chorus_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kChorusControls[] = {
    dlg::Label("&Input gain\n(-Inf. to 0 dB)", 6, 6, 60, 18, SS_CENTER),
    dlg::ValueText(206, 6, 26, 60, 18),
    dlg::Fader(106, 22, 46, 28, 100),

    dlg::Label("Dr&y out\n(-Inf. to 0 dB)", 70, 6, 60, 18, SS_CENTER),
    dlg::ValueText(204, 70, 26, 60, 18),
    dlg::Fader(104, 86, 46, 28, 100),

    dlg::Label("&Chorus out\n(-Inf. to 0 dB)", 134, 6, 60, 18, SS_CENTER),
    dlg::ValueText(203, 134, 26, 60, 18),
    dlg::Fader(103, 150, 46, 28, 100),

    dlg::Label("Chorus si&ze (1 to 3):", 204, 6, 100, 9),
    dlg::ValueText(208, 306, 6, 30, 9, SS_RIGHT),
    dlg::Trackbar(109, 204, 16, 132, 14),

    dlg::Label("&Feedback (0 to 100 %):", 204, 34, 100, 9),
    dlg::ValueText(205, 306, 34, 30, 9, SS_RIGHT),
    dlg::Trackbar(105, 204, 44, 132, 14),

    dlg::CheckBox(209, "&Invert the chorus phase", 204, 62, 132, 10),

    dlg::Label("Chorus out &delay (0.1 to 100.0 ms):", 204, 78, 132, 9),
    dlg::Edit(200, 204, 89, 60, 12),
    dlg::Spinner(100, 265, 89, 10, 12),

    dlg::Label("Modulation &rate (0.1 to 20.0 Hz):", 204, 106, 132, 9),
    dlg::Edit(201, 204, 117, 60, 12),
    dlg::Spinner(101, 265, 117, 10, 12),

    dlg::Label("Modulation d&epth (1 to 100 %):", 6, 152, 130, 9),
    dlg::ValueText(202, 136, 152, 30, 9, SS_RIGHT),
    dlg::Trackbar(102, 6, 162, 160, 14),

    dlg::CheckBox(207, "Attenuate frequencies ab&ove (100 to 10,000 Hz):", 176, 150, 160, 10),
    dlg::Edit(107, 186, 163, 60, 12),
    dlg::Spinner(108, 247, 163, 10, 12),
};

inline constexpr rsrc::DialogTemplate kChorusDialogTemplate =
    dlg::MakeDialog(kChorusDialogId, kChorusName, 342, 184, kChorusControls);
