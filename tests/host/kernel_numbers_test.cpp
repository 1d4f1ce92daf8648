// Numbers and positions in the host's locale: the format separators,
// thousands separators, the parsers, FormatFloat, the dB texts and the time
// formats, with their round trips in two locales.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "tests/host/kernel_support.h"

namespace {

using tsyhost::Locale;

// The characters are, in order, the decimal, the thousands and the list separator. kEuropean swaps
// the first two, so "1.234,5" there is the number that kDefault writes as "1,234.5".
const Locale kDefault{'.', ',', ';'};
const Locale kEuropean{',', '.', ';'};

class Numbers : public ::testing::Test {
 protected:
  // The locale set by SetLocale outlives the test that set it. Putting kDefault back here, which
  // gtest does even after a failed ASSERT, lets each test start from '.' and ',' without setting
  // them itself.
  void TearDown() override { tsyhost::SetLocale(kDefault); }
};

// 35, 44 and 33 are the character codes of '#', ',' and '!', the placeholders that a format holds
// for the decimal, thousands and list separators. Only the Ex call is given the third one. The
// result is copied into a std::string before the local buffer goes away.
std::string Intl(const char* format, bool ex = false) {
  char out[128];
  if (ex) return InternationalizeFmtEx(out, format, 35, 44, 33);
  return InternationalizeFmt(out, format, 35, 44);
}

// PrettyNumber edits its argument in place, so the literal is first copied into a buffer with room
// for the separators that get inserted.
std::string Pretty(const char* text) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%s", text);
  return PrettyNumber(buffer);
}

TEST_F(Numbers, InternationalizeFmtPutsTheLocaleSeparators) {
  EXPECT_EQ(Intl("%ld#%.02ld %%"), "%ld.%.02ld %%");
  // Without the Ex call '!' is ordinary text and stays, even though a list separator is set.
  EXPECT_EQ(Intl("1,000#5!x"), "1,000.5!x");
  EXPECT_EQ(Intl("%s (-%ld#%.02ld dB! %s)", true), "%s (-%ld.%.02ld dB; %s)");
  tsyhost::SetLocale({',', '.', '|'});
  // Here each placeholder turns into the character another one may stand for, so every input
  // character must be replaced just once. Replacing '#' by ',' first and then every ',' by '.'
  // would give "1.000.5!x".
  EXPECT_EQ(Intl("1,000#5!x"), "1.000,5!x");
  EXPECT_EQ(Intl("1,000#5!x", true), "1.000,5|x");
  // Source and destination may be the same buffer: one character replaces one, so the text never
  // grows.
  char inPlace[16] = "%d#%d";
  EXPECT_STREQ(InternationalizeFmt(inPlace, inPlace, 35, 44), "%d,%d");
}

TEST_F(Numbers, PrettyNumberGroupsTheWholePartOnly) {
  EXPECT_EQ(Pretty("1234567"), "1,234,567");
  EXPECT_EQ(Pretty("-1234.5678"), "-1,234.5678");
  EXPECT_EQ(Pretty("123"), "123");
  EXPECT_EQ(Pretty("1000"), "1,000");
  // Grouping ends with the digits of the whole part, so a unit after the number passes through
  // unchanged.
  EXPECT_EQ(Pretty("44100 Hz"), "44,100 Hz");
  EXPECT_EQ(Pretty(""), "");
  tsyhost::SetLocale(kEuropean);
  // The comma is the decimal separator here, so only "1234" is grouped and the digit after the
  // comma is left alone.
  EXPECT_EQ(Pretty("1234,5"), "1.234,5");
}

