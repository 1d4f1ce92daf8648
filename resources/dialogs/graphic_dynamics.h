// Dialog template 27, "Graphic Dynamics": the curve editor.
#pragma once

#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "resources/dialog_builder.h"

// The graph spans -84 to 0 dB on both axes; its labels sit every 12 dB.
inline constexpr rsrc::ControlTemplate kGraphicDynamicsControls[] = {
    dlg::HostStatic(223, 30, 4, 160, 10),
    {"TsEnvelope", "", 221, dlg::kChild | WS_BORDER | WS_TABSTOP, 30, 16, 160, 160},

    // Output axis (left), top to bottom.
    {"Static", "0", 400, dlg::kChild | SS_RIGHT, 14, 14, 14, 8},
    {"Static", "-12", 401, dlg::kChild | SS_RIGHT, 14, 35, 14, 8},
    {"Static", "-24", 402, dlg::kChild | SS_RIGHT, 14, 58, 14, 8},
    {"Static", "-36", 403, dlg::kChild | SS_RIGHT, 14, 81, 14, 8},
    {"Static", "-48", 404, dlg::kChild | SS_RIGHT, 14, 104, 14, 8},
    {"Static", "-60", 405, dlg::kChild | SS_RIGHT, 14, 127, 14, 8},
    {"Static", "-72", 406, dlg::kChild | SS_RIGHT, 14, 150, 14, 8},
    {"Static", "-Inf.", 407, dlg::kChild | SS_RIGHT, 6, 170, 22, 8},
    {"Static", "O\nU\nT", 411, dlg::kChild | SS_CENTER, 2, 60, 8, 26},

    // Input axis (bottom), left to right.
    {"Static", "-Inf.", 307, dlg::kChild | SS_CENTER, 22, 178, 18, 8},
    {"Static", "-72", 306, dlg::kChild | SS_CENTER, 44, 178, 14, 8},
    {"Static", "-60", 305, dlg::kChild | SS_CENTER, 67, 178, 14, 8},
    {"Static", "-48", 304, dlg::kChild | SS_CENTER, 90, 178, 14, 8},
    {"Static", "-36", 303, dlg::kChild | SS_CENTER, 113, 178, 14, 8},
    {"Static", "-24", 302, dlg::kChild | SS_CENTER, 136, 178, 14, 8},
    {"Static", "-12", 301, dlg::kChild | SS_CENTER, 159, 178, 14, 8},
    {"Static", "0", 300, dlg::kChild | SS_CENTER, 182, 178, 14, 8},
    {"Static", "IN", 311, dlg::kChild | SS_CENTER, 90, 188, 20, 8},
    {"Static", "dB", 312, dlg::kChild | SS_CENTER, 176, 188, 20, 8},

    dlg::PushButton(222, "&Reset Graph", 30, 200, 60, 14),

    dlg::Label("&Output gain\n(-25 to 25 dB)", 200, 4, 60, 18, SS_CENTER),
    dlg::ValueText(210, 200, 24, 60, 18),
    dlg::Fader(110, 216, 44, 28, 90),

    dlg::Label("Attac&k (0 to 500 ms):", 270, 8, 110, 9),
    dlg::Edit(207, 270, 20, 50, 12),
    dlg::Spinner(107, 321, 20, 10, 12),

    dlg::Label("R&elease (0 to 2,000 ms):", 270, 40, 110, 9),
    dlg::Edit(206, 270, 52, 50, 12),
    dlg::Spinner(106, 321, 52, 10, 12),

    dlg::CheckBox(229, "S&ync stereo gain", 270, 74, 110, 10),
    dlg::CheckBox(226, "Auto gain &compensate", 270, 88, 110, 10),

    dlg::Label("Threshol&d:", 200, 140, 50, 9),
    dlg::ValueText(227, 250, 140, 130, 9, SS_LEFT),
    dlg::Trackbar(224, 200, 152, 180, 14),

    dlg::Label("Ra&tio:", 200, 172, 50, 9),
    dlg::ValueText(228, 250, 172, 130, 9, SS_LEFT),
    dlg::Trackbar(225, 200, 184, 180, 14),
};

inline constexpr rsrc::DialogTemplate kGraphicDynamicsDialogTemplate =
    dlg::MakeDialog(kGraphicDynamicsDialogId, kGraphicDynamicsName, 388, 220, kGraphicDynamicsControls);
