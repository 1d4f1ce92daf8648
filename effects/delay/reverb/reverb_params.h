// Reverb's parameter block, its reverberation modes and early-reflection
// styles, its built-in presets and the field table that describes the
// block to the host.
#pragma once

#include <cstdint>
#include <iterator>

#include "frame/field_table.h"
#include "frame/presets.h"

// Also passed to MakeFieldTable below, so the field table and the dialog share one number.
inline constexpr uint32_t kReverbDialogId = 28;
inline constexpr uint32_t kReverbHelpId = 2014;
inline constexpr char kReverbName[] = "Reverb";
// Nineteen conversions for eleven fields: the preset store reads and
// writes no more than the block.
inline constexpr char kReverbFormat[] = "%d%d%d,%d%d%d,%d%d%d,%d%d%d%d%d%d%d%d%d%d";

// Levels are tenths of a dB; this one is minus infinity.
inline constexpr int32_t kReverbSilent = -800;

// The order of the fields is a contract: the preset rows fill them by position and kReverbFields
// describes them in the same sequence. Moving a field means reordering both, and since every field
// is an int32_t the compiler would accept a mismatch silently.
struct ReverbParams {
  // In tenths, so -240 is -24.0 dB. The top of the range is 0 dB, so a level can attenuate but not
  // boost.
  int32_t reverbLevel;       // tenths of a dB, -800 (-Inf.) to 0
  int32_t dryLevel;          // tenths of a dB, -800 (-Inf.) to 0
  int32_t earlyLevel;        // tenths of a dB, -800 (-Inf.) to 0
  int32_t preDelay;          // ms, 0 (off) to 200
  // The frequency keeps its value while the flag is 0: the "Plate" preset has the high cut off and
  // still carries 10000 Hz.
  int32_t highCut;           // 1: high frequencies attenuated
  int32_t highCutFrequency;  // Hz, 100 to 15000
  int32_t lowCut;            // 1: bass attenuated
  int32_t lowCutFrequency;   // Hz, 10 to 5000
  // 25 means 2.5 seconds, whereas CombGain takes its decay time in whole-second units, so the
  // value has to be divided by ten on the way there.
  int32_t decay;             // tenths of a second, 5 to 50
  // Counts from zero: 18 is the last mode, "Metal tank".
  int32_t reverbMode;        // index into kReverbModes
  int32_t earlyStyle;        // index into kEarlyStyles
};
// Eleven fields of four bytes. This notices a field added or removed, but not two that changed
// places.
static_assert(sizeof(ReverbParams) == 44);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kReverbDecayRange = {5, 50};
inline constexpr FieldRange kReverbPreDelayRange = {0, 200};
// Shared by the reverb, dry and early levels, so the three faders and their field descriptions
// keep the same limits.
inline constexpr FieldRange kReverbLevelRange = {kReverbSilent, 0};
inline constexpr FieldRange kReverbHighCutFrequencyRange = {100, 15000};
inline constexpr FieldRange kReverbLowCutFrequencyRange = {10, 5000};

// Sizes the delay list of each mode and the one in ReverbSetup. A mode with more combs needs this
// raised first.
inline constexpr int kReverbMaxCombs = 10;
// Sizes the parallel arrays of EarlyStyle, ReverbSetup and EarlyTaps, which therefore agree on the
// number of reflections.
inline constexpr int kEarlyReflections = 3;

struct ReverbMode {
  const char* name;
  // May be lower than the number of delays listed. "Wide open hall" lists ten but uses eight, so
  // its 8.812 and 9.9256 are ignored; loops must stop at this count and not at the array's size.
  int32_t combs;                       // how many of the delays are used
  // Fractions matter, because the delay becomes a length in frames: 23.583 ms at 44100 Hz is about
  // 1040 frames, while a plain 23 ms would be about 1014.
  double combDelays[kReverbMaxCombs];  // ms
};

