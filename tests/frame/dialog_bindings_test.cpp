// Every command's control bindings against its dialog template and its
// validator: each bound id is a control of the template of the class its
// kind needs, and whatever a block holds, a block the validator accepts
// holds each bound field inside the range its control states.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effects/delay/multi_tap_delay/multi_tap_delay.h"
#include "effects/delay/reverb/reverb.h"
#include "effects/dynamics/envelope/envelope.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics.h"
#include "effects/dynamics/noise_gate/noise_gate.h"
#include "effects/dynamics/normalize/normalize.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"
#include "effects/modulation/chorus/chorus.h"
#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"
#include "effects/modulation/vibrato/vibrato.h"
#include "effects/pitch/pitch_bend/pitch_bend.h"
#include "effects/pitch/pitch_shift/pitch_shift.h"
#include "effects/pitch/resample/resample.h"
#include "effects/time/gapper_snipper/gapper_snipper.h"
#include "effects/time/time_compress_expand/time_compress_expand.h"
#include "frame/effect_table.h"
#include "resources/directory.h"
#include "tests/support/effect_row_name.h"
#include "tests/support/module_support.h"
#include "tools/auto_region/auto_region.h"
#include "tools/auto_trim_crop/auto_trim_crop.h"
#include "tools/find/find.h"
#include "tools/statistics/statistics.h"

namespace {

// One command's dialog record with its block type taken out.
struct BoundDialog {
  EffectProcFn entry;
  uint32_t dialogId;
  ControlBindings bindings;
  std::vector<uint8_t> defaults;  // preset row 0
  std::function<int32_t(void* block)> validate;
};

template <typename Params>
BoundDialog Describe(EffectProcFn entry, uint32_t dialogId, const EffectDialog<Params>& dialog) {
  std::vector<uint8_t> defaults(sizeof(Params));
  std::memcpy(defaults.data(), &dialog.presets[0].values, sizeof(Params));
  return {entry, dialogId, dialog.bindings, defaults,
          [&dialog](void* block) { return dialog.validate(nullptr, static_cast<Params*>(block)); }};
}

// Commands with a dialog of parameters. A command added to the effect table
// without a row here fails BindingsTest.
const std::vector<BoundDialog>& BoundDialogs() {
  static const std::vector<BoundDialog> dialogs = {
      Describe(AutoTrimCropProc, kAutoTrimCropDialogId, AutoTrimCropDialog),
      Describe(AmplitudeModulationProc, kAmplitudeModulationDialogId, AmplitudeModulationDialog),
      Describe(TimeCompressExpandProc, kTimeCompressExpandDialogId, TimeCompressExpandDialog),
      Describe(ChorusProc, kChorusDialogId, ChorusDialog),
      Describe(GraphicDynamicsProc, kGraphicDynamicsDialogId, GraphicDynamicsDialog),
      Describe(MultiBandProc, kMultiBandDialogId, MultiBandDialog),
      Describe(MultiTapProc, kMultiTapDialogId, MultiTapDialog),
      Describe(ReverbProc, kReverbDialogId, ReverbDialog),
      Describe(ResampleProc, kResampleDialogId, ResampleDialog),
      Describe(PitchShiftProc, kPitchShiftDialogId, PitchShiftDialog),
      Describe(GapperSnipperProc, kGapperSnipperDialogId, GapperSnipperDialog),
      Describe(FlangeProc, kFlangeDialogId, FlangeDialog),
      Describe(VibratoProc, kVibratoDialogId, VibratoDialog),
      Describe(NoiseGateProc, kNoiseGateDialogId, NoiseGateDialog),
      Describe(EnvelopeProc, kEnvelopeDialogId, EnvelopeDialog),
      Describe(PitchBendProc, kPitchBendDialogId, PitchBendDialog),
      Describe(NormalizeProc, kNormalizeDialogId, NormalizeDialog),
      Describe(FindProc, kFindDialogId, FindDialog),
      Describe(AutoRegionProc, kAutoRegionDialogId, AutoRegionDialog),
  };
  return dialogs;
}

// Statistics shows a report and takes no parameters.
const EffectProcFn kWithoutParameters[] = {StatisticsProc};

// Fields whose validator keeps a wider range than the dialog's control
// offers: a preset or the command line may set them past what the control
// reaches. The control's range must lie inside this one.
struct WiderField {
  uint32_t dialogId;
  int32_t controlId;
  int32_t min, max;
};
constexpr WiderField kWiderFields[] = {
    {kChorusDialogId, 200, 1, 2000},     // delay: 0.1 to 200.0 ms, the spinner to 100.0 ms
    {kChorusDialogId, 102, 1, 1000},     // depth: 1 to 1000 %, the trackbar to 100 %
    {kAutoRegionDialogId, 102, 0, 109},  // release: position 0 (0.0 %), the fader from 1
};

const WiderField* FindWider(uint32_t dialogId, int32_t controlId) {
  for (const WiderField& field : kWiderFields) {
    if (field.dialogId == dialogId && field.controlId == controlId) return &field;
  }
  return nullptr;
}

const rsrc::DialogTemplate* FindTemplate(uint32_t id) {
  const rsrc::ResourceDirectory& directory = ModuleResourceDirectory;
  for (uint32_t i = 0; i < directory.dialogCount; ++i) {
    if (directory.dialogs[i].id == id) return &directory.dialogs[i];
  }
  return nullptr;
}

const rsrc::ControlTemplate* FindControl(const rsrc::DialogTemplate& dialog, int32_t id) {
  for (uint32_t i = 0; i < dialog.controlCount; ++i) {
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  }
  return nullptr;
}

int32_t Field(const std::vector<uint8_t>& block, uint32_t offset) {
  int32_t value;
  std::memcpy(&value, block.data() + offset, sizeof(value));
  return value;
}

void SetField(std::vector<uint8_t>& block, uint32_t offset, int32_t value) {
  std::memcpy(block.data() + offset, &value, sizeof(value));
}

bool IsEdit(ControlKind kind) { return kind == ControlKind::DecimalEdit || kind == ControlKind::IntegerEdit; }

bool Ranged(const ControlBinding& row) {
  const bool rangedKind = row.kind == ControlKind::Fader || row.kind == ControlKind::Trackbar || IsEdit(row.kind);
  return rangedKind && row.min != row.max && (!IsEdit(row.kind) || row.spinner != 0);
}

class BindingsTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  // The command's dialog row; null for a command without parameters.
  const BoundDialog* Dialog() {
    for (const BoundDialog& dialog : BoundDialogs()) {
      if (dialog.entry == EffectTable[GetParam()].entry) return &dialog;
    }
    for (EffectProcFn entry : kWithoutParameters) {
      if (entry == EffectTable[GetParam()].entry) return nullptr;
    }
    ADD_FAILURE() << "no row in BoundDialogs() for " << EffectTable[GetParam()].text;
    return nullptr;
  }

