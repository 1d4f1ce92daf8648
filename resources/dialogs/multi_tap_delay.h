// Dialog template 13, "Multi-Tap Delay".
#pragma once

#include "effects/delay/multi_tap_delay/multi_tap_delay_ids.h"
#include "effects/delay/multi_tap_delay/multi_tap_delay_params.h"
#include "resources/dialog_builder.h"

namespace multitap_dlg {

// A label that the dialog addresses (to enable it or change its font).
constexpr rsrc::ControlTemplate NamedLabel(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                           DWORD align = SS_LEFT) {
  // The helper lives in this dialog's own namespace, so a source file can include this header
  // beside another dialog's NamedLabel without a clash. Being constexpr, it can fill the constant
  // table below. The alignment is joined to the common child style, and leaving it out gives
  // left-aligned text.
  return {"Static", text, id, dlg::kChild | align, x, y, cx, cy};
}

}  // namespace multitap_dlg

namespace multi_tap_delay_ids {

// Overall levels and modulation come first, then the "Taps" box with one set of delay, pan and
// gain controls for the eight radio buttons, and the graph to the right of the box. Tap n has the
// id kRadioFirstTap + n - 1 and the x position 56 + 20 * (n - 1), so tap 5 uses offset 4 and sits
// at 136. The gain scale follows the graph, which runs from 128 to 208: "100 %" starts at 128,
// "Gain" centres on 168 and "-100 %" ends at 208. No access key is used twice.
inline constexpr rsrc::ControlTemplate kMultiTapControls[] = {
    dlg::Label("&Input gain\n(-Inf. to 0 dB)", 4, 6, 44, 18, SS_CENTER),
    dlg::ValueText(kTextInput, 4, 26, 44, 18),
    dlg::Fader(kFaderInput, 12, 46, 28, 78),

    dlg::Label("Dr&y out\n(-Inf. to 0 dB)", 50, 6, 44, 18, SS_CENTER),
    dlg::ValueText(kTextDry, 50, 26, 44, 18),
    dlg::Fader(kFaderDry, 58, 46, 28, 78),

    dlg::Label("We&t out\n(-Inf. to 0 dB)", 96, 6, 44, 18, SS_CENTER),
    dlg::ValueText(kTextWet, 96, 26, 44, 18),
    dlg::Fader(kFaderWet, 104, 46, 28, 78),

    dlg::Label("Mod. &rate (0.1 to 10.0 Hz):", 148, 8, 110, 9),
    dlg::Edit(kEditRate, 262, 6, 40, 12),
    dlg::Spinner(kSpinRate, 303, 6, 10, 12),

    dlg::Label("M&od. depth (0 to 100 %):", 148, 24, 120, 9),
    dlg::Trackbar(kTrackDepth, 148, 34, 130, 14),
    dlg::ValueText(kTextDepth, 280, 36, 36, 9, SS_LEFT),

    dlg::Label("&Feedback (0 to 150 %):", 148, 52, 120, 9),
    dlg::Trackbar(kTrackFeedback, 148, 62, 130, 14),
    dlg::ValueText(kTextFeedback, 280, 64, 36, 9, SS_LEFT),

    dlg::Label("Nu&mber of taps (1 to 8):", 148, 80, 120, 9),
    dlg::Trackbar(kTrackTaps, 148, 90, 130, 14),
    dlg::ValueText(kTextTaps, 280, 92, 36, 9, SS_LEFT),

    dlg::CheckBox(kCheckLowpass, "&Lowpass start freq. (Hz):", 148, 110, 110, 10),
    dlg::Edit(kEditLowpass, 262, 109, 40, 12),
    dlg::Spinner(kSpinLowpass, 303, 109, 10, 12),

    dlg::GroupBox("Taps", 4, 128, 316, 128),
    dlg::Label("Current tap:", 10, 140, 44, 9),
    dlg::Radio(kRadioFirstTap, "&1", true, 56, 139, 20, 10),
    dlg::Radio(kRadioFirstTap + 1, "&2", false, 76, 139, 20, 10),
    dlg::Radio(kRadioFirstTap + 2, "&3", false, 96, 139, 20, 10),
    dlg::Radio(kRadioFirstTap + 3, "&4", false, 116, 139, 20, 10),
    dlg::Radio(kRadioFirstTap + 4, "&5", false, 136, 139, 20, 10),
    dlg::Radio(kRadioFirstTap + 5, "&6", false, 156, 139, 20, 10),
    dlg::Radio(kRadioFirstTap + 6, "&7", false, 176, 139, 20, 10),
    dlg::Radio(kRadioLastTap, "&8", false, 196, 139, 20, 10),

    dlg::Label("&Delay (1 to 2,500 ms):", 10, 156, 100, 9),
    dlg::Trackbar(kTrackDelay, 10, 166, 150, 14),
    dlg::ValueText(kTextDelay, 162, 168, 44, 9, SS_LEFT),

    multitap_dlg::NamedLabel(kLabelPan, "Pan:", 10, 188, 20, 9),
    multitap_dlg::NamedLabel(kLabelLeft, "L", 30, 188, 6, 9),
    dlg::Trackbar(kTrackPan, 38, 186, 110, 14),
    multitap_dlg::NamedLabel(kLabelRight, "R", 150, 188, 6, 9),
    dlg::ValueText(kTextPan, 162, 188, 44, 9, SS_LEFT),

    dlg::Label("&Gain\n(-100 to 100 %)", 214, 154, 56, 18, SS_CENTER),
    dlg::ValueText(kTextGain, 214, 174, 56, 9),
    dlg::Fader(kFaderGain, 228, 186, 28, 64),

    multitap_dlg::NamedLabel(kScaleTop, "100 %", 326, 128, 26, 8, SS_RIGHT),
    multitap_dlg::NamedLabel(kScaleName, "Gain", 326, 164, 26, 8, SS_RIGHT),
    multitap_dlg::NamedLabel(kScaleBottom, "-100 %", 326, 200, 26, 8, SS_RIGHT),
    dlg::HostStatic(kGraph, 354, 128, 150, 80),
    multitap_dlg::NamedLabel(kScaleZero, "0", 354, 210, 10, 8),

    dlg::Label("Graph resolution (D&elay ms):", 354, 226, 100, 9),
    dlg::Combo(kComboLength, 456, 224, 48, 60),
};

}  // namespace multi_tap_delay_ids

// The graph column ends at 456 + 48 = 504 of 510 and the tap box at 128 + 128 = 256 of 262,
// leaving six units on both sides. The length combo's height of 60 counts its opened list, so 224
// + 60 = 284 does not call for a taller dialog.
inline constexpr rsrc::DialogTemplate kMultiTapDialogTemplate =
    dlg::MakeDialog(kMultiTapDialogId, kMultiTapName, 510, 262, multi_tap_delay_ids::kMultiTapControls);