TEST_F(Numbers, MyatofAcceptsTheLocaleAndRejectsTheRest) {
  struct Case {
    Locale locale;
    const char* text;
    bool ok;
    double value;
  };
  // A thousands separator counts only with exactly three digits after it: "12,345,678.9" passes,
  // "1,23" and "1,2345" fail. For the same reason "1.5" fails under kEuropean, where the point
  // separates thousands. Blanks around the number are allowed, but text or a second number after
  // it is not.
  const Case cases[] = {
      {kDefault, "1,234.5", true, 1234.5},
      {kDefault, "  12.5 ", true, 12.5},
      {kDefault, "-0.25", true, -0.25},
      {kDefault, "+7", true, 7.0},
      {kDefault, ".5", true, 0.5},
      {kDefault, "1e3", true, 1000.0},
      {kDefault, "12,345,678.9", true, 12345678.9},
      {kDefault, "1,23", false, 0},
      {kDefault, "1,2345", false, 0},
      {kDefault, "1.2.3", false, 0},
      {kDefault, "abc", false, 0},
      {kDefault, "", false, 0},
      {kDefault, "12 3", false, 0},
      {kDefault, "-", false, 0},
      {kDefault, "5 dB", false, 0},
      {kEuropean, "1.234,5", true, 1234.5},
      {kEuropean, "0,5", true, 0.5},
      {kEuropean, "1,5", true, 1.5},
      {kEuropean, "1.5", false, 0},
      {{',', ' ', ';'}, "1 234,5", true, 1234.5},
      {{',', ' ', ';'}, "1.5", true, 1.5},  // a point also reads as decimal when it is no separator
  };
  for (const Case& c : cases) {
    tsyhost::SetLocale(c.locale);
    // The sentinel shows that a refused text leaves the output as it was, so callers may keep a
    // previous value there.
    double value = -99.0;
    EXPECT_EQ(myatof(c.text, &value) == 0, c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99.0) << c.text;
  }
}

TEST_F(Numbers, MyatoiAndMyatodwRanges) {
  int32_t i = 5;
  EXPECT_EQ(myatoi("1,234", &i), 0);
  EXPECT_EQ(i, 1234);
  // A fraction is accepted and cut off toward zero: -12.7 gives -12, not -13.
  EXPECT_EQ(myatoi("-12.7", &i), 0);
  EXPECT_EQ(i, -12);
  EXPECT_EQ(myatoi("-2147483648", &i), 0);
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_NE(myatoi("2147483648", &i), 0);
  EXPECT_NE(myatoi("12a", &i), 0);
  // Exponents are refused here, although myatof reads the same text as 1000.
  EXPECT_NE(myatoi("1e3", &i), 0);
  EXPECT_EQ(i, INT32_MIN);  // unchanged by the failures
  uint32_t u = 0;
  EXPECT_EQ(myatodw("4,294,967,295", &u), 0);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_NE(myatodw("4294967296", &u), 0);
  EXPECT_NE(myatodw("-1", &u), 0);
  // A minus sign alone does not make the text invalid for the unsigned parser; the value decides,
  // and -0 is still 0.
  EXPECT_EQ(myatodw("-0", &u), 0);
  EXPECT_EQ(u, 0u);
}

// What the dialogs show ("%d#%d" localised, then PrettyNumber) reads back.
TEST_F(Numbers, FormattedNumbersReadBackInBothLocales) {
  for (const Locale& locale : {kDefault, kEuropean}) {
    tsyhost::SetLocale(locale);
    for (int32_t tenths : {0, 5, -5, 1234, -98765, 123456789, 20000000}) {
      char format[32];
      // The sign goes into the format because integer division loses it for small values: -5 / 10
      // is 0, which would print as "0.5" instead of "-0.5". The digits are then taken from the
      // absolute value, so -98765 becomes "-9876.5" and, once grouped, "-9,876.5".
      InternationalizeFmt(format, tenths < 0 ? "-%d#%d" : "%d#%d", 35, 44);
      char text[64];
      std::snprintf(text, sizeof(text), format, std::abs(tenths) / 10, std::abs(tenths) % 10);
      PrettyNumber(text);
      double value = 0;
      ASSERT_EQ(myatof(text, &value), 0) << text;
      EXPECT_DOUBLE_EQ(value * 10.0, tenths) << text;
    }
    for (int32_t whole : {0, 7, 1000, -1000, 2147483647, -2147483647}) {
      char text[64];
      std::snprintf(text, sizeof(text), "%d", whole);
      PrettyNumber(text);
      int32_t value = 0;
      ASSERT_EQ(myatoi(text, &value), 0) << text;
      EXPECT_EQ(value, whole);
    }
  }
}

// With one character for both separators the parsers take it as the
// decimal separator only, so a grouped whole number would read back as a
// fraction (or not at all); PrettyNumber leaves the digits ungrouped.
TEST_F(Numbers, OneSeparatorForBothLeavesNumbersUngrouped) {
  tsyhost::SetLocale({'.', '.', ';'});
  EXPECT_EQ(Pretty("1234567"), "1234567");
  EXPECT_EQ(Pretty("-1234.5"), "-1234.5");
  char text[64] = "4294967295";
  PrettyNumber(text);
  uint32_t value = 0;
  ASSERT_EQ(myatodw(text, &value), 0) << text;
  EXPECT_EQ(value, 4294967295u);
}

