// Dialog template 21, "Envelope".
#pragma once

#include "effects/dynamics/envelope/envelope_ids.h"
#include "effects/dynamics/envelope/envelope_params.h"
#include "resources/dialog_builder.h"

namespace envelope_ids {

// Places an envelope curve between its level and time scales, with a status line and the curve
// options below. The curve names the window class "TsEnvelope", which must be registered before
// the dialog is created, or Windows cannot create that control. Several label ids are computed
// from a first id, so the ids header must keep those values free. The time labels get no text here
// and depend on dialog code to fill them.
inline constexpr rsrc::ControlTemplate kEnvelopeControls[] = {
    dlg::LabelText(kFirstLevelLabel, "Level", 4, 4, 26, 9, SS_LEFT),
    dlg::LabelText(kFirstLevelLabel + 1, "100 %", 4, 14, 26, 9, SS_RIGHT),
    dlg::LabelText(kFirstLevelLabel + 2, "50 %", 4, 62, 26, 9, SS_RIGHT),
    dlg::LabelText(kLastLevelLabel, "0 %", 4, 110, 26, 9, SS_RIGHT),
    {"TsEnvelope", "", kCurve, dlg::kChild | WS_BORDER | WS_TABSTOP, 34, 14, 250, 104},

    dlg::ValueText(kFirstTimeLabel, 20, 120, 50, 9, SS_LEFT),
    dlg::ValueText(kFirstTimeLabel + 1, 76, 120, 50, 9),
    dlg::ValueText(kFirstTimeLabel + 2, 134, 120, 50, 9),
    dlg::ValueText(kFirstTimeLabel + 3, 192, 120, 50, 9),
    dlg::ValueText(kFirstTimeLabel + 4, 246, 120, 50, 9, SS_RIGHT),

    dlg::HostStatic(kStatusLine, 34, 132, 250, 10),

    dlg::CheckBox(kCheckSmooth, "S&mooth gain to minimize distortion on steep slopes", 34, 146, 200, 10),
    dlg::CheckBox(kWaveCheckId, "Show &wave:", 34, 160, 56, 10),
    dlg::Combo(kWaveComboId, 92, 158, 90, 60),
    dlg::PushButton(kButtonReset, "&Reset Envelope", 214, 158, 70, 14),
};

}  // namespace envelope_ids

// The wave combo's 158 + 60 = 218 may pass the height of 178, since that figure counts the opened
// list.
inline constexpr rsrc::DialogTemplate kEnvelopeDialogTemplate =
    dlg::MakeDialog(kEnvelopeDialogId, kEnvelopeName, 300, 178, envelope_ids::kEnvelopeControls);
