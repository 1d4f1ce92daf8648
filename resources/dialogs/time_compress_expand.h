// Dialog template 12, "Time Compress/Expand".
#pragma once

#include "effects/time/time_compress_expand/time_compress_expand_ids.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "resources/dialog_builder.h"

namespace time_compress_expand_ids {

// Lays out the controls of the Time Compress/Expand dialog and wraps them in its template. The two
// length captions are value texts with ids rather than fixed labels, so their wording has to be
// set at run time. Only the final length can be typed; the original length and both tempos are
// display texts.
inline constexpr rsrc::ControlTemplate kTimeCompressExpandControls[] = {
    dlg::Label("&Mode:", 6, 8, 40, 9),
    dlg::Combo(kComboMode, 48, 6, 214, 120),

    dlg::ValueText(kLabelFinalLength, 6, 28, 120, 9, SS_LEFT),
    dlg::Edit(kEditFinalLength, 6, 40, 90, 12),
    dlg::Spinner(kSpinnerFinalLength, 97, 40, 10, 12),
    dlg::ValueText(kTextPercent, 112, 42, 36, 9, SS_LEFT),

    dlg::ValueText(kLabelOriginalLength, 148, 28, 114, 9, SS_LEFT),
    dlg::ValueText(kTextOriginalLength, 148, 42, 114, 9, SS_LEFT),

    dlg::Label("Tempo:", 6, 62, 60, 9),
    dlg::ValueText(kTextTempo, 70, 62, 70, 9, SS_LEFT),
    dlg::Label("Final tempo:", 148, 62, 56, 9),
    dlg::ValueText(kTextFinalTempo, 206, 62, 60, 9, SS_LEFT),

    dlg::CheckBox(kCheckBlendEdges, "Blend &edges with adjoining data", 6, 80, 160, 10),
};

}  // namespace time_compress_expand_ids

// The right margin is tight: the final tempo ends at 206 + 60 = 266 of 268, so longer text needs a
// wider box.
inline constexpr rsrc::DialogTemplate kTimeCompressExpandDialogTemplate =
    dlg::MakeDialog(kTimeCompressExpandDialogId, kTimeCompressExpandName, 268, 98,
                    time_compress_expand_ids::kTimeCompressExpandControls);
