// Multi-Tap Delay's parameter block, the constants of its taps, its
// built-in presets and the field table that describes the block to the
// host.
#pragma once

#include <cstdint>
#include <iterator>

#include "frame/field_table.h"
#include "frame/presets.h"

// Lays down one sequence of 33 int32_t values and describes it several times over: as a struct, as
// a format string, as preset rows and as a field table. All four follow the same order, so a field
// that is added or moved has to change in each of them together. The range constants feed the
// field table, while the static asserts compare sizes and counts but not order. Everything is
// compile-time data with no running state. The first preset row has a null name and the same
// values as the second, so code that walks the names has to allow for null.
inline constexpr uint32_t kMultiTapDialogId = 13;
inline constexpr uint32_t kMultiTapHelpId = 2017;
inline constexpr char kMultiTapName[] = "Multi-Tap Delay";
// Holds 33 conversions, one for each int32_t of the block: three runs of eight for the tap arrays,
// six for taps through lowpass, then three for lowpassFrequency, depth and rate. No assert ties
// the string to the struct, so a new field needs its conversion added here by hand.
inline constexpr char kMultiTapFormat[] = "%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d,%d%d%d";

// Sizes the tap arrays, the tap constants and the upper bound of the tap count. A ninth tap would
// add three words, making the block 144 bytes and stopping the build at the size assert. The runs
// of eight in kMultiTapFormat and the radio ids 300 to 307 are written out and do not follow this
// constant.
inline constexpr int kMultiTapMaxTaps = 8;
// Levels are tenths of a dB; this one is minus infinity.
inline constexpr int32_t kMultiTapSilent = -800;

// Every member is an int32_t, so the block has no padding and can be read as a plain run of words.
// Array entries from index taps upward are inactive but still hold values: "Cathedral 2" has taps
// 4 and yet a fifth delay of 291. Unused delays in the presets are at least 1, since 0 is out of
// range.
struct MultiTapParams {
  int32_t tapDelays[kMultiTapMaxTaps];  // ms, 1 to 2500
  int32_t tapGains[kMultiTapMaxTaps];   // percent, -100 to 100
  int32_t tapPans[kMultiTapMaxTaps];    // percent, -100 left to 100 right
  int32_t taps;                         // active taps 0 .. taps - 1, 1 to 8
  int32_t wetLevel;                     // tenths of a dB, -800 (-Inf.) to 0
  int32_t dryLevel;                     // tenths of a dB, -800 (-Inf.) to 0
  int32_t feedback;                     // percent, 0 to 150
  int32_t inputGain;                    // tenths of a dB, -800 (-Inf.) to 0
  int32_t lowpass;                      // 1: input and tap sum low-passed
  int32_t lowpassFrequency;             // Hz, 100 to 10000
  int32_t depth;                        // percent of the 3 ms sweep, 0 to 100
  int32_t rate;                         // tenths of a hertz, 1 to 100
};
// Three arrays of 8 words make 96 bytes and the nine single fields 36, together 132. Any change to
// the layout stops the build here, as a reminder to bring the format, presets and field table
// along.
static_assert(sizeof(MultiTapParams) == 132);

// The ranges that the validator clamps to and the dialog's controls offer.
inline constexpr FieldRange kMultiTapRateRange = {1, 100};
// The bounds are fixed and take no account of the sample rate: at 16000 Hz half the rate is 8000,
// so a frequency within this range can lie above it.
inline constexpr FieldRange kMultiTapLowpassFrequencyRange = {100, 10000};
// Shared by the wet, dry and input levels. In tenths of a dB, the default of -60 means -6.0 dB,
// about half the amplitude.
inline constexpr FieldRange kMultiTapLevelRange = {kMultiTapSilent, 0};
// The lower bound keeps at least one tap active; the upper one keeps the last active index, taps -
// 1, at 7 or below and so inside the arrays.
inline constexpr FieldRange kMultiTapTapsRange = {1, kMultiTapMaxTaps};
// Each tap's delay, gain and pan.
inline constexpr FieldRange kMultiTapDelayRange = {1, 2500};
// A negative gain inverts the tap's polarity, so -100 is full strength turned over and 0 is the
// silent value. Some presets store -100 in inactive taps, so the gain does not tell whether a tap
// is in use.
inline constexpr FieldRange kMultiTapGainRange = {-100, 100};
inline constexpr FieldRange kMultiTapPanRange = {-100, 100};
// The range goes past unity: 150 percent is a factor of 1.5, which taken alone grows as 1, 1.5,
// 2.25 from pass to pass. The built-in presets stop at 100.
inline constexpr FieldRange kMultiTapFeedbackRange = {0, 150};
inline constexpr FieldRange kMultiTapDepthRange = {0, 100};

