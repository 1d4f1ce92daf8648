// Dialog template 29, "Multi-Band Dynamics".
#pragma once

#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_params.h"
#include "resources/dialog_builder.h"

namespace multiband_dlg {

// A label that the dialog addresses (its font, text or enabling).
constexpr rsrc::ControlTemplate NamedLabel(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                           DWORD align = SS_LEFT) {
  return {"Static", text, id, dlg::kChild | align, x, y, cx, cy};
}

}  // namespace multiband_dlg

inline constexpr rsrc::ControlTemplate kMultiBandControls[] = {
    dlg::Label("Output ga&in\n(-25 to 25 dB)", 4, 6, 56, 18, SS_CENTER),
    dlg::ValueText(202, 4, 26, 56, 18),
    dlg::Fader(102, 18, 46, 28, 110),

    dlg::Label("Number &of bands (1 to 4):", 68, 8, 100, 9),
    dlg::Trackbar(104, 68, 18, 90, 14),
    dlg::ValueText(204, 160, 20, 16, 9, SS_LEFT),
    dlg::CheckBox(107, "Syn&c stereo channels", 190, 8, 100, 10),

    dlg::GroupBox("Band", 64, 38, 330, 168),
    dlg::Radio(1010, "&1", true, 72, 50, 20, 10),
    dlg::Radio(1011, "&2", false, 94, 50, 20, 10),
    dlg::Radio(1012, "&3", false, 116, 50, 20, 10),
    dlg::Radio(1013, "&4", false, 138, 50, 20, 10),
    dlg::Combo(300, 170, 48, 70, 60),

    dlg::Label("Threshol&d\n(-Inf. to 0 dB)", 70, 66, 56, 18, SS_CENTER),
    dlg::ValueText(211, 70, 86, 56, 18),
    dlg::Fader(101, 84, 106, 28, 96),

    dlg::Label("&Gain:\n(-25 to 25 dB)", 130, 66, 56, 18, SS_CENTER),
    dlg::ValueText(117, 130, 86, 56, 18),
    dlg::Fader(116, 144, 106, 28, 96),

    multiband_dlg::NamedLabel(118, "Center (H&z):", 250, 50, 60, 9),
    dlg::Edit(114, 312, 48, 50, 12),
    dlg::Spinner(115, 363, 48, 10, 12),

    dlg::Label("A&mount (1:1 to 50:1):", 196, 68, 100, 9),
    dlg::Trackbar(111, 196, 78, 150, 14),
    dlg::ValueText(210, 348, 80, 40, 9, SS_LEFT),

    multiband_dlg::NamedLabel(214, "&Width:\n(0.3 to 3.0 oct.)", 196, 98, 100, 18),
    dlg::Trackbar(113, 196, 116, 150, 14),
    dlg::ValueText(212, 348, 118, 40, 9, SS_LEFT),

    dlg::Label("Attac&k time (ms):", 196, 138, 80, 9),
    dlg::Edit(109, 280, 136, 50, 12),
    dlg::Spinner(110, 331, 136, 10, 12),

    dlg::Label("&Release time (ms):", 196, 156, 80, 9),
    dlg::Edit(105, 280, 154, 50, 12),
    dlg::Spinner(106, 331, 154, 10, 12),

    dlg::CheckBox(108, "Appl&y to all", 4, 214, 60, 10),
    dlg::PushButton(213, "G&et Thresh.", 4, 230, 60, 14),

    dlg::HostStatic(215, 90, 214, 300, 60),
    multiband_dlg::NamedLabel(350, "20", 88, 276, 14, 8),
    multiband_dlg::NamedLabel(351, "50", 124, 276, 14, 8),
    multiband_dlg::NamedLabel(352, "100", 150, 276, 14, 8),
    multiband_dlg::NamedLabel(353, "200", 180, 276, 14, 8),
    multiband_dlg::NamedLabel(354, "500", 220, 276, 14, 8),
    multiband_dlg::NamedLabel(355, "1k", 250, 276, 14, 8),
    multiband_dlg::NamedLabel(356, "2k", 280, 276, 14, 8),
    multiband_dlg::NamedLabel(357, "5k", 320, 276, 14, 8),
    multiband_dlg::NamedLabel(358, "10k", 350, 276, 14, 8),
    multiband_dlg::NamedLabel(359, "20k", 378, 276, 14, 8),
    multiband_dlg::NamedLabel(360, "dB 0", 66, 214, 22, 8, SS_RIGHT),
    multiband_dlg::NamedLabel(361, "-30", 66, 240, 22, 8, SS_RIGHT),
    multiband_dlg::NamedLabel(362, "-60", 66, 266, 22, 8, SS_RIGHT),
    multiband_dlg::NamedLabel(363, "Hz", 378, 284, 14, 8),
};

inline constexpr rsrc::DialogTemplate kMultiBandDialogTemplate =
    dlg::MakeDialog(kMultiBandDialogId, "Multi-Band Dynamics", 400, 294, kMultiBandControls);
