/*
 * Lower-cases and trims text byte by byte; casting each char to unsigned char first keeps bytes
 * above 127 within the range the ctype functions accept.
 */
#include "app/core/text.h"

#include <cctype>

namespace tsyfx {

std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

}  // namespace tsyfx
