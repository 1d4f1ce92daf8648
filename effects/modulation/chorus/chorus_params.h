// Chorus's parameter block, its built-in presets and the field table that
// describes the block to the host. Flange/Wah-Wah builds the same block for
// its flange mode.
#pragma once

#include <cstdint>
#include <iterator>

#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kChorusDialogId = 10;
inline constexpr char kChorusName[] = "Chorus";
inline constexpr char kChorusFormat[] = "%d %d %d %d %d %d %d %d %d %d %d";

struct ChorusParams {
  int32_t delay;               // tenths of a ms, 1 to 2000
  int32_t rate;                // sweep rate in tenths of a hertz, 1 to 200
  int32_t depth;               // sweep depth in percent of the delay, 1 to 1000
  int32_t chorusLevel;         // tenths of a dB, -800 (-Inf.) to 0
  int32_t dryLevel;            // tenths of a dB, -800 (-Inf.) to 0
  int32_t feedback;            // percent, 0 to 100
  int32_t inputGain;           // tenths of a dB, -800 (-Inf.) to 0
  int32_t attenuate;           // 1: low-pass on the delayed signal
  int32_t attenuateFrequency;  // hertz, 100 to 10000
  int32_t size;                // voices, 1 to 3
  int32_t invert;              // non-zero: the chorus phase inverted
};
static_assert(sizeof(ChorusParams) == 44);

// The ranges that the validator clamps to and the dialog's controls offer.
// Levels in tenths of a dB; the lowest is minus infinity.
inline constexpr FieldRange kChorusLevelRange = {-800, 0};
inline constexpr FieldRange kChorusSizeRange = {1, 3};
inline constexpr FieldRange kChorusFeedbackRange = {0, 100};
inline constexpr FieldRange kChorusRateRange = {1, 200};
inline constexpr FieldRange kChorusAttenuateFrequencyRange = {100, 10000};
// The delay and the depth: the dialog's controls offer less (to 100.0 ms, to
// 100 %); presets and the command line reach the rest.
inline constexpr FieldRange kChorusDelayRange = {1, 2000};
inline constexpr FieldRange kChorusDepthRange = {1, 1000};

// delay, rate, depth, chorusLevel, dryLevel, feedback, inputGain, attenuate,
// attenuateFrequency, size, invert
inline constexpr PresetRow<ChorusParams> kChorusPresets[] = {
    {nullptr, {400, 8, 3, -44, -60, 0, 0, 0, 5000, 3, 0}},
    {"Fast flange 1", {12, 7, 100, -34, -34, 32, 0, 0, 5000, 1, 0}},
    {"Slow flange 1", {8, 5, 75, -57, -49, 50, 0, 0, 5000, 1, 0}},
    {"Slow flange 2", {12, 5, 100, -44, -80, 60, -20, 0, 5000, 1, 0}},
    {"Chorus/vibrato 1", {100, 5, 100, -37, -37, 57, 0, 0, 5000, 1, 0}},
    {"Chorus/vibrato 2", {292, 70, 8, -69, -37, 37, 0, 0, 5000, 1, 0}},
    {"Chorus 5", {292, 21, 12, -77, -49, 37, 0, 0, 5000, 2, 0}},
    {"Chorus 4", {90, 5, 26, -52, -49, 26, 0, 0, 5000, 2, 0}},
    {"Chorus 3", {405, 5, 8, -60, -60, 16, 0, 0, 5000, 3, 0}},
    {"Chorus 2", {300, 5, 8, -60, -60, 15, 0, 0, 5000, 2, 0}},
    {"Chorus 1", {400, 8, 3, -44, -60, 0, 0, 0, 5000, 3, 0}},
    {"Cheap TV", {1, 1, 100, 0, 0, 0, -20, 0, 5000, 2, 1}},
    {"Fast flange 2", {50, 23, 16, -57, -57, 70, 0, 0, 5000, 1, 0}},
    {"Echo-vibrato 1", {1000, 60, 8, -140, -92, 15, 0, 0, 5000, 2, 0}},
    {"Echo-vibrato 2", {1000, 60, 5, -60, -92, 0, 0, 0, 5000, 1, 0}},
    {"Echo-vibrato 4", {1000, 200, 1, -60, -92, 50, 0, 0, 5000, 1, 0}},
    {"Vibrato-verb 3", {1000, 50, 1, -140, -92, 60, 0, 0, 5000, 1, 0}},
    {"Echo-vibrato 3", {1000, 200, 1, -80, -92, 50, 0, 0, 5000, 3, 0}},
    {"Vibrato-verb 1", {1000, 70, 1, -91, -92, 50, 0, 0, 5000, 3, 0}},
    {"Vibrato-verb 2", {1000, 56, 3, -60, -92, 60, 0, 0, 5000, 3, 0}},
    {"Hard flange", {8, 5, 75, -31, -31, 90, -20, 0, 5000, 1, 0}},
    {"Slow flange 4", {6, 2, 75, -31, -44, 0, 0, 0, 5000, 1, 0}},
    {"Slow flange 3", {5, 7, 80, -31, -80, 20, 0, 0, 5000, 1, 0}},
};
static_assert(std::size(kChorusPresets) == 23);

inline constexpr rsrc::FieldInfo kChorusFields[] = {
    {"delay", "0.1 ms", rsrc::FieldKind::Signed, 1, "chorus out delay, {min} to {max} (0.1 to 200.0 ms)",
     kChorusDelayRange, rsrc::Quantity::Time, -4},
    {"rate", "0.1 Hz", rsrc::FieldKind::Signed, 1, "modulation rate, {min} to {max} (0.1 to 20.0 Hz)", kChorusRateRange,
     rsrc::Quantity::Frequency, -1},
    {"depth", "%", rsrc::FieldKind::Signed, 1, "modulation depth, {min} to {max}", kChorusDepthRange,
     rsrc::Quantity::Percent, 0},
    {"chorusLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "chorus out, {min} (-Inf.) to {max}", kChorusLevelRange,
     rsrc::Quantity::Level, -1},
    {"dryLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "dry out, {min} (-Inf.) to {max}", kChorusLevelRange,
     rsrc::Quantity::Level, -1},
    {"feedback", "%", rsrc::FieldKind::Signed, 1, "feedback, {min} to {max}", kChorusFeedbackRange,
     rsrc::Quantity::Percent, 0},
    {"inputGain", "0.1 dB", rsrc::FieldKind::Signed, 1, "input gain, {min} (-Inf.) to {max}", kChorusLevelRange,
     rsrc::Quantity::Level, -1},
    {"attenuate", "flag", rsrc::FieldKind::Signed, 1, "1: attenuate frequencies above attenuateFrequency", kFlagRange},
    {"attenuateFrequency", "Hz", rsrc::FieldKind::Signed, 1, "low-pass frequency, {min} to {max}",
     kChorusAttenuateFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"size", "voices", rsrc::FieldKind::Signed, 1, "chorus size, {min} to {max}", kChorusSizeRange},
    {"invert", "flag", rsrc::FieldKind::Signed, 1, "non-zero: invert the chorus phase"},
};
static_assert(FieldTableWords(kChorusFields) * 4 == sizeof(ChorusParams));

inline constexpr rsrc::FieldTable kChorusFieldTable = MakeFieldTable(kChorusDialogId, kChorusFields);
