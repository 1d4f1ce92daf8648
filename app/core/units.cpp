/*
 * Converts field values both ways between the text a person writes and the whole numbers of a
 * parameter block. Going in, BlockValueText hands a value, or each part of an array, to
 * ScalarBlockText, which looks up a choice name or splits number from unit and scales through
 * ScaleDecimal. Going out, NaturalValues parses the block's numbers and NaturalText names each one
 * or formats it in the unit that ShownUnit picks. Both directions read kUnitSymbols, and no state
 * is kept between calls. Unusable input throws a usage error, while a value that has no natural
 * form comes back as empty text.
 */
#include "app/core/units.h"

#include <cctype>
#include <string_view>

#include "app/core/error.h"
#include "app/core/text.h"

namespace tsyfx {
namespace {

using rsrc::Quantity;

// The unit symbols a value may carry, by quantity, with their power of ten
// of the base unit. The shown ones are those tsyfx writes.
struct UnitSymbol {
  Quantity quantity;
  const char* symbol;
  int exponent;
  bool shown;
};

// Row order matters: FindSymbol returns its first match, ShownUnit keeps the earlier of two equal
// exponents, and the error in ScalarBlockText lists the accepted units in this order.
constexpr UnitSymbol kUnitSymbols[] = {
    {Quantity::Level, "dB", 0, true},     {Quantity::Time, "s", 0, true},        {Quantity::Time, "ms", -3, true},
    {Quantity::Frequency, "Hz", 0, true}, {Quantity::Frequency, "kHz", 3, true}, {Quantity::Percent, "%", 0, true},
    {Quantity::Cents, "ct", 0, true},     {Quantity::Cents, "cent", 0, false},   {Quantity::Cents, "cents", 0, false},
    {Quantity::Octaves, "oct", 0, true},  {Quantity::Octaves, "oct.", 0, false},
};

const UnitSymbol* FindSymbol(const std::string& symbol) {
  // Exact case first ("ms" and "Ms" would differ if a unit ever used both).
  for (const UnitSymbol& unit : kUnitSymbols) {
    if (symbol == unit.symbol) return &unit;
  }
  // Only when no row matches exactly does case stop counting, so "khz" finds kHz and "DB" finds
  // dB.
  for (const UnitSymbol& unit : kUnitSymbols) {
    if (Lower(symbol) == Lower(unit.symbol)) return &unit;
  }
  return nullptr;
}

// The unit a field's values are shown in: of the quantity's shown units,
// the largest that leaves at most two more decimals than the block's unit
// (0.1 s and 0.01 s in s, ms and 0.1 ms in ms, 0.1 Hz in Hz).
const UnitSymbol* ShownUnit(const rsrc::FieldInfo& field) {
  // Stays null for a quantity without a shown row, such as None; callers must test for that before
  // using the unit.
  const UnitSymbol* best = nullptr;
  for (const UnitSymbol& unit : kUnitSymbols) {
    // A field in 0.01 s has exponent -2, so the limit is 0 and seconds still qualify; a field in
    // ms has the limit -1, which leaves only ms.
    if (unit.quantity != field.quantity || !unit.shown || unit.exponent > field.exponent + 2) continue;
    if (best == nullptr || unit.exponent > best->exponent) best = &unit;
  }
  return best;
}

// value x 10^-decimals as a decimal text ("45", 1: "4.5").
std::string FormatScaled(int64_t value, int decimals) {
  if (decimals <= 0) {
    // The block's unit is as coarse as the shown one or coarser, so zeros are added: 3 in units of
    // 10 s has decimals -1 and becomes "30".
    for (int i = 0; i < -decimals; ++i) value *= 10;
    return std::to_string(value);
  }
  // The sign is taken off first so that the padding below counts digits only: -5 with one decimal
  // becomes "0.5", then "-0.5".
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  // Leaves at least one digit before the point: 5 with two decimals is padded to "005" and becomes
  // "0.05".
  if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), '0');
  digits.insert(digits.size() - decimals, ".");
  return (negative ? "-" : "") + digits;
}

// The unit of the block, as the field row names it, for messages.
std::string BlockUnit(const rsrc::FieldInfo& field) { return field.unit != nullptr ? field.unit : ""; }

// The leading number of text: its length, or 0 when text starts with none.
size_t NumberLength(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counted apart from the position, so a lone sign or point is no number, while ".5" and "5."
  // are.
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  return digits > 0 ? i : 0;
}

