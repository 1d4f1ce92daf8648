// Noise Gate's parameter block, its built-in presets and the field table
// that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kNoiseGateDialogId = 20;
inline constexpr char kNoiseGateName[] = "Noise Gate";
inline constexpr char kNoiseGateFormat[] = "%d %d %d";

// Tenths of a dB; this one is minus infinity.
inline constexpr int32_t kGateThresholdSilent = -800;

struct NoiseGateParams {
  int32_t threshold;  // tenths of a dB below full scale, -800 (-Inf.) to 0
  int32_t release;    // ms, 1 to 2000
  int32_t attack;     // ms, 1 to 500
};
static_assert(sizeof(NoiseGateParams) == 12);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kNoiseGateReleaseRange = {1, 2000};
inline constexpr FieldRange kNoiseGateAttackRange = {1, 500};
inline constexpr FieldRange kNoiseGateThresholdRange = {kGateThresholdSilent, 0};

inline constexpr PresetRow<NoiseGateParams> kNoiseGatePresets[] = {
    {nullptr, {-200, 100, 3}},     {"Long decay time", {-380, 1000, 10}}, {"Slow attack", {-400, 1000, 300}},
    {"Beats only", {-60, 300, 1}}, {"Noise gate 1", {-600, 500, 10}},     {"Noise gate 2", {-320, 500, 1}},
};

inline constexpr rsrc::FieldInfo kNoiseGateFields[] = {
    {"threshold", "0.1 dB", rsrc::FieldKind::Signed, 1, "threshold level, {min} (-Inf.) to {max}",
     kNoiseGateThresholdRange, rsrc::Quantity::Level, -1},
    {"release", "ms", rsrc::FieldKind::Signed, 1, "release time, {min} to {max}", kNoiseGateReleaseRange,
     rsrc::Quantity::Time, -3},
    {"attack", "ms", rsrc::FieldKind::Signed, 1, "attack time, {min} to {max}", kNoiseGateAttackRange,
     rsrc::Quantity::Time, -3},
};
static_assert(FieldTableWords(kNoiseGateFields) * 4 == sizeof(NoiseGateParams));

inline constexpr rsrc::FieldTable kNoiseGateFieldTable = MakeFieldTable(kNoiseGateDialogId, kNoiseGateFields);
