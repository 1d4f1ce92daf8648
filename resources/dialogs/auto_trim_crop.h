// Dialog template 24, "Auto Trim/Crop".
#pragma once

#include "resources/dialog_builder.h"
#include "tools/auto_trim_crop/auto_trim_crop_ids.h"
#include "tools/auto_trim_crop/auto_trim_crop_params.h"

namespace auto_trim_crop_ids {

// Defines the trim/crop dialog: a function list, two threshold faders, two fade times and two
// length fields. Ranges such as "0 to 100 ms" are only caption text; no entry passes a limit to
// its control, so a changed limit must be changed here too. The combo's height of 70 counts its
// opened list, as Windows drop-downs do, which is why it may overlap the rows below. Edits start
// two units above their captions to line up the text, as with 168 against 170.
inline constexpr rsrc::ControlTemplate kAutoTrimCropControls[] = {
    dlg::Label("F&unction:", 6, 8, 34, 9),
    dlg::Combo(kComboFunction, 42, 6, 170, 70),

    dlg::LabelText(kLabelAttack, "A&ttack threshold\n(-Inf. to 0 dB)", 6, 24, 70, 18),
    dlg::ValueText(kTextAttack, 6, 42, 70, 18),
    dlg::Fader(kFaderAttack, 27, 62, 28, 100),

    dlg::LabelText(kLabelRelease, "&Release threshold\n(-Inf. to 0 dB)", 80, 24, 70, 18),
    dlg::ValueText(kTextRelease, 80, 42, 70, 18),
    dlg::Fader(kFaderRelease, 101, 62, 28, 100),

    dlg::LabelText(kLabelFadeIn, "Fade &in (0 to 100 ms):", 156, 30, 64, 18, SS_LEFT),
    dlg::Edit(kEditFadeIn, 156, 50, 36, 12),
    dlg::Spinner(kSpinnerFadeIn, 193, 50, 10, 12),
    dlg::LabelText(kLabelFadeOut, "Fade &out (0 to 100 ms):", 156, 70, 64, 18, SS_LEFT),
    dlg::Edit(kEditFadeOut, 156, 90, 36, 12),
    dlg::Spinner(kSpinnerFadeOut, 193, 90, 10, 12),

    dlg::LabelText(kLabelSilence, "&Minimum inter-phrase silence (0.1 to 3.0 seconds):", 6, 170, 170, 9, SS_LEFT),
    dlg::Edit(kEditSilence, 178, 168, 30, 12),
    dlg::Spinner(kSpinnerSilence, 209, 168, 10, 12),
    dlg::LabelText(kLabelTail, "Minimum &length following loop end (0 to 48,000 samples):", 6, 186, 170, 16, SS_LEFT),
    dlg::Edit(kEditTail, 178, 184, 30, 12),
    dlg::Spinner(kSpinnerTail, 209, 184, 10, 12),
};

}  // namespace auto_trim_crop_ids

// The tail caption is 16 high so that its long text can wrap, and it ends at 186 + 16 = 202,
// exactly the dialog's height.
inline constexpr rsrc::DialogTemplate kAutoTrimCropDialogTemplate =
    dlg::MakeDialog(kAutoTrimCropDialogId, kAutoTrimCropName, 224, 202, auto_trim_crop_ids::kAutoTrimCropControls);