TEST_F(Numbers, FormatFloatPictures) {
  char out[64];
  // The zeros before the point give the least number of whole digits, not a limit, so 150 keeps
  // all three. Those after it give the decimals, to which the value is rounded: 1.0594631 with
  // four becomes 01.0595.
  EXPECT_STREQ(FormatFloat(out, 150.0, "00.000"), "150.000");
  EXPECT_STREQ(FormatFloat(out, 5.25, "00.000"), "05.250");
  EXPECT_STREQ(FormatFloat(out, 1.0594631, "00.0000"), "01.0595");
  EXPECT_STREQ(FormatFloat(out, -2.5, "00.0"), "-02.5");
  // A value that rounds to zero loses its minus sign, so "-00.000" is never shown.
  EXPECT_STREQ(FormatFloat(out, -0.00001, "00.000"), "00.000");
  tsyhost::SetLocale(kEuropean);
  // The picture is written with a point in either locale; only the output takes the locale's
  // decimal separator.
  EXPECT_STREQ(FormatFloat(out, 150.0, "00.000"), "150,000");
  double back = 0;
  ASSERT_EQ(myatof(out, &back), 0);
  EXPECT_DOUBLE_EQ(back, 150.0);
}

TEST_F(Numbers, InternationalCharacters) {
  tsyhost::SetLocale({',', '.', '|'});
  // The index order differs from that of Locale's fields: 0 is the list separator, 1 the decimal
  // and 2 the thousands separator.
  EXPECT_EQ(TsGetInternatChar(0), '|');
  EXPECT_EQ(TsGetInternatChar(1), ',');
  EXPECT_EQ(TsGetInternatChar(2), '.');
}

TEST_F(Numbers, PercentFromDecibels) {
  struct Case {
    // Levels and results are scaled integers. With levelDecimals 1, level -5 is -0.5 dB, and with
    // percentDecimals 2 its 94.41 % comes back as 9441. The floor has the scale of the level, so
    // -800 with one decimal and -8000 with two both mean -80 dB. A level at or below the floor
    // gives 0, while a floor of 0 switches the check off.
    int32_t level, percentDecimals, levelDecimals, floor, expected;
  };
  // 10^(dB / 20) x 100 x 10^percentDecimals, worked out by hand.
  const Case cases[] = {
      {0, 3, 2, -8000, 100000},   // unity
      {-600, 2, 2, -8000, 5012},  // 10^-0.3 = 0.501187
      {60, 2, 1, -800, 19953},    // 10^0.3 = 1.995262
      {-5, 2, 1, -800, 9441},     // 10^-0.025 = 0.944061
      {-8000, 3, 2, -8000, 0},    // at the floor
      {-801, 2, 1, -800, 0},      // below it
      {-8000, 3, 2, 0, 10},       // no floor: -80 dB is 0.01 %
      {-200, 3, 1, 0, 10000},     // -20 dB is 10 %
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TsGetPercentFromdB(c.level, c.percentDecimals, c.levelDecimals, c.floor), c.expected) << c.level;
  }
}

TEST_F(Numbers, DecibelTexts) {
  char out[64];
  EXPECT_STREQ(TsFormatdBPercent(out, -60, 2, 1, -800), "-6.0 dB (50.12 %)");
  EXPECT_STREQ(TsFormatdBPercent(out, -5, 2, 1, -800), "-0.5 dB (94.41 %)");
  // Level and floor are both 0 here, yet the text is not "-Inf.", since a floor of 0 means that
  // there is none.
  EXPECT_STREQ(TsFormatdBPercent(out, 0, 2, 2, 0), "0.00 dB (100.00 %)");
  EXPECT_STREQ(TsFormatdBPercent(out, -800, 2, 1, -800), "-Inf. dB (0.00 %)");
  // The last argument selects the parts shown: 0 gives level, unit and percentage, 1 drops the
  // percentage, and 5 leaves the bare number.
  EXPECT_STREQ(TsFormatdBPercentEx(out, -60, 2, 1, -840, 5), "-6.0");
  EXPECT_STREQ(TsFormatdBPercentEx(out, -840, 2, 1, -840, 5), "-Inf.");
  EXPECT_STREQ(TsFormatdBPercentEx(out, -200, 2, 1, 0, 1), "-20.0 dB");
  EXPECT_STREQ(TsFormatdBPercentEx(out, -60, 2, 1, -800, 0), "-6.0 dB (50.12 %)");
  tsyhost::SetLocale(kEuropean);
  EXPECT_STREQ(TsFormatdBPercent(out, -60, 2, 1, -800), "-6,0 dB (50,12 %)");
}

