// Number parsing in the host's locale, shared by the number and time-format
// services.
#pragma once

#include <cstdint>
#include <string>

namespace tsyhost {

// A decimal number as typed: sign, the digits before and after the decimal
// separator, and a decimal exponent.
struct DecimalText {
  bool negative = false;
  std::string whole;     // digits without separators
  std::string fraction;  // digits after the decimal separator
  int32_t exponent = 0;
};

// Reads text in the current locale: blanks around it, an optional sign,
// digits with the locale's thousands separators (groups of three after
// the first), the locale's decimal separator (a point is taken too when the
// thousands separator is not a point) and, when allowExponent, e or E with
// a signed exponent. False when anything else is in the text.
bool ParseDecimal(const char* text, bool allowExponent, DecimalText* out);

}  // namespace tsyhost
