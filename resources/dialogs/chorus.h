// Dialog template 10, "Chorus".
#pragma once

#include "effects/modulation/chorus/chorus_ids.h"
#include "effects/modulation/chorus/chorus_params.h"
#include "resources/dialog_builder.h"

namespace chorus_ids {

// Builds the chorus dialog from three gain columns at the left, delay, feedback and modulation
// settings at the right, and a bottom row for depth and the attenuation frequency. The columns
// repeat every 64 units (6, 70, 134), and each fader is centred under its text, as in 70 + 30 = 86
// + 14 = 100. Trackbars show no number themselves, so a right-aligned value text sits above them
// and ends where the bar does: for the size, 306 + 30 = 204 + 132 = 336.
inline constexpr rsrc::ControlTemplate kChorusControls[] = {
    dlg::Label("&Input gain\n(-Inf. to 0 dB)", 6, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextInput, 6, 26, 60, 18),
    dlg::Fader(kFaderInput, 22, 46, 28, 100),

    dlg::Label("Dr&y out\n(-Inf. to 0 dB)", 70, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextDry, 70, 26, 60, 18),
    dlg::Fader(kFaderDry, 86, 46, 28, 100),

    dlg::Label("&Chorus out\n(-Inf. to 0 dB)", 134, 6, 60, 18, SS_CENTER),
    dlg::ValueText(kTextChorus, 134, 26, 60, 18),
    dlg::Fader(kFaderChorus, 150, 46, 28, 100),

    dlg::Label("Chorus si&ze (1 to 3):", 204, 6, 100, 9),
    dlg::ValueText(kTextSize, 306, 6, 30, 9, SS_RIGHT),
    dlg::Trackbar(kTrackbarSize, 204, 16, 132, 14),

    dlg::Label("&Feedback (0 to 100 %):", 204, 34, 100, 9),
    dlg::ValueText(kTextFeedback, 306, 34, 30, 9, SS_RIGHT),
    dlg::Trackbar(kTrackbarFeedback, 204, 44, 132, 14),

    dlg::CheckBox(kCheckInvert, "&Invert the chorus phase", 204, 62, 132, 10),

    dlg::Label("Chorus out &delay (0.1 to 100.0 ms):", 204, 78, 132, 9),
    dlg::Edit(kEditDelay, 204, 89, 60, 12),
    dlg::Spinner(kSpinnerDelay, 265, 89, 10, 12),

    dlg::Label("Modulation &rate (0.1 to 20.0 Hz):", 204, 106, 132, 9),
    dlg::Edit(kEditRate, 204, 117, 60, 12),
    dlg::Spinner(kSpinnerRate, 265, 117, 10, 12),

    dlg::Label("Modulation d&epth (1 to 100 %):", 6, 152, 130, 9),
    dlg::ValueText(kTextDepth, 136, 152, 30, 9, SS_RIGHT),
    dlg::Trackbar(kTrackbarDepth, 6, 162, 160, 14),

    dlg::CheckBox(kCheckAttenuate, "Attenuate frequencies ab&ove (100 to 10,000 Hz):", 176, 150, 165, 10),
    dlg::Edit(kEditAttenuateFrequency, 186, 163, 60, 12),
    dlg::Spinner(kSpinnerAttenuateFrequency, 247, 163, 10, 12),
};

}  // namespace chorus_ids

// The attenuation check box decides the width: 176 + 165 = 341 of 342, so a longer caption needs a
// wider dialog. The depth bar ends at 162 + 14 = 176 of 184.
inline constexpr rsrc::DialogTemplate kChorusDialogTemplate =
    dlg::MakeDialog(kChorusDialogId, kChorusName, 342, 184, chorus_ids::kChorusControls);