// What each tap adds to the common sweep: its share of the sweep depth and
// a fixed offset of its read position, so that the taps never move in step.
struct MultiTapTapConstants {
  // A factor, not a percentage. With depth 10 the common sweep is 0.3 ms, and a share of 0.7
  // leaves the tap 0.21 ms of it.
  double sweepShare;
  // Signed, and below half a millisecond in size for each tap, so it cannot by itself use up even
  // the shortest delay of 1 ms. It is rarely a whole number of samples: 0.123 ms at 44100 Hz is
  // about 5.42.
  double positionOffsetMs;
};
// Indexed by tap, like the arrays of the block. Three taps have the same share of 0.9, and only
// their offsets set them apart. If the array grew without new initializers, the added entries
// would silently be zero, giving taps with neither sweep nor offset.
inline constexpr MultiTapTapConstants kMultiTapTapConstants[kMultiTapMaxTaps] = {
    {0.7, 0.123}, {0.9, 0.377}, {0.4, -0.411}, {0.6, 0.095}, {0.8, -0.301}, {0.9, -0.253}, {0.1, 0.457}, {0.9, 0.179},
};

// Fields in block order: delays, gains, pans, taps, wetLevel, dryLevel,
// feedback, inputGain, lowpass, lowpassFrequency, depth, rate.
// clang-format off
inline constexpr PresetRow<MultiTapParams> kMultiTapPresets[] = {
    {nullptr,
     {{100, 1, 1, 1, 1, 1, 1, 1},
      {100, 100, 100, 100, 100, 100, 100, 100},
      {0, 0, 0, 0, 0, 0, 0, 0},
      1, -60, -60, 0, 0, 0, 5000, 0, 1}},
    {"Default all parameters",
     {{100, 1, 1, 1, 1, 1, 1, 1},
      {100, 100, 100, 100, 100, 100, 100, 100},
      {0, 0, 0, 0, 0, 0, 0, 0},
      1, -60, -60, 0, 0, 0, 5000, 0, 1}},
    {"Small room 1",
     {{17, 40, 85, 197, 275, 309, 1, 1},
      {-48, 16, -11, 5, -2, 1, -100, -100},
      {-24, 18, -14, -38, -6, -38, 0, 0},
      6, -25, -92, 30, 0, 0, 5000, 5, 15}},
    {"Small hall 1",
     {{34, 57, 113, 135, 174, 214, 281, 348},
      {39, 21, -8, -17, -11, 12, 5, 3},
      {0, 15, 26, 69, 31, 64, 39, 50},
      8, -37, -14, 40, 0, 0, 5000, 10, 15}},
    {"Chorus-echo",
     {{6, 13, 19, 33, 101, 163, 191, 207},
      {-26, 25, -60, 57, -24, 10, -24, 28},
      {-24, 18, -14, -38, -6, -38, 0, -18},
      8, 0, -140, 0, 0, 0, 5000, 0, 1}},
    {"Chorus-reverse verb 2",
     {{1, 12, 20, 32, 40, 57, 85, 113},
      {12, -17, 37, -42, 52, -49, 66, -85},
      {-24, 18, -14, 20, -22, 0, 56, -44},
      5, 0, -800, 0, 0, 0, 5000, 0, 1}},
    {"Chorus-reverse verb 3",
     {{14, 32, 59, 86, 113, 126, 144, 162},
      {9, -11, 14, -24, 28, -35, 64, -85},
      {38, 59, 43, 60, 39, 50, 56, 33},
      5, -31, -260, 0, 0, 0, 5000, 0, 1}},
    {"Chorus-reverse verb 1",
     {{1, 12, 23, 29, 37, 44, 56, 65},
      {5, -11, 14, -24, 28, -35, 64, -85},
      {-24, 18, -14, 20, -22, 0, 56, -44},
      5, -31, -800, 0, 0, 0, 5000, 0, 1}},
    {"Low-frequency verb",
     {{17, 187, 323, 361, 399, 427, 473, 500},
      {35, -24, 10, -8, -5, -2, 1, -1},
      {-24, 18, -14, 20, -22, 0, 56, 0},
      8, 0, -44, 70, 0, 1, 500, 0, 1}},
    {"Chorus-verb",
     {{3, 7, 13, 19, 27, 33, 41, 53},
      {35, -31, 37, -40, 30, -35, 34, -51},
      {-24, 18, -14, 20, -22, 0, 56, -44},
      8, -60, -105, 3, 0, 0, 5000, 0, 1}},
    {"Stadium",
     {{366, 500, 500, 1, 1, 1, 1, 1},
      {54, -10, 5, -100, -100, -100, -100, -100},
      {-24, 18, -14, 0, 0, 0, 0, 0},
      2, 0, -60, 40, 0, 1, 2000, 5, 15}},
    {"Medium hall 1",
     {{71, 177, 315, 374, 424, 432, 453, 500},
      {-58, -28, -12, 5, -5, 4, 11, -9},
      {-30, 31, -18, -12, 20, 28, -22, 0},
      5, -60, -92, 40, 0, 1, 4500, 10, 10}},
    {"Large hall 2",
     {{100, 130, 185, 269, 424, 437, 453, 500},
      {-51, -41, -22, -32, -9, 4, 11, -9},
      {-30, 31, -18, -12, 20, 28, -22, 0},
      6, -91, -14, 40, 0, 1, 4500, 15, 20}},
    {"Large hall 1",
     {{90, 108, 212, 306, 361, 468, 482, 500},
      {54, -14, 13, 5, -6, 5, -2, 5},
      {38, 59, 43, 65, 55, 0, 0, 0},
      8, -60, -92, 60, 0, 1, 4500, 10, 10}},
    {"Large hall 3",
     {{100, 177, 315, 403, 474, 432, 453, 500},
      {-58, -28, -12, 11, -5, 4, 11, -9},
      {-30, 31, -18, -12, 20, 28, -22, 0},
      5, -60, -92, 50, 0, 1, 4500, 10, 10}},
    {"Medium hall 2",
     {{63, 177, 315, 403, 474, 432, 453, 500},
      {-58, -22, -5, 4, -5, 4, 11, -9},
      {-30, 31, -18, -12, 20, 28, -22, 0},
      5, -60, -92, 40, 0, 1, 3500, 10, 10}},
    {"Cathedral 1",
     {{191, 227, 249, 267, 291, 1, 1, 1},
      {30, -24, -15, -6, -2, -100, -100, -100},
      {-20, 18, -28, 0, 6, 0, 0, 0},
      5, -44, -44, 100, 0, 1, 4000, 5, 10}},
    {"Cathedral 2",
     {{191, 269, 428, 500, 291, 1, 1, 1},
      {-32, -24, -5, -6, -2, -100, -100, -100},
      {-24, 18, -28, 0, 6, 0, 0, 0},
      4, -20, -44, 100, 0, 1, 850, 10, 10}},
    {"Cathedral 3",
     {{311, 369, 483, 500, 119, 1, 1, 1},
      {-32, -24, -5, -6, 24, -100, -100, -100},
      {-24, 18, -28, 0, 6, 0, 0, 0},
      5, -37, -20, 70, 0, 1, 4000, 10, 10}},
    {"Large hall 4",
     {{119, 311, 369, 461, 500, 1, 1, 1},
      {-32, -19, -9, -9, -6, -100, -100, -100},
      {-24, 18, -28, 0, 6, 0, 0, 0},
      5, -37, -20, 80, 0, 1, 4000, 10, 10}},
    {"Small hall 2",
     {{31, 110, 151, 206, 231, 336, 500, 500},
      {-50, -12, -9, -9, -9, -5, -1, -9},
      {-30, 31, -18, -12, 20, 28, -22, 0},
      7, -44, 0, 50, 0, 1, 1000, 15, 10}},
    {"Small room 2",
     {{27, 101, 193, 240, 302, 1, 1, 1},
      {100, -21, 8, -5, 3, -100, -100, -100},
      {38, 59, 43, 65, 55, 0, 0, 0},
      5, -105, -92, 15, 0, 1, 2500, 0, 1}},
    {"Tapped delay 1",
     {{17, 47, 89, 164, 240, 332, 416, 500},
      {-91, 16, 77, -58, 73, -68, 70, -64},
      {-24, 18, -14, -38, -6, -38, 0, 0},
      8, -80, 0, 0, 0, 1, 4500, 0, 20}},
    {"Tapped delay 2",
     {{17, 47, 89, 164, 240, 332, 416, 500},
      {-91, 16, 77, -58, 73, -68, 70, -64},
      {-24, 18, -14, -38, -6, -38, 0, 0},
      8, -80, 0, 15, 0, 1, 4000, 0, 20}},
    {"Tapped delay, stereo pan",
     {{17, 72, 118, 181, 240, 332, 416, 500},
      {-91, 60, 40, -35, 31, -19, 14, -9},
      {-100, 100, -100, 100, -100, 100, -100, 100},
      8, -80, 0, 15, 0, 1, 4000, 0, 20}},
    {"Channel delay for stereo simulation",
     {{1, 15, 212, 306, 361, 468, 482, 500},
      {100, 100, 13, 5, -6, 5, -2, 5},
      {-100, 100, 43, 65, 55, 0, 0, 0},
      2, 0, -800, 0, 0, 0, 4500, 0, 10}},
};
// clang-format on
static_assert(std::size(kMultiTapPresets) == 26);

