// Dialog template 22, "Pitch Bend".
#pragma once

#include "effects/pitch/pitch_bend/pitch_bend_ids.h"
#include "effects/pitch/pitch_bend/pitch_bend_params.h"
#include "resources/dialog_builder.h"

namespace pitch_bend_ids {

// Puts a pitch curve between a semitone scale and a time scale, with a range fader at the left and
// wave and reset controls below. The curve is 236 wide, so a quarter is 59 units: 25 % falls at 58
// + 59 = 117, where its label centres (97 + 20). The fader and the curve both end at 118. The
// "TsEnvelope" window class must be registered before this dialog is created.
inline constexpr rsrc::ControlTemplate kPitchBendControls[] = {
    dlg::Label("Ran&ge\n(+/- 24)", 4, 4, 30, 18, SS_CENTER),
    dlg::Fader(kFaderRange, 8, 24, 22, 94),

    dlg::Label("Semitones", 36, 4, 40, 9),
    dlg::LabelText(kLabelTop, "", 36, 14, 18, 9, SS_RIGHT),
    dlg::LabelText(kLabelMiddle, "0", 36, 62, 18, 9, SS_RIGHT),
    dlg::LabelText(kLabelBottom, "", 36, 110, 18, 9, SS_RIGHT),
    {"TsEnvelope", "", kCurve, dlg::kChild | WS_BORDER | WS_TABSTOP, 58, 14, 236, 104},

    dlg::LabelText(kFirstTimeLabel, "0 %", 44, 120, 50, 9, SS_LEFT),
    dlg::LabelText(kFirstTimeLabel + 1, "25 %", 97, 120, 40, 9),
    dlg::LabelText(kFirstTimeLabel + 2, "50 %", 156, 120, 40, 9),
    dlg::LabelText(kFirstTimeLabel + 3, "75 %", 213, 120, 40, 9),
    dlg::LabelText(kFirstTimeLabel + 4, "100 %", 254, 120, 40, 9, SS_RIGHT),

    dlg::HostStatic(kStatusLine, 58, 132, 236, 10),

    dlg::CheckBox(kWaveCheckId, "Show &wave:", 58, 150, 56, 10),
    dlg::Combo(kWaveComboId, 116, 148, 90, 60),
    dlg::PushButton(kButtonReset, "&Reset Envelope", 224, 148, 70, 14),
};

}  // namespace pitch_bend_ids

// The curve reaches 58 + 236 = 294 of 300, and the reset button 148 + 14 = 162 of 168.
inline constexpr rsrc::DialogTemplate kPitchBendDialogTemplate =
    dlg::MakeDialog(kPitchBendDialogId, kPitchBendName, 300, 168, pitch_bend_ids::kPitchBendControls);
