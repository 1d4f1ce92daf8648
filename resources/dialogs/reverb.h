// Dialog template 28, "Reverb".
#pragma once

#include "effects/delay/reverb/reverb_ids.h"
#include "effects/delay/reverb/reverb_params.h"
#include "resources/dialog_builder.h"

namespace reverb_ids {

// Lays out the controls of the Reverb dialog as a constant table and wraps it in the template that
// resources/directory.cpp copies into kDialogs. Captions stand before the controls they name
// because, by Windows dialog convention, a caption's & key goes to the next control that can take
// the focus. The fader columns are 56 units apart, each 28-wide fader set 12 in to centre it under
// its 52-wide text. Ranges in the captions are only text; no limits are passed here.
inline constexpr rsrc::ControlTemplate kReverbControls[] = {
    dlg::Label("&Reverberation mode:", 6, 8, 80, 9),
    dlg::Combo(kComboMode, 88, 6, 110, 120),

    dlg::Label("&Dry out\n(-Inf. to 0 dB)", 6, 26, 52, 18, SS_CENTER),
    dlg::ValueText(kTextDry, 6, 46, 52, 18),
    dlg::Fader(kFaderDry, 18, 66, 28, 96),

    dlg::Label("Re&verb out\n(-Inf. to 0 dB)", 62, 26, 52, 18, SS_CENTER),
    dlg::ValueText(kTextReverb, 62, 46, 52, 18),
    dlg::Fader(kFaderReverb, 74, 66, 28, 96),

    dlg::Label("&Early out\n(-Inf. to 0 dB)", 118, 26, 52, 18, SS_CENTER),
    dlg::ValueText(kTextEarly, 118, 46, 52, 18),
    dlg::Fader(kFaderEarly, 130, 66, 28, 96),

    dlg::Label("Early re&flections style:", 180, 28, 100, 9),
    dlg::Combo(kComboStyle, 180, 38, 120, 120),

    dlg::Label("De&cay time (0.5 to 5.0 secs):", 180, 58, 120, 9),
    dlg::Trackbar(kTrackDecay, 180, 68, 120, 14),
    dlg::ValueText(kTextDecay, 302, 70, 30, 9, SS_LEFT),

    dlg::Label("Pre-dela&y (Off to 200 ms):", 180, 88, 120, 9),
    dlg::Trackbar(kTrackPreDelay, 180, 98, 120, 14),
    dlg::ValueText(kTextPreDelay, 302, 100, 30, 9, SS_LEFT),

    dlg::CheckBox(kCheckLowCut, "Attenuate bass frequencies belo&w (10 to 5,000 Hz):", 6, 170, 200, 10),
    dlg::Edit(kEditLowCut, 210, 169, 40, 12),
    dlg::Spinner(kSpinLowCut, 251, 169, 10, 12),

    dlg::CheckBox(kCheckHighCut, "Attenuate high frequencies ab&ove (100 to 15,000 Hz):", 6, 186, 200, 10),
    dlg::Edit(kEditHighCut, 210, 185, 40, 12),
    dlg::Spinner(kSpinHighCut, 251, 185, 10, 12),
};

}  // namespace reverb_ids

// The box must hold the whole table: the decay value ends at 302 + 30 = 332 of 340 across, and the
// high-cut edit at 185 + 12 = 197 of 204 down.
inline constexpr rsrc::DialogTemplate kReverbDialogTemplate =
    dlg::MakeDialog(kReverbDialogId, kReverbName, 340, 204, reverb_ids::kReverbControls);
