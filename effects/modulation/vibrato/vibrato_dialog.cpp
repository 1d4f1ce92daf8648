// Dialog 19: modulation rate and depth and the trim switch.
#include <cstddef>
#include <cstdio>

#include "effects/modulation/vibrato/vibrato.h"
#include "effects/modulation/vibrato/vibrato_ids.h"
#include "frame/host/tsykrn32.h"

namespace {

using namespace vibrato_ids;

using Params = VibratoParams;

constexpr ControlBinding kBindings[] = {
    BindDecimal(kEditRate, offsetof(Params, rate), kSpinnerRate, kVibratoRateRange),
    // The depth's read-out has a decimal: shown by ShowVibratoControl.
    BindTrackbar(kTrackbarDepth, offsetof(Params, depth), 0, kVibratoDepthRange).Steps(1, 0),
    BindCheck(kCheckTrim, offsetof(Params, trim)),
};

// Serves as both the read and the show order in VibratoDialog; the depth text has no entry because
// showing the trackbar refreshes it.
constexpr int32_t kControlOrder[] = {kEditRate, kTrackbarDepth, kCheckTrim};

void ShowDepthText(HWND dialog, const Params* block) {
  char format[32];
  char text[64];
  // The result becomes the snprintf format below, so the doubled percent sign must survive to
  // print as one.
  InternationalizeFmt(format, "%d#%d %%", '#', ',');
  // Integer division and remainder split the tenths: 5 gives 0 and 5, 1000 gives 100 and 0. A
  // negative depth would put a second minus sign on the remainder; kVibratoDepthRange starts at 1.
  std::snprintf(text, sizeof(text), format, block->depth / 10, block->depth % 10);
  SetDlgItemText(dialog, kTextDepth, text);
}

}  // namespace

void ShowVibratoControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
  // The bindings don't cover kTextDepth, so without this call the read-out would keep its old
  // figure when the trackbar is shown again.
  if (id == kTrackbarDepth) ShowDepthText(dialog, block);
}

void ReadVibratoControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> VibratoDialog = {
    .presets = kVibratoPresets,
    .validate = ValidateVibrato,
    .show = ShowVibratoControl,
    .read = ReadVibratoControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunVibratoSelection,
};

INT_PTR CALLBACK VibratoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, VibratoDialog);
}
