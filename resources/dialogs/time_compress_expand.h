// Dialog template 12, "Time Compress/Expand".
#pragma once

#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "resources/dialog_builder.h"

inline constexpr rsrc::ControlTemplate kTimeCompressExpandControls[] = {
    dlg::Label("&Mode:", 6, 8, 40, 9),
    dlg::Combo(412, 48, 6, 214, 120),

    dlg::ValueText(408, 6, 28, 120, 9, SS_LEFT),
    dlg::Edit(406, 6, 40, 90, 12),
    dlg::Spinner(407, 97, 40, 10, 12),
    dlg::ValueText(405, 112, 42, 60, 9, SS_LEFT),

    dlg::ValueText(409, 142, 28, 120, 9, SS_LEFT),
    dlg::ValueText(400, 142, 42, 120, 9, SS_LEFT),

    dlg::Label("Tempo:", 6, 62, 60, 9),
    dlg::ValueText(411, 70, 62, 70, 9, SS_LEFT),
    dlg::Label("Final tempo:", 142, 62, 60, 9),
    dlg::ValueText(410, 206, 62, 60, 9, SS_LEFT),

    dlg::CheckBox(1023, "Blend &edges with adjoining data", 6, 80, 160, 10),
};

inline constexpr rsrc::DialogTemplate kTimeCompressExpandDialogTemplate =
    dlg::MakeDialog(kTimeCompressExpandDialogId, kTimeCompressExpandName, 268, 98, kTimeCompressExpandControls);
