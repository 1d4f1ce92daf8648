// Field values in natural units: the text a person writes for a field of a
// parameter block ("4.5s", "-12dB", "48kHz", "phaser") turned into the
// block's own number, and a block value shown in the same words. Everything
// comes from the module's field rows (quantity, exponent, choice names);
// nothing here knows an effect.
//
// Rounding rule of every conversion: a value is scaled exactly, as decimal
// digits, and rounded half away from zero to the block's unit (4.25 s in
// 0.1 s is 43, -4.25 s is -43).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/host/resources.h"

namespace tsyfx {

// The text of a field value as the --set parser of the host reads it (a
// decimal integer in the block's unit, comma lists for arrays; point lists
// are passed on as written). A plain integer is taken as it is; a number
// with a unit of the field's quantity is converted; a choice field takes
// the names its dialog shows (without regard to case, a unique leading part
// such as "A03" for "A03. Music 3 (less echo)" is enough). Throws Error
// (kUsage) for a unit of another quantity, an unknown or ambiguous name, or
// a plain number with a fraction (the message shows both accepted forms).
std::string BlockValueText(const rsrc::FieldInfo& field, const std::string& value);

// A block value in natural units ("4.5 s", "20 ms", "-12.0 dB", "440.0 Hz"),
// a choice field's value by its name ("Phaser"); empty for fields without
// a quantity or a name for the value.
std::string NaturalText(const rsrc::FieldInfo& field, int64_t value);

// NaturalText of each number of a block value text as DescribeBlock writes
// it ("45", or "100,250" for an array): "4.5 s", "100 ms, 250 ms"; empty when
// the field has no natural form.
std::string NaturalValues(const rsrc::FieldInfo& field, const std::string& blockText);

// The row's note as a person reads it: "{min}" and "{max}" replaced by the
// ends of the row's range ("decay time, 5 to 50 (0.5 to 5.0 s)"), those of
// a point list's x and y ranges likewise; empty when the row has no note.
std::string FieldNote(const rsrc::FieldInfo& field);

// The name of a choice field's value without the dialog's '&' marks; none
// when the field has no choices or the value no name.
std::optional<std::string> ChoiceName(const rsrc::FieldInfo& field, int64_t value);
// Every choice of the field as (value, name).
std::vector<std::pair<int64_t, std::string>> Choices(const rsrc::FieldInfo& field);

// The decimal number text ([+-]digits[.digits]) times 10^shift, rounded
// half away from zero; false when text is not such a number or the result
// does not fit 64 bits.
bool ScaleDecimal(const std::string& text, int shift, int64_t* result);

}  // namespace tsyfx
