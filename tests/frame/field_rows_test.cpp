// The machine-readable columns of the module's field rows agree with the
// unit each row shows: the quantity and power of ten read off the unit text
// by a plain reference here, every choice field names its first value, and
// a note's range is the row's own, also where it gives it in natural units.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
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

// The factor of a unit text: "0.1 Hz" -> 0.1, "ms" -> 1.
double UnitFactor(const std::string& unit) {
  const size_t space = unit.find(' ');
  return space == std::string::npos ? 1.0 : std::stod(unit.substr(0, space));
}

// "5,000.0" -> 5000.
double ReadNumber(std::string text) {
  std::erase(text, ',');
  return std::stod(text);
}

TEST(FieldRowsTest, NotesShowTheRowsOwnRange) {
  const rsrc::ResourceDirectory& directory = ModuleResourceDirectory;
  // "{min} to {max} (0.1 to 5,000.0 Hz)": the ends again in the unit's symbol.
  const std::regex natural(R"(\{min\} to \{max\} \((-?[0-9,]*\.?[0-9]+) to (-?[0-9,]*\.?[0-9]+) ([^ )]+)\))");
  size_t ranged = 0;
  size_t naturals = 0;
  for (uint32_t t = 0; t < directory.fieldTableCount; ++t) {
    const rsrc::FieldTable& table = directory.fieldTables[t];
    for (uint32_t i = 0; i < table.fieldCount; ++i) {
      const rsrc::FieldInfo& field = table.fields[i];
      const std::string help = field.help != nullptr ? field.help : "";
      const bool hasRange = field.range.min != field.range.max;
      SCOPED_TRACE(field.name);
      const bool points = field.kind == rsrc::FieldKind::Points;
      const bool hasPointRanges = field.xRange.min != field.xRange.max && field.yRange.min != field.yRange.max;
      if (help.find("{min}") != std::string::npos || help.find("{max}") != std::string::npos) {
        EXPECT_TRUE(hasRange) << "the note names a range the row does not hold";
      }
      for (const char* mark : {"{xmin}", "{xmax}", "{ymin}", "{ymax}"}) {
        if (help.find(mark) != std::string::npos) {
          EXPECT_TRUE(hasPointRanges) << mark;
        }
      }
      // Only a point list has ranges of x and y, and then both and a count range.
      if (points) {
        EXPECT_EQ(hasPointRanges, hasRange);
        if (hasRange) {
          EXPECT_GE(field.range.min, 1);
          EXPECT_LE(field.range.max, static_cast<int32_t>(field.count));
        }
      } else {
        EXPECT_EQ(field.xRange.min, field.xRange.max);
        EXPECT_EQ(field.yRange.min, field.yRange.max);
      }
      if (!hasRange) continue;
      ++ranged;
      EXPECT_LT(field.range.min, field.range.max);
      EXPECT_TRUE(field.kind == rsrc::FieldKind::Signed || field.kind == rsrc::FieldKind::Unsigned ||
                  field.kind == rsrc::FieldKind::Array || points);
      if (field.kind == rsrc::FieldKind::Unsigned) {
        EXPECT_GE(field.range.min, 0);
      }
      if (field.choiceName != nullptr) {
        for (int32_t value = field.range.min; value <= field.range.max; ++value) {
          EXPECT_NE(field.choiceName(value), nullptr) << "choice " << value;
        }
      }
      std::smatch match;
      if (!std::regex_search(help, match, natural)) continue;
      ++naturals;
      const std::string unit = field.unit;
      const double factor = UnitFactor(unit);
      EXPECT_EQ(match[3].str(), unit.substr(unit.find(' ') + 1));
      EXPECT_NEAR(ReadNumber(match[1].str()), field.range.min * factor, 1e-9);
      EXPECT_NEAR(ReadNumber(match[2].str()), field.range.max * factor, 1e-9);
    }
  }
  EXPECT_GT(ranged, 100u);
  EXPECT_GT(naturals, 10u);
}

}  // namespace
