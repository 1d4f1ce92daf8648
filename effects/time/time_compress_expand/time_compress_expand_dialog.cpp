// Dialog 12: the stretch mode, the final length typed in the sound's time
// format (or moved with its spinner), the edge blend, and the read-outs of
// the original length, the percentage and the tempo before and after.
//
// The dialog keeps the final length in frames, F, in word 12 of the preset
// dialog's block; L is the selection's length in frames.
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "effects/time/stretch_modes.h"
#include "effects/time/time_compress_expand/time_compress_expand.h"
#include "effects/time/time_compress_expand/time_compress_expand_ids.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/selection.h"

namespace {

using namespace time_compress_expand_ids;

using Params = TimeCompressExpandParams;

// Keeps two forms of the wanted length in step: the block's finalLength, a ratio in
// ten-thousandths, and the frame count F that the edit field and spinner show. A mode change or a
// validation derives F from the ratio, while typing and scrolling set F and derive the ratio from
// it. Showing the length only prints the two, so each path has to update both first. The selection
// length is fetched afresh for each conversion, and without a selection the ratio stays as it was.
constexpr int32_t kSpinnerBuddyFlags = 15;
constexpr int32_t kReadOutFont = 102;
constexpr char kTempoPicture[] = "00.000";
constexpr int32_t kTypedLimit = 20;

// The final length has no binding because its text needs the sound's time format and the selection
// length; ReadFinalLength and ShowFinalLength handle it.
constexpr ControlBinding kBindings[] = {
    BindCombo(kComboMode, offsetof(Params, stretchMode)),
    BindCheck(kCheckBlendEdges, offsetof(Params, blendEdges)),
};

// The mode comes before the length: ReadFinalLength takes its upper limit from the mode, and
// ShowMode recomputes the F that ShowFinalLength prints.
constexpr int32_t kControlOrder[] = {kComboMode, kEditFinalLength, kCheckBlendEdges};

// Has to agree with the limit ValidateTimeCompressExpand clamps to, or the dialog would accept
// lengths that the validation then changes.
uint32_t FinalLengthLimit(int32_t mode) { return mode >= kFirstFoldMode ? kFinalLengthHighestBC : kFinalLengthHighest; }

// F lives in word 12 of the preset dialog's block.
uint32_t& FinalFrames(HWND dialog) {
  // Stands in when the dialog has no block, so callers can read and write through the reference
  // without a check.
  static uint32_t detached = 0;
  PresetDialogBlock* block = DialogBlock(dialog);
  return block != nullptr ? block->zero36[3] : detached;
}

// L, the selection's length in frames; 0 without a selection.
double SelectionLength(const SoundData* sound) {
  // The length is a double so that products with the final length cannot wrap: 441,000 frames x
  // 10000 is already beyond 32 bits.
  if (sound == nullptr) return 0.0;
  const auto range = SelectedFrames(sound);
  return range ? static_cast<double>(range->frames) : 0.0;
}

// trunc(value) and trunc(value + 0.5) as frame counts and positions.
uint32_t Truncated(double value) {
  const double whole = std::trunc(value);
  // Written as a negated comparison so that NaN also gives 0. Together with the cap below it keeps
  // the cast in range, as converting an out-of-range double is undefined.
  if (!(whole > 0.0)) return 0;
  return whole >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(whole);
}
uint32_t Rounded(double value) { return Truncated(value + 0.5); }

// Spinner positions are signed 32-bit.
LPARAM SpinnerPosition(uint32_t frames) { return frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LPARAM>(frames); }

void SetSpinnerRange(HWND dialog, uint32_t lowest, uint32_t highest) {
  SendDlgItemMessage(dialog, kSpinnerFinalLength, HCM_SETMIN, 1, SpinnerPosition(lowest));
  SendDlgItemMessage(dialog, kSpinnerFinalLength, HCM_SETMAX, 1, SpinnerPosition(highest));
}

// F from the final length: trunc(L x final length x 0.0001 + 0.5).
void ComputeFinalFrames(HWND dialog, const Params* block) {
  // With L = 44,100 and a final length of 15000, F is 66,150. Without a selection F becomes 0.
  FinalFrames(dialog) = Rounded(SelectionLength(DialogSound(dialog)) * block->finalLength * 0.0001);
}

// The final length from F, when there is a selection to relate it to.
void FinalLengthFromFrames(HWND dialog, Params* block) {
  const double length = SelectionLength(DialogSound(dialog));
  // The test also prevents a division by zero. The ratio is coarser than F: 44,101 frames of
  // 44,100 give 10000.23, stored as 10000, so recomputing F from it yields 44,100.
  if (length > 0.0) block->finalLength = Rounded(FinalFrames(dialog) / length * 10000.0);
}

void ShowTempo(HWND dialog, int32_t id, double tempo) {
  char number[64];
  FormatFloat(number, tempo, kTempoPicture);
  TsSetDlgItemText(dialog, id, "%s BPM", number);
}

// Prints the percentage, F and the resulting tempo from the current state and changes neither form
// of the length, so both have to be up to date before the call.
void ShowFinalLength(HWND dialog, const Params* block) {
  char format[32];
  char text[64];
  InternationalizeFmt(format, "%ld#%.02ld %%", '#', ',');
  // The value is in hundredths of a percent: 12345 splits into 123 and 45, and 10005 keeps its
  // leading zero as 05.
  std::snprintf(text, sizeof(text), format, static_cast<long>(block->finalLength / 100),
                static_cast<long>(block->finalLength % 100));
  SetDlgItemText(dialog, kTextPercent, text);

  SoundData* sound = DialogSound(dialog);
  const uint32_t frames = FinalFrames(dialog);
  TsFormatStatusStringEx(sound, text, frames, -1, 0, 1);
  SetDlgItemText(dialog, kEditFinalLength, text);
  SendDlgItemMessage(dialog, kSpinnerFinalLength, HCM_SETPOS, 1, SpinnerPosition(frames));

  // Tempo moves inversely to length: 120 BPM at a final length of 15000 becomes 120 / 1.5 = 80
  // BPM.
  const double ratio = block->finalLength * 0.0001;
  if (ratio != 0.0 && sound != nullptr) ShowTempo(dialog, kTextFinalTempo, sound->tempo / ratio);
}

// Leaves the length read-outs alone, so ShowFinalLength has to follow to display the new F.
void ShowMode(HWND dialog, Params* block) {
  ShowBoundControl(dialog, kBindings, block, kComboMode);
  // Taking the limit before the clamp is harmless: clamping the mode to 0 to 25 never moves it
  // across kFirstFoldMode.
  const uint32_t limit = FinalLengthLimit(block->stretchMode);
  // Comes before F is computed, because a new mode can have another upper limit and the final
  // length may be clamped to it.
  ValidateTimeCompressExpand(dialog, block);
  ComputeFinalFrames(dialog, block);
  const double length = SelectionLength(DialogSound(dialog));
  SetSpinnerRange(dialog, Rounded(length * 0.5), Rounded(length * limit * 0.0001));
}

// The typed length, when it differs from the one shown, becomes the final
// length within the mode's limits.
void ReadFinalLength(HWND dialog, Params* block) {
  SoundData* sound = DialogSound(dialog);
  const double length = SelectionLength(sound);
  const uint32_t limit = FinalLengthLimit(block->stretchMode);
  uint32_t& frames = FinalFrames(dialog);

  PositionFormat format;
  pcmFillPosFmt(sound, &format);
  char shown[64];
  // F is formatted and parsed back so that both sides of the comparison have the precision of the
  // text. Compared with F itself, an untouched field would count as edited whenever the format
  // rounds, and F would lose its exact value.
  TsFormatStatusStringEx(sound, shown, frames, -1, 0, 1);
  uint32_t shownFrames = frames;
  ParsePositionStringEx(shown, &format, &shownFrames, 1);
  char typed[kTypedLimit + 1];
  GetDlgItemText(dialog, kEditFinalLength, typed, kTypedLimit + 1);
  uint32_t typedFrames = 0;
  // Without a selection, with text that does not parse or with an unchanged value, the ratio and F
  // stay as they are. Otherwise 55,125 typed for L = 44,100 gives 12500.
  if (length > 0.0 && ParsePositionStringEx(typed, &format, &typedFrames, 1) == 0 && typedFrames != shownFrames) {
    uint32_t finalLength = Rounded(typedFrames / length * 10000.0);
    if (finalLength < kFinalLengthLowest) finalLength = kFinalLengthLowest;
    if (finalLength > limit) finalLength = limit;
    block->finalLength = finalLength;
    // At either limit F is derived from the limit, since the typed count may lie beyond it.
    // Truncating here keeps F from being rounded up past the upper limit.
    if (finalLength == limit) {
      frames = Truncated(length * limit * 0.0001);
    } else if (finalLength == kFinalLengthLowest) {
      frames = Rounded(length * 0.5);
    } else {
      frames = typedFrames;
    }
  }
  // Covers a block whose ratio was out of range and was not replaced by typed text; the ratio then
  // follows F.
  if (block->finalLength < kFinalLengthLowest || block->finalLength > limit) FinalLengthFromFrames(dialog, block);
}

void InitTimeCompressExpandDialog(HWND dialog, SoundData* sound) {
  SendDlgItemMessage(dialog, kSpinnerFinalLength, HCM_SETBUDDY,
                     reinterpret_cast<WPARAM>(GetDlgItem(dialog, kEditFinalLength)), kSpinnerBuddyFlags);
  const HFONT font = TsGetUIFont(kReadOutFont);
  for (int32_t id : {kTextOriginalLength, kTextPercent, kTextTempo, kTextFinalTempo}) {
    SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  if (sound != nullptr) ShowTempo(dialog, kTextTempo, sound->tempo);
  // Names are added in mode order, so that list positions match the numbers kept in stretchMode.
  for (int32_t mode = 0; mode < static_cast<int32_t>(kStretchModeCount); ++mode) {
    SendDlgItemMessage(dialog, kComboMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(StretchModeName(mode)));
  }
}

// The selection may have changed: its length, the spinner's bounds and the
// names of the time format.
void TimeCompressExpandSelectionChanged(HWND dialog, SoundData* sound) {
  const double length = SelectionLength(sound);
  // Allows 50 % to 150 % whatever the mode; ShowMode sets the upper bound that belongs to the
  // mode.
  SetSpinnerRange(dialog, Rounded(length * 0.5), Rounded(length * 1.5));
  char text[64];
  TsFormatStatusStringEx(sound, text, Rounded(length), -1, 0, 1);
  SetDlgItemText(dialog, kTextOriginalLength, text);
  char name[64] = "";
  char shortName[64] = "";
  GetStatusFormatStrings(sound != nullptr ? sound->timeFormat : 0, name, shortName);
  // Falls back to the short name when the format supplies no long one.
  const char* formatName = name[0] != '\0' ? name : shortName;
  TsSetDlgItemText(dialog, kLabelFinalLength, "&Final length (%s):", formatName);
  TsSetDlgItemText(dialog, kLabelOriginalLength, "Original length (%s):", formatName);
}

// The spinner moves F by the time format's steps.
void ScrollFinalLength(HWND dialog, Params* block, UINT message, WPARAM wParam, LPARAM lParam) {
  const WORD code = LOWORD(wParam);
  // Text typed but not yet read is taken in first, so that F and the read-outs reflect it. The
  // frames reference below is to the same word and sees the result.
  if (code == 8 || code == 9) {
    ReadFinalLength(dialog, block);
    ShowFinalLength(dialog, block);
  }
  SoundData* sound = DialogSound(dialog);
  PositionFormat format;
  pcmFillPosFmt(sound, &format);
  uint32_t& frames = FinalFrames(dialog);
  uint32_t smallStep = 1;
  uint32_t largeStep = 1;
  // Codes 1 and 3 are SB_LINEDOWN and SB_PAGEDOWN. The step sizes are requested for the direction
  // of travel and the current F.
  const bool downward = code == 1 || code == 3;
  GetPositionIncValuesEx(&format, &smallStep, &largeStep, downward ? 2 : 3, frames, 0);
  const int32_t moved =
      Spinner_DefScrollProc(message, wParam, lParam, static_cast<int32_t>(smallStep), static_cast<int32_t>(largeStep),
                            static_cast<int32_t>(SpinnerPosition(frames)));
  // An unchanged position returns early, which spares the ratio a needless recomputation from F.
  if (moved < 0 || static_cast<uint32_t>(moved) == frames) return;
  frames = static_cast<uint32_t>(moved);
  FinalLengthFromFrames(dialog, block);
  ShowFinalLength(dialog, block);
}

// The preview stretches the preview sound over the edited sound's selection.
int32_t PreviewTimeCompressExpand(HWND dialog, Params* block) {
  if (ValidateTimeCompressExpand(dialog, block) == 0) return 0;
  const PresetDialogBlock* request = DialogBlock(dialog);
  SoundData* sound = DialogSound(dialog);
  SoundData* preview = request != nullptr ? request->preview : nullptr;
  const double length = SelectionLength(sound);
  // The sum is formed in double and cannot wrap. The selection's positions are applied to the
  // preview sound unchanged, so it has to reach at least to the selection's end.
  if (preview == nullptr || length <= 0.0 || sound->selStart + length > preview->length) return 0;
  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  // Calls the dispatcher directly rather than RunTimeCompressExpand, which would record the
  // preview as the run that the later list fix describes.
  const int32_t result = RunTimeStretch(preview, block, static_cast<uint32_t>(sound->selStart),
                                        static_cast<uint32_t>(length), kTimeCompressExpandName);
  ProgressInitEx(nullptr, &ModuleProgress, kTimeCompressExpandName, 1);
  ProgressUnprepare(&ModuleProgress);
  // The engines answer 0 for success, the dialog expects 1; a cancel or an error becomes 0.
  return result == 0 ? 1 : 0;
}

}  // namespace

// The mode and the length need their own cases because showing them also refreshes derived values;
// other controls only mirror their field.
void ShowTimeCompressExpandControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kEditFinalLength:
      ShowFinalLength(dialog, block);
      break;
    case kComboMode:
      ShowMode(dialog, block);
      break;
    default:
      ShowBoundControl(dialog, kBindings, block, id);
      break;
  }
}

