// Dialog template 15, "Resample".
#pragma once

#include "effects/pitch/resample/resample_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kResampleControls[] = {
    dlg::Label("New sample &rate (2,000 to 60,000 Hz):", 8, 8, 150, 9),
    dlg::Edit(200, 8, 20, 60, 12),
    dlg::Spinner(100, 69, 20, 10, 12),

    dlg::CheckBox(102, "Apply an anti-alias &filter during resample", 8, 42, 180, 10),
    dlg::CheckBox(103, "S&et the sample rate only (do not resample)", 8, 56, 180, 10),
};

inline constexpr rsrc::DialogTemplate kResampleDialogTemplate =
    dlg::MakeDialog(kResampleDialogId, kResampleName, 200, 76, kResampleControls);
