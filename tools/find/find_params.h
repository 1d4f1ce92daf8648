// Find's parameter block, its built-in presets and the field table that
// describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kFindDialogId = 25;
inline constexpr char kFindName[] = "Find";
inline constexpr char kFindFormat[] = "%d %d %d";

// The four searches; the numbers are also the combo box's item data.
inline constexpr int32_t kSearchGlitch = 1;
inline constexpr int32_t kSearchLevelAtOrAbove = 2;
inline constexpr int32_t kSearchEndOfSilence = 3;
inline constexpr int32_t kSearchLargestPeak = 4;
// The search types as the dialog's list shows them, kSearchGlitch first.
inline constexpr const char* kFindSearchTypeNames[] = {"Glitch", "Level equal to or above", "End of silent region",
                                                       "Largest peak"};

struct FindParams {
  int32_t threshold;    // tenths of a dB below full scale: slope limit (glitch) or level
  int32_t sensitivity;  // 1 to 100, glitch only: higher finds smaller glitches
  int32_t searchType;   // kSearchGlitch to kSearchLargestPeak
};
static_assert(sizeof(FindParams) == 12);

// The ranges that the validator clamps to and the dialog's controls offer.
// The threshold by search type: a glitch's slope limit, the level at or
// above which a level search stops (the widest: the field's range), and
// the level below which silence ends.
inline constexpr FieldRange kFindGlitchThresholdRange = {-600, -60};
inline constexpr FieldRange kFindThresholdRange = {-960, 0};
inline constexpr FieldRange kFindSilenceThresholdRange = {-960, -100};
inline constexpr FieldRange kFindSensitivityRange = {1, 100};
inline constexpr FieldRange kFindSearchTypeRange = {kSearchGlitch, kSearchLargestPeak};

inline constexpr PresetRow<FindParams> kFindPresets[] = {
    {nullptr, {15, 50, kSearchGlitch}},
    {"Small glitch finder", {-400, 30, kSearchGlitch}},
    {"Medium glitch finder", {-350, 50, kSearchGlitch}},
    {"Large glitch finder", {-200, 50, kSearchGlitch}},
    {"Very small glitch finder", {-400, 15, kSearchGlitch}},
    {"Find next word", {-350, 1, kSearchEndOfSilence}},
    {"Find clipping", {0, 1, kSearchLevelAtOrAbove}},
    {"Find largest peak (maximum value)", {0, 1, kSearchLargestPeak}},
};

inline constexpr rsrc::FieldInfo kFindFields[] = {
    {"threshold", "0.1 dB", rsrc::FieldKind::Signed, 1,
     "slope limit (glitch, -600 to -60) or level (level at or above {min} to {max}, end of silence -960 to -100)",
     kFindThresholdRange, rsrc::Quantity::Level, -1},
    {"sensitivity", "1..100", rsrc::FieldKind::Signed, 1, "glitch only: higher finds smaller glitches",
     kFindSensitivityRange},
    {"searchType", "id", rsrc::FieldKind::Signed, 1,
     "1 glitch, 2 level equal to or above, 3 end of silent region, 4 largest peak", kFindSearchTypeRange,
     rsrc::Quantity::None, 0, ChoiceFromList<kFindSearchTypeNames, kSearchGlitch>, kSearchGlitch},
};
static_assert(FieldTableWords(kFindFields) * 4 == sizeof(FindParams));

inline constexpr rsrc::FieldTable kFindFieldTable = MakeFieldTable(kFindDialogId, kFindFields);