  // Every bound field of an accepted block within its control's range.
  static void ExpectInRange(const BoundDialog& dialog, const std::vector<uint8_t>& block, const std::string& what) {
    for (const ControlBinding& row : dialog.bindings) {
      const int32_t value = Field(block, row.offset);
      if (Ranged(row)) {
        const WiderField* wider = FindWider(dialog.dialogId, row.id);
        const int32_t min = wider != nullptr ? wider->min : row.min;
        const int32_t max = wider != nullptr ? wider->max : row.max;
        if (row.isUnsigned && min >= 0) {
          EXPECT_GE(static_cast<uint32_t>(value), static_cast<uint32_t>(min)) << "control " << row.id << what;
          EXPECT_LE(static_cast<uint32_t>(value), static_cast<uint32_t>(max)) << "control " << row.id << what;
        } else {
          EXPECT_GE(value, min) << "control " << row.id << what;
          EXPECT_LE(value, max) << "control " << row.id << what;
        }
      } else if (row.kind == ControlKind::RadioGroup) {
        EXPECT_GE(value, row.id - row.radioBase) << "radio group " << row.id << what;
        EXPECT_LE(value, row.lastId - row.radioBase) << "radio group " << row.id << what;
      }
    }
  }
};

TEST_P(BindingsTest, EveryBoundIdIsAControlOfTheClassItsKindNeeds) {
  const BoundDialog* dialog = Dialog();
  if (dialog == nullptr) GTEST_SKIP() << "the command has no parameters";
  const rsrc::DialogTemplate* dialogTemplate = FindTemplate(dialog->dialogId);
  ASSERT_NE(dialogTemplate, nullptr) << "dialog " << dialog->dialogId;
  ASSERT_FALSE(dialog->bindings.empty());

  auto expectClass = [&](int32_t id, const char* className, const char* role) {
    const rsrc::ControlTemplate* control = FindControl(*dialogTemplate, id);
    ASSERT_NE(control, nullptr) << role << " " << id << " is no control of dialog " << dialog->dialogId;
    EXPECT_STREQ(control->className, className) << role << " " << id;
  };
  auto expectButton = [&](int32_t id, uint32_t buttonStyle, const char* role) {
    const rsrc::ControlTemplate* control = FindControl(*dialogTemplate, id);
    ASSERT_NE(control, nullptr) << role << " " << id << " is no control of dialog " << dialog->dialogId;
    EXPECT_STREQ(control->className, "Button") << role << " " << id;
    EXPECT_EQ(control->style & 0xF, buttonStyle) << role << " " << id;
  };

  for (const ControlBinding& row : dialog->bindings) {
    switch (row.kind) {
      case ControlKind::Fader:
        expectClass(row.id, "TsFader", "fader");
        break;
      case ControlKind::Trackbar:
        expectClass(row.id, "TsTrackbar", "trackbar");
        break;
      case ControlKind::DecimalEdit:
      case ControlKind::IntegerEdit:
        expectClass(row.id, "Edit", "edit");
        if (row.spinner != 0) expectClass(row.spinner, "TsSpinner", "spinner");
        break;
      case ControlKind::CheckBox:
        expectButton(row.id, BS_AUTOCHECKBOX, "check box");
        for (int32_t enabled : row.enables) {
          if (enabled != 0) {
            EXPECT_NE(FindControl(*dialogTemplate, enabled), nullptr) << "enabled " << enabled;
          }
        }
        break;
      case ControlKind::RadioGroup:
        ASSERT_LE(row.id, row.lastId);
        for (int32_t id = row.id; id <= row.lastId; ++id) expectButton(id, BS_AUTORADIOBUTTON, "radio button");
        if (row.defaultId != 0) {
          EXPECT_GE(row.defaultId, row.id);
          EXPECT_LE(row.defaultId, row.lastId);
        }
        break;
      case ControlKind::Combo:
        expectClass(row.id, "ComboBox", "combo box");
        break;
    }
    if (row.valueText != 0) expectClass(row.valueText, "Static", "read-out");
    if (const WiderField* wider = FindWider(dialog->dialogId, row.id)) {
      EXPECT_TRUE(Ranged(row)) << "control " << row.id;
      EXPECT_GE(row.min, wider->min) << "control " << row.id;
      EXPECT_LE(row.max, wider->max) << "control " << row.id;
    }
  }
}

