// Dialog template 23, "Statistics": a modal report of its own (not inside
// the preset dialog), with its OK and Help buttons.
#pragma once

#include "resources/dialog_builder.h"
#include "tools/statistics/statistics.h"

inline constexpr rsrc::ControlTemplate kStatisticsControls[] = {
    dlg::Label("Left", 110, 4, 120, 9, SS_CENTER),
    dlg::Label("Right", 234, 4, 120, 9, SS_CENTER),
    dlg::Label("Cursor position:", 4, 16, 104, 9, SS_RIGHT),
    dlg::ValueText(116, 110, 16, 120, 9, SS_LEFT),
    dlg::ValueText(117, 234, 16, 120, 9, SS_LEFT),
    dlg::Label("Sample value at cursor:", 4, 28, 104, 9, SS_RIGHT),
    dlg::ValueText(106, 110, 28, 120, 9, SS_LEFT),
    dlg::ValueText(114, 234, 28, 120, 9, SS_LEFT),
    dlg::Label("Minimum sample position:", 4, 40, 104, 9, SS_RIGHT),
    dlg::ValueText(103, 110, 40, 120, 9, SS_LEFT),
    dlg::ValueText(111, 234, 40, 120, 9, SS_LEFT),
    dlg::Label("Minimum sample value:", 4, 52, 104, 9, SS_RIGHT),
    dlg::ValueText(101, 110, 52, 120, 9, SS_LEFT),
    dlg::ValueText(109, 234, 52, 120, 9, SS_LEFT),
    dlg::Label("Maximum sample position:", 4, 64, 104, 9, SS_RIGHT),
    dlg::ValueText(102, 110, 64, 120, 9, SS_LEFT),
    dlg::ValueText(110, 234, 64, 120, 9, SS_LEFT),
    dlg::Label("Maximum sample value:", 4, 76, 104, 9, SS_RIGHT),
    dlg::ValueText(100, 110, 76, 120, 9, SS_LEFT),
    dlg::ValueText(108, 234, 76, 120, 9, SS_LEFT),
    dlg::Label("RMS power:", 4, 88, 104, 9, SS_RIGHT),
    dlg::ValueText(105, 110, 88, 120, 9, SS_LEFT),
    dlg::ValueText(113, 234, 88, 120, 9, SS_LEFT),
    dlg::Label("Average value (DC Offset):", 4, 100, 104, 9, SS_RIGHT),
    dlg::ValueText(104, 110, 100, 120, 9, SS_LEFT),
    dlg::ValueText(112, 234, 100, 120, 9, SS_LEFT),
    dlg::Label("Zero crossings:", 4, 112, 104, 9, SS_RIGHT),
    dlg::ValueText(107, 110, 112, 120, 9, SS_LEFT),
    dlg::ValueText(115, 234, 112, 120, 9, SS_LEFT),
    dlg::PushButton(IDOK, "OK", 240, 130, 50, 14),
    dlg::PushButton(IDHELP, "Help", 300, 130, 50, 14),
};

// A dialog of its own, not a child of the preset dialog.
inline constexpr rsrc::DialogTemplate kStatisticsDialogTemplate = {
    kStatisticsDialogId, kStatisticsName, dlg::kModalDialogStyle, 360, 150, kStatisticsControls,
    std::size(kStatisticsControls)};
