// Dialog template 22, "Pitch Bend".
#pragma once

#include "effects/pitch/pitch_bend/pitch_bend_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kPitchBendControls[] = {
    dlg::Label("Ran&ge\n(+/- 24)", 4, 4, 30, 18, SS_CENTER),
    dlg::Fader(106, 8, 24, 22, 94),

    dlg::Label("Semitones", 36, 4, 40, 9),
    dlg::LabelText(107, "", 36, 14, 18, 9, SS_RIGHT),
    dlg::LabelText(117, "0", 36, 62, 18, 9, SS_RIGHT),
    dlg::LabelText(108, "", 36, 110, 18, 9, SS_RIGHT),
    {"TsEnvelope", "", 100, dlg::kChild | WS_BORDER | WS_TABSTOP, 58, 14, 236, 104},

    dlg::LabelText(111, "0 %", 44, 120, 50, 9, SS_LEFT),
    dlg::LabelText(112, "25 %", 94, 120, 50, 9),
    dlg::LabelText(113, "50 %", 151, 120, 50, 9),
    dlg::LabelText(114, "75 %", 208, 120, 50, 9),
    dlg::LabelText(115, "100 %", 244, 120, 50, 9, SS_RIGHT),

    dlg::HostStatic(110, 58, 132, 236, 10),

    dlg::CheckBox(130, "Show &wave:", 58, 150, 56, 10),
    dlg::Combo(131, 116, 148, 90, 60),
    dlg::PushButton(109, "&Reset Envelope", 224, 148, 70, 14),
};

inline constexpr rsrc::DialogTemplate kPitchBendDialogTemplate =
    dlg::MakeDialog(kPitchBendDialogId, kPitchBendName, 300, 168, kPitchBendControls);
