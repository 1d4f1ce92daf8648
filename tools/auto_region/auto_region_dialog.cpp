// Dialog 26: the attack, release and minimum level faders and the beat
// duration of the level mode, or the measures and beats of the tempo mode.
#include <cstddef>
#include <cstdio>

#include "tools/auto_region/auto_region.h"
#include "tools/auto_region/auto_region_ids.h"

namespace {

using namespace auto_region_ids;

using Params = AutoRegionParams;

// The ids that InitAutoRegionDialog gives their own font. A label added here needs no other code.
constexpr int32_t kSmallLabels[] = {kLabelAttackMore, kLabelAttackLess, kLabelReleaseMore, kLabelReleaseLess};

// Release and minimum level carry no Format, since ShowAutoRegionControl writes their texts. The
// release limits are literals because kAutoRegionReleaseRange also admits position 0.
constexpr ControlBinding kBindings[] = {
    BindFader(kFaderRelease, offsetof(Params, release), kTextRelease, 1, 109),
    BindFader(kFaderAttack, offsetof(Params, attack), kTextAttack, kAutoRegionAttackRange).Format("%d %%"),
    BindFader(kFaderMinLevel, offsetof(Params, minLevel), kTextMinLevel, kAutoRegionMinLevelRange).Steps(1, 100),
    BindDecimal(kEditMinBeat, offsetof(Params, minBeat), kSpinnerMinBeat, kAutoRegionMinBeatRange)
        .Unsigned()
        .Decimals(2),
    BindInteger(kEditMeasures, offsetof(Params, measures), kSpinnerMeasures, kAutoRegionMeasuresRange),
    BindInteger(kEditBeats, offsetof(Params, beats), kSpinnerBeats, kAutoRegionBeatsRange),
    BindCheck(kCheckTempo, offsetof(Params, useTempo)),
    BindCheck(kCheckReleasePoint, offsetof(Params, useReleasePoint)),
};

// The same eight ids stand here, in kShowOrder and in kBindings, one for each field of the block,
// so a new field needs its control in all three.
constexpr int32_t kReadOrder[] = {kFaderRelease, kFaderAttack, kEditMinBeat, kFaderMinLevel,
                                  kEditMeasures, kEditBeats,   kCheckTempo,  kCheckReleasePoint};
constexpr int32_t kShowOrder[] = {kFaderRelease, kFaderAttack,   kEditMinBeat, kEditMeasures,
                                  kEditBeats,    kFaderMinLevel, kCheckTempo,  kCheckReleasePoint};
// The tempo box is the one control whose value decides which of the others are enabled.
constexpr int32_t kReadOnCommand[] = {kCheckTempo};

// The level mode's controls, and the tempo mode's.
constexpr int32_t kLevelControls[] = {300,           kEditMinBeat,   kSpinnerMinBeat,   kFaderRelease, kTextRelease,
                                      301,           kTextAttack,    kFaderAttack,      302,           303,
                                      kTextMinLevel, kFaderMinLevel, kCheckReleasePoint};
// 304 and 306 are kLabelBeats and kLabelMeasures, as 300 to 303 above are the level mode's labels;
// a number changed in the ids header must be changed here too.
constexpr int32_t kTempoControls[] = {304, 306, kEditBeats, kEditMeasures, kSpinnerBeats, kSpinnerMeasures};

// A level in tenths of a percent as "12.5 %".
void ShowTenthsPercent(HWND dialog, int32_t textId, int32_t fader, int32_t tenths, int32_t position) {
  char picture[32];
  char text[64];
  InternationalizeFmt(picture, "%d#%d %%", '#', ',');
  // The picture serves as the format, so it must still hold two %d and the doubled percent sign. A
  // minLevel of 151 is split into 15 and 1.
  std::snprintf(text, sizeof(text), picture, tenths / 10, tenths % 10);
  SetDlgItemText(dialog, textId, text);
  SendDlgItemMessage(dialog, fader, HCM_SETPOS, 1, position);
}

// Works from the block, not from the check box, so it also suits values that did not come from a
// click. kCheckTempo is in neither list and stays enabled, which leaves a way back to the other
// mode.
void ShowTempoMode(HWND dialog, const Params* block) {
  const bool tempo = block->useTempo != 0;
  CheckDlgButton(dialog, kCheckTempo, tempo ? BST_CHECKED : BST_UNCHECKED);
  for (int32_t id : kLevelControls) EnableWindow(GetDlgItem(dialog, id), tempo ? FALSE : TRUE);
  for (int32_t id : kTempoControls) EnableWindow(GetDlgItem(dialog, id), tempo ? TRUE : FALSE);
}

void InitAutoRegionDialog(HWND dialog, SoundData*) {
  const auto font = reinterpret_cast<WPARAM>(TsGetUIFont(100));
  // The final 0 tells the label not to redraw at once.
  for (int32_t id : kSmallLabels) SendDlgItemMessage(dialog, id, WM_SETFONT, font, 0);
}

}  // namespace

void ShowAutoRegionControl(HWND dialog, Params* block, int32_t id) {
  switch (id) {
    case kFaderRelease:
      // Text and fader need different numbers here: by the field table, position 89 stands for 80
      // %, while the fader itself must be set to 89. The minimum level below is already in tenths
      // of a percent and serves as both.
      ShowTenthsPercent(dialog, kTextRelease, kFaderRelease, ReleaseFromPosition(block->release), block->release);
      return;
    case kFaderMinLevel:
      ShowTenthsPercent(dialog, kTextMinLevel, kFaderMinLevel, block->minLevel, block->minLevel);
      return;
    case kCheckTempo:
      ShowTempoMode(dialog, block);
      return;
    default:
      ShowBoundControl(dialog, kBindings, block, id);
  }
}

void ReadAutoRegionControl(HWND dialog, Params* block, int32_t id) {
  if (id == kEditBeats || id == kEditMeasures) {
    // Counts are typed as numbers and truncated: "2.5" gives 2.
    char text[21];
    GetDlgItemText(dialog, id, text, sizeof(text));
    double value = 0.0;
    // Text that myatof rejects leaves the field as it was, and the call after this block then
    // shows the stored value again.
    if (myatof(text, &value) == 0) {
      (id == kEditBeats ? block->beats : block->measures) = static_cast<int32_t>(TruncateToField(value, false));
    }
    ShowBoundControl(dialog, kBindings, block, id);
    return;
  }
  ReadBoundControl(dialog, kBindings, block, id);
}

// Designated initializers must follow the order in which EffectDialog declares its members.
const EffectDialog<Params> AutoRegionDialog = {
    .presets = kAutoRegionPresets,
    .validate = ValidateAutoRegion,
    .show = ShowAutoRegionControl,
    .read = ReadAutoRegionControl,
    .readOrder = kReadOrder,
    .showOrder = kShowOrder,
    .bindings = kBindings,
    .process = nullptr,
    .init = InitAutoRegionDialog,
    .readOnCommand = kReadOnCommand,
};

INT_PTR CALLBACK AutoRegionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return EffectDialogProc(dialog, message, wParam, lParam, AutoRegionDialog);
}