// The document is handed to the caller because the returned pointer comes from it; keep doc alive
// while the pointer is in use. The sound has only 10 frames, and the positions formatted below lie
// far past its end, so formatting must not clamp to the length.
SoundData* SoundAt(kerneltest::TempDir& dir, std::unique_ptr<tsyhost::Document>* doc, uint32_t rate) {
  *doc = kerneltest::MakeSound(dir, 2, 10, rate);
  return (*doc)->sound();
}

std::string Status(SoundData* s, uint32_t position, int32_t format, int32_t flags = 0) {
  char out[64];
  return TsFormatStatusStringEx(s, out, position, format, flags, 0);
}

TEST_F(Numbers, StatusTextsOfTheThreeFormats) {
  kerneltest::TempDir dir;
  std::unique_ptr<tsyhost::Document> doc;
  SoundData* s = SoundAt(dir, &doc, 44100);
  // 83.456 s is 3680409.6 frames; the nearest frame shows as 83.456 again.
  EXPECT_EQ(Status(s, 3680410, 0), "3,680,410");
  EXPECT_EQ(Status(s, 3680410, 0, 1), "3680410");
  EXPECT_EQ(Status(s, 3680410, 1), "0:01:23.456");
  EXPECT_EQ(Status(s, 3680410, 2), "83.456");
  // 3723 seconds are 1 h, 2 min and 3 s, and 22050 frames are half a second at 44100 Hz.
  EXPECT_EQ(Status(s, 44100 * 3723 + 22050, 1), "1:02:03.500");
  EXPECT_EQ(Status(s, 0, 1), "0:00:00.000");
  // -1: the sound's own format (h:m:s by default).
  EXPECT_EQ(s->timeFormat, 1);
  EXPECT_EQ(Status(s, 44100, -1), "0:00:01.000");
  tsyhost::SetLocale(kEuropean);
  EXPECT_EQ(Status(s, 3680410, 0), "3.680.410");
  EXPECT_EQ(Status(s, 3680410, 1), "0:01:23,456");
}

TEST_F(Numbers, ParsePositionReadsTheFormatsBack) {
  PositionFormat format{};
  format.sampleRate = 44100;
  struct Case {
    int32_t format;
    const char* text;
    bool ok;
    uint32_t frames;
  };
  // Times round to the nearest frame: 0.0000113 x 44100 = 0.498 gives 0, and 0.0000114 x 44100 =
  // 0.503 gives 1. Seconds may pass 59 only when no minutes precede them, so "83.456" is read and
  // "1:60.000" is not. The last case comes to 4.41e12 frames, more than 32 bits hold.
  const Case cases[] = {
      {0, "3,680,410", true, 3680410},
      {0, "3680410", true, 3680410},
      {0, "12.5", false, 0},
      {0, "-3", false, 0},
      {1, "0:01:23.456", true, 3680410},
      {1, "1:23.456", true, 3680410},
      {1, "83.456", true, 3680410},
      {1, "1:02:03.5", true, 44100 * 3723 + 22050},
      {1, "1:60.000", false, 0},
      {1, "1:2:3:4", false, 0},
      {1, ":5", false, 0},
      {1, "-1", false, 0},
      {2, "83.456", true, 3680410},
      {2, "0.0000113", true, 0},
      {2, "0.0000114", true, 1},
      {2, "abc", false, 0},
      {2, "100000000", false, 0},
  };
  for (const Case& c : cases) {
    format.format = c.format;
    uint32_t frames = 7;
    EXPECT_EQ(ParsePositionStringEx(c.text, &format, &frames, 0) == 0, c.ok) << c.text;
    EXPECT_EQ(frames, c.ok ? c.frames : 7u) << c.text;
  }
}

