// Natural units of tsyfx on synthetic field rows: the exact decimal scaling
// and its rounding, the conversions and refusals of --set values, the
// natural text of block values, and the did-you-mean of names.
#include "app/core/units.h"

#include <gtest/gtest.h>

#include "app/core/error.h"
#include "app/core/suggest.h"
#include "frame/field_table.h"

namespace tsyfx {
namespace {

// Checks the path of a field's value between what a user types and what the block stores, using
// made-up fields so that no real command's table matters. ScaleDecimal shifts and rounds decimal
// text, BlockValueText turns typed values into stored ones or throws, and NaturalText goes the
// other way. The last tests cover the help notes with their ranges filled in and the suggestions
// for misspelt names. The constant fields are shared by the tests, so changing one shifts the
// expected values in several.
TEST(UnitsTest, ScaleDecimalRoundsHalfAwayFromZero) {
  struct Case {
    const char* text;
    int shift;
    int64_t expected;
  };
  // The shift is a power of ten applied before rounding: 4.25 with shift 1 is 42.5 and gives 43,
  // while 449 with shift -2 is 4.49 and gives 4. Negative halves move away from zero too, so -4.25
  // gives -43.
  const Case cases[] = {
      {"4.5", 1, 45}, {"4.25", 1, 43},     {"-4.25", 1, -43}, {"4.249", 1, 42},    {"117.65", 2, 11765},
      {"0.05", 1, 1}, {"-0.05", 1, -1},    {"0.04", 1, 0},    {"48", 3, 48000},    {"450", -2, 5},
      {"449", -2, 4}, {"5", -1, 1},        {"4", -1, 0},      {".5", 0, 1},        {"+12", 0, 12},
      {"0.1", 0, 0},  {"22.05", 3, 22050}, {"3.255", 2, 326}, {"-3.255", 2, -326},
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    ASSERT_TRUE(ScaleDecimal(c.text, c.shift, &value)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text << " x 10^" << c.shift;
  }
  int64_t value = 0;
  // A sign needs digits after it, a unit or an exponent is refused, and the 20-digit number is
  // beyond the largest int64_t, about 9.22 x 10^18.
  for (const char* bad : {"", "-", "1.2.3", "4s", "1e3", "12345678901234567890"}) {
    EXPECT_FALSE(ScaleDecimal(bad, 0, &value)) << bad;
  }
}

// With the first value at 10, these stand for 10 to 15. The names cover an & that is dropped from
// the shown name, a code in front of a title, and two names alike up to their last word.
constexpr const char* kNames[] = {"&Flange",       "Phaser",       "Wah-Wah", "A03. Music 3 (less echo)",
                                  "Medium hall 1", "Medium hall 2"};

// The last number is the power of ten of one stored step in the base unit: a decay of 45 is 45 x
// 10^-1 = 4.5 s.
constexpr rsrc::FieldInfo kDecay{"decay", "0.1 s", rsrc::FieldKind::Signed, 1, nullptr, {}, rsrc::Quantity::Time, -1};
constexpr rsrc::FieldInfo kDelay{"delay", "ms", rsrc::FieldKind::Array, 4, nullptr, {}, rsrc::Quantity::Time, -3};
constexpr rsrc::FieldInfo kRate{"rate", "Hz", rsrc::FieldKind::Unsigned, 1, nullptr, {}, rsrc::Quantity::Frequency, 0};
constexpr rsrc::FieldInfo kLevel{"level", "0.01 dB", rsrc::FieldKind::Signed, 1,
                                 nullptr, {},        rsrc::Quantity::Level,   -2};
// No quantity is given, so this field has no unit to convert and a value such as 3s is refused.
constexpr rsrc::FieldInfo kCount{"count", "count", rsrc::FieldKind::Signed, 1, nullptr};
constexpr rsrc::FieldInfo kMode{
    "mode", "mode", rsrc::FieldKind::Signed, 1, nullptr, {}, rsrc::Quantity::None, 0, ChoiceFromList<kNames, 10>, 10};

TEST(UnitsTest, BlockValueTextConverts) {
  struct Case {
    const rsrc::FieldInfo* field;
    const char* value;
    const char* expected;
  };
  // A value with a unit is brought to the field's step and rounded: 250ms is 2.5 steps of 0.1 s
  // and gives 3. List items convert one by one, each with its own unit, and case is ignored in
  // units and names. Plain numbers stay as typed, and so does the x for kCount, which is not
  // checked at this stage.
  const Case cases[] = {
      {&kDecay, "45", "45"},           {&kDecay, "4.5s", "45"},     {&kDecay, "4.5 s", "45"},
      {&kDecay, "250ms", "3"},         {&kDecay, "-0.25S", "-3"},   {&kDelay, "20ms,0.5s", "20,500"},
      {&kDelay, "7,8", "7,8"},         {&kRate, "48kHz", "48000"},  {&kRate, "44100", "44100"},
      {&kLevel, "-12dB", "-1200"},     {&kLevel, "-0.005dB", "-1"}, {&kCount, "3", "3"},
      {&kMode, "flange", "10"},        {&kMode, "WAH-WAH", "12"},   {&kMode, "a03", "13"},
      {&kMode, "Medium hall 2", "15"}, {&kMode, "11", "11"},        {&kCount, "x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockValueText(*c.field, c.value), c.expected) << c.value;
}

TEST(UnitsTest, BlockValueTextRefusesWithTheAcceptedForms) {
  struct Case {
    const rsrc::FieldInfo* field;
    const char* value;
    const char* message;
  };
  // A bare fraction is refused because 4.5 could mean steps or seconds, and the message offers
  // both forms. A beginning shared by two names is reported as ambiguous, whereas A0, which breaks
  // off inside the code A03, matches nothing.
  const Case cases[] = {
      {&kDecay, "4.5", "decay is in 0.1 s: write 45 or 4.5s"},
      {&kDelay, "2.5", "delay is in ms: write 3 or 2.5ms"},
      {&kRate, "4Hzz", "rate: 'Hzz' is not a unit of this field (in Hz; write Hz or kHz)"},
      {&kDecay, "3dB", "decay: 'dB' is not a unit of this field (in 0.1 s; write s or ms)"},
      {&kCount, "3s", "count takes no unit: write its value in count"},
      {&kMode, "medium", "mode: 'medium' could be any of Medium hall 1, Medium hall 2"},
      {&kMode, "Medium hall", "mode: 'Medium hall' could be any of Medium hall 1, Medium hall 2"},
      {&kMode, "A0",
       "mode: 'A0' is not one of its choices (Flange, Phaser, Wah-Wah, A03. Music 3 (less echo), "
       "Medium hall 1, Medium hall 2)"},
  };
  for (const Case& c : cases) {
    // ADD_FAILURE is needed because a call that does not throw would otherwise pass unnoticed.
    try {
      BlockValueText(*c.field, c.value);
      ADD_FAILURE() << c.value << " was taken";
    } catch (const Error& e) {
      EXPECT_EQ(e.status(), ExitStatus::kUsage);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(UnitsTest, NaturalTextShowsTheShownUnitOrTheName) {
  EXPECT_EQ(NaturalText(kDecay, 45), "4.5 s");
  EXPECT_EQ(NaturalText(kDecay, -5), "-0.5 s");
  EXPECT_EQ(NaturalText(kDelay, 20), "20 ms");
  // The field's own unit is kept, so this does not turn into 60 kHz.
  EXPECT_EQ(NaturalText(kRate, 60000), "60000 Hz");
  EXPECT_EQ(NaturalText(kLevel, -1205), "-12.05 dB");
  EXPECT_EQ(NaturalText(kMode, 10), "Flange");
  // 9 lies just below the first choice, 10, and a value without a name gives empty text.
  EXPECT_EQ(NaturalText(kMode, 9), "");
  EXPECT_EQ(NaturalText(kCount, 3), "");
  EXPECT_EQ(Choices(kMode).size(), 6u);
}

TEST(UnitsTest, FieldNoteShowsTheRangesEnds) {
  constexpr rsrc::FieldInfo kGain{
      "gain", "0.1 dB", rsrc::FieldKind::Signed, 1, "gain, {min} (-Inf.) to {max}; {max} is unity", {-800, 0}};
  // The range ends are signed, so -1 stands for the top of an unsigned field: read as 32 bits it
  // is 4294967295.
  constexpr rsrc::FieldInfo kWide{"rate", "Hz", rsrc::FieldKind::Unsigned, 1, "{min} to {max}", {2000, -1}};
  constexpr rsrc::FieldInfo kPlain{"flag", "flag", rsrc::FieldKind::Signed, 1, "1: on, {other} stays"};
  EXPECT_EQ(FieldNote(kGain), "gain, -800 (-Inf.) to 0; 0 is unity");
  EXPECT_EQ(FieldNote(kWide), "2000 to 4294967295");  // an unsigned field's end as the field shows it
  EXPECT_EQ(FieldNote(kPlain), "1: on, {other} stays");
  constexpr rsrc::FieldInfo kPoints{.name = "points",
                                    .unit = "x:y",
                                    .kind = rsrc::FieldKind::Points,
                                    .count = 8,
                                    .help = "{min} to {max} points, x {xmin} to {xmax}, y {ymin} to {ymax}",
                                    .range = {2, 8},
                                    .xRange = {0, 500},
                                    .yRange = {-100, 100}};
  EXPECT_EQ(FieldNote(kPoints), "2 to 8 points, x 0 to 500, y -100 to 100");
  EXPECT_EQ(FieldNote(kCount), "");
}

TEST(UnitsTest, SuggestFindsNearNamesOnly) {
  const std::vector<std::string> names = {"reverb", "resample", "chorus", "pitch-shift", "decay"};
  EXPECT_EQ(Suggest("reverbb", names), "reverb");
  EXPECT_EQ(Suggest("REVERB", names), "reverb");
  EXPECT_EQ(Suggest("resampl", names), "resample");
  EXPECT_EQ(Suggest("pitch", names), "pitch-shift");
  EXPECT_EQ(Suggest("decy", names), "decay");
  EXPECT_EQ(Suggest("zzz", names), "");
  // Empty input must suggest nothing, although it is a beginning of every name and pitch alone is
  // enough to find pitch-shift.
  EXPECT_EQ(Suggest("", names), "");
  EXPECT_EQ(DidYouMean("chrous", names), "; did you mean 'chorus'?");
}

}  // namespace
}  // namespace tsyfx
