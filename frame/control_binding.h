// The control-binding layer of the effect dialogs: one static table per
// dialog ties each control to a 32-bit field of the parameter block, with
// its range, steps and read-out. Initialising, showing, reading and the
// scroll messages then work from the table; an effect handles by hand only
// the controls the table cannot describe.
#pragma once

#include <cstdint>
#include <span>

#include "frame/field_range.h"
#include "frame/host/win32.h"

enum class ControlKind : uint8_t {
  Fader,        // TsFader; read-out: the level in dB with its percentage, or `format` of the position
  Trackbar,     // TsTrackbar; read-out: `format` of the position ("%d %%", "%d")
  DecimalEdit,  // Edit (+ TsSpinner): the field in 10^-decimals units, e.g. "12.5" for 125
  IntegerEdit,  // Edit (+ TsSpinner): the field with thousands separators
  CheckBox,     // Button: 1 checked, 0 clear; may enable up to two controls
  RadioGroup,   // Buttons id to lastId: the field is the checked id - radioBase
  Combo,        // ComboBox: the field is the selection index
};

struct ControlBinding {
  int32_t id;  // the control shown and read: the edit of an edit/spinner pair, a group's first button
  ControlKind kind;
  uint32_t offset;          // byte offset of the field in the block (offsetof)
  bool isUnsigned = false;  // the field is unsigned: shown with %lu, read values kept non-negative
  int32_t spinner = 0;      // edit kinds: the TsSpinner whose buddy the edit is
  int32_t valueText = 0;    // faders and trackbars: the static that shows the value
  int32_t lastId = 0;       // radio groups: the last button
  int32_t radioBase = 0;    // radio groups: field = checked id - radioBase
  int32_t defaultId = 0;    // radio groups: answered when none is checked (0: id)
  int32_t min = 0;          // range given at WM_INITDIALOG to the fader, trackbar or spinner
  int32_t max = 0;          //   (none when min == max)
  int32_t lineStep = 1;     // scroll steps of the fader, trackbar or spinner
  int32_t pageStep = 10;
  int32_t decimals = 1;          // DecimalEdit: digits after the decimal separator
  int32_t levelDecimals = 1;     // Fader: the level's decimals (1: tenths of a dB, 2: hundredths)
  int32_t floor = 0;             // Fader: the level shown as -Inf.
  const char* format = nullptr;  // Trackbar, or a Fader that is not a level: read-out format of the position
  int32_t textLimit = 20;        // edit kinds: most characters read
  int32_t enables[2] = {0, 0};   // CheckBox: controls enabled only while it is checked
  bool parseDword = false;       // IntegerEdit: the text is parsed as an unsigned word (myatodw)
  bool ungrouped = false;        // edit kinds: shown without thousands separators

  // A copy with one member changed. Defined before the modifiers that use
  // it, so that every compiler can evaluate them in constant expressions.
  template <typename T, typename V>
  constexpr ControlBinding With(T ControlBinding::*member, V value) const {
    ControlBinding row = *this;
    row.*member = value;
    return row;
  }

  // What a row changes from its kind's defaults, so that a row is one line:
  // BindDecimal(kEditRate, offsetof(Params, rate), kSpinRate, 1, 200).Steps(1, 100).
  constexpr ControlBinding Unsigned() const { return With(&ControlBinding::isUnsigned, true); }
  constexpr ControlBinding Steps(int32_t line, int32_t page) const {
    return With(&ControlBinding::lineStep, line).With(&ControlBinding::pageStep, page);
  }
  constexpr ControlBinding Decimals(int32_t digits) const { return With(&ControlBinding::decimals, digits); }
  constexpr ControlBinding LevelDecimals(int32_t digits) const { return With(&ControlBinding::levelDecimals, digits); }
  constexpr ControlBinding Floor(int32_t level) const { return With(&ControlBinding::floor, level); }
  constexpr ControlBinding Format(const char* text) const { return With(&ControlBinding::format, text); }
  constexpr ControlBinding TextLimit(int32_t characters) const { return With(&ControlBinding::textLimit, characters); }
  constexpr ControlBinding Dword() const { return With(&ControlBinding::parseDword, true); }
  constexpr ControlBinding Ungrouped() const { return With(&ControlBinding::ungrouped, true); }
  constexpr ControlBinding Enables(int32_t first, int32_t second = 0) const {
    ControlBinding row = *this;
    row.enables[0] = first;
    row.enables[1] = second;
    return row;
  }
  constexpr ControlBinding Base(int32_t base) const { return With(&ControlBinding::radioBase, base); }
  constexpr ControlBinding Default(int32_t id) const { return With(&ControlBinding::defaultId, id); }
};

