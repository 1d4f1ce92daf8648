// The generic init, show, read and scroll work of the binding tables.
#include "frame/control_binding.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"

namespace {

constexpr int32_t kBuddyFlags = 8;
// Scroll codes on which a spinner first takes what was typed into its edit.
constexpr WORD kSpinnerReadEditFirst[] = {8, 9};

// Works on the raw 32-bit word, whether the field is signed or unsigned; the row's isUnsigned
// decides later how it is read. memcpy keeps the access valid for any block type and alignment.
uint32_t GetField(const void* block, uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof(value));
  return value;
}

void SetField(void* block, uint32_t offset, uint32_t value) {
  std::memcpy(static_cast<uint8_t*>(block) + offset, &value, sizeof(value));
}

int32_t AsSigned(uint32_t word) { return static_cast<int32_t>(word); }

// 1 for zero or negative decimals. 9 is the highest count whose power fits 32 bits.
uint32_t PowerOfTen(int32_t decimals) {
  uint32_t scale = 1;
  for (int32_t i = 0; i < decimals; ++i) scale *= 10;
  return scale;
}

void SetRange(HWND dialog, int32_t id, int32_t min, int32_t max) {
  SendDlgItemMessage(dialog, id, HCM_SETMIN, 0, min);
  SendDlgItemMessage(dialog, id, HCM_SETMAX, 0, max);
}

// Id 0 stands for an edit bound without a spinner, so there is no position to set.
void SetPosition(HWND dialog, int32_t id, int32_t position) {
  if (id != 0) SendDlgItemMessage(dialog, id, HCM_SETPOS, 1, position);
}

int32_t GetPosition(HWND dialog, int32_t id) {
  return static_cast<int32_t>(SendDlgItemMessage(dialog, id, HCM_GETPOS, 0, 0));
}

// "12#5" with '#' the decimal separator, then thousands separators.
void FormatDecimal(char* text, size_t size, const ControlBinding& row, uint32_t word) {
  // The format is built in two steps: the digit count goes in first, then InternationalizeFmt
  // turns the '#' into the separator. With decimals 2 the remainder is zero-padded, so 1205 splits
  // into 12 and "05"; unpadded it would read as 12.5.
  char picture[32];
  const uint32_t scale = PowerOfTen(row.decimals);
  if (row.isUnsigned) {
    char format[16] = "%lu#%lu";
    if (row.decimals != 1) std::snprintf(format, sizeof(format), "%%lu#%%0%dlu", static_cast<int>(row.decimals));
    InternationalizeFmt(picture, format, '#', ',');
    std::snprintf(text, size, picture, static_cast<unsigned long>(word / scale),
                  static_cast<unsigned long>(word % scale));
  } else {
    // Signed fields keep the sign in front and show the remainder unsigned.
    const int32_t value = AsSigned(word);
    // Widened before negation, because the lowest int32_t has no positive counterpart in 32 bits.
    // The separate sign also keeps values between -1 and 0 right: -5 with one decimal has the
    // whole part 0, which could not carry the minus.
    const auto magnitude = static_cast<uint32_t>(value < 0 ? -static_cast<int64_t>(value) : value);
    char format[16] = "%s%u#%u";
    if (row.decimals != 1) std::snprintf(format, sizeof(format), "%%s%%u#%%0%du", static_cast<int>(row.decimals));
    InternationalizeFmt(picture, format, '#', ',');
    std::snprintf(text, size, picture, value < 0 ? "-" : "", magnitude / scale, magnitude % scale);
  }
  if (!row.ungrouped) PrettyNumber(text);
}

void FormatInteger(char* text, size_t size, const ControlBinding& row, uint32_t word) {
  if (row.isUnsigned) {
    std::snprintf(text, size, "%lu", static_cast<unsigned long>(word));
  } else {
    std::snprintf(text, size, "%d", AsSigned(word));
  }
  if (!row.ungrouped) PrettyNumber(text);
}