void ReadTimeCompressExpandControl(HWND dialog, Params* block, int32_t id) {
  if (id == kEditFinalLength) {
    ReadFinalLength(dialog, block);
  } else {
    ReadBoundControl(dialog, kBindings, block, id);
  }
}

const EffectDialog<Params> TimeCompressExpandDialog = {
    .presets = kTimeCompressExpandPresets,
    .validate = ValidateTimeCompressExpand,
    .show = ShowTimeCompressExpandControl,
    .read = ReadTimeCompressExpandControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunTimeCompressExpand,
    .init = InitTimeCompressExpandDialog,
    .selectionChanged = TimeCompressExpandSelectionChanged,
};

INT_PTR CALLBACK TimeCompressExpandDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kComboMode && HIWORD(wParam) == CBN_SELCHANGE) {
        Params* live = DialogParams<Params>(dialog);
        if (live == nullptr) return 0;
        // The new mode has to be in the block before ShowMode, which would otherwise show the old
        // one again and apply its limit.
        ReadBoundControl(dialog, kBindings, live, kComboMode);
        ShowMode(dialog, live);
        ShowFinalLength(dialog, live);
        return 1;
      }
      return 0;

    case WM_VSCROLL: {
      const auto control = reinterpret_cast<HWND>(lParam);
      Params* live = DialogParams<Params>(dialog);
      // A null lParam means the message comes from a window's own scroll bar, not from a control.
      if (control == nullptr || live == nullptr || GetDlgCtrlID(control) != kSpinnerFinalLength) return 0;
      ScrollFinalLength(dialog, live, message, wParam, lParam);
      return 1;
    }

    case PDM_VALIDATE: {
      Params* block = MessageParams<Params>(dialog, lParam);
      if (block == nullptr) return DialogAnswer(dialog, 0);
      const int32_t usable = ValidateTimeCompressExpand(dialog, block);
      // The block may carry a different final length from the one shown, so F is derived again
      // after the clamp.
      ComputeFinalFrames(dialog, block);
      return DialogAnswer(dialog, usable);
    }

    case PDM_PREVIEW: {
      Params* block = MessageParams<Params>(dialog, lParam);
      return DialogAnswer(dialog, block != nullptr ? PreviewTimeCompressExpand(dialog, block) : 0);
    }

    default:
      return EffectDialogProc(dialog, message, wParam, lParam, TimeCompressExpandDialog);
  }
}
