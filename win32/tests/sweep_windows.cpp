// The window inspection that the sweep's report texts read (host/session.h),
// on the system's window manager: a dialog's children in creation order
// (the top of the Z order first, where a dialog puts its first control) and
// a window's class name.
#include <string>
#include <vector>

#include "host/session.h"

namespace tsyhost {

std::vector<HWND> ChildWindows(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::string WindowClassName(HWND window) {
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  return length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
}

}  // namespace tsyhost
