// Dialog template 25, "Find".
#pragma once

#include "resources/dialog_builder.h"
#include "tools/find/find_ids.h"
#include "tools/find/find_params.h"

namespace find_ids {

// Sets out the find dialog: a list of types above a threshold fader and a sensitivity fader. The
// sensitivity fader ends at 106 + 28 = 134, leaving room for "More" and "Less" at 136. "Less" is
// placed so that both end at 166: 157 + 9 and 66 + 100.
inline constexpr rsrc::ControlTemplate kFindControls[] = {
    dlg::Label("&Find:", 6, 8, 30, 9),
    dlg::Combo(kComboType, 38, 6, 120, 60),

    dlg::LabelText(kLabelThreshold, "&Threshold slope\n(0.1 to 100.0 %)", 6, 26, 70, 18),  // rewritten by type
    dlg::ValueText(kTextThreshold, 6, 46, 70, 18),
    dlg::Fader(kFaderThreshold, 26, 66, 28, 100),

    dlg::LabelText(kLabelSensitivity, "S&ensitivity\n(0 to 100)", 90, 26, 70, 18),
    dlg::ValueText(kTextSensitivity, 90, 46, 70, 10),
    dlg::LabelText(kLabelMore, "More", 136, 66, 30, 9, SS_LEFT),
    dlg::Fader(kFaderSensitivity, 106, 66, 28, 100),
    dlg::LabelText(kLabelLess, "Less", 136, 157, 30, 9, SS_LEFT),
};

}  // namespace find_ids

// The contents reach 166 both across and down.
inline constexpr rsrc::DialogTemplate kFindDialogTemplate =
    dlg::MakeDialog(kFindDialogId, kFindName, 170, 172, find_ids::kFindControls);
