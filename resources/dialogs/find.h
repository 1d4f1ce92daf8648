// Dialog template 25, "Find".
#pragma once

#include "resources/dialog_builder.h"
#include "tools/find/find_params.h"

inline constexpr rsrc::ControlTemplate kFindControls[] = {
    dlg::Label("&Find:", 6, 8, 30, 9),
    dlg::Combo(209, 38, 6, 120, 60),

    dlg::LabelText(208, "&Threshold slope\n(0.1 to 100.0 %)", 6, 26, 70, 18),  // rewritten by type
    dlg::ValueText(200, 6, 46, 70, 18),
    dlg::Fader(100, 26, 66, 28, 100),

    dlg::LabelText(205, "S&ensitivity\n(0 to 100)", 90, 26, 70, 18),
    dlg::ValueText(201, 90, 46, 70, 10),
    dlg::LabelText(206, "More", 130, 66, 30, 9, SS_LEFT),
    dlg::Fader(101, 106, 66, 28, 100),
    dlg::LabelText(207, "Less", 130, 157, 30, 9, SS_LEFT),
};

inline constexpr rsrc::DialogTemplate kFindDialogTemplate = dlg::MakeDialog(kFindDialogId, kFindName, 170, 172, kFindControls);
