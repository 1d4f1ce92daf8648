// Dialog 15: the new rate with its spinner and the two switches.
#include <cstddef>

#include "effects/pitch/resample/resample.h"
#include "effects/pitch/resample/resample_ids.h"

namespace {

using namespace resample_ids;

using Params = ResampleParams;

// Each row ties a control to a byte offset in the block, so one table serves both showing and
// reading. The rate's row also names its spinner, which is why kControlOrder has no entry for it.
constexpr ControlBinding kBindings[] = {
    BindInteger(kEditRate, offsetof(Params, newRate), kSpinnerRate, kResampleRateRange)
        .Unsigned()
        .Steps(10, 100)
        .Dword(),
    BindCheck(kCheckAntiAlias, offsetof(Params, antiAlias)),
    BindCheck(kCheckRateOnly, offsetof(Params, rateOnly)),
};

constexpr int32_t kControlOrder[] = {kEditRate, kCheckAntiAlias, kCheckRateOnly};
// ShowResampleControl decides from block->rateOnly, not from the check box, so the block must hold
// the new state before the controls are shown again.
constexpr int32_t kReadOnCommand[] = {kCheckRateOnly};

}  // namespace

// Disabling the anti-alias box leaves block->antiAlias as it was, so clearing rate-only brings the
// earlier choice back. The leftover value does no harm, because ResampleRange returns before any
// filtering when rateOnly is set.
void ShowResampleControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
  // Setting the rate alone converts nothing, so there is nothing to filter.
  if (id == kCheckRateOnly) EnableWindow(GetDlgItem(dialog, kCheckAntiAlias), block->rateOnly == 0 ? TRUE : FALSE);
}

void ReadResampleControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

const EffectDialog<Params> ResampleDialog = {
    .presets = kResamplePresets,
    .validate = ValidateResample,
    .show = ShowResampleControl,
    .read = ReadResampleControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .readOnCommand = kReadOnCommand,
};

INT_PTR CALLBACK ResampleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The preview is answered here because it needs Resample's own runner. A null block answers 0
  // without starting one.
  if (message == PDM_PREVIEW) {
    Params* block = MessageParams<Params>(dialog, lParam);
    return DialogAnswer(dialog, block != nullptr ? RunResamplePreview(dialog, block) : 0);
  }
  return EffectDialogProc(dialog, message, wParam, lParam, ResampleDialog);
}
