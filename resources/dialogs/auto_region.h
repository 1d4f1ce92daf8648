// Dialog template 26, "Auto Region".
#pragma once

#include "resources/dialog_builder.h"
#include "tools/auto_region/auto_region_ids.h"
#include "tools/auto_region/auto_region_params.h"

namespace auto_region_ids {

// Describes the auto region dialog: three sensitivity and level faders on top, the beat settings
// below them, and a tempo option with its measure and beat fields at the bottom. The captions here
// carry ids, so dialog code can reach them as well as the inputs. The first two faders sit left of
// their column centre to leave room for "More" and "Less": the attack fader ends at 18 + 24 = 42
// and its text starts at 44. The level fader has no such text and is centred, 165 + 12 = 144 + 33
// = 177.
inline constexpr rsrc::ControlTemplate kAutoRegionControls[] = {
    dlg::LabelText(kLabelAttack, "Attac&k sensitivity\n(1 to 100 %)", 4, 4, 66, 18),
    dlg::LabelText(kTextAttack, "100 %", 4, 22, 66, 9),
    dlg::LabelText(kLabelAttackMore, "More", 44, 34, 26, 9, SS_LEFT),
    dlg::Fader(kFaderAttack, 18, 34, 24, 80),
    dlg::LabelText(kLabelAttackLess, "Less", 44, 106, 26, 9, SS_LEFT),

    dlg::LabelText(kLabelRelease, "&Release sensitivity\n(0.1 to 100.0 %)", 74, 4, 66, 18),
    dlg::LabelText(kTextRelease, "100.0 %", 74, 22, 66, 9),
    dlg::LabelText(kLabelReleaseMore, "More", 114, 34, 26, 9, SS_LEFT),
    dlg::Fader(kFaderRelease, 88, 34, 24, 80),
    dlg::LabelText(kLabelReleaseLess, "Less", 114, 106, 26, 9, SS_LEFT),

    dlg::LabelText(kLabelMinLevel, "Minimum le&vel\n(0.1 to 100.0 %)", 144, 4, 66, 18),
    dlg::LabelText(kTextMinLevel, "100.0 %", 144, 22, 66, 9),
    dlg::Fader(kFaderMinLevel, 165, 34, 24, 80),

    dlg::LabelText(kLabelMinBeat, "Minimum beat &duration (0.01 to 3 seconds):", 4, 120, 150, 9, SS_LEFT),
    dlg::Edit(kEditMinBeat, 156, 118, 40, 12),
    dlg::Spinner(kSpinnerMinBeat, 197, 118, 10, 12),
    dlg::CheckBox(kCheckReleasePoint, "Use release p&oint for end of region", 4, 134, 200, 10),

    dlg::CheckBox(kCheckTempo, "Build r&egions using the current tempo", 4, 148, 200, 10),
    dlg::LabelText(kLabelMeasures, "&Measures (0 to 100):", 14, 162, 80, 9, SS_LEFT),
    dlg::Edit(kEditMeasures, 14, 172, 40, 12),
    dlg::Spinner(kSpinnerMeasures, 55, 172, 10, 12),
    dlg::LabelText(kLabelBeats, "&Beats (0 to 100):", 110, 162, 80, 9, SS_LEFT),
    dlg::Edit(kEditBeats, 110, 172, 40, 12),
    dlg::Spinner(kSpinnerBeats, 151, 172, 10, 12),
};

}  // namespace auto_region_ids

// The level column ends at 144 + 66 = 210 of 214 and the bottom edits at 172 + 12 = 184 of 188, so
// a further row needs a taller dialog.
inline constexpr rsrc::DialogTemplate kAutoRegionDialogTemplate =
    dlg::MakeDialog(kAutoRegionDialogId, kAutoRegionName, 214, 188, auto_region_ids::kAutoRegionControls);
