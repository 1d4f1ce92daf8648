// Dialog template 29, "Multi-Band Dynamics".
#pragma once

#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_ids.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_params.h"
#include "resources/dialog_builder.h"

namespace multiband_dlg {

// A label that the dialog addresses (its font, text or enabling).
constexpr rsrc::ControlTemplate NamedLabel(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                           DWORD align = SS_LEFT) {
  // Fields go in the order class, text, id, style, position, size. Pass just one alignment: the
  // SS_ alignments are numbered values, not independent bits, so SS_CENTER | SS_RIGHT (1 | 2)
  // would give 3, which is SS_ICON.
  return {"Static", text, id, dlg::kChild | align, x, y, cx, cy};
}

}  // namespace multiband_dlg

namespace multi_band_dynamics_ids {

// The box at 64, 38 spans to 394 across and 206 down and holds a single set of band controls,
// shared by the four radio buttons. Band n has the id kRadioFirstBand + n - 1, with kRadioLastBand
// for band 4. No access key occurs twice in this table, so check the letters before adding a
// caption. The frequency labels are spaced logarithmically, about 100 units per decade: 200 is at
// 180, 2k at 280 and 20k at 378. The dB labels step by 26 units, which centres "-30" on 244, the
// middle of the graph (214 + 30).
inline constexpr rsrc::ControlTemplate kMultiBandControls[] = {
    dlg::Label("Output ga&in\n(-25 to 25 dB)", 4, 6, 56, 18, SS_CENTER),
    dlg::ValueText(kTextOutputGain, 4, 26, 56, 18),
    dlg::Fader(kFaderOutputGain, 18, 46, 28, 110),

    dlg::Label("Number &of bands (1 to 4):", 68, 8, 100, 9),
    dlg::Trackbar(kTrackBands, 68, 18, 90, 14),
    dlg::ValueText(kTextBands, 160, 20, 16, 9, SS_LEFT),
    dlg::CheckBox(kCheckSync, "Syn&c stereo channels", 190, 8, 100, 10),

    dlg::GroupBox("Band", 64, 38, 330, 168),
    dlg::Radio(kRadioFirstBand, "&1", true, 72, 50, 20, 10),
    dlg::Radio(kRadioFirstBand + 1, "&2", false, 94, 50, 20, 10),
    dlg::Radio(kRadioFirstBand + 2, "&3", false, 116, 50, 20, 10),
    dlg::Radio(kRadioLastBand, "&4", false, 138, 50, 20, 10),
    dlg::Combo(kComboType, 170, 48, 70, 60),

    dlg::Label("Threshol&d\n(-Inf. to 0 dB)", 70, 66, 56, 18, SS_CENTER),
    dlg::ValueText(kTextThreshold, 70, 86, 56, 18),
    dlg::Fader(kFaderThreshold, 84, 106, 28, 96),

    dlg::Label("&Gain:\n(-25 to 25 dB)", 130, 66, 56, 18, SS_CENTER),
    dlg::ValueText(kTextGain, 130, 86, 56, 18),
    dlg::Fader(kFaderGain, 144, 106, 28, 96),

    multiband_dlg::NamedLabel(kLabelFrequency, "Center (H&z):", 250, 50, 60, 9),
    dlg::Edit(kEditFrequency, 312, 48, 50, 12),
    dlg::Spinner(kSpinFrequency, 363, 48, 10, 12),

    dlg::Label("A&mount (1:1 to 50:1):", 196, 68, 100, 9),
    dlg::Trackbar(kTrackAmount, 196, 78, 150, 14),
    dlg::ValueText(kTextAmount, 348, 80, 40, 9, SS_LEFT),

    multiband_dlg::NamedLabel(kLabelWidth, "&Width:\n(0.3 to 3.0 oct.)", 196, 98, 100, 18),
    dlg::Trackbar(kTrackWidth, 196, 116, 150, 14),
    dlg::ValueText(kTextWidth, 348, 118, 40, 9, SS_LEFT),

    dlg::Label("Attac&k time (ms):", 196, 138, 80, 9),
    dlg::Edit(kEditAttack, 280, 136, 50, 12),
    dlg::Spinner(kSpinAttack, 331, 136, 10, 12),

    dlg::Label("&Release time (ms):", 196, 156, 80, 9),
    dlg::Edit(kEditRelease, 280, 154, 50, 12),
    dlg::Spinner(kSpinRelease, 331, 154, 10, 12),

    dlg::CheckBox(kCheckApplyToAll, "Appl&y to all", 4, 214, 60, 10),
    dlg::PushButton(kButtonGetThreshold, "G&et Thresh.", 4, 230, 60, 14),

    dlg::HostStatic(kGraph, 90, 214, 300, 60),
    multiband_dlg::NamedLabel(kFirstGraphLabel, "20", 88, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 1, "50", 124, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 2, "100", 150, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 3, "200", 180, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 4, "500", 220, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 5, "1k", 250, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 6, "2k", 280, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 7, "5k", 320, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 8, "10k", 350, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 9, "20k", 378, 276, 14, 8),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 10, "dB 0", 66, 214, 22, 8, SS_RIGHT),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 11, "-30", 66, 240, 22, 8, SS_RIGHT),
    multiband_dlg::NamedLabel(kFirstGraphLabel + 12, "-60", 66, 266, 22, 8, SS_RIGHT),
    multiband_dlg::NamedLabel(kLastGraphLabel, "Hz", 378, 284, 14, 8),
};

}  // namespace multi_band_dynamics_ids

// The band box sets the width, ending at 394 of 400, and the "Hz" label sets the height, ending at
// 284 + 8 = 292 of 294. The graph labels do not move with the graph, so a new graph size needs new
// label positions as well as new dialog dimensions.
inline constexpr rsrc::DialogTemplate kMultiBandDialogTemplate =
    dlg::MakeDialog(kMultiBandDialogId, "Multi-Band Dynamics", 400, 294, multi_band_dynamics_ids::kMultiBandControls);
