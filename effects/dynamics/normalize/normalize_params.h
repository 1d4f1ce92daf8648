// Normalize's parameter block, its built-in presets and the field table
// that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kNormalizeDialogId = 30;
inline constexpr char kNormalizeName[] = "Normalize";
inline constexpr char kNormalizeFormat[] = "%d%d%d%d%d%d%d%d%d";

inline constexpr int32_t kNormalizeModePeak = 101;
inline constexpr int32_t kNormalizeModeRms = 102;
// Tenths of a dB; this one is minus infinity.
inline constexpr int32_t kIgnoreBelowSilent = -800;

// What happens when the RMS gain would push the peak past full scale.
enum NormalizeClipChoice : int32_t {
  CLIP_COMPRESS = 0,   // limit with a dynamics curve
  CLIP_PEAK_0DB = 1,   // lower the gain to reach 0 dB peak
  CLIP_SATURATE = 2,   // apply the full gain; the scaling saturates
  CLIP_STOP = 3,       // stop with a message
  CLIP_SCAN_ONLY = 4,  // Scan Levels: measure and store, change nothing
};

struct NormalizeParams {
  int32_t mode;           // 101 peak level, 102 average RMS power
  int32_t peakTarget;     // hundredths of a dB, -6000 to 0
  int32_t rmsTarget;      // hundredths of a dB, -6000 to 0
  int32_t ignoreBelow;    // tenths of a dB, -800 (-Inf.) to 0
  int32_t attack;         // ms, 1 to 500
  int32_t release;        // ms, 1 to 500
  int32_t clipping;       // a NormalizeClipChoice, 0 to 3
  int32_t equalLoudness;  // 1: the equal loudness contour weights the measurement
  int32_t useScanLevel;   // 1: the stored scan results are used, whatever the selection
};
static_assert(sizeof(NormalizeParams) == 36);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kNormalizeReleaseRange = {1, 500};
inline constexpr FieldRange kNormalizeAttackRange = {1, 500};
inline constexpr FieldRange kNormalizeIgnoreBelowRange = {kIgnoreBelowSilent, 0};
inline constexpr FieldRange kNormalizeModeRange = {kNormalizeModePeak, kNormalizeModeRms};
inline constexpr FieldRange kNormalizeTargetRange = {-6000, 0};
inline constexpr FieldRange kNormalizeClippingRange = {CLIP_COMPRESS, CLIP_STOP};

inline constexpr PresetRow<NormalizeParams> kNormalizePresets[] = {
    {nullptr, {101, 0, -1200, -450, 200, 200, 0, 0, 0}},
    {"Maximize peak value", {101, 0, -1200, -450, 200, 200, 0, 0, 0}},
    {"Normalize RMS to -10 dB (speech)", {102, 0, -1000, -450, 200, 200, 0, 1, 0}},
    {"Normalize RMS to -16 dB (music)", {102, 0, -1600, -450, 200, 200, 0, 1, 0}},
    {"Normalize RMS to -6 dB (very loud!)", {102, 0, -600, -450, 200, 200, 0, 1, 0}},
};

// The modes as the dialog's radio buttons name them, from kNormalizeModePeak on.
inline constexpr const char* kNormalizeModeNames[] = {"Pea&k level", "Average &RMS power (loudness)"};

// The clipping choices as the dialog's list shows them, CLIP_COMPRESS first.
inline constexpr const char* kNormalizeClipNames[] = {"Apply dynamic compression", "Normalize peak value to 0 dB",
                                                      "Ignore (saturate)", "Stop processing"};

inline constexpr rsrc::FieldInfo kNormalizeFields[] = {
    {"mode", "id", rsrc::FieldKind::Signed, 1, "101 peak level, 102 average RMS power", kNormalizeModeRange,
     rsrc::Quantity::None, 0, ChoiceFromList<kNormalizeModeNames, kNormalizeModePeak>, kNormalizeModePeak},
    {"peakTarget", "0.01 dB", rsrc::FieldKind::Signed, 1, "peak target, {min} to {max}", kNormalizeTargetRange,
     rsrc::Quantity::Level, -2},
    {"rmsTarget", "0.01 dB", rsrc::FieldKind::Signed, 1, "RMS target, {min} to {max}", kNormalizeTargetRange,
     rsrc::Quantity::Level, -2},
    {"ignoreBelow", "0.1 dB", rsrc::FieldKind::Signed, 1, "ignore below, {min} (-Inf.) to {max}",
     kNormalizeIgnoreBelowRange, rsrc::Quantity::Level, -1},
    {"attack", "ms", rsrc::FieldKind::Signed, 1, "attack time, {min} to {max}", kNormalizeAttackRange,
     rsrc::Quantity::Time, -3},
    {"release", "ms", rsrc::FieldKind::Signed, 1, "release time, {min} to {max}", kNormalizeReleaseRange,
     rsrc::Quantity::Time, -3},
    {"clipping", "choice", rsrc::FieldKind::Signed, 1,
     "if clipping occurs: 0 compress, 1 peak to 0 dB, 2 saturate, 3 stop", kNormalizeClippingRange,
     rsrc::Quantity::None, 0, ChoiceFromList<kNormalizeClipNames, CLIP_COMPRESS>, CLIP_COMPRESS},
    {"equalLoudness", "flag", rsrc::FieldKind::Signed, 1, "1: use equal loudness contour", kFlagRange},
    {"useScanLevel", "flag", rsrc::FieldKind::Signed, 1, "1: use current scan level", kFlagRange},
};
static_assert(FieldTableWords(kNormalizeFields) * 4 == sizeof(NormalizeParams));

inline constexpr rsrc::FieldTable kNormalizeFieldTable = MakeFieldTable(kNormalizeDialogId, kNormalizeFields);
