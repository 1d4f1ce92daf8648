// Dialog template 21, "Envelope".
#pragma once

#include "effects/dynamics/envelope/envelope_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kEnvelopeControls[] = {
    dlg::LabelText(140, "Level", 4, 4, 26, 9, SS_LEFT),
    dlg::LabelText(141, "100 %", 4, 14, 26, 9, SS_RIGHT),
    dlg::LabelText(142, "50 %", 4, 62, 26, 9, SS_RIGHT),
    dlg::LabelText(143, "0 %", 4, 110, 26, 9, SS_RIGHT),
    {"TsEnvelope", "", 100, dlg::kChild | WS_BORDER | WS_TABSTOP, 34, 14, 250, 104},

    dlg::ValueText(104, 20, 120, 50, 9, SS_LEFT),
    dlg::ValueText(105, 76, 120, 50, 9),
    dlg::ValueText(106, 134, 120, 50, 9),
    dlg::ValueText(107, 192, 120, 50, 9),
    dlg::ValueText(108, 246, 120, 50, 9, SS_RIGHT),

    dlg::HostStatic(103, 34, 132, 250, 10),

    dlg::CheckBox(101, "S&mooth gain to minimize distortion on steep slopes", 34, 146, 200, 10),
    dlg::CheckBox(130, "Show &wave:", 34, 160, 56, 10),
    dlg::Combo(131, 92, 158, 90, 60),
    dlg::PushButton(102, "&Reset Envelope", 214, 158, 70, 14),
};

inline constexpr rsrc::DialogTemplate kEnvelopeDialogTemplate =
    dlg::MakeDialog(kEnvelopeDialogId, kEnvelopeName, 300, 178, kEnvelopeControls);
