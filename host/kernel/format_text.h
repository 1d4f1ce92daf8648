// printf-style formatting into a string, for the host's variadic services
// (TsMsgBox, TsSetDlgItemText). False when the format cannot be expanded.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace tsyhost {

inline bool FormatText(std::string* out, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  if (needed < 0) {
    va_end(again);
    return false;
  }
  std::vector<char> buffer(static_cast<size_t>(needed) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  out->assign(buffer.data(), static_cast<size_t>(needed));
  return true;
}

}  // namespace tsyhost