std::string ChoiceList(const rsrc::FieldInfo& field) {
  std::string list;
  for (const auto& [value, name] : Choices(field)) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

std::string FromChoiceName(const rsrc::FieldInfo& field, const std::string& text) {
  const std::string wanted = Lower(text);
  std::vector<std::pair<int64_t, std::string>> matches;
  for (const auto& [value, name] : Choices(field)) {
    const std::string lower = Lower(name);
    // A full name wins at once, even if longer names that begin with the same words were collected
    // before it.
    if (lower == wanted) return std::to_string(value);
    // A leading part that ends at a word's end: "A03" of "A03. Music 3".
    if (lower.compare(0, wanted.size(), wanted) == 0 && !std::isalnum(static_cast<unsigned char>(lower[wanted.size()])))
      matches.emplace_back(value, name);
  }
  if (matches.size() == 1) return std::to_string(matches.front().first);
  std::string list;
  for (const auto& match : matches) list += (list.empty() ? "" : ", ") + match.second;
  if (!matches.empty()) {
    throw Error(ExitStatus::kUsage, std::string(field.name) + ": '" + text + "' could be any of " + list);
  }
  throw Error(ExitStatus::kUsage,
              std::string(field.name) + ": '" + text + "' is not one of its choices (" + ChoiceList(field) + ")");
}

// Number and unit may be separated by white space. The result is not compared with the field's
// range here.
std::string ScalarBlockText(const rsrc::FieldInfo& field, const std::string& raw) {
  const std::string text = Trimmed(raw);
  const size_t length = NumberLength(text);
  if (length == 0) {
    if (field.choiceName != nullptr && !text.empty()) return FromChoiceName(field, text);
    return raw;  // not a number: the host's parser says what is wrong
  }
  const std::string number = text.substr(0, length);
  const std::string symbol = Trimmed(text.substr(length));
  const std::string name = field.name != nullptr ? field.name : "";
  // Whole numbers go back exactly as written. A fraction is refused because it leaves open which
  // unit was meant, and the message offers both readings: "4.5" for a field in 0.1 s suggests 45
  // or 4.5s.
  if (symbol.empty()) {
    // A plain number is in the block's own unit, which takes no fraction.
    if (number.find('.') == std::string::npos || field.quantity == Quantity::None) return raw;
    const UnitSymbol* shown = ShownUnit(field);
    int64_t block = 0;
    const bool fits = shown != nullptr && ScaleDecimal(number, shown->exponent - field.exponent, &block);
    std::string message = name + " is in " + BlockUnit(field) + ": write ";
    message += fits ? std::to_string(block) + " or " + number + shown->symbol : "a whole number";
    throw Error(ExitStatus::kUsage, message);
  }
  const UnitSymbol* unit = FindSymbol(symbol);
  // Tested before the unit itself, so that a field without a quantity gets this message for a
  // known and an unknown suffix alike.
  if (field.quantity == Quantity::None) {
    throw Error(ExitStatus::kUsage, name + " takes no unit: write its value in " +
                                        (BlockUnit(field).empty() ? std::string("numbers") : BlockUnit(field)));
  }
  if (unit == nullptr || unit->quantity != field.quantity) {
    std::string accepted;
    for (const UnitSymbol& candidate : kUnitSymbols) {
      if (candidate.quantity == field.quantity && candidate.shown)
        accepted += (accepted.empty() ? "" : " or ") + std::string(candidate.symbol);
    }
    throw Error(ExitStatus::kUsage, name + ": '" + symbol + "' is not a unit of this field (in " + BlockUnit(field) +
                                        "; write " + accepted + ")");
  }
  int64_t block = 0;
  // The shift is the difference of the two exponents: "250ms" for a field in 0.1 s has -3 - (-1) =
  // -2, so 2.5 is rounded to 3.
  if (!ScaleDecimal(number, unit->exponent - field.exponent, &block)) {
    throw Error(ExitStatus::kUsage, name + ": " + raw + " is too large");
  }
  return std::to_string(block);
}

}  // namespace

// Works on the digit characters and not in floating point, so a decimal fraction loses nothing
// before the one rounding. The result is written only on success.
bool ScaleDecimal(const std::string& text, int shift, int64_t* result) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  int fraction = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // A second point falls through to the last branch and makes the text invalid.
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      if (point) ++fraction;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  // "4.25" with shift 1 gives the digits 425, two of them fraction, and power -1: the last 5 is
  // dropped, 42 remains and rounds up to 43.
  const int power = shift - fraction;  // the digits times 10^power
  bool roundUp = false;
  if (power >= 0) {
    digits.append(static_cast<size_t>(power), '0');
  } else {
    const size_t dropped = static_cast<size_t>(-power);
    if (dropped >= digits.size()) {
      // With as many digits dropped as there are, the first one is the tenths digit: 5 with shift
      // -1 is 0.5 and rounds to 1. With more dropped, 50 with shift -3 is 0.05 and stays 0.
      roundUp = dropped == digits.size() && digits[0] >= '5';
      digits = "0";
    } else {
      // Half away from zero: the first dropped digit alone decides.
      roundUp = digits[digits.size() - dropped] >= '5';
      digits.resize(digits.size() - dropped);
    }
  }
  // Leading zeros go first, so that the length test below counts significant digits only.
  const size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  // Eighteen digits, even with one added for rounding, stay below 2^63, so neither stoll nor the
  // sum can overflow.
  if (digits.size() > 18) return false;
  int64_t magnitude = std::stoll(digits) + (roundUp ? 1 : 0);
  *result = negative ? -magnitude : magnitude;
  return true;
}

