// Flange/Wah-Wah's parameter block, its built-in presets and the field
// table that describes the block to the host.
#pragma once

#include <cstdint>
#include <iterator>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kFlangeDialogId = 18;
inline constexpr char kFlangeName[] = "Flange";
inline constexpr char kPhaserName[] = "Phaser";
inline constexpr char kWahWahName[] = "Wah-Wah";
inline constexpr char kFlangeFormat[] = "%d %d %d %d %d %d %d";

// The three effects behind the one dialog.
inline constexpr int32_t kModeFlange = 0;
inline constexpr int32_t kModePhaser = 1;
inline constexpr int32_t kModeWahWah = 2;

struct FlangeParams {
  int32_t rate;             // sweep rate in tenths of a hertz, 1 to 200
  int32_t depth;            // percent, 1 to 100
  int32_t wetLevel;         // tenths of a dB, -800 (-Inf.) to 120
  int32_t dryLevel;         // tenths of a dB, -800 (-Inf.) to 120
  int32_t mode;             // kModeFlange, kModePhaser or kModeWahWah
  int32_t centerFrequency;  // hertz, 100 to 5000 (phaser and wah-wah)
  int32_t resonance;        // percent, 1 to 100 (phaser and wah-wah)
};
static_assert(sizeof(FlangeParams) == 28);

// The ranges that the validator clamps to and the dialog's controls offer.
// Levels in tenths of a dB, from minus infinity to +12 dB.
inline constexpr FieldRange kFlangeLevelRange = {-800, 120};
inline constexpr FieldRange kFlangeRateRange = {1, 200};
inline constexpr FieldRange kFlangeDepthRange = {1, 100};
inline constexpr FieldRange kFlangeCenterFrequencyRange = {100, 5000};
inline constexpr FieldRange kFlangeResonanceRange = {1, 100};
inline constexpr FieldRange kFlangeModeRange = {kModeFlange, kModeWahWah};

// rate, depth, wetLevel, dryLevel, mode, centerFrequency, resonance
inline constexpr PresetRow<FlangeParams> kFlangePresets[] = {
    {nullptr, {50, 3, -400, -60, kModeFlange, 500, 50}},
    {"Fast flange", {50, 50, -60, -60, kModeFlange, 500, 50}},
    {"Slow flange", {1, 100, -20, -30, kModeFlange, 500, 50}},
    {"1 Hz flange", {10, 85, -60, -50, kModeFlange, 500, 50}},
    {"Slow flange 2", {5, 85, -25, -25, kModeFlange, 500, 50}},
    {"Warble 1", {200, 85, -50, -50, kModeFlange, 500, 50}},
    {"Warble 2", {200, 20, -50, -50, kModeFlange, 500, 50}},
    {"Wah-wah 1", {10, 50, 0, -800, kModeWahWah, 1000, 50}},
    {"Wah-wah 2", {20, 50, 0, -800, kModeWahWah, 1000, 80}},
    {"Wah-wah 3", {2, 50, 0, -150, kModeWahWah, 500, 100}},
    {"Wah-wah 4", {5, 70, 0, -800, kModeWahWah, 3000, 50}},
    {"Wah-wah 5", {100, 50, 0, -800, kModeWahWah, 2000, 50}},
    {"Phaser 1", {5, 50, 0, -800, kModePhaser, 1000, 50}},
    {"Phaser 2", {45, 50, 0, -800, kModePhaser, 1000, 50}},
    {"Phaser 3", {100, 50, 0, -800, kModePhaser, 2000, 40}},
};
static_assert(std::size(kFlangePresets) == 15);

// The effects as the dialog's radio buttons name them, from kModeFlange on.
inline constexpr const char* kFlangeModeNames[] = {"Flange", "Phaser", "Wah-Wah"};

inline constexpr rsrc::FieldInfo kFlangeFields[] = {
    {"rate", "0.1 Hz", rsrc::FieldKind::Signed, 1, "sweep rate, {min} to {max} (0.1 to 20.0 Hz)", kFlangeRateRange,
     rsrc::Quantity::Frequency, -1},
    {"depth", "%", rsrc::FieldKind::Signed, 1, "sweep depth, {min} to {max}", kFlangeDepthRange,
     rsrc::Quantity::Percent, 0},
    {"wetLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "wet out, {min} (-Inf.) to {max}", kFlangeLevelRange,
     rsrc::Quantity::Level, -1},
    {"dryLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "dry out, {min} (-Inf.) to {max}", kFlangeLevelRange,
     rsrc::Quantity::Level, -1},
    {"mode", "mode", rsrc::FieldKind::Signed, 1, "effect: 0 flange, 1 phaser, 2 wah-wah", kFlangeModeRange,
     rsrc::Quantity::None, 0, ChoiceFromList<kFlangeModeNames, kModeFlange>, kModeFlange},
    {"centerFrequency", "Hz", rsrc::FieldKind::Signed, 1, "centre frequency, {min} to {max} (phaser, wah-wah)",
     kFlangeCenterFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"resonance", "%", rsrc::FieldKind::Signed, 1, "resonance, {min} to {max} (phaser, wah-wah)", kFlangeResonanceRange,
     rsrc::Quantity::Percent, 0},
};
static_assert(FieldTableWords(kFlangeFields) * 4 == sizeof(FlangeParams));

inline constexpr rsrc::FieldTable kFlangeFieldTable = MakeFieldTable(kFlangeDialogId, kFlangeFields);
