// Dialog template 15, "Resample".
#pragma once

#include "effects/pitch/resample/resample_ids.h"
#include "effects/pitch/resample/resample_params.h"
#include "resources/dialog_builder.h"

namespace resample_ids {

// Holds the few controls of the resample dialog: a sample rate that is typed or stepped, and two
// check boxes. The range in the caption is plain text and sets no limit on the edit or spinner.
inline constexpr rsrc::ControlTemplate kResampleControls[] = {
    dlg::Label("New sample &rate (2,000 to 60,000 Hz):", 8, 8, 150, 9),
    dlg::Edit(kEditRate, 8, 20, 60, 12),
    dlg::Spinner(kSpinnerRate, 69, 20, 10, 12),

    dlg::CheckBox(kCheckAntiAlias, "Apply an anti-alias &filter during resample", 8, 42, 180, 10),
    dlg::CheckBox(kCheckRateOnly, "S&et the sample rate only (do not resample)", 8, 56, 180, 10),
};

}  // namespace resample_ids

// The last check box ends at 56 + 10 = 66 of 76.
inline constexpr rsrc::DialogTemplate kResampleDialogTemplate =
    dlg::MakeDialog(kResampleDialogId, kResampleName, 200, 76, resample_ids::kResampleControls);