// clang-format off
inline constexpr ReverbMode kReverbModes[] = {
    {"Rich hall", 10, {23.583, 47.049, 25.481, 27.493, 29.67, 34.518, 32.056, 37.317, 40.358, 19.941}},
    {"Wide open hall", 8, {23.161, 18.481, 20.611, 16.035, 26.45, 29.281, 12.957, 33.46, 8.812, 9.9256}},
    {"Concert hall", 10, {53.703, 67.624, 41.051, 72.937, 84.262, 49.613, 45.85, 57.837, 62.5, 78.724}},
    {"Deep hall", 10, {13.453, 24.966, 28.415, 12.028, 15.817, 17.836, 10.72, 19.719, 9.439, 22.011}},
    {"Long hall", 10, {54.208, 28.707, 21.029, 49.33, 44.418, 35.918, 12.332, 66.457, 40.313, 60.051}},
    {"Medium hall 1", 10, {70.539, 46.457, 52.802, 39.727, 76.939, 58.518, 64.33, 31.62, 90.769, 83.537}},
    {"Medium hall 2", 10, {46.463, 89.887, 53.024, 58.824, 83.067, 70.527, 3901.707, 76.433, 64.719, 31.627}},
    {"Warm space", 9, {25.037, 34.831, 29.502, 37.527, 32.139, 22.731, 40.532, 43.812, 47.07, 9.958}},
    {"Cavernous space", 10, {32.963, 35.329, 44.227, 38.224, 62.813, 30.368, 41.467, 47.525, 51.611, 56.539}},
    {"Bright corridor", 10, {13.407, 24.354, 11.88, 10.291, 4.527, 15.213, 20.313, 8.519, 17.221, 6.513}},
    {"Bright small room", 10, {31.71, 21.921, 5.019, 27.327, 11.403, 16.029, 6.604, 9.733, 8.169, 13.309}},
    {"Bright medium room", 10, {13.319, 20.32, 12.034, 10.609, 4.697, 14.75, 17.036, 9.106, 6.564, 7.949}},
    {"Medium room", 10, {21.096, 66.413, 28.715, 49.337, 44.433, 35.993, 12.339, 40.301, 54.257, 60.013}},
    {"Subtle ambience", 10, {41.005, 45.815, 49.637, 53.795, 57.812, 62.504, 67.637, 72.921, 78.721, 84.212}},
    {"Live ambience", 10, {37.051, 45.853, 62.817, 53.717, 57.815, 17.296, 67.611, 72.953, 78.716, 84.214}},
    {"Warm ambience", 9, {50.139, 62.811, 53.916, 25.834, 17.235, 67.81, 73.626, 93.927, 84.219, 84.295}},
    {"Plate 1", 9, {31.737, 15.013, 11.528, 36.037, 19.131, 5.439, 9.41, 26.433, 7.437, 9.904}},
    {"Plate 2, ringy", 10, {3.101, 18.37, 12.86, 11.063, 5.027, 15.513, 6.544, 9.539, 21.734, 7.924}},
    {"Metal tank", 10, {29.809, 12.764, 49.653, 20.817, 25.333, 43.015, 15.957, 4.613, 9.111, 36.519}},
};
// clang-format on
inline constexpr int kReverbModeCount = static_cast<int>(std::size(kReverbModes));
// Presets refer to a mode by its row number, so a row inserted in the middle would make them pick
// a different mode. The assertion notices a changed count, not a changed order.
static_assert(kReverbModeCount == 19);
// Both ends are inclusive, hence the minus one: an index clamped to 0 to 18 is a valid subscript
// of kReverbModes.
inline constexpr FieldRange kReverbModeRange = {0, kReverbModeCount - 1};

// The arrays run in parallel: entry i of delays, gains and pans together describes reflection i.
// In "Mode 1 (6 ms)" the second reflection comes at 17.041 ms with gain -60 and pan 71.
struct EarlyStyle {
  const char* name;
  double delays[kEarlyReflections];  // ms
  // The sign is significant: -60 is a reflection at 60 percent with its polarity inverted, so
  // taking the magnitude would change the sound.
  int32_t gains[kEarlyReflections];  // percent
  // Styles can differ in this alone: modes 7 and 8 share delays and gains, and their pans 50, 70,
  // 26 are mirrored to -50, -70, -26.
  int32_t pans[kEarlyReflections];   // percent, -100 left to 100 right
};

// clang-format off
inline constexpr EarlyStyle kEarlyStyles[] = {
    {"Mode 1 (6 ms)", {6.113, 17.041, 29.231}, {46, -60, 21}, {-72, 71, -6}},
    {"Mode 2 (8 ms)", {8.213, 20.043, 53.213}, {56, -60, 18}, {70, -70, 16}},
    {"Mode 3 (10 ms)", {11.057, 17.049, 29.455}, {-47, 60, 28}, {-76, 100, 35}},
    {"Mode 4 (16 ms)", {16.011, 30.058, 55.013}, {79, -80, 40}, {64, -100, -26}},
    {"Mode 5 (20 ms)", {20.013, 29.021, 49.014}, {100, -50, 40}, {25, -29, -25}},
    {"Mode 6 (36 ms)", {36.501, 47.132, 62.022}, {100, -50, 40}, {25, -29, -25}},
    {"Mode 7 (8 ms, pan right)", {8.213, 20.043, 53.213}, {56, -60, 18}, {50, 70, 26}},
    {"Mode 8 (8 ms, pan left)", {8.213, 20.043, 53.213}, {56, -60, 18}, {-50, -70, -26}},
    {"Mode 9 (16 ms, pan right)", {16.011, 30.058, 55.013}, {79, -80, 40}, {80, 90, 25}},
    {"Mode 10 (16 ms, pan left)", {16.011, 30.058, 55.013}, {79, -80, 40}, {-80, -90, -25}},
};
// clang-format on
inline constexpr int kEarlyStyleCount = static_cast<int>(std::size(kEarlyStyles));
// Row numbers are stored here as well, so the order of the styles has to stay as fixed as that of
// the modes.
static_assert(kEarlyStyleCount == 10);
inline constexpr FieldRange kEarlyStyleRange = {0, kEarlyStyleCount - 1};

