// Dialog 10: input, dry and chorus faders, the chorus size, feedback and
// inversion, the delay and modulation settings and the optional low-pass.
#include <cstddef>

#include "effects/modulation/chorus/chorus.h"
#include "effects/modulation/chorus/chorus_ids.h"

namespace {

using namespace chorus_ids;

using Params = ChorusParams;

// Ties the eleven fields of a chorus block to dialog controls and passes the resulting table to
// the shared dialog procedure. Showing and reading go through the same bindings, so a field's
// offset, range and text control are stated once for both directions. In the block's units a level
// of -44 is -4.4 dB and a delay of 400 is 40.0 ms. The low-pass check box also governs its
// frequency edit and spinner.
constexpr ControlBinding kBindings[] = {
    LevelFader(kFaderInput, offsetof(Params, inputGain), kTextInput, kChorusLevelRange),
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kChorusLevelRange),
    LevelFader(kFaderChorus, offsetof(Params, chorusLevel), kTextChorus, kChorusLevelRange),
    BindTrackbar(kTrackbarSize, offsetof(Params, size), kTextSize, kChorusSizeRange).Steps(1, 1).Format("%d"),
    BindTrackbar(kTrackbarFeedback, offsetof(Params, feedback), kTextFeedback, kChorusFeedbackRange).Format("%d %%"),
    BindCheck(kCheckInvert, offsetof(Params, invert)),
    BindDecimal(kEditDelay, offsetof(Params, delay), kSpinnerDelay, 1, 1000).Steps(1, 100),
    BindDecimal(kEditRate, offsetof(Params, rate), kSpinnerRate, kChorusRateRange),
    BindTrackbar(kTrackbarDepth, offsetof(Params, depth), kTextDepth, 1, 100).Format("%d %%"),
    BindCheck(kCheckAttenuate, offsetof(Params, attenuate))
        .Enables(kEditAttenuateFrequency, kSpinnerAttenuateFrequency),
    BindInteger(kEditAttenuateFrequency, offsetof(Params, attenuateFrequency), kSpinnerAttenuateFrequency,
                kChorusAttenuateFrequencyRange)
        .Steps(1, 100),
};

// One id for each of the eleven bindings; a new control belongs both here and in kBindings.
constexpr int32_t kControlOrder[] = {
    kEditDelay,      kEditRate,    kTrackbarDepth,          kFaderChorus, kFaderDry, kTrackbarFeedback, kFaderInput,
    kCheckAttenuate, kCheckInvert, kEditAttenuateFrequency, kTrackbarSize};

constexpr int32_t kCommandIds[] = {kCheckAttenuate, kCheckInvert};

}  // namespace

void ShowChorusControl(HWND dialog, Params* block, int32_t id) { ShowBoundControl(dialog, kBindings, block, id); }

void ReadChorusControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

// The extern declaration in chorus.h gives this const object external linkage. Without it the name
// would be local to this file, and chorus.cpp could not take its address.
const EffectDialog<Params> ChorusDialog = {
    .presets = kChorusPresets,
    .validate = ValidateChorus,
    .show = ShowChorusControl,
    .read = ReadChorusControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunChorus,
    .readOnCommand = kCommandIds,
};

INT_PTR CALLBACK ChorusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, ChorusDialog);
}
