// Vibrato's parameter block, its built-in presets and the field table that
// describes the block to the host.
#pragma once

#include <cstdint>
#include <iterator>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kVibratoDialogId = 19;
inline constexpr char kVibratoName[] = "Vibrato";
inline constexpr char kVibratoFormat[] = "%d %d %d";

struct VibratoParams {
  int32_t rate;   // tenths of a hertz, 1 to 10000 (0.1 to 1,000.0 Hz)
  int32_t depth;  // tenths of a percent of normal speed, 1 to 1000
  int32_t trim;   // check box: cut the unprocessed end of the selection
};
static_assert(sizeof(VibratoParams) == 12);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kVibratoRateRange = {1, 10000};
inline constexpr FieldRange kVibratoDepthRange = {1, 1000};

// rate, depth, trim
inline constexpr PresetRow<VibratoParams> kVibratoPresets[] = {
    {nullptr, {40, 5, 0}},         {"4 Hz vibrato", {40, 5, 0}},      {"Fast vibrato", {100, 40, 0}},
    {"200 Hz FM", {2000, 600, 0}}, {"1,000 Hz FM", {10000, 1000, 0}}, {"Slow detune", {8, 10, 0}},
};
static_assert(std::size(kVibratoPresets) == 6);

inline constexpr rsrc::FieldInfo kVibratoFields[] = {
    {"rate", "0.1 Hz", rsrc::FieldKind::Signed, 1, "modulation rate, {min} to {max} (0.1 to 1,000.0 Hz)",
     kVibratoRateRange, rsrc::Quantity::Frequency, -1},
    {"depth", "0.1 %", rsrc::FieldKind::Signed, 1, "modulation depth, {min} to {max} (0.1 to 100.0 %)",
     kVibratoDepthRange, rsrc::Quantity::Percent, -1},
    {"trim", "flag", rsrc::FieldKind::Signed, 1, "1: trim the end if a change of duration occurs"},
};
static_assert(FieldTableWords(kVibratoFields) * 4 == sizeof(VibratoParams));

inline constexpr rsrc::FieldTable kVibratoFieldTable = MakeFieldTable(kVibratoDialogId, kVibratoFields);
