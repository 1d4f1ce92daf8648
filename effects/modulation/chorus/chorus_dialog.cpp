// Dialog 10: input, dry and chorus faders, the chorus size, feedback and
// inversion, the delay and modulation settings and the optional low-pass.
#include <cstddef>

#include "effects/modulation/chorus/chorus.h"
#include "effects/modulation/chorus/chorus_ids.h"

namespace {

using namespace chorus_ids;

using Params = ChorusParams;

constexpr int32_t kLevelFloor = -800;

constexpr ControlBinding kBindings[] = {
    LevelFader(kFaderInput, offsetof(Params, inputGain), kTextInput, kLevelFloor),
    LevelFader(kFaderDry, offsetof(Params, dryLevel), kTextDry, kLevelFloor),
    LevelFader(kFaderChorus, offsetof(Params, chorusLevel), kTextChorus, kLevelFloor),
    {.id = kTrackbarSize,
     .kind = ControlKind::Trackbar,
     .offset = offsetof(Params, size),
     .valueText = kTextSize,
     .min = 1,
     .max = 3,
     .lineStep = 1,
     .pageStep = 1,
     .format = "%d"},
    {.id = kTrackbarFeedback,
     .kind = ControlKind::Trackbar,
     .offset = offsetof(Params, feedback),
     .valueText = kTextFeedback,
     .min = 0,
     .max = 100,
     .lineStep = 1,
     .pageStep = 10,
     .format = "%d %%"},
    {.id = kCheckInvert, .kind = ControlKind::CheckBox, .offset = offsetof(Params, invert)},
    {.id = kEditDelay,
     .kind = ControlKind::DecimalEdit,
     .offset = offsetof(Params, delay),
     .spinner = kSpinnerDelay,
     .min = 1,
     .max = 1000,
     .lineStep = 1,
     .pageStep = 100,
     .decimals = 1,
     .textLimit = 20},
    {.id = kEditRate,
     .kind = ControlKind::DecimalEdit,
     .offset = offsetof(Params, rate),
     .spinner = kSpinnerRate,
     .min = 1,
     .max = 200,
     .lineStep = 1,
     .pageStep = 10,
     .decimals = 1,
     .textLimit = 20},
    {.id = kTrackbarDepth,
     .kind = ControlKind::Trackbar,
     .offset = offsetof(Params, depth),
     .valueText = kTextDepth,
     .min = 1,
     .max = 100,
     .lineStep = 1,
     .pageStep = 10,
     .format = "%d %%"},
    {.id = kCheckAttenuate,
     .kind = ControlKind::CheckBox,
     .offset = offsetof(Params, attenuate),
     .enables = {kEditAttenuateFrequency, kSpinnerAttenuateFrequency}},
    {.id = kEditAttenuateFrequency,
     .kind = ControlKind::IntegerEdit,
     .offset = offsetof(Params, attenuateFrequency),
     .spinner = kSpinnerAttenuateFrequency,
     .min = 100,
     .max = 10000,
     .lineStep = 1,
     .pageStep = 100,
     .textLimit = 20},
};

constexpr int32_t kControlOrder[] = {
    kEditDelay,      kEditRate,    kTrackbarDepth,          kFaderChorus, kFaderDry, kTrackbarFeedback, kFaderInput,
    kCheckAttenuate, kCheckInvert, kEditAttenuateFrequency, kTrackbarSize};

constexpr int32_t kCommandIds[] = {kCheckAttenuate, kCheckInvert};

}  // namespace

void ShowChorusControl(HWND dialog, Params* block, int32_t id) { ShowBoundControl(dialog, kBindings, block, id); }

void ReadChorusControl(HWND dialog, Params* block, int32_t id) { ReadBoundControl(dialog, kBindings, block, id); }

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
