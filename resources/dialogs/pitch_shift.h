// Dialog template 14, "Pitch Shift".
#pragma once

#include "effects/pitch/pitch_shift/pitch_shift_ids.h"
#include "effects/pitch/pitch_shift/pitch_shift_params.h"
#include "resources/dialog_builder.h"

namespace pitch_shift_ids {

// Lists the pitch shift controls: semitones and cents, the anti-alias and duration options, and
// two result texts. The mode row and the edge blending box are indented to 20 to show that they
// belong to the "Preserve duration" box at 8. The ratio and length values have ids but are given
// no text here, so dialog code has to supply it.
inline constexpr rsrc::ControlTemplate kPitchShiftControls[] = {
    dlg::LabelText(kLabelSemitones, "Se&mitones to shift pitch by (-50 to 50):", 8, 8, 160, 9, SS_LEFT),
    dlg::Edit(kEditSemitones, 172, 6, 40, 12),
    dlg::Spinner(kSpinnerSemitones, 213, 6, 10, 12),
    dlg::Label("&Cents to shift pitch by (-100.0 to 100.0):", 8, 26, 160, 9),
    dlg::Edit(kEditCents, 172, 24, 40, 12),
    dlg::Spinner(kSpinnerCents, 213, 24, 10, 12),

    dlg::CheckBox(kCheckAntiAlias, "Apply an anti-alias &filter during pitch shift", 8, 44, 200, 10),
    dlg::CheckBox(kCheckPreserve, "Preserve &duration", 8, 58, 120, 10),
    dlg::LabelText(kLabelMode, "&Mode:", 20, 74, 30, 9, SS_LEFT),
    dlg::Combo(kComboMode, 52, 72, 188, 120),
    dlg::CheckBox(kCheckBlendEdges, "Blend &edges with adjoining data", 20, 90, 160, 10),

    dlg::Label("Transposition ratio:", 8, 108, 80, 9),
    dlg::ValueText(kTextRatio, 90, 108, 60, 9, SS_LEFT),
    dlg::Label("Final length:", 8, 120, 80, 9),
    dlg::ValueText(kTextLength, 90, 120, 100, 9, SS_LEFT),
};

}  // namespace pitch_shift_ids

// The mode combo reaches 52 + 188 = 240 of 248. Its height of 120 counts the opened list and may
// pass the dialog's 134.
inline constexpr rsrc::DialogTemplate kPitchShiftDialogTemplate =
    dlg::MakeDialog(kPitchShiftDialogId, kPitchShiftName, 248, 134, pitch_shift_ids::kPitchShiftControls);
