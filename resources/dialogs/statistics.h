// Dialog template 23, "Statistics": a modal report of its own (not inside
// the preset dialog), with its OK and Help buttons.
#pragma once

#include "resources/dialog_builder.h"
#include "tools/statistics/statistics.h"
#include "tools/statistics/statistics_ids.h"

namespace statistics_ids {

// Lays out the statistics report as a grid of captions and value texts, and wraps it in a template
// with the modal style and a control count taken from the table. The value texts carry ids but no
// text, so the figures have to be filled in by id at run time. Captions end at 108, the left
// channel fills 110 to 230 and the right 234 to 354 of the 360 units. The nine rows are 12 apart,
// from 16 to 112; a tenth at 124 would reach 133 and run into the buttons at 130, so adding one
// means moving them and raising the height.
inline constexpr rsrc::ControlTemplate kStatisticsControls[] = {
    dlg::Label("Left", 110, 4, 120, 9, SS_CENTER),
    dlg::Label("Right", 234, 4, 120, 9, SS_CENTER),
    dlg::Label("Cursor position:", 4, 16, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftCursor, 110, 16, 120, 9, SS_LEFT),
    dlg::ValueText(kRightCursor, 234, 16, 120, 9, SS_LEFT),
    dlg::Label("Sample value at cursor:", 4, 28, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftSampleAtCursor, 110, 28, 120, 9, SS_LEFT),
    dlg::ValueText(kRightSampleAtCursor, 234, 28, 120, 9, SS_LEFT),
    dlg::Label("Minimum sample position:", 4, 40, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftMinimumPosition, 110, 40, 120, 9, SS_LEFT),
    dlg::ValueText(kRightMinimumPosition, 234, 40, 120, 9, SS_LEFT),
    dlg::Label("Minimum sample value:", 4, 52, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftMinimumValue, 110, 52, 120, 9, SS_LEFT),
    dlg::ValueText(kRightMinimumValue, 234, 52, 120, 9, SS_LEFT),
    dlg::Label("Maximum sample position:", 4, 64, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftMaximumPosition, 110, 64, 120, 9, SS_LEFT),
    dlg::ValueText(kRightMaximumPosition, 234, 64, 120, 9, SS_LEFT),
    dlg::Label("Maximum sample value:", 4, 76, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftMaximumValue, 110, 76, 120, 9, SS_LEFT),
    dlg::ValueText(kRightMaximumValue, 234, 76, 120, 9, SS_LEFT),
    dlg::Label("RMS power:", 4, 88, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftRms, 110, 88, 120, 9, SS_LEFT),
    dlg::ValueText(kRightRms, 234, 88, 120, 9, SS_LEFT),
    dlg::Label("Average value (DC Offset):", 4, 100, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftAverage, 110, 100, 120, 9, SS_LEFT),
    dlg::ValueText(kRightAverage, 234, 100, 120, 9, SS_LEFT),
    dlg::Label("Zero crossings:", 4, 112, 104, 9, SS_RIGHT),
    dlg::ValueText(kLeftZeroCrossings, 110, 112, 120, 9, SS_LEFT),
    dlg::ValueText(kRightZeroCrossings, 234, 112, 120, 9, SS_LEFT),
    dlg::PushButton(IDOK, "OK", 240, 130, 50, 14),
    dlg::PushButton(IDHELP, "Help", 300, 130, 50, 14),
};

}  // namespace statistics_ids

// A dialog of its own, not a child of the preset dialog.
inline constexpr rsrc::DialogTemplate kStatisticsDialogTemplate = {
    kStatisticsDialogId, kStatisticsName, dlg::kModalDialogStyle, 360, 150, statistics_ids::kStatisticsControls,
    std::size(statistics_ids::kStatisticsControls)};
