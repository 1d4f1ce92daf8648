// Dialog template 30, "Normalize".
#pragma once

#include "effects/dynamics/normalize/normalize_ids.h"
#include "effects/dynamics/normalize/normalize_params.h"
#include "resources/dialog_builder.h"

namespace normalize_ids {

// Forms the normalize dialog from a peak or RMS choice, a target fader, a box of scan settings and
// a scan button with its results. Some captions and the box take ids as offsets from
// kRmsControlsFirst; look for a free value in the ids header before adding one. The clipping
// caption has the id kRmsControlsLast although it lies below the box, which ends at 34 + 112 =
// 146. "Peak:" and "RMS:" are one two-line label, so the levels text needs its two lines in that
// order.
inline constexpr rsrc::ControlTemplate kNormalizeControls[] = {
    dlg::Radio(kRadioPeak, kNormalizeModeNames[0], true, 6, 6, 90, 10),
    dlg::Radio(kRadioRms, kNormalizeModeNames[1], false, 6, 18, 130, 10),

    dlg::Label("Normali&ze to\n(-60 to 0 dB)", 6, 34, 70, 18, SS_CENTER),
    dlg::ValueText(kTextTarget, 6, 54, 70, 18),
    dlg::Fader(kFaderTarget, 27, 74, 28, 100),

    dlg::GroupBox("Scan settings", 84, 34, 196, 112, kRmsControlsFirst + 3),
    dlg::LabelText(kRmsControlsFirst + 4, "Ignore belo&w\n(-Inf. to 0 dB)", 90, 46, 70, 18),
    dlg::ValueText(kTextIgnoreBelow, 90, 66, 70, 18),
    dlg::Fader(kFaderIgnoreBelow, 111, 86, 28, 56),
    dlg::LabelText(kRmsControlsFirst + 5, "A&ttack time (1 to 500 ms):", 166, 50, 110, 9, SS_LEFT),
    dlg::Edit(kEditAttack, 166, 62, 50, 12),
    dlg::Spinner(kSpinnerAttack, 217, 62, 10, 12),
    dlg::LabelText(kRmsControlsFirst + 11, "R&elease time (1 to 500 ms):", 166, 82, 110, 9, SS_LEFT),
    dlg::Edit(kEditRelease, 166, 94, 50, 12),
    dlg::Spinner(kSpinnerRelease, 217, 94, 10, 12),
    dlg::CheckBox(kCheckEqualLoudness, "Use equal l&oudness contour", 166, 116, 110, 10),

    dlg::PushButton(kButtonScan, "Scan &Levels", 6, 180, 70, 14),
    dlg::Label("Peak:\nRMS:", 84, 180, 30, 18),
    dlg::ValueText(kTextLevels, 116, 180, 70, 18, SS_LEFT),
    dlg::LabelText(kRmsControlsLast, "If &clipping occurs:", 84, 152, 70, 9, SS_LEFT),
    dlg::Combo(kComboClipping, 156, 150, 124, 60),
    dlg::CheckBox(kCheckUseScan, "Use current scan le&vel (do not scan selection)", 6, 202, 220, 10),
};

}  // namespace normalize_ids

// The scan box ends at 84 + 196 = 280 of 286, and the last check box at 202 + 10 = 212 of 218.
inline constexpr rsrc::DialogTemplate kNormalizeDialogTemplate =
    dlg::MakeDialog(kNormalizeDialogId, kNormalizeName, 286, 218, normalize_ids::kNormalizeControls);
