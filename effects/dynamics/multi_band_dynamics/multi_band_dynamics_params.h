// Multi-Band Dynamics' parameter block, its built-in presets and the field
// table that describes the block to the host.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/presets.h"

// Describes the effect's settings as one flat run of 36 signed 32-bit words: four for the whole
// effect, then eight for each of four bands. The ranges, defaults, presets, format string and
// field table all follow that layout, and the rows are matched to it by position, not by name.
// Adding, removing or moving a field therefore means changing the structs, the format, every
// preset row and the field table together. The static_asserts catch a wrong size or count, but not
// two fields that have changed places.
inline constexpr uint32_t kMultiBandDialogId = 29;
inline constexpr char kMultiBandName[] = "Multi-band Dynamics";
// One %d per word of MultiBandParams, in struct order: 4 for the leading fields, then 4 groups of
// 8 for the bands, 36 in all. The commas stand only between those groups.
inline constexpr char kMultiBandFormat[] =
    "%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d";

// Sizes the band array and caps the bands field. The format string, the default rows and the band1
// to band4 field rows are written out by hand for four bands, so raising this number alone breaks
// the size checks below.
inline constexpr int32_t kMultiBandMaxBands = 4;
// Entries of the band graph's half-cosine table.
inline constexpr int32_t kBandGraphTableEntries = 1000;
// Tenths of a dB; this threshold is minus infinity.
inline constexpr int32_t kBandThresholdSilent = -600;

// The values double as indexes into kMultiBandTypeNames, and kBandTypeRange runs from the first to
// the last of them. They must stay contiguous from 0, with the names in the same order.
enum BandType : int32_t { BAND_LOW_SHELF = 0, BAND_NOTCH = 1, BAND_HIGH_SHELF = 2 };

// Eight words whose order the positional initialisers of the defaults and presets rely on, as do
// the eight field rows of each band. Since all members are int32_t, two swapped values would still
// compile.
struct BandParams {
  int32_t gain;       // tenths of a dB, -250 to 250: static boost or cut of the band
  int32_t frequency;  // Hz, 50 to 15000: shelf edge or band centre
  int32_t width;      // tenths of an octave, 3 to 30 (band type only)
  int32_t threshold;  // tenths of a dB, -600 (-Inf.) to 0
  int32_t amount;     // ratio in tenths, 10 (1:1) to 500 (50:1)
  int32_t attack;     // tenths of a ms, 0 to 5000
  int32_t release;    // tenths of a ms, 0 to 20000
  int32_t type;       // BandType
};
// 8 fields of 4 bytes, with no padding between them.
static_assert(sizeof(BandParams) == 32);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kMultiBandOutputGainRange = {-250, 250};
// The same for the fields of each band.
inline constexpr FieldRange kBandGainRange = {-250, 250};
inline constexpr FieldRange kBandFrequencyRange = {50, 15000};
inline constexpr FieldRange kBandWidthRange = {3, 30};
// The lower end is the minus infinity value itself, so clamping keeps that setting reachable and
// turns anything lower into it.
inline constexpr FieldRange kBandThresholdRange = {kBandThresholdSilent, 0};
inline constexpr FieldRange kBandAmountRange = {10, 500};
inline constexpr FieldRange kBandAttackRange = {0, 5000};
inline constexpr FieldRange kBandReleaseRange = {0, 20000};
// The lower end of 1 rules out a block with no bands, and the upper end keeps the count within the
// band array.
inline constexpr FieldRange kMultiBandBandsRange = {1, kMultiBandMaxBands};
inline constexpr FieldRange kBandTypeRange = {BAND_LOW_SHELF, BAND_HIGH_SHELF};