// Entries carry a count but no offset, so a field's place follows from the counts before it: taps
// comes after 24 words, at byte 96. The last number is the power of ten that takes the stored unit
// to the base one, so a delay of 250 with -3 is 0.25 s. The notes "100: 3 ms" and "0.1 to 10.0 Hz"
// are fixed text and have to be edited along with their ranges.
inline constexpr rsrc::FieldInfo kMultiTapFields[] = {
    {"tapDelays", "ms", rsrc::FieldKind::Array, kMultiTapMaxTaps, "delay of each tap, {min} to {max}",
     kMultiTapDelayRange, rsrc::Quantity::Time, -3},
    {"tapGains", "%", rsrc::FieldKind::Array, kMultiTapMaxTaps, "gain of each tap, {min} to {max}", kMultiTapGainRange,
     rsrc::Quantity::Percent, 0},
    {"tapPans", "%", rsrc::FieldKind::Array, kMultiTapMaxTaps, "pan of each tap, {min} (left) to {max} (right)",
     kMultiTapPanRange, rsrc::Quantity::Percent, 0},
    {"taps", "count", rsrc::FieldKind::Signed, 1, "number of taps, {min} to {max}", kMultiTapTapsRange},
    {"wetLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "wet output, {min} (-Inf.) to {max}", kMultiTapLevelRange,
     rsrc::Quantity::Level, -1},
    {"dryLevel", "0.1 dB", rsrc::FieldKind::Signed, 1, "dry output, {min} (-Inf.) to {max}", kMultiTapLevelRange,
     rsrc::Quantity::Level, -1},
    {"feedback", "%", rsrc::FieldKind::Signed, 1, "feedback, {min} to {max}", kMultiTapFeedbackRange,
     rsrc::Quantity::Percent, 0},
    {"inputGain", "0.1 dB", rsrc::FieldKind::Signed, 1, "input gain, {min} (-Inf.) to {max}", kMultiTapLevelRange,
     rsrc::Quantity::Level, -1},
    {"lowpass", "flag", rsrc::FieldKind::Signed, 1, "1: low-pass the input and the taps", kFlagRange},
    {"lowpassFrequency", "Hz", rsrc::FieldKind::Signed, 1, "low-pass frequency, {min} to {max}",
     kMultiTapLowpassFrequencyRange, rsrc::Quantity::Frequency, 0},
    {"depth", "%", rsrc::FieldKind::Signed, 1, "modulation depth, {min} to {max} (100: 3 ms)", kMultiTapDepthRange,
     rsrc::Quantity::Percent, 0},
    {"rate", "0.1 Hz", rsrc::FieldKind::Signed, 1, "modulation rate, {min} to {max} (0.1 to 10.0 Hz)",
     kMultiTapRateRange, rsrc::Quantity::Frequency, -1},
};
// Counts words only: 24 for the arrays and 9 single fields give 33, times 4 is 132. Two single
// fields swapped in the table would still pass.
static_assert(FieldTableWords(kMultiTapFields) * 4 == sizeof(MultiTapParams));

// No entry count is passed, so a field added to the array needs no edit on this line.
inline constexpr rsrc::FieldTable kMultiTapFieldTable = MakeFieldTable(kMultiTapDialogId, kMultiTapFields);
