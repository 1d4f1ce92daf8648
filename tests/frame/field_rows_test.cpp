// The machine-readable columns of the module's field rows agree with the
// unit each row shows: the quantity and power of ten read off the unit text
// by a plain reference here, and every choice field names its first value.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/host/resources.h"
#include "resources/directory.h"

namespace {

struct Scale {
  rsrc::Quantity quantity;
  int exponent;
};

// "0.1 s" -> Time, -1; "ms" -> Time, -3; "0.01 %" -> Percent, -2; a unit
// that is not a measure (flag, id, count, ...) -> none.
std::optional<Scale> ReadUnit(const std::string& unit) {
  std::string symbol = unit;
  int exponent = 0;
  const size_t space = unit.find(' ');
  if (space != std::string::npos) {
    const std::string factor = unit.substr(0, space);
    symbol = unit.substr(space + 1);
    if (factor.rfind("0.", 0) != 0 || factor.back() != '1') return std::nullopt;
    exponent = -static_cast<int>(factor.size() - 2);
  }
  struct Symbol {
    const char* text;
    rsrc::Quantity quantity;
    int exponent;
  };
  const Symbol symbols[] = {{"s", rsrc::Quantity::Time, 0},       {"ms", rsrc::Quantity::Time, -3},
                            {"Hz", rsrc::Quantity::Frequency, 0}, {"dB", rsrc::Quantity::Level, 0},
                            {"%", rsrc::Quantity::Percent, 0},    {"cent", rsrc::Quantity::Cents, 0},
                            {"oct.", rsrc::Quantity::Octaves, 0}};
  for (const Symbol& s : symbols) {
    if (symbol == s.text) return Scale{s.quantity, exponent + s.exponent};
  }
  return std::nullopt;
}

TEST(FieldRowsTest, QuantityAndExponentReadAsTheUnit) {
  const rsrc::ResourceDirectory& directory = ModuleResourceDirectory;
  size_t measured = 0;
  for (uint32_t t = 0; t < directory.fieldTableCount; ++t) {
    const rsrc::FieldTable& table = directory.fieldTables[t];
    for (uint32_t i = 0; i < table.fieldCount; ++i) {
      const rsrc::FieldInfo& field = table.fields[i];
      const bool number = field.kind == rsrc::FieldKind::Signed || field.kind == rsrc::FieldKind::Unsigned ||
                          field.kind == rsrc::FieldKind::Array;
      const auto scale = ReadUnit(field.unit != nullptr ? field.unit : "");
      if (!number || !scale) {
        EXPECT_EQ(field.quantity, rsrc::Quantity::None) << field.name;
        continue;
      }
      ++measured;
      EXPECT_EQ(field.quantity, scale->quantity) << field.name << " (" << field.unit << ")";
      EXPECT_EQ(field.exponent, scale->exponent) << field.name << " (" << field.unit << ")";
    }
  }
  EXPECT_GT(measured, 80u);
}

TEST(FieldRowsTest, ChoiceFieldsNameTheirValues) {
  const rsrc::ResourceDirectory& directory = ModuleResourceDirectory;
  size_t choices = 0;
  for (uint32_t t = 0; t < directory.fieldTableCount; ++t) {
    const rsrc::FieldTable& table = directory.fieldTables[t];
    for (uint32_t i = 0; i < table.fieldCount; ++i) {
      const rsrc::FieldInfo& field = table.fields[i];
      if (field.choiceName == nullptr) continue;
      ++choices;
      EXPECT_NE(field.choiceName(field.choiceFirst), nullptr) << field.name;
      EXPECT_NE(field.choiceName(field.choiceFirst + 1), nullptr) << field.name;
      EXPECT_EQ(field.choiceName(field.choiceFirst - 1), nullptr) << field.name;
    }
  }
  // shape, mode (flange), reverbMode, earlyStyle, mode and clipping
  // (normalize), four band types, stretchMode, function, mode (pitch shift),
  // trimFunction, searchType (find).
  EXPECT_EQ(choices, 15u);
}

}  // namespace