// All four bands are stored whatever the value of bands; presets with fewer bands fill the rest
// from kBandDefaults. The third band's gain, for example, is word 4 + 2 * 8 = 20, at byte offset
// 80.
struct MultiBandParams {
  int32_t bands;       // 1 to 4
  int32_t outputGain;  // tenths of a dB, -250 to 250
  int32_t syncStereo;  // 1: both channels take the louder channel's band peak
  int32_t applyToAll;  // 1: the whole sound is processed
  BandParams band[kMultiBandMaxBands];
};
// 4 leading words of 4 bytes plus 4 bands of 32 bytes: 16 + 128 = 144.
static_assert(sizeof(MultiBandParams) == 144);

// Neutral bands that differ only in frequency: no static gain, threshold 0 dB and a 1:1 ratio. The
// remaining values read as a width of 1.0 octave, an attack of 1.0 ms and a release of 100.0 ms.
inline constexpr BandParams kBandDefaults[kMultiBandMaxBands] = {
    {0, 200, 10, 0, 10, 10, 1000, BAND_NOTCH},
    {0, 1000, 10, 0, 10, 10, 1000, BAND_NOTCH},
    {0, 4000, 10, 0, 10, 10, 1000, BAND_NOTCH},
    {0, 10000, 10, 0, 10, 10, 1000, BAND_NOTCH},
};

// The row without a name holds the same values as "Reset", so a change to one normally belongs in
// both. Values are in the units of the struct: the de-esser's {20, 5000, 10, -300, 250, 10, 1000}
// is +2.0 dB at 5000 Hz, 1.0 octave wide, threshold -30.0 dB, ratio 25:1, attack 1.0 ms and
// release 100.0 ms.
inline constexpr PresetRow<MultiBandParams> kMultiBandPresets[] = {
    {nullptr, {1, 0, 1, 0, {kBandDefaults[0], kBandDefaults[1], kBandDefaults[2], kBandDefaults[3]}}},
    {"Reset", {1, 0, 1, 0, {kBandDefaults[0], kBandDefaults[1], kBandDefaults[2], kBandDefaults[3]}}},
    {"Anti-DTMF talk-off",
     {4,
      0,
      1,
      0,
      {{0, 1209, 7, -250, 300, 10, 1000, BAND_NOTCH},
       {0, 1336, 7, -250, 300, 10, 1000, BAND_NOTCH},
       {0, 1477, 7, -250, 300, 10, 1000, BAND_NOTCH},
       {0, 1633, 7, -250, 300, 10, 1000, BAND_NOTCH}}}},
    {"Reduce plosives and silibants",
     {2,
      0,
      1,
      0,
      {{0, 600, 20, -150, 400, 10, 1000, BAND_LOW_SHELF},
       {20, 5000, 10, -320, 200, 10, 1000, BAND_NOTCH},
       kBandDefaults[2],
       kBandDefaults[3]}}},
    {"Reduce loud silibants (de-esser)",
     {1,
      0,
      1,
      0,
      {{20, 5000, 10, -300, 250, 10, 1000, BAND_NOTCH}, kBandDefaults[1], kBandDefaults[2], kBandDefaults[3]}}},
    {"Reduce loud plosives",
     {1,
      0,
      1,
      0,
      {{0, 500, 10, -150, 320, 10, 1000, BAND_LOW_SHELF}, kBandDefaults[1], kBandDefaults[2], kBandDefaults[3]}}},
};

// The band types as the dialog's list names them, from 0 on.
inline constexpr const char* kMultiBandTypeNames[] = {"Low-shelf", "Band-notch", "High-shelf"};

