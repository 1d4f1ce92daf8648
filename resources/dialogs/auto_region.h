// Dialog template 26, "Auto Region".
#pragma once

#include "resources/dialog_builder.h"
#include "tools/auto_region/auto_region_params.h"

inline constexpr rsrc::ControlTemplate kAutoRegionControls[] = {
    dlg::LabelText(302, "Attac&k sensitivity\n(1 to 100 %)", 4, 4, 66, 18),
    dlg::LabelText(203, "100 %", 4, 22, 66, 9),
    dlg::LabelText(250, "More", 44, 34, 26, 9, SS_LEFT),
    dlg::Fader(103, 18, 34, 24, 80),
    dlg::LabelText(251, "Less", 44, 106, 26, 9, SS_LEFT),

    dlg::LabelText(301, "&Release sensitivity\n(0.1 to 100.0 %)", 74, 4, 66, 18),
    dlg::LabelText(202, "100.0 %", 74, 22, 66, 9),
    dlg::LabelText(252, "More", 114, 34, 26, 9, SS_LEFT),
    dlg::Fader(102, 88, 34, 24, 80),
    dlg::LabelText(253, "Less", 114, 106, 26, 9, SS_LEFT),

    dlg::LabelText(303, "Minimum le&vel\n(0.1 to 100.0 %)", 144, 4, 66, 18),
    dlg::LabelText(204, "100.0 %", 144, 22, 66, 9),
    dlg::Fader(104, 165, 34, 24, 80),

    dlg::LabelText(300, "Minimum beat &duration (0.01 to 3 seconds):", 4, 120, 150, 9, SS_LEFT),
    dlg::Edit(201, 156, 118, 40, 12),
    dlg::Spinner(101, 197, 118, 10, 12),
    dlg::CheckBox(210, "Use release p&oint for end of region", 4, 134, 200, 10),

    dlg::CheckBox(209, "Build r&egions using the current tempo", 4, 148, 200, 10),
    dlg::LabelText(306, "&Measures (0 to 100):", 14, 162, 80, 9, SS_LEFT),
    dlg::Edit(206, 14, 172, 40, 12),
    dlg::Spinner(208, 55, 172, 10, 12),
    dlg::LabelText(304, "&Beats (0 to 100):", 110, 162, 80, 9, SS_LEFT),
    dlg::Edit(205, 110, 172, 40, 12),
    dlg::Spinner(207, 151, 172, 10, 12),
};

inline constexpr rsrc::DialogTemplate kAutoRegionDialogTemplate =
    dlg::MakeDialog(kAutoRegionDialogId, kAutoRegionName, 214, 188, kAutoRegionControls);
