// Gapper/Snipper's parameter block, its built-in presets and the field
// table that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kGapperSnipperDialogId = 17;
inline constexpr char kGapperSnipperName[] = "Gapper/Snipper";
inline constexpr char kGapperSnipperFormat[] = " %lu %lu %d %d";

// The two functions are the ids of their radio buttons.
inline constexpr int32_t kFunctionGapper = 103;   // inserts a gap before each piece
inline constexpr int32_t kFunctionSnipper = 104;  // cuts a stretch after each piece

struct GapperSnipperParams {
  uint32_t eventLength;     // 1/10000 s, 1 to 10000: the gap or the cut
  uint32_t eventFrequency;  // 1/10 Hz, 1 to 10000: pieces per second
  int32_t function;         // kFunctionGapper or kFunctionSnipper
  int32_t edgeFade;         // percent of the piece length, 0 to 50
};
static_assert(sizeof(GapperSnipperParams) == 16);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kGapperSnipperEventFrequencyRange = {1, 10000};
inline constexpr FieldRange kGapperSnipperEventLengthRange = {1, 10000};
inline constexpr FieldRange kGapperSnipperEdgeFadeRange = {0, 50};
inline constexpr FieldRange kGapperSnipperFunctionRange = {kFunctionGapper, kFunctionSnipper};

inline constexpr PresetRow<GapperSnipperParams> kGapperSnipperPresets[] = {
    {nullptr, {750, 200, kFunctionGapper, 15}},
    {"Chopper", {750, 200, kFunctionGapper, 15}},
    {"Weird 1", {10, 10000, kFunctionGapper, 15}},
    {"Distort 2", {100, 900, kFunctionGapper, 15}},
    {"Distort 1", {10, 10000, kFunctionGapper, 15}},
    {"Chopper 2", {500, 100, kFunctionGapper, 15}},
    {"Fast & distorted 1", {50, 2000, kFunctionSnipper, 15}},
    {"Fast & distorted 2", {10, 10000, kFunctionSnipper, 30}},
    {"Very fast clipper", {100, 3500, kFunctionSnipper, 5}},
};

// The functions as the dialog's radio buttons name them, from kFunctionGapper on.
inline constexpr const char* kGapperFunctionNames[] = {"Gapper (Insert)", "Snipper (Cut)"};

inline constexpr rsrc::FieldInfo kGapperSnipperFields[] = {
    {"eventLength", "0.0001 s", rsrc::FieldKind::Unsigned, 1, "length of one gap or cut, {min} to {max} (.0001 to 1 s)",
     kGapperSnipperEventLengthRange, rsrc::Quantity::Time, -4},
    {"eventFrequency", "0.1 Hz", rsrc::FieldKind::Unsigned, 1,
     "gap/snip events per second, {min} to {max} (0.1 to 1,000 Hz)", kGapperSnipperEventFrequencyRange,
     rsrc::Quantity::Frequency, -1},
    {"function", "id", rsrc::FieldKind::Signed, 1, "103 Gapper (insert), 104 Snipper (cut)",
     kGapperSnipperFunctionRange, rsrc::Quantity::None, 0, ChoiceFromList<kGapperFunctionNames, kFunctionGapper>,
     kFunctionGapper},
    {"edgeFade", "%", rsrc::FieldKind::Signed, 1, "fade the edges of each piece by {min} to {max} % of its length",
     kGapperSnipperEdgeFadeRange, rsrc::Quantity::Percent, 0},
};
static_assert(FieldTableWords(kGapperSnipperFields) * 4 == sizeof(GapperSnipperParams));

inline constexpr rsrc::FieldTable kGapperSnipperFieldTable =
    MakeFieldTable(kGapperSnipperDialogId, kGapperSnipperFields);