TEST_P(BindingsTest, ExtremeValuesPassTheValidatorOnlyInsideTheControlsRanges) {
  const BoundDialog* dialog = Dialog();
  if (dialog == nullptr) GTEST_SKIP() << "the command has no parameters";
  tsytest::MessageCapture messages;
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();

  // Each bound field alone, at the ends of its word and just past its range.
  for (const ControlBinding& field : dialog->bindings) {
    std::vector<int32_t> values = {kLowest, -1, 0, 1, kHighest};
    if (Ranged(field)) {
      for (int64_t value : {int64_t{field.min} - 1, int64_t{field.min}, int64_t{field.max}, int64_t{field.max} + 1}) {
        if (value >= kLowest && value <= kHighest) values.push_back(static_cast<int32_t>(value));
      }
    }
    for (int32_t value : values) {
      std::vector<uint8_t> block = dialog->defaults;
      SetField(block, field.offset, value);
      if (dialog->validate(block.data()) != 0) {
        ExpectInRange(*dialog, block, ", after control " + std::to_string(field.id) + " = " + std::to_string(value));
      }
    }
  }
  // Every bound field at once at either end.
  for (int32_t value : {kLowest, -1, kHighest}) {
    std::vector<uint8_t> block = dialog->defaults;
    for (const ControlBinding& field : dialog->bindings) SetField(block, field.offset, value);
    if (dialog->validate(block.data()) != 0) {
      ExpectInRange(*dialog, block, ", after every field = " + std::to_string(value));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, BindingsTest, ::testing::Range(0u, kEffectCount), tsytest::EffectRowName);

}  // namespace
