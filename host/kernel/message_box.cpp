// The kernel's message boxes, TsMsgBox and ShowLowMemory: the text is
// formatted here and shown as the host's user interface shows messages.
#include <cstdarg>
#include <string>

#include "frame/host/resource_messages.h"
#include "frame/host/tsykrn32.h"
#include "host/kernel/format_text.h"
#include "host/ui/messages.h"

extern "C" {

int32_t TsMsgBox(HWND, uint32_t style, const char* format, ...) {
  std::string text;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    if (!tsyhost::FormatText(&text, format, args)) text.clear();
    va_end(args);
  }
  return tsyhost::ShowMessage(text, style);
}

void ShowLowMemory(HWND owner, int32_t) {
  TsMsgBox(owner, MB_ICONEXCLAMATION, "%s", rsrc::kLowMemoryText);
}

}  // extern "C"
