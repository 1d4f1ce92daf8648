// Time Compress/Expand's parameter block, its built-in presets and the
// field table that describes the block to the host.
#pragma once

#include <cstdint>

#include "effects/time/stretch_modes.h"
#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kTimeCompressExpandDialogId = 12;
inline constexpr char kTimeCompressExpandName[] = "Time Compress/Expand";
inline constexpr char kTimeCompressExpandFormat[] = "%lu %d %d";

// Final lengths in hundredths of a percent of the selection.
inline constexpr uint32_t kFinalLengthSame = 10000;
inline constexpr uint32_t kFinalLengthLowest = 5000;
inline constexpr uint32_t kFinalLengthHighest = 50000;    // modes 0 to 18
inline constexpr uint32_t kFinalLengthHighestBC = 15000;  // modes 19 to 25

struct TimeCompressExpandParams {
  uint32_t finalLength;  // 0.01 % of the selection: 5000 to 50000 (15000 from mode 19 on)
  int32_t stretchMode;   // 0 to 25, the index in the mode list
  int32_t blendEdges;    // 1: blend the first and last 20 ms into the adjoining data
};
static_assert(sizeof(TimeCompressExpandParams) == 12);

// The ranges that the validator clamps to and the dialog's controls offer.
// The final length from mode 0 on; from mode 19 on the validator keeps it
// within kFinalLengthHighestBC.
inline constexpr FieldRange kFinalLengthRange = {static_cast<int32_t>(kFinalLengthLowest),
                                                 static_cast<int32_t>(kFinalLengthHighest)};
inline constexpr FieldRange kStretchModeRange = {0, kLastStretchMode};

inline constexpr PresetRow<TimeCompressExpandParams> kTimeCompressExpandPresets[] = {
    {nullptr, {10000, 0, 0}},
    {"Time compress to 85 % of original", {8500, 2, 0}},
};

inline constexpr rsrc::FieldInfo kTimeCompressExpandFields[] = {
    {"finalLength", "0.01 %", rsrc::FieldKind::Unsigned, 1,
     "final length in hundredths of a percent of the selection, {min} to {max} (15000 from mode 19 on)",
     kFinalLengthRange, rsrc::Quantity::Percent, -2},
    {"stretchMode", "mode", rsrc::FieldKind::Signed, 1,
     "0 to 18: A01 to A19 (splice), 19 to 23: B01 to B05, 24 and 25: C01 and C02", kStretchModeRange,
     rsrc::Quantity::None, 0, StretchModeName, 0},
    {"blendEdges", "flag", rsrc::FieldKind::Signed, 1, "1: blend the first and last 20 ms with the adjoining data"},
};
static_assert(FieldTableWords(kTimeCompressExpandFields) * 4 == sizeof(TimeCompressExpandParams));

inline constexpr rsrc::FieldTable kTimeCompressExpandFieldTable =
    MakeFieldTable(kTimeCompressExpandDialogId, kTimeCompressExpandFields);
