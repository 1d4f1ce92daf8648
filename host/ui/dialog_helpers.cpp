// Dialog helpers of the host's interface library, the beep and help.
#include <cstdarg>
#include <map>
#include <string>

#include "frame/host/tsyusr32.h"
#include "host/kernel/format_text.h"
#include "host/session.h"

namespace {

uint32_t beeps = 0;
std::pair<int32_t, uint32_t> lastHelp{0, 0};
// Names of the open sounds, as the host shows them in titles.
std::map<const SoundData*, std::string> soundTitles;

// The headless screen that top-level windows are centred on.
constexpr RECT kScreen{0, 0, 1280, 1024};

}  // namespace

namespace tsyhost {

uint32_t BeepCount() { return beeps; }
std::pair<int32_t, uint32_t> LastHelpRequest() { return lastHelp; }

void SetSoundTitle(const SoundData* sound, const std::string& title) {
  if (title.empty()) {
    soundTitles.erase(sound);
  } else {
    soundTitles[sound] = title;
  }
}

std::string SoundTitle(const SoundData* sound) {
  const auto it = soundTitles.find(sound);
  return it != soundTitles.end() ? it->second : std::string();
}

}  // namespace tsyhost

extern "C" {

#ifndef _WIN32
BOOL MessageBeep(UINT) {
  ++beeps;
  return TRUE;
}
#endif

void TsHelp(int32_t kind, uint32_t helpId) { lastHelp = {kind, helpId}; }

// The dialog's own caption, then " - " and the name the host gave the sound.
void TsSetDialogTitle(HWND dialog, const SoundData* sound) {
  const std::string name = tsyhost::SoundTitle(sound);
  if (name.empty()) return;
  char caption[256];
  GetWindowText(dialog, caption, sizeof(caption));
  const std::string title = std::string(caption) + " - " + name;
  SetWindowText(dialog, title.c_str());
}

BOOL TsSetDlgItemText(HWND dialog, int32_t id, const char* format, ...) {
  if (format == nullptr) return FALSE;
  va_list args;
  va_start(args, format);
  std::string text;
  const bool formatted = tsyhost::FormatText(&text, format, args);
  va_end(args);
  return formatted ? SetDlgItemText(dialog, id, text.c_str()) : FALSE;
}

int32_t DlgWhichRadioButton(HWND dialog, int32_t first, int32_t last, int32_t defaultId) {
  for (int64_t id = first; id <= last; ++id) {
    const auto button = static_cast<int>(id);
    if (GetDlgItem(dialog, button) != nullptr && IsDlgButtonChecked(dialog, button) == BST_CHECKED) return button;
  }
  return defaultId;
}

BOOL WndCenter(HWND window, HWND relativeTo, int32_t, uint32_t) {
  RECT self;
  if (!GetWindowRect(window, &self)) return FALSE;
  RECT around = kScreen;
  if (relativeTo != nullptr && !GetWindowRect(relativeTo, &around)) around = kScreen;
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  POINT at{around.left + (around.right - around.left - width) / 2,
           around.top + (around.bottom - around.top - height) / 2};
  // A child window is placed in its parent's client coordinates.
  if (HWND parent = GetParent(window); parent != nullptr && (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) != 0) {
    ScreenToClient(parent, &at);
  }
  return MoveWindow(window, at.x, at.y, width, height, TRUE);
}

}  // extern "C"
