// The kernel's message boxes, TsMsgBox and ShowLowMemory: the text is
// formatted here and shown as the host's user interface shows messages.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "host/ui/messages.h"

extern "C" {

int32_t TsMsgBox(HWND, uint32_t style, const char* format, ...) {
  std::string text;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (needed > 0) {
      std::vector<char> buffer(static_cast<size_t>(needed) + 1);
      std::vsnprintf(buffer.data(), buffer.size(), format, again);
      text.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(again);
  }
  return tsyhost::ShowMessage(text, style);
}

void ShowLowMemory(HWND owner, int32_t) {
  TsMsgBox(owner, MB_ICONEXCLAMATION, "There is not enough memory to complete the operation.");
}

}  // extern "C"
