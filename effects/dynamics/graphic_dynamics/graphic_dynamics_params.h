// Graphic Dynamics' parameter block (also the block Normalize hands to the
// curve dynamics), its built-in presets and the field table that describes
// the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kGraphicDynamicsDialogId = 27;
inline constexpr char kGraphicDynamicsName[] = "Graphic Dynamics";
inline constexpr char kGraphicDynamicsFormat[] =
    "%d %d %d %d %d %u %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld "
    "%ld%ld%ld%ld";

struct CurvePoint {
  int32_t input;   // tenths of a dB, -840 (-Inf.) to 0
  int32_t output;  // tenths of a dB, -840 (-Inf.) to 0
};

inline constexpr int32_t kCurveMaxPoints = 16;
inline constexpr int32_t kCurveMinPoints = 3;
// -84.0 dB, the bottom of both axes, treated as minus infinity.
inline constexpr int32_t kCurveFloor = -840;

struct GraphicDynamicsParams {
  int32_t outputGain;                  // tenths of a dB, -250 to 250
  int32_t release;                     // tenths of a ms, 0 to 20000
  int32_t attack;                      // tenths of a ms, 0 to 5000
  int32_t autoGain;                    // 1: the curve's highest output is raised to 0 dB
  int32_t syncStereo;                  // 1: both channels take the gain of the louder one
  int32_t pointCount;                  // 3 to 16
  CurvePoint points[kCurveMaxPoints];  // only the first pointCount slots count
};
static_assert(sizeof(GraphicDynamicsParams) == 152);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kGraphicDynamicsOutputGainRange = {-250, 250};
inline constexpr FieldRange kGraphicDynamicsReleaseRange = {0, 20000};
inline constexpr FieldRange kGraphicDynamicsAttackRange = {0, 5000};
// The same for the curve's points: their number, and each input and output level.
inline constexpr FieldRange kCurvePointCountRange = {kCurveMinPoints, kCurveMaxPoints};
inline constexpr FieldRange kCurveLevelRange = {kCurveFloor, 0};

inline constexpr PresetRow<GraphicDynamicsParams> kGraphicDynamicsPresets[] = {
    {nullptr, {0, 5000, 10, 0, 1, 3, {{-840, -840}, {-240, -240}, {0, 0}}}},
    {"Compressor/Gate", {0, 5000, 10, 1, 1, 4, {{-840, -840}, {-614, -1000}, {-150, -150}, {0, -119}}}},
    {"Mute levels below -35 dB (hard noise gate)",
     {0, 5000, 10, 0, 1, 4, {{-840, -840}, {-351, -840}, {-350, -350}, {0, 0}}}},
    {"Expander",
     {0,
      5000,
      10,
      0,
      1,
      7,
      {{-840, -840}, {-555, -1000}, {-494, -644}, {-409, -412}, {-257, -150}, {-106, -47}, {0, 0}}}},
    {"Limit levels to -6 dB (hard limiter)", {0, 5000, 10, 0, 1, 3, {{-840, -840}, {-60, -60}, {0, -60}}}},
    {"Soft limiter", {0, 5000, 10, 0, 1, 4, {{-840, -840}, {-122, -124}, {-57, -78}, {0, -68}}}},
    {"Maximize volume (-12 dB limiter with gain compensation)",
     {0, 1000, 50, 1, 0, 3, {{-1000, -1000}, {-120, -120}, {0, -120}}}},
    {"2:1 compression starting at -18 dB", {0, 5000, 10, 1, 1, 3, {{-840, -840}, {-180, -180}, {0, -90}}}},
    {"3:1 compression starting at -15 dB", {0, 5000, 10, 1, 1, 3, {{-840, -840}, {-150, -150}, {0, -100}}}},
    {"Soft knee compressor/gate (-24 dB threshold)",
     {0,
      5000,
      10,
      1,
      1,
      7,
      {{-840, -840}, {-456, -840}, {-419, -562}, {-334, -361}, {-240, -238}, {-110, -150}, {0, -119}}}},
    {"Soft noise gate below -36 dB",
     {0, 10000, 10, 0, 1, 6, {{-840, -840}, {-557, -840}, {-515, -672}, {-443, -490}, {-338, -341}, {0, 0}}}},
};

inline constexpr rsrc::FieldInfo kGraphicDynamicsFields[] = {
    {"outputGain", "0.1 dB", rsrc::FieldKind::Signed, 1, "output gain, {min} to {max}", kGraphicDynamicsOutputGainRange,
     rsrc::Quantity::Level, -1},
    {"release", "0.1 ms", rsrc::FieldKind::Signed, 1, "release time, {min} to {max} (0 to 2,000.0 ms)",
     kGraphicDynamicsReleaseRange, rsrc::Quantity::Time, -4},
    {"attack", "0.1 ms", rsrc::FieldKind::Signed, 1, "attack time, {min} to {max} (0 to 500.0 ms)",
     kGraphicDynamicsAttackRange, rsrc::Quantity::Time, -4},
    {"autoGain", "flag", rsrc::FieldKind::Signed, 1, "1: auto gain compensate"},
    {"syncStereo", "flag", rsrc::FieldKind::Signed, 1, "1: sync stereo gain"},
    {.name = "points",
     .unit = "0.1 dB",
     .kind = rsrc::FieldKind::Points,
     .count = kCurveMaxPoints,
     .help = "transfer curve, input:output pairs from {xmin} (-Inf.) to {xmax}, {min} to {max} points",
     .range = kCurvePointCountRange,
     .xRange = kCurveLevelRange,
     .yRange = kCurveLevelRange},
};
static_assert(FieldTableWords(kGraphicDynamicsFields) * 4 == sizeof(GraphicDynamicsParams));

// The editor's Threshold and Ratio, read off the curve (their read-outs,
// controls 227 and 228), and set through their trackbars (224 and 225),
// which move the curve. The ranges are the trackbars'; 500 is Inf.:1.
inline constexpr FieldRange kGraphicDynamicsThresholdRange = {-800, -1};
inline constexpr FieldRange kGraphicDynamicsRatioRange = {10, 500};
inline constexpr rsrc::FieldInfo kGraphicDynamicsThresholdSetting = {"threshold",
                                                                     "0.1 dB",
                                                                     rsrc::FieldKind::Signed,
                                                                     1,
                                                                     "the knee, {min} to {max} (-80.0 to -0.1 dB)",
                                                                     kGraphicDynamicsThresholdRange,
                                                                     rsrc::Quantity::Level,
                                                                     -1};
inline constexpr rsrc::FieldInfo kGraphicDynamicsRatioSetting = {
    "ratio",
    "0.1:1",
    rsrc::FieldKind::Signed,
    1,
    "the ratio above the knee, {min} to {max} (1.0:1 to Inf.:1)",
    kGraphicDynamicsRatioRange};
inline constexpr rsrc::ReadoutInfo kGraphicDynamicsReadouts[] = {
    {"threshold", 227, "read off the curve: its highest middle point within 1 dB of the diagonal; settable", 224,
     &kGraphicDynamicsThresholdSetting},
    {"ratio", 228, "read off the curve: input change per output change above the threshold (Inf.: a limit); settable",
     225, &kGraphicDynamicsRatioSetting},
};

inline constexpr rsrc::FieldTable kGraphicDynamicsFieldTable =
    MakeFieldTable(kGraphicDynamicsDialogId, kGraphicDynamicsFields, kGraphicDynamicsReadouts);
