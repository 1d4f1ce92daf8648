// Number formatting and parsing in the host's locale: the separators of
// format strings, thousands separators, the my* parsers, FormatFloat and
// the level texts in dB with their percentage.
#include "host/kernel/numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/host/tsykrn32.h"
#include "host/document.h"

namespace tsyhost {

namespace {

Locale& CurrentLocale() {
  static Locale locale;
  return locale;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int64_t PowerOfTen(int32_t exponent) {
  int64_t value = 1;
  for (int32_t i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// Decimals of the level and percentage texts are limited to what a 32-bit
// level can carry.
int32_t ClampDecimals(int32_t decimals) { return std::clamp(decimals, 0, 6); }

// "-12.5" from -125 with one decimal, in the locale's decimal separator.
std::string FixedText(int64_t value, int32_t decimals) {
  const int64_t scale = PowerOfTen(decimals);
  const int64_t magnitude = value < 0 ? -value : value;
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % scale);
    text += CurrentLocale().decimal;
    text += std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return text;
}

char* CopyOut(char* out, const std::string& text) {
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The whole number of a parsed text, truncated toward zero; false when it
// does not fit in [lowest, highest].
bool WholeValue(const DecimalText& number, int64_t lowest, int64_t highest, int64_t* value) {
  if (number.exponent != 0) return false;
  int64_t magnitude = 0;
  for (char c : number.whole) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t{1} << 40) return false;
  }
  const int64_t signedValue = number.negative ? -magnitude : magnitude;
  if (signedValue < lowest || signedValue > highest) return false;
  *value = signedValue;
  return true;
}

}  // namespace

void SetLocale(const Locale& locale) { CurrentLocale() = locale; }
const Locale& GetLocale() { return CurrentLocale(); }

bool ParseDecimal(const char* text, bool allowExponent, DecimalText* out) {
  if (text == nullptr) return false;
  const Locale& locale = CurrentLocale();
  const char* begin = text;
  const char* end = text + std::strlen(text);
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  DecimalText number;
  const char* p = begin;
  if (p < end && (*p == '+' || *p == '-')) {
    number.negative = *p == '-';
    ++p;
  }
  // Whole part, with strict grouping when separators are used.
  size_t groupDigits = 0;
  bool grouped = false;
  while (p < end) {
    if (IsDigit(*p)) {
      number.whole += *p++;
      ++groupDigits;
      if (grouped && groupDigits > 3) return false;
    } else if (*p == locale.thousands && locale.thousands != locale.decimal && p + 1 < end && IsDigit(p[1])) {
      if (number.whole.empty() || (grouped ? groupDigits != 3 : groupDigits > 3)) return false;
      grouped = true;
      groupDigits = 0;
      ++p;
    } else {
      break;
    }
  }
  if (grouped && groupDigits != 3) return false;
  if (p < end && (*p == locale.decimal || (*p == '.' && locale.thousands != '.'))) {
    ++p;
    while (p < end && IsDigit(*p)) number.fraction += *p++;
  }
  if (number.whole.empty() && number.fraction.empty()) return false;
  if (allowExponent && p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    if (p == end || !IsDigit(*p)) return false;
    int32_t exponent = 0;
    while (p < end && IsDigit(*p)) {
      exponent = std::min(exponent * 10 + (*p++ - '0'), 100000);
    }
    number.exponent = negativeExponent ? -exponent : exponent;
  }
  if (p != end) return false;
  if (out != nullptr) *out = number;
  return true;
}

}  // namespace tsyhost

using tsyhost::CurrentLocale;

extern "C" {

char* InternationalizeFmt(char* out, const char* format, int32_t decimalMark, int32_t thousandsMark) {
  return InternationalizeFmtEx(out, format, decimalMark, thousandsMark, -1);
}

// Works in place as well (out may be format).
char* InternationalizeFmtEx(char* out, const char* format, int32_t decimalMark, int32_t thousandsMark,
                            int32_t listMark) {
  if (out == nullptr || format == nullptr) return out;
  const tsyhost::Locale& locale = CurrentLocale();
  size_t i = 0;
  for (; format[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(format[i]);
    char replaced = format[i];
    if (c == static_cast<unsigned>(decimalMark)) {
      replaced = locale.decimal;
    } else if (c == static_cast<unsigned>(thousandsMark)) {
      replaced = locale.thousands;
    } else if (listMark >= 0 && c == static_cast<unsigned>(listMark)) {
      replaced = locale.list;
    }
    out[i] = replaced;
  }
  out[i] = '\0';
  return out;
}

// Inserts the thousands separator into the first run of digits (the whole
// part of the number), in place; the buffer must have room for them. A
// locale whose thousands separator is its decimal separator gets none: the
// text would read back as a fraction.
char* PrettyNumber(char* text) {
  if (text == nullptr || CurrentLocale().thousands == CurrentLocale().decimal) return text;
  char* p = text;
  while (tsyhost::IsBlank(*p)) ++p;
  if (*p == '-' || *p == '+') ++p;
  char* digits = p;
  while (tsyhost::IsDigit(*p)) ++p;
  const size_t count = static_cast<size_t>(p - digits);
  if (count <= 3) return text;
  const size_t separators = (count - 1) / 3;
  const size_t tail = std::strlen(p);
  std::memmove(p + separators, p, tail + 1);
  // Walk the digits from the right, dropping a separator after every three.
  char* to = p + separators - 1;
  for (size_t k = 0; k < count; ++k) {
    *to-- = digits[count - 1 - k];
    if (k % 3 == 2 && k + 1 < count) *to-- = CurrentLocale().thousands;
  }
  return text;
}

// 0 when the text is a whole number in the int32 range (a fraction is
// dropped toward zero); -1 otherwise, leaving *result unchanged.
int32_t myatoi(const char* text, int32_t* result) {
  tsyhost::DecimalText number;
  int64_t value = 0;
  if (!tsyhost::ParseDecimal(text, false, &number) || !tsyhost::WholeValue(number, INT32_MIN, INT32_MAX, &value)) {
    return -1;
  }
  if (result != nullptr) *result = static_cast<int32_t>(value);
  return 0;
}

// 0 when the text is a number (an exponent is accepted); -1 otherwise.
int32_t myatof(const char* text, double* result) {
  tsyhost::DecimalText number;
  if (!tsyhost::ParseDecimal(text, true, &number)) return -1;
  std::string plain =
      (number.whole.empty() ? "0" : number.whole) + "." + number.fraction + "e" + std::to_string(number.exponent);
  double value = 0.0;
  const auto parsed = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (parsed.ec != std::errc() || !std::isfinite(value)) return -1;
  if (result != nullptr) *result = number.negative ? -value : value;
  return 0;
}

// 0 when the text is a whole number in the uint32 range (a fraction is
// dropped; a minus sign is refused); -1 otherwise.
int32_t myatodw(const char* text, uint32_t* result) {
  tsyhost::DecimalText number;
  int64_t value = 0;
  if (!tsyhost::ParseDecimal(text, false, &number) ||
      (number.negative && number.whole.find_first_not_of('0') != std::string::npos) ||
      !tsyhost::WholeValue(number, 0, UINT32_MAX, &value)) {
    return -1;
  }
  if (result != nullptr) *result = static_cast<uint32_t>(value);
  return 0;
}

// The picture's zeros before its point are the fewest whole digits shown
// (padded with leading zeros), those after it the decimals: "00.000" shows
// 5.25 as 05.250 and 150 as 150.000. No thousands separators.
char* FormatFloat(char* out, double value, const char* picture) {
  if (out == nullptr) return out;
  int32_t wholeDigits = 0;
  int32_t decimals = 0;
  bool afterPoint = false;
  for (const char* p = picture != nullptr ? picture : ""; *p != '\0'; ++p) {
    if (*p == '.' || *p == '#') {
      afterPoint = true;
    } else if (afterPoint) {
      ++decimals;
    } else {
      ++wholeDigits;
    }
  }
  decimals = std::min(decimals, 15);
  if (!std::isfinite(value)) value = 0.0;
  char plain[400];
  std::snprintf(plain, sizeof(plain), "%.*f", decimals, std::fabs(value));
  std::string text = plain;
  const size_t point = text.find('.');
  const size_t whole = point == std::string::npos ? text.size() : point;
  if (whole < static_cast<size_t>(wholeDigits)) text.insert(0, static_cast<size_t>(wholeDigits) - whole, '0');
  if (point != std::string::npos) text[text.find('.')] = CurrentLocale().decimal;
  // No minus sign on a value that rounds to zero.
  const bool negative = value < 0.0 && text.find_first_of("123456789") != std::string::npos;
  return tsyhost::CopyOut(out, (negative ? "-" : "") + text);
}

int32_t TsGetInternatChar(int32_t which) {
  const tsyhost::Locale& locale = CurrentLocale();
  if (which == 0) return static_cast<unsigned char>(locale.list);
  if (which == 1) return static_cast<unsigned char>(locale.decimal);
  if (which == 2) return static_cast<unsigned char>(locale.thousands);
  return 0;
}

// round(10^(level / 10^levelDecimals / 20) x 100 x 10^percentDecimals); 0 at
// or below a non-zero floor.
int32_t TsGetPercentFromdB(int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor) {
  if (floor != 0 && level <= floor) return 0;
  const double dB = level / static_cast<double>(tsyhost::PowerOfTen(tsyhost::ClampDecimals(levelDecimals)));
  const double percent = std::pow(10.0, dB / 20.0) * 100.0 *
                         static_cast<double>(tsyhost::PowerOfTen(tsyhost::ClampDecimals(percentDecimals)));
  return static_cast<int32_t>(std::min(std::round(percent), static_cast<double>(INT32_MAX)));
}

char* TsFormatdBPercent(char* out, int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor) {
  return TsFormatdBPercentEx(out, level, percentDecimals, levelDecimals, floor, 0);
}

// "-6.0 dB (50.12 %)": the level with levelDecimals decimals and its
// percentage with percentDecimals; at or below a non-zero floor
// "-Inf. dB (0.00 %)". Style bits: 1 leaves out the percentage ("-6.0 dB"),
// 4 leaves out the unit ("-6.0 (50.12 %)"); 5 gives the bare number.
char* TsFormatdBPercentEx(char* out, int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor,
                          int32_t style) {
  percentDecimals = tsyhost::ClampDecimals(percentDecimals);
  levelDecimals = tsyhost::ClampDecimals(levelDecimals);
  const bool silent = floor != 0 && level <= floor;
  std::string text = silent ? "-Inf." : tsyhost::FixedText(level, levelDecimals);
  if ((style & 4) == 0) text += " dB";
  if ((style & 1) == 0) {
    const int32_t percent = TsGetPercentFromdB(level, percentDecimals, levelDecimals, floor);
    text += " (" + tsyhost::FixedText(percent, percentDecimals) + " %)";
  }
  return tsyhost::CopyOut(out, text);
}

}  // extern "C"
