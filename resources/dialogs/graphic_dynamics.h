// Dialog template 27, "Graphic Dynamics": the curve editor.
#pragma once

#include "effects/dynamics/graphic_dynamics/graphic_dynamics_ids.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "resources/dialog_builder.h"

// The graph spans -84 to 0 dB on both axes; its labels sit every 12 dB.
namespace graphic_dynamics_ids {

// Builds the dynamics curve editor, with the graph and its two axes at the left and gain, timing,
// threshold and ratio controls at the right. The graph is 160 units for 84 dB, so 12 dB take about
// 22.9 units. For -24 dB on the output axis that gives 16 + 45.7 = 61.7, and the label centres on
// 58 + 4 = 62. The same id offset means the same level on both axes: + 3 is -36 dB on each. The
// input labels are therefore listed with falling offsets, and the bottom of the scale reads
// "-Inf.".
inline constexpr rsrc::ControlTemplate kGraphicDynamicsControls[] = {
    dlg::HostStatic(kStatusLine, 30, 4, 160, 10),
    {"TsEnvelope", "", kEnvelopeCurve, dlg::kChild | WS_BORDER | WS_TABSTOP, 30, 16, 160, 160},

    // Output axis (left), top to bottom.
    {"Static", "0", kFirstOutputLabel, dlg::kChild | SS_RIGHT, 14, 14, 14, 8},
    {"Static", "-12", kFirstOutputLabel + 1, dlg::kChild | SS_RIGHT, 14, 35, 14, 8},
    {"Static", "-24", kFirstOutputLabel + 2, dlg::kChild | SS_RIGHT, 14, 58, 14, 8},
    {"Static", "-36", kFirstOutputLabel + 3, dlg::kChild | SS_RIGHT, 14, 81, 14, 8},
    {"Static", "-48", kFirstOutputLabel + 4, dlg::kChild | SS_RIGHT, 14, 104, 14, 8},
    {"Static", "-60", kFirstOutputLabel + 5, dlg::kChild | SS_RIGHT, 14, 127, 14, 8},
    {"Static", "-72", kFirstOutputLabel + 6, dlg::kChild | SS_RIGHT, 14, 150, 14, 8},
    {"Static", "-Inf.", kLastOutputLabel, dlg::kChild | SS_RIGHT, 6, 170, 22, 8},
    {"Static", "O\nU\nT", kOutputAxisName, dlg::kChild | SS_CENTER, 2, 60, 8, 26},

    // Input axis (bottom), left to right.
    {"Static", "-Inf.", kLastInputLabel, dlg::kChild | SS_CENTER, 22, 178, 18, 8},
    {"Static", "-72", kFirstInputLabel + 6, dlg::kChild | SS_CENTER, 44, 178, 14, 8},
    {"Static", "-60", kFirstInputLabel + 5, dlg::kChild | SS_CENTER, 67, 178, 14, 8},
    {"Static", "-48", kFirstInputLabel + 4, dlg::kChild | SS_CENTER, 90, 178, 14, 8},
    {"Static", "-36", kFirstInputLabel + 3, dlg::kChild | SS_CENTER, 113, 178, 14, 8},
    {"Static", "-24", kFirstInputLabel + 2, dlg::kChild | SS_CENTER, 136, 178, 14, 8},
    {"Static", "-12", kFirstInputLabel + 1, dlg::kChild | SS_CENTER, 159, 178, 14, 8},
    {"Static", "0", kFirstInputLabel, dlg::kChild | SS_CENTER, 182, 178, 14, 8},
    {"Static", "IN", kInputAxisName, dlg::kChild | SS_CENTER, 90, 188, 20, 8},
    {"Static", "dB", kInputAxisUnit, dlg::kChild | SS_CENTER, 176, 188, 20, 8},

    dlg::PushButton(kButtonResetGraph, "&Reset Graph", 30, 200, 60, 14),

    dlg::Label("&Output gain\n(-25 to 25 dB)", 200, 4, 60, 18, SS_CENTER),
    dlg::ValueText(kTextOutputGain, 200, 24, 60, 18),
    dlg::Fader(kFaderOutputGain, 216, 44, 28, 90),

    dlg::Label("Attac&k (0 to 500 ms):", 270, 8, 110, 9),
    dlg::Edit(kEditAttack, 270, 20, 50, 12),
    dlg::Spinner(kSpinnerAttack, 321, 20, 10, 12),

    dlg::Label("R&elease (0 to 2,000 ms):", 270, 40, 110, 9),
    dlg::Edit(kEditRelease, 270, 52, 50, 12),
    dlg::Spinner(kSpinnerRelease, 321, 52, 10, 12),

    dlg::CheckBox(kCheckSyncStereo, "S&ync stereo gain", 270, 74, 110, 10),
    dlg::CheckBox(kCheckAutoGain, "Auto gain &compensate", 270, 88, 110, 10),

    dlg::Label("Threshol&d:", 200, 140, 50, 9),
    dlg::ValueText(kTextThreshold, 250, 140, 130, 9, SS_LEFT),
    dlg::Trackbar(kTrackbarThreshold, 200, 152, 180, 14),

    dlg::Label("Ra&tio:", 200, 172, 50, 9),
    dlg::ValueText(kTextRatio, 250, 172, 130, 9, SS_LEFT),
    dlg::Trackbar(kTrackbarRatio, 200, 184, 180, 14),
};

}  // namespace graphic_dynamics_ids

// The threshold and ratio bars end at 200 + 180 = 380 of 388, and the reset button at 200 + 14 =
// 214 of 220. Moving or resizing the graph means recomputing both rows of axis labels, since their
// positions are plain numbers that do not follow it. "TsEnvelope" must be a registered window
// class by the time this template is used.
inline constexpr rsrc::DialogTemplate kGraphicDynamicsDialogTemplate = dlg::MakeDialog(
    kGraphicDynamicsDialogId, kGraphicDynamicsName, 388, 220, graphic_dynamics_ids::kGraphicDynamicsControls);
