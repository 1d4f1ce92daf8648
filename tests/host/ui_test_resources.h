// Resources of the host tests: a directory in this executable's own
// ".tsyrsrc" section, found as the host finds a module's.
#pragma once

#include <cstdint>

#include "frame/host/resources.h"
#include "frame/host/win32.h"

namespace testres {

// Dialog 500: one control of every class.
inline constexpr uint32_t kControlsDialog = 500;
inline constexpr int kCheck = 101;
inline constexpr int kRadioA = 102;  // 102..104 one group, 105 the next
inline constexpr int kRadioB = 103;
inline constexpr int kRadioC = 104;
inline constexpr int kRadioOther = 105;
inline constexpr int kEdit = 110;
inline constexpr int kStatic = 111;
inline constexpr int kCombo = 112;
inline constexpr int kFader = 120;
inline constexpr int kSpinner = 121;
inline constexpr int kTrackbar = 122;
inline constexpr int kHostStatic = 123;
inline constexpr int kEnvelope = 124;
inline constexpr int kGraph = 125;  // a static that a dialog may paint itself

// Dialog 600: the three-field effect dialog of the preset dialog tests.
inline constexpr uint32_t kPresetDialog = 600;
inline constexpr int kGainFader = 101;
inline constexpr int kRateSpinner = 102;
inline constexpr int kRateEdit = 202;
inline constexpr int kModeSine = 103;
inline constexpr int kModeSquare = 104;

// Dialog 610: an effect dialog with an array and a curve.
inline constexpr uint32_t kCurveDialog = 610;
inline constexpr int kCurve = 100;

// Dialog 620: an effect dialog that paints its graph itself (a subclassed static).
inline constexpr uint32_t kPaintedGraphDialog = 620;
inline constexpr int kPaintedGraph = 310;

// Dialog 800 names a class nobody knows.
inline constexpr uint32_t kBadDialog = 800;

// String table.
inline constexpr uint32_t kTitleString = 5;
inline constexpr char kTitle[] = "Test module";

// This executable's instance, from the address of one of its functions.
HINSTANCE Instance();

}  // namespace testres