// Fields in block order: reverbLevel, dryLevel, earlyLevel, preDelay,
// highCut, highCutFrequency, lowCut, lowCutFrequency, decay, reverbMode,
// earlyStyle.
inline constexpr PresetRow<ReverbParams> kReverbPresets[] = {
    {nullptr, {-240, 0, -200, 50, 1, 10000, 1, 20, 30, 0, 3}},
    {"Bright hall", {-350, 0, -200, 30, 1, 15000, 1, 20, 25, 0, 3}},
    {"Cathedral", {-240, 0, -200, 70, 1, 10000, 1, 20, 30, 8, 5}},
    {"Dense room", {-250, 0, -200, 1, 1, 8000, 1, 20, 6, 10, 1}},
    {"Long hall", {-350, 0, -300, 60, 1, 8000, 1, 20, 25, 4, 2}},
    {"Medium hall", {-300, 0, -300, 5, 1, 8000, 1, 20, 12, 2, 1}},
    {"Metal tank", {-160, 0, -200, 10, 1, 3000, 1, 400, 25, 18, 5}},
    {"Plate", {-350, 0, -200, 15, 0, 10000, 1, 20, 20, 16, 3}},
    {"Sewer", {-160, 0, -200, 15, 1, 10000, 1, 20, 20, 18, 3}},
    {"Small hall", {-240, 0, -200, 10, 1, 10000, 1, 20, 10, 2, 1}},
    {"Very long hall", {-418, 0, -300, 45, 1, 12000, 1, 100, 50, 4, 5}},
    {"Medium room", {-200, 0, -900, 1, 1, 8000, 1, 20, 5, 13, 0}},
};
// The first row has a null name, so code that lists the names must allow for it. Read by position,
// that row means reverb at -24 dB, dry at 0 dB, early at -20 dB, 50 ms of pre-delay, high cut at
// 10000 Hz, bass cut at 20 Hz, 3.0 s of decay, mode 0 "Rich hall" and style 3 "Mode 4 (16 ms)". A
// preset's name need not match its mode: "Medium hall" uses mode 2, "Concert hall".
static_assert(std::size(kReverbPresets) == 12);

// One row per block field, in block order. The number after the quantity is the power of ten that
// turns the stored integer into the base unit: -1 for tenths, -3 for milliseconds, 0 for Hz. The
// last two rows take their choices from the mode and style tables, so those names are kept in one
// place.
inline constexpr rsrc::FieldInfo kReverbFields[] = {
    {"reverbLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "reverb output, {min} (-Inf.) to {max}", kReverbLevelRange,
     rsrc::Quantity::Level, -1},
    {"dryLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "dry output, {min} (-Inf.) to {max}", kReverbLevelRange,
     rsrc::Quantity::Level, -1},
    {"earlyLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "early reflections output, {min} (-Inf.) to {max}",
     kReverbLevelRange, rsrc::Quantity::Level, -1},
    {"preDelay", "ms", rsrc::FieldKind::Signed, 1, "pre-delay, {min} (off) to {max}", kReverbPreDelayRange,
     rsrc::Quantity::Time, -3},
    {"highCut", "flag", rsrc::FieldKind::Signed, 1, "1: attenuate high frequencies", kFlagRange},
    {"highCutFrequency", "Hz", rsrc::FieldKind::Signed, 1, "high cut frequency, {min} to {max}",
     kReverbHighCutFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"lowCut", "flag", rsrc::FieldKind::Signed, 1, "1: attenuate bass frequencies", kFlagRange},
    {"lowCutFrequency", "Hz", rsrc::FieldKind::Signed, 1, "bass cut frequency, {min} to {max}",
     kReverbLowCutFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"decay", "0.1 s", rsrc::FieldKind::Signed, 1, "decay time, {min} to {max} (0.5 to 5.0 s)", kReverbDecayRange,
     rsrc::Quantity::Time, -1},
    {"reverbMode", "index", rsrc::FieldKind::Signed, 1, "reverberation mode, {min} to {max}", kReverbModeRange,
     rsrc::Quantity::None, 0, ChoiceFromRows<kReverbModes>, 0},
    {"earlyStyle", "index", rsrc::FieldKind::Signed, 1, "early reflections style, {min} to {max}", kEarlyStyleRange,
     rsrc::Quantity::None, 0, ChoiceFromRows<kEarlyStyles>, 0},
};
// Eleven one-word fields times four bytes give the block's 44, so a field added to the struct but
// not described here stops the build. Swapped rows would still pass.
static_assert(FieldTableWords(kReverbFields) * 4 == sizeof(ReverbParams));

inline constexpr rsrc::FieldTable kReverbFieldTable = MakeFieldTable(kReverbDialogId, kReverbFields);