using ControlBindings = std::span<const ControlBinding>;

// The rows of each kind with their ranges; steps 1 and 10 unless changed.
constexpr ControlBinding BindFader(int32_t id, uint32_t offset, int32_t valueText, int32_t min, int32_t max) {
  return {.id = id, .kind = ControlKind::Fader, .offset = offset, .valueText = valueText, .min = min, .max = max};
}
constexpr ControlBinding BindTrackbar(int32_t id, uint32_t offset, int32_t valueText, int32_t min, int32_t max) {
  return {.id = id, .kind = ControlKind::Trackbar, .offset = offset, .valueText = valueText, .min = min, .max = max};
}
// An edit and its spinner (spinner 0: an edit alone, min == max: no range).
constexpr ControlBinding BindDecimal(int32_t id, uint32_t offset, int32_t spinner, int32_t min, int32_t max) {
  return {.id = id, .kind = ControlKind::DecimalEdit, .offset = offset, .spinner = spinner, .min = min, .max = max};
}
constexpr ControlBinding BindInteger(int32_t id, uint32_t offset, int32_t spinner, int32_t min, int32_t max) {
  return {.id = id, .kind = ControlKind::IntegerEdit, .offset = offset, .spinner = spinner, .min = min, .max = max};
}
constexpr ControlBinding BindCheck(int32_t id, uint32_t offset) {
  return {.id = id, .kind = ControlKind::CheckBox, .offset = offset};
}
constexpr ControlBinding BindRadios(int32_t first, int32_t last, uint32_t offset) {
  return {.id = first, .kind = ControlKind::RadioGroup, .offset = offset, .lastId = last};
}
constexpr ControlBinding BindCombo(int32_t id, uint32_t offset) {
  return {.id = id, .kind = ControlKind::Combo, .offset = offset};
}

// The same over a field's named range, which its validator clamps to.
constexpr ControlBinding BindFader(int32_t id, uint32_t offset, int32_t valueText, FieldRange range) {
  return BindFader(id, offset, valueText, range.min, range.max);
}
constexpr ControlBinding BindTrackbar(int32_t id, uint32_t offset, int32_t valueText, FieldRange range) {
  return BindTrackbar(id, offset, valueText, range.min, range.max);
}
constexpr ControlBinding BindDecimal(int32_t id, uint32_t offset, int32_t spinner, FieldRange range) {
  return BindDecimal(id, offset, spinner, range.min, range.max);
}
constexpr ControlBinding BindInteger(int32_t id, uint32_t offset, int32_t spinner, FieldRange range) {
  return BindInteger(id, offset, spinner, range.min, range.max);
}

// The most common row: a fader of a level in tenths of a dB with its dB
// read-out, shown as -Inf. at the floor; line step 1, page step 10.
constexpr ControlBinding LevelFader(int32_t id, uint32_t offset, int32_t valueText, int32_t floor, int32_t max = 0) {
  return {.id = id,
          .kind = ControlKind::Fader,
          .offset = offset,
          .valueText = valueText,
          .min = floor,
          .max = max,
          .lineStep = 1,
          .pageStep = 10,
          .levelDecimals = 1,
          .floor = floor};
}
// The same with the range named: its lower end is the floor.
constexpr ControlBinding LevelFader(int32_t id, uint32_t offset, int32_t valueText, FieldRange range) {
  return LevelFader(id, offset, valueText, range.min, range.max);
}

// The row of a control: by id, by its spinner or by any button of its group.
const ControlBinding* FindBinding(ControlBindings bindings, int32_t id);

// WM_INITDIALOG: ranges of faders, trackbars and spinners, spinner buddies.
void InitBoundControls(HWND dialog, ControlBindings bindings);

// Show or read one field; false when the id is not bound. Reading an edit
// shows it again, so the user sees the value as it was taken.
bool ShowBoundControl(HWND dialog, ControlBindings bindings, const void* block, int32_t id);
bool ReadBoundControl(HWND dialog, ControlBindings bindings, void* block, int32_t id);

// WM_HSCROLL / WM_VSCROLL: runs the host's scroll procedure of the bound
// fader, trackbar or spinner (a spinner's edit is read first on scroll codes
// 8 and 9) and stores a changed position in block. Answers the bound id
// whose field changed (the caller shows it), 0 when nothing changed, -1
// when the control is not bound.
int32_t ScrollBoundControl(HWND dialog, ControlBindings bindings, void* block, UINT message, WPARAM wParam,
                           LPARAM lParam);

// A number typed into an edit, scaled and truncated toward zero, held
// within the range of the field's type.
uint32_t TruncateToField(double value, bool isUnsigned);
