// Auto Region's parameter block, its built-in presets and the field table
// that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kAutoRegionDialogId = 26;
inline constexpr char kAutoRegionName[] = "Auto Region";
inline constexpr char kAutoRegionFormat[] = "%lu %d %d %d %d %d %d %d";

struct AutoRegionParams {
  uint32_t minBeat;         // hundredths of a second between region starts after a channel's first
  int32_t attack;           // attack sensitivity, percent
  int32_t release;          // release sensitivity as a fader position (ReleaseFromPosition)
  int32_t minLevel;         // tenths of a percent of full scale
  int32_t useTempo;         // build periodic regions from the tempo
  int32_t measures;         // tempo mode: measures per region
  int32_t beats;            // tempo mode: further beats per region
  int32_t useReleasePoint;  // also end a region where the sound dies away
};
static_assert(sizeof(AutoRegionParams) == 32);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kAutoRegionAttackRange = {1, 100};
inline constexpr FieldRange kAutoRegionMinLevelRange = {1, 1000};
inline constexpr FieldRange kAutoRegionMinBeatRange = {1, 300};
inline constexpr FieldRange kAutoRegionMeasuresRange = {0, 100};
inline constexpr FieldRange kAutoRegionBeatsRange = {0, 100};
// The release fader starts at position 1; presets and the command line reach 0.
inline constexpr FieldRange kAutoRegionReleaseRange = {0, 109};

inline constexpr PresetRow<AutoRegionParams> kAutoRegionPresets[] = {
    {nullptr, {5, 75, 89, 151, 0, 1, 0, 0}},        {"Drum beats", {5, 75, 89, 151, 0, 1, 0, 0}},
    {"Speech phrases", {10, 75, 5, 5, 0, 1, 0, 1}}, {"Music 1", {5, 90, 89, 25, 0, 1, 0, 0}},
    {"Slow music", {10, 90, 89, 25, 0, 1, 0, 0}},   {"Music 2", {10, 70, 89, 396, 0, 1, 0, 0}},
};

inline constexpr rsrc::FieldInfo kAutoRegionFields[] = {
    {"minBeat", "0.01 s", rsrc::FieldKind::Unsigned, 1, "shortest distance between region starts, {min} to {max}",
     kAutoRegionMinBeatRange, rsrc::Quantity::Time, -2},
    {"attack", "%", rsrc::FieldKind::Signed, 1, "attack sensitivity, {min} to {max}", kAutoRegionAttackRange,
     rsrc::Quantity::Percent, 0},
    {"release", "position", rsrc::FieldKind::Signed, 1,
     "release sensitivity, {min} to {max}: 0 to 9 are 0.0 to 0.9 %, 10 to 109 are 1 to 100 %", kAutoRegionReleaseRange},
    {"minLevel", "0.1 %", rsrc::FieldKind::Signed, 1, "minimum level of full scale, {min} to {max}",
     kAutoRegionMinLevelRange, rsrc::Quantity::Percent, -1},
    {"useTempo", "0/1", rsrc::FieldKind::Signed, 1, "build periodic regions from the tempo"},
    {"measures", "count", rsrc::FieldKind::Signed, 1, "tempo mode: measures per region, {min} to {max}",
     kAutoRegionMeasuresRange},
    {"beats", "count", rsrc::FieldKind::Signed, 1, "tempo mode: further beats per region, {min} to {max}",
     kAutoRegionBeatsRange},
    {"useReleasePoint", "0/1", rsrc::FieldKind::Signed, 1, "also end a region where the sound dies away"},
};
static_assert(FieldTableWords(kAutoRegionFields) * 4 == sizeof(AutoRegionParams));

inline constexpr rsrc::FieldTable kAutoRegionFieldTable = MakeFieldTable(kAutoRegionDialogId, kAutoRegionFields);
