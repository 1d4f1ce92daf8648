// Amplitude Modulation's parameter block, its built-in presets and the
// field table that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kAmplitudeModulationDialogId = 16;
inline constexpr char kAmplitudeModulationName[] = "Amplitude Modulation";
inline constexpr char kAmplitudeModulationFormat[] = "%lu %d %d %d %d";

// The two shapes are the ids of their radio buttons.
inline constexpr int32_t kShapeSine = 103;
inline constexpr int32_t kShapeSquare = 104;
// Levels are hundredths of a dB; this one is minus infinity.
inline constexpr int32_t kLevelSilent = -8000;

struct AmplitudeModulationParams {
  uint32_t frequency;      // tenths of a hertz, 1 to 50000
  int32_t modulatedLevel;  // hundredths of a dB, -8000 (-Inf.) to 0
  int32_t dryLevel;        // hundredths of a dB, -8000 (-Inf.) to 0
  uint32_t outOfPhase;     // 1: the right channel's modulator a quarter period on (pan)
  int32_t shape;           // kShapeSine or kShapeSquare
};
static_assert(sizeof(AmplitudeModulationParams) == 20);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kAmplitudeModulationFrequencyRange = {1, 50000};
inline constexpr FieldRange kAmplitudeModulationLevelRange = {kLevelSilent, 0};
inline constexpr FieldRange kAmplitudeModulationShapeRange = {kShapeSine, kShapeSquare};

inline constexpr PresetRow<AmplitudeModulationParams> kAmplitudeModulationPresets[] = {
    {nullptr, {10, 50, 50, 0, kShapeSquare}},
    {"440 Hz AM", {4400, 0, -8000, 0, kShapeSine}},
    {"Slow tremolo", {8, -796, -194, 0, kShapeSine}},
    {"Fast tremolo", {50, -911, -374, 0, kShapeSine}},
    {"3 Hz stereo pan", {30, 0, -8000, 1, kShapeSine}},
    {"1 Hz stereo pan", {10, 0, -8000, 1, kShapeSine}},
    {"2,000 Hz ring modulator", {20000, 0, -8000, 1, kShapeSine}},
};

// The modulator shapes as the dialog's radio buttons name them, from kShapeSine on.
inline constexpr const char* kShapeNames[] = {"Sine", "Square"};

inline constexpr rsrc::FieldInfo kAmplitudeModulationFields[] = {
    {"frequency", "0.1 Hz", rsrc::FieldKind::Unsigned, 1, "modulator frequency, {min} to {max} (0.1 to 5,000.0 Hz)",
     kAmplitudeModulationFrequencyRange, rsrc::Quantity::Frequency, -1},
    {"modulatedLevel", "0.01 dB", rsrc::FieldKind::Signed, 1, "modulated output, {min} (-Inf.) to {max}",
     kAmplitudeModulationLevelRange, rsrc::Quantity::Level, -2},
    {"dryLevel", "0.01 dB", rsrc::FieldKind::Signed, 1, "dry output, {min} (-Inf.) to {max}",
     kAmplitudeModulationLevelRange, rsrc::Quantity::Level, -2},
    {"outOfPhase", "flag", rsrc::FieldKind::Unsigned, 1, "1: channels modulated out of phase (pan), stereo only"},
    {"shape", "id", rsrc::FieldKind::Signed, 1, "modulator shape: 103 sine, 104 square", kAmplitudeModulationShapeRange,
     rsrc::Quantity::None, 0, ChoiceFromList<kShapeNames, kShapeSine>, kShapeSine},
};
static_assert(FieldTableWords(kAmplitudeModulationFields) * 4 == sizeof(AmplitudeModulationParams));

inline constexpr rsrc::FieldTable kAmplitudeModulationFieldTable =
    MakeFieldTable(kAmplitudeModulationDialogId, kAmplitudeModulationFields);