// Seconds to the nearest frame, half up, exactly at any rate and with up to
// 18 fraction digits (more are ignored). Worked by hand:
// 0.166666666666666666 x 3 = 0.499999999999999998 (a double would say 0.5);
// 0.999999999999999999 x 4294967295 = 4294967294.999999995...;
// 1.000000000117 x 4294967295 = 4294967295.50... is past the last frame.
TEST_F(Numbers, ParseSecondsIsExact) {
  struct Case {
    uint32_t rate;
    const char* text;
    bool ok;
    uint32_t frames;
  };
  // The range check applies after rounding. At 4294967295 Hz, 1.0000000001 s is 4294967295.43
  // frames, which rounds down to the last frame and passes; at 1 Hz, 4294967295.5 rounds up to
  // 2^32 and is refused.
  const Case cases[] = {
      {3, "0.5", true, 2},
      {2, "0.25", true, 1},
      {2, "0.249999999999999999", true, 0},
      {3, "0.1666666666666666666", true, 0},
      {3, "0.166666666666666667", true, 1},
      {4294967295u, "1", true, 4294967295u},
      {4294967295u, "1.0000000001", true, 4294967295u},
      {4294967295u, "0.999999999999999999", true, 4294967295u},
      {4294967295u, "1.000000000117", false, 0},
      {1, "4294967295.4999", true, 4294967295u},
      {1, "4294967295.5", false, 0},
      {48000, "999999999999.5", false, 0},
  };
  for (const Case& c : cases) {
    PositionFormat format{};
    format.format = 2;
    format.sampleRate = c.rate;
    uint32_t frames = 7;
    EXPECT_EQ(ParsePositionStringEx(c.text, &format, &frames, 0) == 0, c.ok) << c.text << " at " << c.rate;
    EXPECT_EQ(frames, c.ok ? c.frames : 7u) << c.text << " at " << c.rate;
  }
}

TEST_F(Numbers, FormatThenParseRoundTrips) {
  kerneltest::TempDir dir;
  for (const Locale& locale : {kDefault, kEuropean}) {
    tsyhost::SetLocale(locale);
    for (uint32_t rate : {44100u, 1000u}) {
      std::unique_ptr<tsyhost::Document> doc;
      SoundData* s = SoundAt(dir, &doc, rate);
      PositionFormat format{};
      pcmFillPosFmt(s, &format);
      EXPECT_EQ(format.sampleRate, rate);
      for (int32_t f = 0; f <= 2; ++f) {
        format.format = f;
        // Positions run 0, 7, 28, 91 and so on up to 1,355,971,708, where the break below ends the
        // loop. The next would be 4,067,915,131, still under 2^32, so the unsigned arithmetic
        // never wraps.
        for (uint32_t p = 0; p < 4000000000u; p = p * 3 + 7) {
          const std::string text = Status(s, p, f);
          uint32_t back = 0;
          ASSERT_EQ(ParsePositionStringEx(text.c_str(), &format, &back, 1), 0) << text;
          // Samples, and times whose millisecond holds at most one frame, come back
          // exactly; finer frames come back to the nearest frame of the text's
          // millisecond, which shows the same text.
          if (f == 0 || rate <= 1000) {
            EXPECT_EQ(back, p) << text;
          } else {
            EXPECT_EQ(Status(s, back, f), text);
            // A millisecond at 44100 Hz holds 44.1 frames, so a time rounded to the nearest one is
            // at most about 22 frames off. The bound is 44100 / 2000 + 1 = 23. The cast to a
            // signed 64-bit type keeps the difference right when back lies before p.
            EXPECT_LE(std::llabs(static_cast<long long>(back) - p), static_cast<long long>(rate / 2000 + 1));
          }
          // Positions on whole milliseconds come back exactly at any rate.
          const uint32_t onMs = p / 441 * 441;
          if (rate == 44100 && f != 0) {
            ASSERT_EQ(ParsePositionStringEx(Status(s, onMs, f).c_str(), &format, &back, 1), 0);
            EXPECT_EQ(back, onMs);
          }
          if (p > 1000000000u) break;
        }
      }
    }
  }
}

TEST_F(Numbers, FormatNamesAndSteps) {
  char name[32] = "";
  char shortName[32] = "";
  GetStatusFormatStrings(0, name, shortName);
  EXPECT_STREQ(name, "samples");
  // Either output may be null when only the other name is wanted.
  GetStatusFormatStrings(1, name, nullptr);
  EXPECT_STREQ(name, "h:m:s.ms");
  GetStatusFormatStrings(2, nullptr, shortName);
  EXPECT_STREQ(shortName, "sec");
  PositionFormat format{};
  format.sampleRate = 44100;
  uint32_t small = 0;
  uint32_t large = 0;
  GetPositionIncValuesEx(&format, &small, &large, 2, 0, 0);
  EXPECT_EQ(small, 1u);
  EXPECT_EQ(large, 1000u);
  format.format = 1;
  GetPositionIncValuesEx(&format, &small, &large, 3, 12345, 0);
  // 44100 / 1000 is 44.1, and the step is a whole number of frames; the large step is one second.
  EXPECT_EQ(small, 44u);  // a millisecond
  EXPECT_EQ(large, 44100u);
}

}  // namespace
