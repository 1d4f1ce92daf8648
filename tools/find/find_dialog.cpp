// Dialog 25: the search type, the threshold fader whose range and label
// follow the type, and the sensitivity fader used by the glitch search.
#include <cstddef>
#include <iterator>

#include "tools/find/find.h"
#include "tools/find/find_ids.h"

namespace {

using namespace find_ids;

using Params = FindParams;

// Runs the controls of dialog 25 on a FindParams block, with a threshold fader that changes its
// range and label with the search type. The two faders go through the bindings, while the type
// list is filled, read and shown by hand because its values travel as item data. Choosing a type
// stores it in the live block, then ShowSearchType clamps the block, adjusts the fader and enables
// what that search uses. Other messages go to EffectDialogProc with the FindDialog table.
constexpr ControlBinding kBindings[] = {
    BindFader(kFaderThreshold, offsetof(Params, threshold), kTextThreshold, kFindThresholdRange),
    BindFader(kFaderSensitivity, offsetof(Params, sensitivity), kTextSensitivity, 0, 100).Format("%d "),
};

// The type comes last, so that on showing, ShowSearchType has the final say over the threshold's
// value and range, after the plain show of both faders.
constexpr int32_t kControlOrder[] = {kFaderThreshold, kFaderSensitivity, kComboType};
// The glitch search's controls, enabled for it alone.
constexpr int32_t kSensitivityControls[] = {kFaderSensitivity, kTextSensitivity, kLabelSensitivity, kLabelMore,
                                            kLabelLess};
constexpr int32_t kThresholdControls[] = {kFaderThreshold, kTextThreshold, kLabelThreshold};

// One search type with its list text and threshold settings. A null label marks a type that uses
// no threshold.
struct SearchTypeRow {
  int32_t type;
  const char* text;
  FieldRange range;   // threshold fader range
  const char* label;  // text of static 208
};

// ShowSearchType looks rows up by type, so the row order only sets the order in which the list is
// filled.
constexpr SearchTypeRow kSearchTypes[] = {
    {kSearchGlitch, kFindSearchTypeNames[0], kFindGlitchThresholdRange, "&Threshold slope\n(-60 to 0 dB)"},
    {kSearchLevelAtOrAbove, kFindSearchTypeNames[1], kFindThresholdRange, "&Threshold level\n(-96 to -6 dB)"},
    {kSearchEndOfSilence, kFindSearchTypeNames[2], kFindSilenceThresholdRange, "&Threshold level\n(-96 to -10 dB)"},
    {kSearchLargestPeak, kFindSearchTypeNames[3], {}, nullptr},
};

void EnableControls(HWND dialog, const int32_t* ids, size_t count, bool enable) {
  for (size_t i = 0; i < count; ++i) EnableWindow(GetDlgItem(dialog, ids[i]), enable ? TRUE : FALSE);
}

void ShowSearchType(HWND dialog, Params* block) {
  // The entry is found by its item data, since types start at 1 and list positions at 0. Without a
  // match the selection stays as it was.
  const LRESULT items = SendDlgItemMessage(dialog, kComboType, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < items; ++i) {
    if (SendDlgItemMessage(dialog, kComboType, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == block->searchType) {
      SendDlgItemMessage(dialog, kComboType, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
  EnableControls(dialog, kSensitivityControls, std::size(kSensitivityControls), block->searchType == kSearchGlitch);
  // The new type's range applies to the threshold before it is shown.
  ValidateFind(dialog, block);
  // ValidateFind has just clamped the type to 1 to 4, and each of those has a row. A type added to
  // the range needs a row here too, or its threshold is disabled.
  const SearchTypeRow* row = nullptr;
  for (const SearchTypeRow& candidate : kSearchTypes) {
    if (candidate.type == block->searchType) row = &candidate;
  }
  if (row != nullptr && row->label != nullptr) {
    // The limits are set before ShowBoundControl places the fader. The clamp is written to the
    // block and is not undone: a level search at -30 switched to glitch becomes -60, and stays -60
    // after switching back.
    SendDlgItemMessage(dialog, kFaderThreshold, HCM_SETMIN, 0, row->range.min);
    SendDlgItemMessage(dialog, kFaderThreshold, HCM_SETMAX, 1, row->range.max);
    SetDlgItemText(dialog, kLabelThreshold, row->label);
    EnableControls(dialog, kThresholdControls, std::size(kThresholdControls), true);
  } else {
    // The largest peak search reads neither threshold nor sensitivity.
    EnableControls(dialog, kThresholdControls, std::size(kThresholdControls), false);
    EnableControls(dialog, kSensitivityControls, std::size(kSensitivityControls), false);
  }
  ShowBoundControl(dialog, kBindings, block, kFaderThreshold);
}

void ReadSearchType(HWND dialog, Params* block) {
  const LRESULT selection = SendDlgItemMessage(dialog, kComboType, CB_GETCURSEL, 0, 0);
  // With nothing selected, the block keeps its current type.
  if (selection == CB_ERR) return;
  block->searchType =
      static_cast<int32_t>(SendDlgItemMessage(dialog, kComboType, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
}

void InitFindDialog(HWND dialog, SoundData*) {
  SendDlgItemMessage(dialog, kComboType, CB_RESETCONTENT, 0, 0);
  for (const SearchTypeRow& row : kSearchTypes) {
    const LRESULT item = SendDlgItemMessage(dialog, kComboType, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text));
    // The index returned by CB_ADDSTRING is used, so the type lands on the right entry even if the
    // list sorts its strings.
    SendDlgItemMessage(dialog, kComboType, CB_SETITEMDATA, static_cast<WPARAM>(item), row.type);
  }
  const auto font = reinterpret_cast<WPARAM>(TsGetUIFont(100));
  SendDlgItemMessage(dialog, kLabelMore, WM_SETFONT, font, 0);
  SendDlgItemMessage(dialog, kLabelLess, WM_SETFONT, font, 0);
}

}  // namespace

void ShowFindControl(HWND dialog, Params* block, int32_t id) {
  // The type list has no entry in kBindings, so it must be caught before the bound controls.
  if (id == kComboType) {
    ShowSearchType(dialog, block);
    return;
  }
  ShowBoundControl(dialog, kBindings, block, id);
}

void ReadFindControl(HWND dialog, Params* block, int32_t id) {
  if (id == kComboType) {
    ReadSearchType(dialog, block);
    return;
  }
  ReadBoundControl(dialog, kBindings, block, id);
}

const EffectDialog<Params> FindDialog = {
    .presets = kFindPresets,
    .validate = ValidateFind,
    .show = ShowFindControl,
    .read = ReadFindControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = nullptr,
    .init = InitFindDialog,
};

INT_PTR CALLBACK FindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == kComboType && HIWORD(wParam) == CBN_SELCHANGE) {
      Params* live = DialogParams<Params>(dialog);
      if (live != nullptr) {
        // ShowSearchType selects the entry that matches the block, so showing before reading would
        // put the old type back.
        ReadSearchType(dialog, live);
        ShowSearchType(dialog, live);
      }
    }
    // Commands of every kind are answered with 1 here and do not reach EffectDialogProc.
    return 1;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, FindDialog);
}