// One row per word of MultiBandParams, in the same order. The number after the quantity is the
// power of ten that turns the stored integer into the base unit: -1 for tenths of a dB or octave,
// 0 for Hz, and -4 for tenths of a millisecond in seconds, so an attack of 10 is 10 * 0.0001 =
// 0.001 s. The type rows also name the list that gives their choices.
inline constexpr rsrc::FieldInfo kMultiBandFields[] = {
    {"bands", "bands", rsrc::FieldKind::Signed, 1, "number of bands, {min} to {max}", kMultiBandBandsRange},
    {"outputGain", "0.1 dB", rsrc::FieldKind::Signed, 1, "output gain, {min} to {max}", kMultiBandOutputGainRange,
     rsrc::Quantity::Level, -1},
    {"syncStereo", "flag", rsrc::FieldKind::Signed, 1, "1: sync stereo channels", kFlagRange},
    {"applyToAll", "flag", rsrc::FieldKind::Signed, 1, "1: process the whole sound", kFlagRange},
    {"band1Gain", "0.1 dB", rsrc::FieldKind::Signed, 1, "static boost or cut of band 1, {min} to {max}", kBandGainRange,
     rsrc::Quantity::Level, -1},
    {"band1Frequency", "Hz", rsrc::FieldKind::Signed, 1, "shelf edge or band centre of band 1, {min} to {max}",
     kBandFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"band1Width", "0.1 oct.", rsrc::FieldKind::Signed, 1, "width of band 1 (band-notch type only), {min} to {max}",
     kBandWidthRange, rsrc::Quantity::Octaves, -1},
    {"band1Threshold", "0.1 dB", rsrc::FieldKind::Signed, 1, "threshold of band 1, {min} (-Inf.) to {max}",
     kBandThresholdRange, rsrc::Quantity::Level, -1},
    {"band1Amount", "0.1", rsrc::FieldKind::Signed, 1, "ratio of band 1, {min} (1:1) to {max} (50:1)",
     kBandAmountRange},
    {"band1Attack", "0.1 ms", rsrc::FieldKind::Signed, 1, "attack time of band 1, {min} to {max} (0 to 500.0 ms)",
     kBandAttackRange, rsrc::Quantity::Time, -4},
    {"band1Release", "0.1 ms", rsrc::FieldKind::Signed, 1, "release time of band 1, {min} to {max} (0 to 2,000.0 ms)",
     kBandReleaseRange, rsrc::Quantity::Time, -4},
    {"band1Type", "type", rsrc::FieldKind::Signed, 1, "type of band 1: 0 low-shelf, 1 band-notch, 2 high-shelf",
     kBandTypeRange, rsrc::Quantity::None, 0, ChoiceFromList<kMultiBandTypeNames>, 0},
    {"band2Gain", "0.1 dB", rsrc::FieldKind::Signed, 1, "static boost or cut of band 2, {min} to {max}", kBandGainRange,
     rsrc::Quantity::Level, -1},
    {"band2Frequency", "Hz", rsrc::FieldKind::Signed, 1, "shelf edge or band centre of band 2, {min} to {max}",
     kBandFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"band2Width", "0.1 oct.", rsrc::FieldKind::Signed, 1, "width of band 2 (band-notch type only), {min} to {max}",
     kBandWidthRange, rsrc::Quantity::Octaves, -1},
    {"band2Threshold", "0.1 dB", rsrc::FieldKind::Signed, 1, "threshold of band 2, {min} (-Inf.) to {max}",
     kBandThresholdRange, rsrc::Quantity::Level, -1},
    {"band2Amount", "0.1", rsrc::FieldKind::Signed, 1, "ratio of band 2, {min} (1:1) to {max} (50:1)",
     kBandAmountRange},
    {"band2Attack", "0.1 ms", rsrc::FieldKind::Signed, 1, "attack time of band 2, {min} to {max} (0 to 500.0 ms)",
     kBandAttackRange, rsrc::Quantity::Time, -4},
    {"band2Release", "0.1 ms", rsrc::FieldKind::Signed, 1, "release time of band 2, {min} to {max} (0 to 2,000.0 ms)",
     kBandReleaseRange, rsrc::Quantity::Time, -4},
    {"band2Type", "type", rsrc::FieldKind::Signed, 1, "type of band 2: 0 low-shelf, 1 band-notch, 2 high-shelf",
     kBandTypeRange, rsrc::Quantity::None, 0, ChoiceFromList<kMultiBandTypeNames>, 0},
    {"band3Gain", "0.1 dB", rsrc::FieldKind::Signed, 1, "static boost or cut of band 3, {min} to {max}", kBandGainRange,
     rsrc::Quantity::Level, -1},
    {"band3Frequency", "Hz", rsrc::FieldKind::Signed, 1, "shelf edge or band centre of band 3, {min} to {max}",
     kBandFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"band3Width", "0.1 oct.", rsrc::FieldKind::Signed, 1, "width of band 3 (band-notch type only), {min} to {max}",
     kBandWidthRange, rsrc::Quantity::Octaves, -1},
    {"band3Threshold", "0.1 dB", rsrc::FieldKind::Signed, 1, "threshold of band 3, {min} (-Inf.) to {max}",
     kBandThresholdRange, rsrc::Quantity::Level, -1},
    {"band3Amount", "0.1", rsrc::FieldKind::Signed, 1, "ratio of band 3, {min} (1:1) to {max} (50:1)",
     kBandAmountRange},
    {"band3Attack", "0.1 ms", rsrc::FieldKind::Signed, 1, "attack time of band 3, {min} to {max} (0 to 500.0 ms)",
     kBandAttackRange, rsrc::Quantity::Time, -4},
    {"band3Release", "0.1 ms", rsrc::FieldKind::Signed, 1, "release time of band 3, {min} to {max} (0 to 2,000.0 ms)",
     kBandReleaseRange, rsrc::Quantity::Time, -4},
    {"band3Type", "type", rsrc::FieldKind::Signed, 1, "type of band 3: 0 low-shelf, 1 band-notch, 2 high-shelf",
     kBandTypeRange, rsrc::Quantity::None, 0, ChoiceFromList<kMultiBandTypeNames>, 0},
    {"band4Gain", "0.1 dB", rsrc::FieldKind::Signed, 1, "static boost or cut of band 4, {min} to {max}", kBandGainRange,
     rsrc::Quantity::Level, -1},
    {"band4Frequency", "Hz", rsrc::FieldKind::Signed, 1, "shelf edge or band centre of band 4, {min} to {max}",
     kBandFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"band4Width", "0.1 oct.", rsrc::FieldKind::Signed, 1, "width of band 4 (band-notch type only), {min} to {max}",
     kBandWidthRange, rsrc::Quantity::Octaves, -1},
    {"band4Threshold", "0.1 dB", rsrc::FieldKind::Signed, 1, "threshold of band 4, {min} (-Inf.) to {max}",
     kBandThresholdRange, rsrc::Quantity::Level, -1},
    {"band4Amount", "0.1", rsrc::FieldKind::Signed, 1, "ratio of band 4, {min} (1:1) to {max} (50:1)",
     kBandAmountRange},
    {"band4Attack", "0.1 ms", rsrc::FieldKind::Signed, 1, "attack time of band 4, {min} to {max} (0 to 500.0 ms)",
     kBandAttackRange, rsrc::Quantity::Time, -4},
    {"band4Release", "0.1 ms", rsrc::FieldKind::Signed, 1, "release time of band 4, {min} to {max} (0 to 2,000.0 ms)",
     kBandReleaseRange, rsrc::Quantity::Time, -4},
    {"band4Type", "type", rsrc::FieldKind::Signed, 1, "type of band 4: 0 low-shelf, 1 band-notch, 2 high-shelf",
     kBandTypeRange, rsrc::Quantity::None, 0, ChoiceFromList<kMultiBandTypeNames>, 0},
};
// 4 + 4 * 8 = 36 words of 4 bytes make 144. A missing or extra row stops the build; a row in the
// wrong place does not.
static_assert(FieldTableWords(kMultiBandFields) * 4 == sizeof(MultiBandParams));

// Joins the rows to the dialog id, so the table can be matched to this effect's block.
inline constexpr rsrc::FieldTable kMultiBandFieldTable = MakeFieldTable(kMultiBandDialogId, kMultiBandFields);
