// Dialog template 13, "Multi-Tap Delay".
#pragma once

#include "effects/delay/multi_tap_delay/multi_tap_delay_params.h"
#include "resources/dialog_builder.h"

namespace multitap_dlg {

// A label that the dialog addresses (to enable it or change its font).
constexpr rsrc::ControlTemplate NamedLabel(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                           DWORD align = SS_LEFT) {
  return {"Static", text, id, dlg::kChild | align, x, y, cx, cy};
}

}  // namespace multitap_dlg

inline constexpr rsrc::ControlTemplate kMultiTapControls[] = {
    dlg::Label("&Input gain\n(-Inf. to 0 dB)", 4, 6, 44, 18, SS_CENTER),
    dlg::ValueText(201, 4, 26, 44, 18),
    dlg::Fader(101, 12, 46, 28, 96),

    dlg::Label("Dr&y out\n(-Inf. to 0 dB)", 50, 6, 44, 18, SS_CENTER),
    dlg::ValueText(203, 50, 26, 44, 18),
    dlg::Fader(103, 58, 46, 28, 96),

    dlg::Label("We&t out\n(-Inf. to 0 dB)", 96, 6, 44, 18, SS_CENTER),
    dlg::ValueText(202, 96, 26, 44, 18),
    dlg::Fader(102, 104, 46, 28, 96),

    dlg::Label("Mod. &rate (0.1 to 10.0 Hz):", 148, 8, 110, 9),
    dlg::Edit(214, 262, 6, 40, 12),
    dlg::Spinner(114, 303, 6, 10, 12),

    dlg::Label("M&od. depth (0 to 100 %):", 148, 24, 120, 9),
    dlg::Trackbar(113, 148, 34, 130, 14),
    dlg::ValueText(213, 280, 36, 36, 9, SS_LEFT),

    dlg::Label("&Feedback (0 to 150 %):", 148, 52, 120, 9),
    dlg::Trackbar(100, 148, 62, 130, 14),
    dlg::ValueText(200, 280, 64, 36, 9, SS_LEFT),

    dlg::Label("Nu&mber of taps (1 to 8):", 148, 80, 120, 9),
    dlg::Trackbar(104, 148, 90, 130, 14),
    dlg::ValueText(204, 280, 92, 36, 9, SS_LEFT),

    dlg::CheckBox(107, "&Lowpass start freq. (Hz):", 148, 110, 110, 10),
    dlg::Edit(105, 262, 109, 40, 12),
    dlg::Spinner(106, 303, 109, 10, 12),

    dlg::GroupBox("Taps", 4, 128, 316, 128),
    dlg::Label("Current tap:", 10, 140, 44, 9),
    dlg::Radio(300, "&1", true, 56, 139, 20, 10),
    dlg::Radio(301, "&2", false, 76, 139, 20, 10),
    dlg::Radio(302, "&3", false, 96, 139, 20, 10),
    dlg::Radio(303, "&4", false, 116, 139, 20, 10),
    dlg::Radio(304, "&5", false, 136, 139, 20, 10),
    dlg::Radio(305, "&6", false, 156, 139, 20, 10),
    dlg::Radio(306, "&7", false, 176, 139, 20, 10),
    dlg::Radio(307, "&8", false, 196, 139, 20, 10),

    dlg::Label("&Delay (1 to 2,500 ms):", 10, 156, 100, 9),
    dlg::Trackbar(110, 10, 166, 150, 14),
    dlg::ValueText(210, 162, 168, 44, 9, SS_LEFT),

    multitap_dlg::NamedLabel(215, "Pan:", 10, 188, 20, 9),
    multitap_dlg::NamedLabel(217, "L", 30, 188, 6, 9),
    dlg::Trackbar(112, 38, 186, 110, 14),
    multitap_dlg::NamedLabel(216, "R", 150, 188, 6, 9),
    dlg::ValueText(212, 162, 188, 44, 9, SS_LEFT),

    dlg::Label("&Gain\n(-100 to 100 %)", 214, 154, 56, 18, SS_CENTER),
    dlg::ValueText(211, 214, 174, 56, 9),
    dlg::Fader(111, 228, 186, 28, 64),

    multitap_dlg::NamedLabel(220, "100 %", 326, 128, 26, 8, SS_RIGHT),
    multitap_dlg::NamedLabel(221, "Gain", 326, 164, 26, 8, SS_RIGHT),
    multitap_dlg::NamedLabel(222, "-100 %", 326, 200, 26, 8, SS_RIGHT),
    dlg::HostStatic(310, 354, 128, 150, 80),
    multitap_dlg::NamedLabel(223, "0", 354, 210, 10, 8),

    dlg::Label("Graph resolution (D&elay ms):", 354, 226, 100, 9),
    dlg::Combo(311, 456, 224, 48, 60),
};

inline constexpr rsrc::DialogTemplate kMultiTapDialogTemplate =
    dlg::MakeDialog(kMultiTapDialogId, kMultiTapName, 510, 262, kMultiTapControls);
