// Dialog 17: the function, the event frequency and length with their
// spinners, the edge fade, and the read-outs of the length the selection
// will have.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "effects/time/gapper_snipper/gapper_snipper.h"
#include "effects/time/gapper_snipper/gapper_snipper_ids.h"
#include "frame/selection.h"

namespace {

using namespace gapper_snipper_ids;

using Params = GapperSnipperParams;

// Describes the dialog to the shared effect dialog code and adds the one thing that code cannot do
// alone: predicting the length of the result. A binding table ties each control to a byte offset
// in the parameter block, so values are shown and read generically. Showing a control that affects
// the length also recomputes both read-outs from the block, the sample rate and the current
// selection. No state is kept here; everything comes from the dialog and the block.
constexpr int32_t kReadOutFont = 102;

constexpr ControlBinding kBindings[] = {
    BindDecimal(kEditFrequency, offsetof(Params, eventFrequency), kSpinnerFrequency, kGapperSnipperEventFrequencyRange)
        .Unsigned()
        .Steps(1, 100),
    BindDecimal(kEditLength, offsetof(Params, eventLength), kSpinnerLength, kGapperSnipperEventLengthRange)
        .Unsigned()
        .Steps(10, 1000)
        .Decimals(4)
        .Ungrouped(),
    BindRadios(kRadioGapper, kRadioSnipper, offsetof(Params, function)).Default(kRadioGapper),
    BindTrackbar(kTrackbarFade, offsetof(Params, edgeFade), kTextFade, kGapperSnipperEdgeFadeRange)
        .Steps(1, 5)
        .Format("%d %%"),
};

// The Gapper id stands for the radio pair, which is bound as one field.
constexpr int32_t kControlOrder[] = {kEditFrequency, kEditLength, kRadioGapper, kTrackbarFade};
// Both ids are listed because a click may come from either button.
constexpr int32_t kReadOnCommand[] = {kRadioGapper, kRadioSnipper};

void InitGapperSnipperDialog(HWND dialog, SoundData*) {
  const auto font = reinterpret_cast<WPARAM>(TsGetUIFont(kReadOutFont));
  SendDlgItemMessage(dialog, kFinalLength, WM_SETFONT, font, 0);
  SendDlgItemMessage(dialog, kFinalPercent, WM_SETFONT, font, 0);
}

// The selection's length after the run, and as a percentage of now.
void ShowFinalLength(HWND dialog, const Params* block) {
  SoundData* sound = DialogSound(dialog);
  if (sound == nullptr) return;
  const auto range = SelectedFrames(sound);
  if (!range) return;
  // Widened to 64 bits so that adding the gaps below cannot wrap.
  const int64_t length = range->frames;
  const GapperSnipperSizes z = GapperSnipperSizesFor(sound->sampleRate, block);
  int64_t final = 0;
  int64_t percent = 0;
  if (block->function == kFunctionSnipper) {
    // Share of each piece-plus-cut cycle that survives: P = 300 and E = 100 keep 0.75, so 10000
    // frames become 7500, or 75 %.
    const float kept = static_cast<float>(z.piece) / static_cast<float>(z.event + z.piece);
    final = static_cast<int64_t>(static_cast<double>(length) * kept);
    percent = static_cast<int64_t>(static_cast<double>(kept) * 100.0);
  } else {
    // The integer division comes first, so only whole pieces add a gap: 1000 frames with P = 400
    // and E = 250 give 2 * 250 + 1000 = 1500, or 150 %.
    final = length / z.piece * z.event + length;
    percent = static_cast<int64_t>(static_cast<double>(final) / static_cast<double>(length) * 100.0);
  }
  char text[64] = {};
  // Capped, since a length above 32 bits would wrap to a small one in the cast.
  TsFormatStatusStringEx(sound, text, static_cast<uint32_t>(std::min<int64_t>(final, UINT32_MAX)), -1, 0, 1);
  SetDlgItemText(dialog, kFinalLength, text);
  std::snprintf(text, sizeof(text), "%ld", static_cast<long>(percent));
  PrettyNumber(text);
  std::strncat(text, " %", sizeof(text) - std::strlen(text) - 1);
  SetDlgItemText(dialog, kFinalPercent, text);
}

}  // namespace

void ShowGapperSnipperControl(HWND dialog, Params* block, int32_t id) {
  ShowBoundControl(dialog, kBindings, block, id);
  // The function is shown too: the length it leaves differs.
  if (id == kEditLength || id == kEditFrequency || id == kRadioGapper || id == kRadioSnipper) {
    ShowFinalLength(dialog, block);
  }
}

// Leaves the read-outs alone; they follow when the control is next shown.
void ReadGapperSnipperControl(HWND dialog, Params* block, int32_t id) {
  ReadBoundControl(dialog, kBindings, block, id);
}

const EffectDialog<Params> GapperSnipperDialog = {
    .presets = kGapperSnipperPresets,
    .validate = ValidateGapperSnipper,
    .show = ShowGapperSnipperControl,
    .read = ReadGapperSnipperControl,
    .readOrder = kControlOrder,
    .showOrder = kControlOrder,
    .bindings = kBindings,
    .process = RunGapperSnipper,
    .init = InitGapperSnipperDialog,
    .readOnCommand = kReadOnCommand,
};

INT_PTR CALLBACK GapperSnipperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, GapperSnipperDialog);
}
