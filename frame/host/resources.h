// Layout of the module's resources: dialog templates, the string table,
// bitmaps and the field tables that describe each parameter block. The
// module places one ResourceDirectory in its ".tsyrsrc" section; the host
// finds it from the module's instance handle, as it finds a Windows
// module's resources.
#pragma once

#include <cstdint>

#include "frame/field_range.h"

namespace rsrc {

inline constexpr char kSectionName[] = ".tsyrsrc";
inline constexpr char kMagic[8] = {'T', 'S', 'Y', 'R', 'S', 'R', 'C', '1'};

// One control of a dialog template. className is a Win32 class ("Button",
// "Edit", "Static", "ComboBox") or a host class ("TsFader", "TsSpinner",
// "TsTrackbar", "TsStatic", "TsEnvelope"). Coordinates are dialog units.
struct ControlTemplate {
  const char* className;
  const char* text;
  int32_t id;  // -1 for labels nobody addresses
  uint32_t style;
  int16_t x, y, cx, cy;
};

struct DialogTemplate {
  uint32_t id;
  const char* caption;
  uint32_t style;
  int16_t cx, cy;
  const ControlTemplate* controls;
  uint32_t controlCount;
};

struct StringEntry {
  uint32_t id;
  const char* text;
};

// A bitmap as the bytes of a BMP file.
struct BitmapEntry {
  uint32_t id;
  const uint8_t* data;
  uint32_t size;
};

// How a field of a parameter block is shown to and set by a user.
enum class FieldKind : uint32_t {
  Signed = 0,    // one signed 32-bit word
  Unsigned = 1,  // one unsigned 32-bit word
  Array = 2,     // count signed words, written as a comma list
  Points = 3,    // a point count word followed by count {x, y} pairs, "x:y,x:y"
  // Read-only kinds of records that a dialog shows (its DialogBoxParam
  // parameter), laid out with natural alignment:
  Double = 4,   // one 64-bit float
  Pointer = 5,  // a pointer, not shown
};

// What a number field measures, so that a host can take and show its
// values in natural units. Base units: dB, s, Hz, %, cents, octaves.
enum class Quantity : uint32_t {
  None = 0,  // a count, an id, a flag: the block's own numbers only
  Level = 1,
  Time = 2,
  Frequency = 3,
  Percent = 4,
  Cents = 5,
  Octaves = 6,
};

// A choice field's names, as its dialog shows them (radio labels, list
// items): the name of value, or null for a value that is no choice.
using ChoiceNameProc = const char* (*)(int32_t value);

struct FieldInfo {
  const char* name;  // the field's name, as in the module's block
  const char* unit;  // e.g. "0.1 Hz", "0.01 dB", "flag"
  FieldKind kind;
  uint32_t count;  // words (Array) or largest number of points (Points); 1 otherwise
  // One line on the values, or null. "{min}" and "{max}" in it stand for the
  // ends of range, "{xmin}", "{xmax}", "{ymin}" and "{ymax}" for those of
  // xRange and yRange, as a host shows the line.
  const char* help;
  // Signed, Unsigned and Array fields (each word of an array): the values a
  // block that the command's validator accepted holds, in the block's own
  // units, compared as the kind says; none (min == max) where the validator
  // keeps any value. Its dialog's control and its validator's clamp use the
  // same named range. Points fields: the number of points.
  FieldRange range = {};
  // Signed, Unsigned and Array fields: the block's unit is 10^exponent of
  // the quantity's base unit (0.1 s: Time, -1; ms: Time, -3; 0.01 %:
  // Percent, -2), so that unit reads as a number in the base unit.
  Quantity quantity = Quantity::None;
  int32_t exponent = 0;
  // Choice fields: the names of the values choiceFirst, choiceFirst + 1, ...
  // up to the first one without a name.
  ChoiceNameProc choiceName = nullptr;
  int32_t choiceFirst = 0;
  // Points fields: the ranges of each point's x and y that the validator
  // keeps the points in use in.
  FieldRange xRange = {};
  FieldRange yRange = {};
};

// A value that a dialog reads off its parameter block and shows, but does
// not keep in it (e.g. the threshold read off a transfer curve): the text of
// one of the dialog's controls once the block is shown.
struct ReadoutInfo {
  const char* name;
  int32_t controlId;
  const char* help;  // one line on the value, or null
  // A read-out that a user also sets, with a trackbar that reshapes the
  // block (0: shown only), and how a value given for it is read (one Signed
  // word; its unit, quantity and exponent).
  int32_t trackbarId = 0;
  const FieldInfo* setting = nullptr;
};

// The fields of the parameter block of the dialog with the same template id.
struct FieldTable {
  uint32_t dialogId;
  const FieldInfo* fields;
  uint32_t fieldCount;
  const ReadoutInfo* readouts = nullptr;
  uint32_t readoutCount = 0;
};

struct ResourceDirectory {
  char magic[8];
  uint32_t version;
  const DialogTemplate* dialogs;
  uint32_t dialogCount;
  const StringEntry* strings;
  uint32_t stringCount;
  const BitmapEntry* bitmaps;
  uint32_t bitmapCount;
  const FieldTable* fieldTables;
  uint32_t fieldTableCount;
};

}  // namespace rsrc
