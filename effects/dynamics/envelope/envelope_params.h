// Envelope's parameter block, its built-in presets and the field table that
// describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kEnvelopeDialogId = 21;
inline constexpr char kEnvelopeName[] = "Envelope";
inline constexpr char kEnvelopeFormat[] =
    "%d %u %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld";

inline constexpr uint32_t kEnvelopeMaxPoints = 16;
inline constexpr int32_t kEnvelopeMaxPosition = 500;  // the selection's end, in 500ths
inline constexpr int32_t kEnvelopeMaxLevel = 100;     // percent of full scale

// One point of the curve: the same two words the envelope control holds.
struct EnvelopePoint {
  int32_t position;  // 0 to 500ths of the selection (after conversion: a frame)
  int32_t level;     // 0 to 100 % (after conversion: 16-bit units, 100 % = 32767)
};

struct EnvelopeParams {
  int32_t smooth;  // not 0: the gain glides toward each block's target
  uint32_t count;  // points used, 2 to 16
  EnvelopePoint points[kEnvelopeMaxPoints];
};
static_assert(sizeof(EnvelopeParams) == 136);

inline constexpr PresetRow<EnvelopeParams> kEnvelopePresets[] = {
    {nullptr, {1, 5, {{0, 0}, {58, 76}, {124, 14}, {281, 14}, {500, 0}}}},
    {"Default attack, decay, sustain, and release (ADSR)", {1, 5, {{0, 0}, {58, 76}, {124, 14}, {281, 14}, {500, 0}}}},
    {"Reset points to 0 %", {1, 2, {{0, 0}, {500, 0}}}},
    {"Percussive", {1, 6, {{0, 0}, {12, 90}, {44, 18}, {101, 3}, {253, 0}, {500, 0}}}},
    {"Swell up", {1, 2, {{0, 0}, {500, 74}}}},
};

// The ranges that the validator clamps the points to.
inline constexpr FieldRange kEnvelopePointCountRange = {2, static_cast<int32_t>(kEnvelopeMaxPoints)};
inline constexpr FieldRange kEnvelopePositionRange = {0, kEnvelopeMaxPosition};
inline constexpr FieldRange kEnvelopeLevelRange = {0, kEnvelopeMaxLevel};

inline constexpr rsrc::FieldInfo kEnvelopeFields[] = {
    {"smooth", "flag", rsrc::FieldKind::Signed, 1, "1: smooth gain to minimize distortion on steep slopes"},
    {.name = "points",
     .unit = "500ths:%",
     .kind = rsrc::FieldKind::Points,
     .count = kEnvelopeMaxPoints,
     .help = "{min} to {max} points position:level, position {xmin} to {xmax} (the last one becomes {xmax}), level "
             "{ymin} to {ymax} %",
     .range = kEnvelopePointCountRange,
     .xRange = kEnvelopePositionRange,
     .yRange = kEnvelopeLevelRange},
};
static_assert(FieldTableWords(kEnvelopeFields) * 4 == sizeof(EnvelopeParams));

inline constexpr rsrc::FieldTable kEnvelopeFieldTable = MakeFieldTable(kEnvelopeDialogId, kEnvelopeFields);
