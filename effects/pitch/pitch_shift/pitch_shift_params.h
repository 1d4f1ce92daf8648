// Pitch Shift's parameter block, its built-in presets, the mode list and
// the field table that describes the block to the host.
#pragma once

#include <cstdint>

#include "effects/time/stretch_modes.h"
#include "frame/field_table.h"
#include "frame/presets.h"

inline constexpr uint32_t kPitchShiftDialogId = 14;
inline constexpr char kPitchShiftName[] = "Pitch Shift";
inline constexpr char kPitchShiftFormat[] = "%d %d %d %d %d %d %d";

inline constexpr int32_t kSemitonesKeepLength = 12;  // with preserveDuration
inline constexpr int32_t kSemitonesResampled = 50;   // without it
inline constexpr int32_t kCentsLimit = 1000;         // tenths of a cent

struct PitchShiftParams {
  int32_t semitones;         // -12..12 with preserveDuration, else -50..50
  int32_t cents;             // tenths of a cent, -1000..1000
  int32_t preserveDuration;  // 1: keep the length (a stretch engine), 0: resample
  int32_t antiAlias;         // 1: anti-alias filter while resampling
  int32_t spare;             // carried in presets only
  int32_t mode;              // 0..24, the index in the mode list
  int32_t blendEdges;        // 1: blend the edges with the adjoining data (modes 0 to 22)
};
static_assert(sizeof(PitchShiftParams) == 28);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kPitchShiftCentsRange = {-kCentsLimit, kCentsLimit};
// The semitones without preserveDuration; with it the validator keeps them
// within kSemitonesKeepLength.
inline constexpr FieldRange kPitchShiftSemitonesRange = {-kSemitonesResampled, kSemitonesResampled};

inline constexpr PresetRow<PitchShiftParams> kPitchShiftPresets[] = {
    {nullptr, {0, 0, 0, 0, 123, 0, 0}},       {"Fifth up", {7, 0, 0, 0, 123, 0, 0}},
    {"Fifth down", {-7, 0, 0, 0, 123, 0, 0}}, {"Third up", {4, 0, 0, 0, 123, 0, 0}},
    {"Third down", {-4, 0, 0, 0, 123, 0, 0}},
};

// The mode list: 19 splice modes, 4 fold modes, 2 spectral modes.
inline constexpr int32_t kPitchFirstFoldMode = 19;
inline constexpr int32_t kPitchFirstSpectralMode = 23;
inline constexpr int32_t kPitchModeCount = 25;

// The stretch rows of modes 0 to 22 (ratio and blendEdges are set per run).
extern const StretchMode PitchShiftModeTable[kPitchFirstSpectralMode];

// The text of mode 0 to 24 in the mode list, or null.
const char* PitchShiftModeName(int32_t mode);

// The sizes the spectral engine takes for modes 23 and 24, by sample rate.
struct PitchShiftSpectralRow {
  int32_t fftSize;
  int32_t windowSize;
  int32_t analysisHop;
  int32_t synthesisHop;
  int32_t threshold;  // thousandths
};

// The row of mode 23 (C01) or 24 (C02) at a sample rate: the first rows
// up to 30,000 Hz, the second from 30,001 Hz.
PitchShiftSpectralRow PitchShiftSpectralSizes(int32_t mode, uint32_t sampleRate);

inline constexpr rsrc::FieldInfo kPitchShiftFields[] = {
    {"semitones", "semitones", rsrc::FieldKind::Signed, 1,
     "semitones to shift, -12 to 12 with preserveDuration, else {min} to {max}", kPitchShiftSemitonesRange},
    {"cents", "0.1 cent", rsrc::FieldKind::Signed, 1, "cents to shift in tenths of a cent, {min} to {max}",
     kPitchShiftCentsRange, rsrc::Quantity::Cents, -1},
    {"preserveDuration", "flag", rsrc::FieldKind::Signed, 1, "1: keep the selection's length (mode)"},
    {"antiAlias", "flag", rsrc::FieldKind::Signed, 1, "1: anti-alias filter (without preserveDuration)"},
    {"spare", "", rsrc::FieldKind::Signed, 1, "carried in presets, not used"},
    {"mode",
     "mode",
     rsrc::FieldKind::Signed,
     1,
     "0 to 18: A01 to A19 (splice), 19 to 22: B modes, 23 and 24: C01 and C02 (spectral)",
     {},
     rsrc::Quantity::None,
     0,
     PitchShiftModeName,
     0},
    {"blendEdges", "flag", rsrc::FieldKind::Signed, 1, "1: blend the edges with the adjoining data (modes 0 to 22)"},
};
static_assert(FieldTableWords(kPitchShiftFields) * 4 == sizeof(PitchShiftParams));

inline constexpr rsrc::ReadoutInfo kPitchShiftReadouts[] = {
    {"transpositionRatio", 120, "the pitch factor, 00.0000"},
    {"finalLength", 121, "the selection's length afterwards, in the sound's time format"},
};

inline constexpr rsrc::FieldTable kPitchShiftFieldTable =
    MakeFieldTable(kPitchShiftDialogId, kPitchShiftFields, kPitchShiftReadouts);
