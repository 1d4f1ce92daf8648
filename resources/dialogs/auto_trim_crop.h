// Dialog template 24, "Auto Trim/Crop".
#pragma once

#include "resources/dialog_builder.h"
#include "tools/auto_trim_crop/auto_trim_crop_params.h"

inline constexpr rsrc::ControlTemplate kAutoTrimCropControls[] = {
    dlg::Label("F&unction:", 6, 8, 34, 9),
    dlg::Combo(100, 42, 6, 170, 70),

    dlg::LabelText(110, "A&ttack threshold\n(-Inf. to 0 dB)", 6, 24, 70, 18),
    dlg::ValueText(108, 6, 42, 70, 18),
    dlg::Fader(104, 27, 62, 28, 100),

    dlg::LabelText(109, "&Release threshold\n(-Inf. to 0 dB)", 80, 24, 70, 18),
    dlg::ValueText(107, 80, 42, 70, 18),
    dlg::Fader(103, 101, 62, 28, 100),

    dlg::LabelText(111, "Fade &in (0 to 100 ms):", 156, 30, 64, 18, SS_LEFT),
    dlg::Edit(105, 156, 50, 36, 12),
    dlg::Spinner(101, 193, 50, 10, 12),
    dlg::LabelText(112, "Fade &out (0 to 100 ms):", 156, 70, 64, 18, SS_LEFT),
    dlg::Edit(106, 156, 90, 36, 12),
    dlg::Spinner(102, 193, 90, 10, 12),

    dlg::LabelText(115, "&Minimum inter-phrase silence (0.1 to 3.0 seconds):", 6, 170, 170, 9, SS_LEFT),
    dlg::Edit(114, 178, 168, 30, 12),
    dlg::Spinner(113, 209, 168, 10, 12),
    dlg::LabelText(118, "Minimum &length following loop end (0 to 48,000 samples):", 6, 186, 170, 9, SS_LEFT),
    dlg::Edit(117, 178, 184, 30, 12),
    dlg::Spinner(116, 209, 184, 10, 12),
};

inline constexpr rsrc::DialogTemplate kAutoTrimCropDialogTemplate =
    dlg::MakeDialog(kAutoTrimCropDialogId, kAutoTrimCropName, 224, 202, kAutoTrimCropControls);
