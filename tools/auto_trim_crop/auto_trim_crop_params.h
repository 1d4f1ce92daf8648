// Auto Trim/Crop's parameter block, its built-in presets and the field
// table that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kAutoTrimCropDialogId = 24;
inline constexpr char kAutoTrimCropName[] = "Auto Trim/Crop";
// One space between every two conversions: the preset store writes the
// numbers with the format's own separators, and two adjacent numbers
// ("-4000" then "0") would read back as one.
inline constexpr char kAutoTrimCropFormat[] = "%d %d %d %d %d %d %d";

// The four functions, in the order of the combo box.
inline constexpr int32_t kTrimKeepOutside = 0;
inline constexpr int32_t kTrimRemoveOutside = 1;
inline constexpr int32_t kTrimSilences = 2;
inline constexpr int32_t kTrimAfterLoop = 3;

struct TrimParams {
  int32_t trimFunction;  // kTrimKeepOutside to kTrimAfterLoop
  int32_t attackLevel;   // hundredths of a dB: where the sound starts
  int32_t releaseLevel;  // hundredths of a dB: below it the sound has ended
  int32_t fadeInMs;
  int32_t fadeOutMs;
  int32_t minSilence;  // tenths of a second: shortest silence removed between phrases
  uint32_t minTail;    // frames kept after the loop end
};
static_assert(sizeof(TrimParams) == 28);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kAutoTrimCropFadeRange = {0, 100};
inline constexpr FieldRange kAutoTrimCropMinSilenceRange = {1, 30};
inline constexpr FieldRange kAutoTrimCropMinTailRange = {0, 48000};
inline constexpr FieldRange kAutoTrimCropLevelRange = {-8000, 0};
inline constexpr FieldRange kAutoTrimCropFunctionRange = {kTrimKeepOutside, kTrimAfterLoop};

inline constexpr PresetRow<TrimParams> kAutoTrimCropPresets[] = {
    {nullptr, {0, -4000, -4000, 20, 20, 0, 0}},
    {"Phrase concatenator 1", {2, -3204, -3400, 20, 20, 1, 0}},
    {"Phrase concatenator 2", {2, -4000, -4602, 20, 20, 1, 0}},
    {"Trim silence from ends", {0, -4000, -4000, 20, 20, 0, 0}},
    {"Trim outside of selection", {1, -4000, -4000, 20, 20, 0, 0}},
};

// The functions as the dialog's list names them, from kTrimKeepOutside on.
inline constexpr const char* kTrimFunctionNames[] = {
    "Keep edges outside of the selection",
    "Remove edges outside of the selection",
    "Remove silence between phrases (creates regions)",
    "Remove data beyond loop points",
};

inline constexpr rsrc::FieldInfo kAutoTrimCropFields[] = {
    {"trimFunction", "index", rsrc::FieldKind::Signed, 1,
     "0 keep edges outside of the selection, 1 remove edges outside of the selection, 2 remove silence between "
     "phrases (creates regions), 3 remove data beyond loop points",
     kAutoTrimCropFunctionRange, rsrc::Quantity::None, 0, ChoiceFromList<kTrimFunctionNames, kTrimKeepOutside>,
     kTrimKeepOutside},
    {"attackLevel", "0.01 dB", rsrc::FieldKind::Signed, 1, "level at which the sound starts, {min} to {max}",
     kAutoTrimCropLevelRange, rsrc::Quantity::Level, -2},
    {"releaseLevel", "0.01 dB", rsrc::FieldKind::Signed, 1, "level below which the sound ends, {min} to {max}",
     kAutoTrimCropLevelRange, rsrc::Quantity::Level, -2},
    {"fadeInMs", "ms", rsrc::FieldKind::Signed, 1, "fade-in length, {min} to {max}", kAutoTrimCropFadeRange,
     rsrc::Quantity::Time, -3},
    {"fadeOutMs", "ms", rsrc::FieldKind::Signed, 1, "fade-out length, {min} to {max}", kAutoTrimCropFadeRange,
     rsrc::Quantity::Time, -3},
    {"minSilence", "0.1 s", rsrc::FieldKind::Signed, 1, "function 2: minimum inter-phrase silence, {min} to {max}",
     kAutoTrimCropMinSilenceRange, rsrc::Quantity::Time, -1},
    {"minTail", "frames", rsrc::FieldKind::Unsigned, 1, "function 3: frames kept after the loop end, {min} to {max}",
     kAutoTrimCropMinTailRange},
};
static_assert(FieldTableWords(kAutoTrimCropFields) * 4 == sizeof(TrimParams));

inline constexpr rsrc::FieldTable kAutoTrimCropFieldTable = MakeFieldTable(kAutoTrimCropDialogId, kAutoTrimCropFields);
