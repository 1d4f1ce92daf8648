// Resample's parameter block (the engine's ResampleParams), its built-in
// presets and the field table that describes the block to the host.
#pragma once

#include <cstdint>

#include "effects/pitch/resampling_engine.h"
#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kResampleDialogId = 15;
inline constexpr char kResampleName[] = "Resample";
inline constexpr char kResampleFormat[] = "%lu %d%d";

// ResampleRange stores newRate as given when rateOnly is set and otherwise refuses only 0, so
// these limits have to be applied before it runs. Both fit in int32_t, so the casts below lose
// nothing.
inline constexpr uint32_t kResampleMinRate = 2000;
inline constexpr uint32_t kResampleMaxRate = 60000;

static_assert(sizeof(ResampleParams) == 12);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kResampleRateRange = {static_cast<int32_t>(kResampleMinRate),
                                                  static_cast<int32_t>(kResampleMaxRate)};

// Values stand in block order: newRate, antiAlias, rateOnly. The sound's own rate decides when the
// filter runs: with {11025, 1, 0} a 44100 Hz sound is filtered first, at a cutoff of 5512.5 Hz,
// and then shrunk with a step of 4, while an 8000 Hz sound is grown first and then filtered at
// 4000 Hz.
inline constexpr PresetRow<ResampleParams> kResamplePresets[] = {
    {nullptr, {22050, 1, 0}},
    {"11,025 Hz with anti-alias filter", {11025, 1, 0}},
    {"22,050 Hz with anti-alias filter", {22050, 1, 0}},
    {"32,000 Hz with anti-alias filter", {32000, 1, 0}},
    {"44,100 Hz with anti-alias filter", {44100, 1, 0}},
    {"48,000 Hz with anti-alias filter", {48000, 1, 0}},
};

inline constexpr rsrc::FieldInfo kResampleFields[] = {
    {"newRate", "Hz", rsrc::FieldKind::Unsigned, 1, "new sample rate, {min} to {max}", kResampleRateRange,
     rsrc::Quantity::Frequency, 0},
    {"antiAlias", "flag", rsrc::FieldKind::Signed, 1, "1: apply an anti-alias filter during resample"},
    {"rateOnly", "flag", rsrc::FieldKind::Signed, 1, "1: set the sample rate only (do not resample)"},
};
// Three one-word rows give 3 * 4 = 12 bytes. A field added to the block without a row here stops
// the build, but two swapped rows would still pass.
static_assert(FieldTableWords(kResampleFields) * 4 == sizeof(ResampleParams));

inline constexpr rsrc::FieldTable kResampleFieldTable = MakeFieldTable(kResampleDialogId, kResampleFields);
