// Pitch Bend's parameter block, its built-in presets and the field table
// that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kPitchBendDialogId = 22;
inline constexpr char kPitchBendName[] = "Pitch Bend";
inline constexpr char kPitchBendFormat[] =
    "%d %u %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld %ld%ld%ld%ld";

inline constexpr uint32_t kPitchBendMaxPoints = 16;
inline constexpr int32_t kPitchBendMaxPosition = 500;  // the selection's end, in 500ths
inline constexpr int32_t kPitchBendMaxOffset = 100;    // percent of the bend range
inline constexpr int32_t kPitchBendMaxRange = 24;      // semitones

// One point of the curve: the same two words the envelope control holds.
struct PitchPoint {
  int32_t position;  // 0 to 500ths of the selection (after conversion: a frame)
  int32_t offset;    // -100 to 100 % of bendRange (after conversion: the speed in 1/32768)
};

struct PitchBendParams {
  int32_t bendRange;  // semitones an offset of 100 % stands for, 1 to 24
  uint32_t count;     // points used, 2 to 16
  PitchPoint points[kPitchBendMaxPoints];
};
static_assert(sizeof(PitchBendParams) == 136);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kPitchBendBendRangeRange = {1, kPitchBendMaxRange};
// The same for the points.
inline constexpr FieldRange kPitchBendPointCountRange = {2, static_cast<int32_t>(kPitchBendMaxPoints)};
inline constexpr FieldRange kPitchBendPositionRange = {0, kPitchBendMaxPosition};
inline constexpr FieldRange kPitchBendOffsetRange = {-kPitchBendMaxOffset, kPitchBendMaxOffset};

inline constexpr PitchBendParams kWhammyBar = {6,
                                               12,
                                               {{0, -3},
                                                {48, -9},
                                                {106, 8},
                                                {164, -19},
                                                {202, 22},
                                                {250, -31},
                                                {297, 37},
                                                {340, -66},
                                                {373, 66},
                                                {423, -79},
                                                {468, 100},
                                                {500, 0}}};

inline constexpr PresetRow<PitchBendParams> kPitchBendPresets[] = {
    {nullptr, kWhammyBar},
    {"Whole-step up", {2, 4, {{0, 0}, {66, 100}, {445, 100}, {500, 0}}}},
    {"Octave down", {12, 4, {{0, 0}, {124, -100}, {377, -100}, {500, 0}}}},
    {"Octave up", {12, 4, {{0, 0}, {124, 100}, {375, 100}, {500, 0}}}},
    {"Whole-tone scale",
     {8, 9, {{0, 0}, {1, 28}, {126, 28}, {127, 51}, {253, 51}, {254, 74}, {380, 74}, {381, 100}, {500, 100}}}},
    {"Whammy bar", kWhammyBar},
    {"Whole-step down", {2, 4, {{0, 0}, {59, -100}, {443, -100}, {500, 0}}}},
};

inline constexpr rsrc::FieldInfo kPitchBendFields[] = {
    {"bendRange", "semitones", rsrc::FieldKind::Signed, 1, "semitones an offset of 100 % stands for, {min} to {max}",
     kPitchBendBendRangeRange},
    {.name = "points",
     .unit = "500ths:%",
     .kind = rsrc::FieldKind::Points,
     .count = kPitchBendMaxPoints,
     .help = "{min} to {max} points position:offset, position {xmin} to {xmax} (the last one becomes {xmax}), offset "
             "{ymin} to {ymax} % of bendRange (positive raises the pitch)",
     .range = kPitchBendPointCountRange,
     .xRange = kPitchBendPositionRange,
     .yRange = kPitchBendOffsetRange},
};
static_assert(FieldTableWords(kPitchBendFields) * 4 == sizeof(PitchBendParams));

inline constexpr rsrc::FieldTable kPitchBendFieldTable = MakeFieldTable(kPitchBendDialogId, kPitchBendFields);