void ShowRow(HWND dialog, const ControlBinding& row, uint32_t word) {
  char text[128];
  switch (row.kind) {
    case ControlKind::Fader:
      if (row.valueText != 0) {
        if (row.format != nullptr) {
          std::snprintf(text, sizeof(text), row.format, AsSigned(word));
        } else {
          TsFormatdBPercent(text, AsSigned(word), 2, row.levelDecimals, row.floor);
        }
        SetDlgItemText(dialog, row.valueText, text);
      }
      SetPosition(dialog, row.id, AsSigned(word));
      break;
    case ControlKind::Trackbar:
      if (row.valueText != 0) {
        std::snprintf(text, sizeof(text), row.format != nullptr ? row.format : "%d", AsSigned(word));
        SetDlgItemText(dialog, row.valueText, text);
      }
      SetPosition(dialog, row.id, AsSigned(word));
      break;
    case ControlKind::DecimalEdit:
      FormatDecimal(text, sizeof(text), row, word);
      SetDlgItemText(dialog, row.id, text);
      // The spinner runs in field units, not displayed ones: 12.5 with one decimal is position
      // 125.
      SetPosition(dialog, row.spinner, AsSigned(word));
      break;
    case ControlKind::IntegerEdit:
      FormatInteger(text, sizeof(text), row, word);
      SetDlgItemText(dialog, row.id, text);
      SetPosition(dialog, row.spinner, AsSigned(word));
      break;
    case ControlKind::CheckBox:
      // Every nonzero word shows as checked, while ReadRow stores only 1 or 0.
      CheckDlgButton(dialog, row.id, word != 0 ? BST_CHECKED : BST_UNCHECKED);
      // The dependent controls are switched here and not in ReadRow, so after a click they follow
      // once the row is shown again.
      for (int32_t enabled : row.enables) {
        if (enabled != 0) EnableWindow(GetDlgItem(dialog, enabled), word != 0 ? TRUE : FALSE);
      }
      break;
    case ControlKind::RadioGroup:
      // With radioBase 100, field value 2 checks button 102; ReadRow subtracts the same base.
      CheckRadioButton(dialog, row.id, row.lastId, AsSigned(word) + row.radioBase);
      break;
    case ControlKind::Combo:
      SendDlgItemMessage(dialog, row.id, CB_SETCURSEL, static_cast<WPARAM>(AsSigned(word)), 0);
      break;
  }
}

// Takes the typed text into the field and shows the row again. Text that does not parse leaves the
// field as it was, so the redisplay puts the old value back into the edit. The row's min and max
// are not applied here.
void ReadEdit(HWND dialog, const ControlBinding& row, void* block) {
  char text[256];
  // Capped at 255 characters to leave room for the terminator, which the count given to
  // GetDlgItemText includes.
  const int32_t limit = row.textLimit < static_cast<int32_t>(sizeof(text)) ? row.textLimit : sizeof(text) - 1;
  GetDlgItemText(dialog, row.id, text, limit + 1);
  if (row.kind == ControlKind::DecimalEdit) {
    double value = 0.0;
    if (myatof(text, &value) == 0) {
      // Digits beyond the field's precision are dropped: "12.57" with one decimal becomes 125.7
      // and is stored as 125.
      SetField(block, row.offset,
               TruncateToField(value * static_cast<double>(PowerOfTen(row.decimals)), row.isUnsigned));
    }
  } else if (row.parseDword) {
    uint32_t value = 0;
    if (myatodw(text, &value) == 0) SetField(block, row.offset, value);
  } else {
    int32_t value = 0;
    if (myatoi(text, &value) == 0) {
      // Without this, -5 would be stored in an unsigned field as 4294967291.
      if (row.isUnsigned && value < 0) value = 0;
      SetField(block, row.offset, static_cast<uint32_t>(value));
    }
  }
  ShowRow(dialog, row, GetField(block, row.offset));
}

void ReadRow(HWND dialog, const ControlBinding& row, void* block) {
  switch (row.kind) {
    case ControlKind::Fader:
    case ControlKind::Trackbar:
      SetField(block, row.offset, static_cast<uint32_t>(GetPosition(dialog, row.id)));
      break;
    case ControlKind::DecimalEdit:
    case ControlKind::IntegerEdit:
      ReadEdit(dialog, row, block);
      break;
    case ControlKind::CheckBox:
      SetField(block, row.offset, IsDlgButtonChecked(dialog, row.id) == BST_CHECKED ? 1 : 0);
      break;
    case ControlKind::RadioGroup: {
      // With no button checked the answer is defaultId, or the first button when that is 0, so the
      // field still gets a valid choice.
      const int32_t checked =
          DlgWhichRadioButton(dialog, row.id, row.lastId, row.defaultId != 0 ? row.defaultId : row.id);
      SetField(block, row.offset, static_cast<uint32_t>(checked - row.radioBase));
      break;
    }
    case ControlKind::Combo: {
      const LRESULT selection = SendDlgItemMessage(dialog, row.id, CB_GETCURSEL, 0, 0);
      // An empty selection keeps the field's previous value instead of storing -1.
      if (selection != CB_ERR) SetField(block, row.offset, static_cast<uint32_t>(selection));
      break;
    }
  }
}

