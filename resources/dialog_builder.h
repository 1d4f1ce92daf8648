// Building blocks of the dialog templates: one function per kind of
// control, with the classes and styles the host's dialog manager expects.
// Coordinates are dialog units. A label comes before the control it names,
// so that its '&' accelerator moves to that control.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host/resources.h"
#include "frame/host/win32.h"

namespace dlg {

inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The effect dialog is a child of the host's preset dialog.
inline constexpr DWORD kDialogStyle = WS_CHILD | WS_VISIBLE;
// A report that the module shows as a modal dialog of its own.
inline constexpr DWORD kModalDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

constexpr rsrc::ControlTemplate Label(const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                      DWORD align = SS_LEFT) {
  return {"Static", text, -1, kChild | align, x, y, cx, cy};
}
// A static that a dialog addresses, e.g. the read-out of a fader.
constexpr rsrc::ControlTemplate ValueText(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                          DWORD align = SS_CENTER) {
  return {"Static", "", id, kChild | align, x, y, cx, cy};
}
// A static with text that a dialog addresses: a label it rewrites or enables.
constexpr rsrc::ControlTemplate LabelText(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                          DWORD align = SS_CENTER) {
  return {"Static", text, id, kChild | align, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate Fader(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"TsFader", "", id, kChild | WS_TABSTOP, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate Trackbar(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"TsTrackbar", "", id, kChild | WS_TABSTOP, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate Spinner(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"TsSpinner", "", id, kChild, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate HostStatic(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"TsStatic", "", id, kChild, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate Edit(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"Edit", "", id, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, x, y, cx, cy};
}
// The first button of a group starts it (WS_GROUP) and takes the tab stop.
constexpr rsrc::ControlTemplate Radio(int32_t id, const char* text, bool first, int16_t x, int16_t y, int16_t cx,
                                      int16_t cy) {
  return {"Button", text, id, kChild | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0u), x, y, cx, cy};
}
constexpr rsrc::ControlTemplate CheckBox(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"Button", text, id, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate PushButton(int32_t id, const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"Button", text, id, kChild | BS_PUSHBUTTON | WS_TABSTOP, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate GroupBox(const char* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                         int32_t id = -1) {
  return {"Button", text, id, kChild | BS_GROUPBOX, x, y, cx, cy};
}
constexpr rsrc::ControlTemplate Combo(int32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {"ComboBox", "", id, kChild | CBS_DROPDOWNLIST | WS_TABSTOP, x, y, cx, cy};
}

template <size_t N>
constexpr rsrc::DialogTemplate MakeDialog(uint32_t id, const char* caption, int16_t cx, int16_t cy,
                                          const rsrc::ControlTemplate (&controls)[N]) {
  return {id, caption, kDialogStyle, cx, cy, controls, static_cast<uint32_t>(N)};
}

}  // namespace dlg
