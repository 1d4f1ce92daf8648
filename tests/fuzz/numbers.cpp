// Fuzz target: the host's number and position parsers as a dialog's edit
// field hands them what the user typed (myatoi, myatodw, myatof,
// ParseDecimal, ParsePositionStringEx), and the formatters whose output
// they must read back.
//
// Input: a byte choosing the locale, a byte choosing the time format and
// sample rate, then the typed text (up to the first NUL, as a C string).
// Checked besides the sanitizers: a plain decimal text reads as a plainly
// written reference reads it; a whole number read by myatoi/myatodw
// reads back the same from its decimal text; a position that parses is
// shown by the formatter as a text that parses to the same position (sample
// format) or to a position shown with the same text (time formats).
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/records.h"
#include "host/document.h"
#include "host/kernel/numbers.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tsyfuzz::Check;

constexpr tsyhost::Locale kLocales[] = {
    {'.', ',', ';'},   // English
    {',', '.', ';'},   // German
    {',', ' ', ';'},   // French
    {'.', '\'', ';'},  // Swiss
    {'.', '.', ';'},   // one character for both
};
constexpr uint32_t kRates[] = {44100, 48000, 8000, 22050, 96000, 1, 11025, 192000};

std::string FormatPositionText(int32_t format, uint32_t rate, uint32_t position) {
  SoundData sound{};
  sound.sampleRate = rate;
  char text[128];
  TsFormatStatusStringEx(&sound, text, position, format, 0, 0);
  return text;
}

// A plainly written reading of "[+-]digits[.digits]" with blanks around it
// (no thousands separators), truncated toward zero: the value myatoi and
// myatodw must give, or nothing when the text has another form.
bool PlainNumber(const std::string& text, bool* negative, __int128* magnitude) {
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return false;
  const size_t to = text.find_last_not_of(" \t\r\n") + 1;
  size_t i = from;
  *negative = false;
  if (text[i] == '+' || text[i] == '-') *negative = text[i++] == '-';
  size_t digits = 0, fractionDigits = 0;
  *magnitude = 0;
  for (; i < to && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (*magnitude < (__int128{1} << 80)) *magnitude = *magnitude * 10 + (text[i] - '0');
  }
  if (i < to && text[i] == '.') {
    for (++i; i < to && text[i] >= '0' && text[i] <= '9'; ++i) ++fractionDigits;
  }
  return i == to && digits + fractionDigits > 0;
}

void CheckAgainstPlainReading(const char* text) {
  if (tsyhost::GetLocale().decimal != '.') return;
  bool negative = false;
  __int128 magnitude = 0;
  if (!PlainNumber(text, &negative, &magnitude)) return;
  const __int128 value = negative ? -magnitude : magnitude;
  int32_t signedValue = 0;
  const bool signedFits = value >= INT32_MIN && value <= INT32_MAX;
  Check((myatoi(text, &signedValue) == 0) == signedFits, "myatoi accepts or refuses unlike a plain reading", text);
  if (signedFits) Check(signedValue == static_cast<int32_t>(value), "myatoi reads another value", text);
  uint32_t unsignedValue = 0;
  const bool unsignedFits = value >= 0 && value <= UINT32_MAX;
  Check((myatodw(text, &unsignedValue) == 0) == unsignedFits, "myatodw accepts or refuses unlike a plain reading",
        text);
  if (unsignedFits) Check(unsignedValue == static_cast<uint32_t>(value), "myatodw reads another value", text);
}

void CheckWholeNumbers(const char* text) {
  CheckAgainstPlainReading(text);
  int32_t signedValue = 0;
  if (myatoi(text, &signedValue) == 0) {
    int32_t again = 0;
    const std::string plain = std::to_string(signedValue);
    Check(myatoi(plain.c_str(), &again) == 0 && again == signedValue, "myatoi does not read its value back", text);
  }
  uint32_t unsignedValue = 0;
  if (myatodw(text, &unsignedValue) == 0) {
    uint32_t again = 0;
    const std::string plain = std::to_string(unsignedValue);
    Check(myatodw(plain.c_str(), &again) == 0 && again == unsignedValue, "myatodw does not read its value back",
          text);
  }
  double real = 0.0;
  if (myatof(text, &real) == 0) Check(std::isfinite(real), "myatof answers a value that is not finite", text);
}

void CheckPosition(const char* text, int32_t format, uint32_t rate) {
  PositionFormat positionFormat{};
  positionFormat.format = format;
  positionFormat.sampleRate = rate;
  uint32_t frames = 0xDEADBEEF;
  if (ParsePositionStringEx(text, &positionFormat, &frames, 0) != 0) {
    Check(frames == 0xDEADBEEF, "a refused position changed the result", text);
    return;
  }
  const std::string shown = FormatPositionText(format, rate, frames);
  uint32_t again = 0;
  Check(ParsePositionStringEx(shown.c_str(), &positionFormat, &again, 0) == 0, "the shown position does not parse",
        shown);
  if (format != 1 && format != 2) {
    Check(again == frames, "the shown sample position reads back as another", shown);
  } else {
    Check(FormatPositionText(format, rate, again) == shown, "the shown time reads back as another", shown);
  }
}

void ExerciseFormatters(const char* text) {
  // PrettyNumber works in place: room for a separator every three digits.
  std::vector<char> pretty(std::strlen(text) * 2 + 2, '\0');
  std::memcpy(pretty.data(), text, std::strlen(text) + 1);
  PrettyNumber(pretty.data());
  double value = 0.0;
  if (myatof(text, &value) == 0) {
    char out[512];
    FormatFloat(out, value, "000.000");
    double back = 0.0;
    Check(myatof(out, &back) == 0, "FormatFloat wrote a text myatof refuses", out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsyfuzz::Input input(data, size);
  tsyhost::SetLocale(kLocales[input.Byte() % std::size(kLocales)]);
  const uint8_t choice = input.Byte();
  const int32_t format = choice % 4;  // 3: an unknown format, shown as samples
  const uint32_t rate = kRates[(choice / 4) % std::size(kRates)];
  const std::string typed = input.Rest();
  const char* text = typed.c_str();

  tsyhost::DecimalText number;
  tsyhost::ParseDecimal(text, (choice & 0x80) != 0, &number);
  CheckWholeNumbers(text);
  CheckPosition(text, format, rate);
  ExerciseFormatters(text);
  return 0;
}
