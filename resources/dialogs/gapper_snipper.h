// Dialog template 17, "Gapper/Snipper".
#pragma once

#include "effects/time/gapper_snipper/gapper_snipper_ids.h"
#include "effects/time/gapper_snipper/gapper_snipper_params.h"
#include "resources/dialog_builder.h"

namespace gapper_snipper_ids {

// Arranges the gapper/snipper dialog from top to bottom: the function choice, event frequency and
// length, edge fade, and two result lines. The results carry ids and sample texts, "10:10:10:10"
// and "6,000 %", which stay visible until dialog code replaces them. Their captions have no ids
// and stay fixed. Radio captions are taken from kGapperFunctionNames, so its order must match the
// radio ids.
inline constexpr rsrc::ControlTemplate kGapperSnipperControls[] = {
    dlg::Label("&Function:", 8, 8, 60, 9),
    dlg::Radio(kRadioGapper, kGapperFunctionNames[0], true, 16, 20, 80, 10),
    dlg::Radio(kRadioSnipper, kGapperFunctionNames[1], false, 100, 20, 80, 10),

    dlg::Label("Fre&quency to gap/snip events (0.1 to 1,000 Hz):", 8, 40, 190, 9),
    dlg::Edit(kEditFrequency, 8, 52, 60, 12),
    dlg::Spinner(kSpinnerFrequency, 69, 52, 10, 12),

    dlg::Label("&Length of one event (.0001 to 1.0000 seconds):", 8, 72, 190, 9),
    dlg::Edit(kEditLength, 8, 84, 60, 12),
    dlg::Spinner(kSpinnerLength, 69, 84, 10, 12),

    dlg::Label("Fade &edges of each event by (0 to 50 %):", 8, 104, 160, 9),
    dlg::Trackbar(kTrackbarFade, 8, 116, 150, 14),
    dlg::ValueText(kTextFade, 162, 118, 36, 9),

    dlg::Label("Final length:", 8, 140, 80, 9),
    dlg::LabelText(kFinalLength, "10:10:10:10", 90, 140, 100, 9, SS_LEFT),
    dlg::Label("Percent of original:", 8, 152, 80, 9),
    dlg::LabelText(kFinalPercent, "6,000 %", 90, 152, 100, 9, SS_LEFT),
};

}  // namespace gapper_snipper_ids

// The fade value ends at 162 + 36 = 198 of 206, and the last result line at 152 + 9 = 161 of 168.
inline constexpr rsrc::DialogTemplate kGapperSnipperDialogTemplate =
    dlg::MakeDialog(kGapperSnipperDialogId, kGapperSnipperName, 206, 168, gapper_snipper_ids::kGapperSnipperControls);