bool IsEditKind(ControlKind kind) { return kind == ControlKind::DecimalEdit || kind == ControlKind::IntegerEdit; }

}  // namespace

uint32_t TruncateToField(double value, bool isUnsigned) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  if (isUnsigned) {
    if (whole <= 0.0) return 0;
    if (whole >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(whole);
  }
  if (whole <= -2147483648.0) return 0x80000000u;
  if (whole >= 2147483647.0) return 0x7FFFFFFFu;
  return static_cast<uint32_t>(static_cast<int32_t>(whole));
}

// The first matching row wins, and the result points into the caller's table. A radio row claims
// every id from its first to its last button, so an unrelated control numbered in between would be
// taken for part of the group. Read-out statics (valueText) are not matched.
const ControlBinding* FindBinding(ControlBindings bindings, int32_t id) {
  for (const ControlBinding& row : bindings) {
    if (row.id == id) return &row;
    if (IsEditKind(row.kind) && row.spinner != 0 && row.spinner == id) return &row;
    if (row.kind == ControlKind::RadioGroup && id >= row.id && id <= row.lastId) return &row;
  }
  return nullptr;
}

void InitBoundControls(HWND dialog, ControlBindings bindings) {
  for (const ControlBinding& row : bindings) {
    const bool edit = IsEditKind(row.kind);
    // For an edit the range belongs to its spinner; the edit itself receives none.
    const int32_t ranged = edit ? row.spinner : row.id;
    const bool hasRange = row.kind == ControlKind::Fader || row.kind == ControlKind::Trackbar || edit;
    if (hasRange && ranged != 0 && row.min != row.max) SetRange(dialog, ranged, row.min, row.max);
    if (edit && row.spinner != 0) {
      SendDlgItemMessage(dialog, row.spinner, HCM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, row.id)),
                         kBuddyFlags);
    }
  }
}

bool ShowBoundControl(HWND dialog, ControlBindings bindings, const void* block, int32_t id) {
  const ControlBinding* row = FindBinding(bindings, id);
  if (row == nullptr) return false;
  ShowRow(dialog, *row, GetField(block, row->offset));
  return true;
}

bool ReadBoundControl(HWND dialog, ControlBindings bindings, void* block, int32_t id) {
  const ControlBinding* row = FindBinding(bindings, id);
  if (row == nullptr) return false;
  // No redisplay follows on this path, unlike a read of the edit, so the edit keeps its old text
  // until the row is shown.
  if (IsEditKind(row->kind) && row->spinner != 0 && id == row->spinner) {
    // The spinner itself, rather than what was typed into its edit.
    SetField(block, row->offset, static_cast<uint32_t>(GetPosition(dialog, row->spinner)));
    return true;
  }
  ReadRow(dialog, *row, block);
  return true;
}

int32_t ScrollBoundControl(HWND dialog, ControlBindings bindings, void* block, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  const auto control = reinterpret_cast<HWND>(lParam);
  // Scroll messages from a window's own scroll bars carry no control handle.
  if (control == nullptr) return -1;
  const ControlBinding* row = FindBinding(bindings, GetDlgCtrlID(control));
  if (row == nullptr) return -1;

  int32_t position = 0;
  switch (row->kind) {
    case ControlKind::Fader:
      position = Fader_DefScrollProc(message, wParam, control, row->lineStep, row->pageStep);
      break;
    case ControlKind::Trackbar:
      position = Trackbar_DefScrollProc(message, wParam, control, row->lineStep, row->pageStep);
      break;
    case ControlKind::DecimalEdit:
    case ControlKind::IntegerEdit: {
      // FindBinding also matches the edit's own id, but only the spinner scrolls.
      if (row->spinner == 0 || GetDlgCtrlID(control) != row->spinner) return -1;
      const WORD code = LOWORD(wParam);
      for (WORD readFirst : kSpinnerReadEditFirst) {
        // Must come before the step below, which starts from the field: with 100 stored and "250"
        // typed, the spinner steps from 250.
        if (code == readFirst) ReadEdit(dialog, *row, block);
      }
      position = Spinner_DefScrollProc(message, wParam, lParam, row->lineStep, row->pageStep,
                                       AsSigned(GetField(block, row->offset)));
      break;
    }
    default:
      return -1;
  }
  // Compared as raw words, so negative positions match their stored form.
  if (static_cast<uint32_t>(position) == GetField(block, row->offset)) return 0;
  SetField(block, row->offset, static_cast<uint32_t>(position));
  // For a spinner this is the edit's id, which ShowBoundControl accepts. Bound ids must be
  // positive to stay distinct from 0 and -1.
  return row->id;
}