std::optional<std::string> ChoiceName(const rsrc::FieldInfo& field, int64_t value) {
  // The range test comes before the cast, which would otherwise fold a large value onto the name
  // of some other choice.
  if (field.choiceName == nullptr || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  const char* name = field.choiceName(static_cast<int32_t>(value));
  if (name == nullptr) return std::nullopt;
  std::string text;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != '&') text += *c;
  }
  return text;
}

std::vector<std::pair<int64_t, std::string>> Choices(const rsrc::FieldInfo& field) {
  std::vector<std::pair<int64_t, std::string>> choices;
  // Values must be named without a gap: the list ends at the first value that has no name, and is
  // empty for a field without choices. The 64-bit counter can step past INT32_MAX without
  // overflow.
  for (int64_t value = field.choiceFirst; value <= INT32_MAX; ++value) {
    const auto name = ChoiceName(field, value);
    if (!name) break;
    choices.emplace_back(value, *name);
  }
  return choices;
}

std::string NaturalText(const rsrc::FieldInfo& field, int64_t value) {
  // A name takes precedence over a unit when a field has both.
  if (const auto name = ChoiceName(field, value)) return *name;
  const UnitSymbol* shown = ShownUnit(field);
  if (field.quantity == Quantity::None || shown == nullptr) return {};
  const std::string number = FormatScaled(value, shown->exponent - field.exponent);
  return number + (std::string_view(shown->symbol) == "%" ? "" : " ") + shown->symbol;
}

std::string NaturalValues(const rsrc::FieldInfo& field, const std::string& blockText) {
  if (field.kind != rsrc::FieldKind::Signed && field.kind != rsrc::FieldKind::Unsigned &&
      field.kind != rsrc::FieldKind::Array) {
    return {};
  }
  std::string natural;
  for (const std::string& part : SplitText(blockText, ',')) {
    int64_t value = 0;
    // The test for a point is needed because ScaleDecimal would round "1.5" to 2 and not refuse
    // it.
    if (!ScaleDecimal(part, 0, &value) || part.find('.') != std::string::npos) return {};
    const std::string text = NaturalText(field, value);
    // One part without a natural form empties the whole result, so a list is never shown half
    // converted.
    if (text.empty()) return {};
    natural += (natural.empty() ? "" : ", ") + text;
  }
  return natural;
}

std::string BlockValueText(const rsrc::FieldInfo& field, const std::string& value) {
  switch (field.kind) {
    case rsrc::FieldKind::Signed:
    case rsrc::FieldKind::Unsigned:
      return ScalarBlockText(field, value);
    case rsrc::FieldKind::Array: {
      std::string list;
      // Each part carries its own unit: "100ms,0.25s" for a field in ms becomes "100,250".
      for (const std::string& part : SplitText(value, ','))
        list += (list.empty() ? "" : ",") + ScalarBlockText(field, part);
      return list;
    }
    default:
      return value;
  }
}

std::string FieldNote(const rsrc::FieldInfo& field) {
  std::string note = field.help != nullptr ? field.help : "";
  const std::pair<std::string_view, int32_t> ends[] = {{"{min}", field.range.min},   {"{max}", field.range.max},
                                                       {"{xmin}", field.xRange.min}, {"{xmax}", field.xRange.max},
                                                       {"{ymin}", field.yRange.min}, {"{ymax}", field.yRange.max}};
  for (const auto& [mark, value] : ends) {
    // An unsigned field's range is held in signed words; its ends are shown as the field's values.
    const std::string text =
        field.kind == rsrc::FieldKind::Unsigned ? std::to_string(static_cast<uint32_t>(value)) : std::to_string(value);
    // The search resumes behind the inserted text, so that a replacement is not searched again,
    // and each occurrence of a mark is replaced.
    for (size_t at = note.find(mark); at != std::string::npos; at = note.find(mark, at + text.size())) {
      note.replace(at, mark.size(), text);
    }
  }
  return note;
}

}  // namespace tsyfx
