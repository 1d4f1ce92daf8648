// Dialog template 19, "Vibrato".
#pragma once

#include "effects/modulation/vibrato/vibrato_ids.h"
#include "effects/modulation/vibrato/vibrato_params.h"
#include "resources/dialog_builder.h"

namespace vibrato_ids {

// Lays out the controls of the Vibrato dialog, a typed rate with a spinner and a depth on a
// trackbar, and wraps them in its template. The depth text is right-aligned to end at 176, level
// with the trackbar below it.
inline constexpr rsrc::ControlTemplate kVibratoControls[] = {
    dlg::Label("&Modulation rate (0.1 to 1,000 Hz):", 6, 6, 150, 9),
    dlg::Edit(kEditRate, 6, 17, 60, 12),
    dlg::Spinner(kSpinnerRate, 67, 17, 10, 12),

    dlg::Label("Modulation &depth (0.1 to 100.0 %):", 6, 38, 130, 9),
    dlg::ValueText(kTextDepth, 136, 38, 40, 9, SS_RIGHT),
    dlg::Trackbar(kTrackbarDepth, 6, 48, 170, 14),

    dlg::CheckBox(kCheckTrim, "&Trim the end if a change of duration occurs", 6, 70, 170, 10),
};

}  // namespace vibrato_ids

// The controls end at 176 across and 80 down, which leaves 8 units on both sides.
inline constexpr rsrc::DialogTemplate kVibratoDialogTemplate =
    dlg::MakeDialog(kVibratoDialogId, kVibratoName, 184, 88, vibrato_ids::kVibratoControls);
