// Every command's control bindings and field rows against its dialog
// template and its validator: each bound id is a control of the template of
// the class its kind needs, each ranged control offers its field row's
// range, and whatever a block holds, a block the validator accepts holds
// each field inside its row's range and each bound field inside the range
// its control states.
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
#include "frame/field_table.h"
#include "resources/directory.h"
#include "tests/support/effect_row_name.h"
#include "tests/support/module_support.h"
#include "tests/support/parameter_rows.h"
#include "tools/auto_region/auto_region.h"
#include "tools/auto_trim_crop/auto_trim_crop.h"
#include "tools/find/find.h"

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
// without a row here (or in tsytest::kCommandsWithoutParameters) fails
// BindingsTest.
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

// Controls whose range is not their field row's. Narrower: the validator
// keeps more than the control offers, so a preset or the command line may
// set the field past what the control reaches. Wider: the control offers
// values that the validator then moves into the row's range.
struct OtherRange {
  uint32_t dialogId;
  int32_t controlId;
  bool narrower;
};
constexpr OtherRange kOtherRanges[] = {
    {kChorusDialogId, 200, true},      // delay: 0.1 to 200.0 ms, the spinner to 100.0 ms
    {kChorusDialogId, 102, true},      // depth: 1 to 1000 %, the trackbar to 100 %
    {kAutoRegionDialogId, 102, true},  // release: position 0 (0.0 %), the fader from 1
    {kFindDialogId, 101, false},       // sensitivity: the fader from 0, the validator from 1
};

const OtherRange* FindOtherRange(uint32_t dialogId, int32_t controlId) {
  for (const OtherRange& field : kOtherRanges) {
    if (field.dialogId == dialogId && field.controlId == controlId) return &field;
  }
  return nullptr;
}

// Fields whose range the validator keeps by another field: not while that
// field of the accepted block says the first is not used, nor when that
// field was outside its own range as the validator found it (the validator
// clamps the first by the value it found, and that field after it).
struct RangeByField {
  uint32_t dialogId;
  const char* field;
  const char* other;
  int32_t unusedWhile;
};
constexpr RangeByField kRangesByField[] = {
    {kFindDialogId, "threshold", "searchType", kSearchLargestPeak},  // the largest peak has no level
};

const rsrc::FieldTable* FindFieldTable(uint32_t dialogId) {
  const rsrc::ResourceDirectory& directory = ModuleResourceDirectory;
  for (uint32_t i = 0; i < directory.fieldTableCount; ++i) {
    if (directory.fieldTables[i].dialogId == dialogId) return &directory.fieldTables[i];
  }
  return nullptr;
}

// A field row with the byte offset of its first word in the block.
struct PlacedRow {
  const rsrc::FieldInfo* row;
  uint32_t offset;
  uint32_t words;
};

std::vector<PlacedRow> PlacedRows(const rsrc::FieldTable& table) {
  std::vector<PlacedRow> rows;
  uint32_t offset = 0;
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    rows.push_back({&table.fields[i], offset, FieldWords(table.fields[i])});
    offset += 4 * FieldWords(table.fields[i]);
  }
  return rows;
}

bool HasRange(const rsrc::FieldInfo& row) { return row.range.min != row.range.max; }

// A row whose words are numbers a block may hold anything in.
bool TakesNumbers(const rsrc::FieldInfo& row) {
  return row.kind == rsrc::FieldKind::Signed || row.kind == rsrc::FieldKind::Unsigned ||
         row.kind == rsrc::FieldKind::Array || row.kind == rsrc::FieldKind::Points;
}

// The range of a row's word: a point list's count, x or y.
FieldRange WordRange(const rsrc::FieldInfo& row, uint32_t word) {
  if (row.kind != rsrc::FieldKind::Points) return row.range;
  if (word == 0) return row.range;
  return word % 2 == 1 ? row.xRange : row.yRange;
}

constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();

// The values pushed into one word: the ends of the word, around zero, and
// the ends of a range (min == max: none) and just past them.
std::vector<int32_t> ExtremeValues(int32_t min, int32_t max) {
  std::vector<int32_t> values = {kLowest, -1, 0, 1, kHighest};
  if (min == max) return values;
  for (int64_t value : {int64_t{min} - 1, int64_t{min}, int64_t{max}, int64_t{max} + 1}) {
    if (value >= kLowest && value <= kHighest) values.push_back(static_cast<int32_t>(value));
  }
  return values;
}

// The row whose words hold the byte at offset; null when none does.
const PlacedRow* RowAt(const std::vector<PlacedRow>& rows, uint32_t offset) {
  for (const PlacedRow& row : rows) {
    if (offset >= row.offset && offset < row.offset + 4 * row.words) return &row;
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
    ADD_FAILURE() << "no row in BoundDialogs() for " << EffectTable[GetParam()].text;
    return nullptr;
  }

  // The command's field rows at their offsets.
  static std::vector<PlacedRow> Rows(const BoundDialog& dialog) {
    const rsrc::FieldTable* table = FindFieldTable(dialog.dialogId);
    return table != nullptr ? PlacedRows(*table) : std::vector<PlacedRow>{};
  }

  // Every word of each ranged field row of an accepted block within the
  // row's range, compared as the row's kind says; of a point list the
  // number of points, and the x and y of each point in use.
  static void ExpectInRowRanges(const BoundDialog& dialog, const std::vector<uint8_t>& given,
                                const std::vector<uint8_t>& block, const std::string& what) {
    const std::vector<PlacedRow> rows = Rows(dialog);
    for (const PlacedRow& placed : rows) {
      const rsrc::FieldInfo& row = *placed.row;
      if (!HasRange(row) || !RangeHeld(dialog, rows, given, block, row.name)) continue;
      if (row.kind == rsrc::FieldKind::Points) {
        const int32_t points = Field(block, placed.offset);
        ASSERT_GE(points, row.range.min) << row.name << what;
        ASSERT_LE(points, row.range.max) << row.name << what;
        for (int32_t point = 0; point < points; ++point) {
          const int32_t x = Field(block, placed.offset + 4 + 8 * point);
          const int32_t y = Field(block, placed.offset + 8 + 8 * point);
          EXPECT_GE(x, row.xRange.min) << row.name << " x[" << point << "]" << what;
          EXPECT_LE(x, row.xRange.max) << row.name << " x[" << point << "]" << what;
          EXPECT_GE(y, row.yRange.min) << row.name << " y[" << point << "]" << what;
          EXPECT_LE(y, row.yRange.max) << row.name << " y[" << point << "]" << what;
        }
        continue;
      }
      for (uint32_t word = 0; word < placed.words; ++word) {
        const int32_t value = Field(block, placed.offset + 4 * word);
        if (row.kind == rsrc::FieldKind::Unsigned) {
          EXPECT_GE(static_cast<uint32_t>(value), static_cast<uint32_t>(row.range.min)) << row.name << what;
          EXPECT_LE(static_cast<uint32_t>(value), static_cast<uint32_t>(row.range.max)) << row.name << what;
        } else {
          EXPECT_GE(value, row.range.min) << row.name << "[" << word << "]" << what;
          EXPECT_LE(value, row.range.max) << row.name << "[" << word << "]" << what;
        }
      }
    }
  }

  // False for a field of kRangesByField whose range the validator does not
  // keep for the block given.
  static bool RangeHeld(const BoundDialog& dialog, const std::vector<PlacedRow>& rows,
                        const std::vector<uint8_t>& given, const std::vector<uint8_t>& block, const char* name) {
    for (const RangeByField& entry : kRangesByField) {
      if (entry.dialogId != dialog.dialogId || std::strcmp(entry.field, name) != 0) continue;
      for (const PlacedRow& placed : rows) {
        if (std::strcmp(placed.row->name, entry.other) != 0) continue;
        const int32_t found = Field(given, placed.offset);
        if (Field(block, placed.offset) == entry.unusedWhile) return false;
        if (found < placed.row->range.min || found > placed.row->range.max) return false;
      }
    }
    return true;
  }

  // Every bound field of an accepted block within its control's range.
  static void ExpectInRange(const BoundDialog& dialog, const std::vector<uint8_t>& block, const std::string& what) {
    for (const ControlBinding& row : dialog.bindings) {
      const int32_t value = Field(block, row.offset);
      if (Ranged(row)) {
        // Past a narrower control's range the field row's range holds.
        const OtherRange* other = FindOtherRange(dialog.dialogId, row.id);
        const std::vector<PlacedRow> rows = Rows(dialog);
        const PlacedRow* placed = other != nullptr && other->narrower ? RowAt(rows, row.offset) : nullptr;
        const int32_t min = placed != nullptr ? placed->row->range.min : row.min;
        const int32_t max = placed != nullptr ? placed->row->range.max : row.max;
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
  ASSERT_NE(dialog, nullptr);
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
  }
}

TEST_P(BindingsTest, EveryRangedControlOffersItsFieldRowsRange) {
  const BoundDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  const std::vector<PlacedRow> rows = Rows(*dialog);
  ASSERT_FALSE(rows.empty()) << "no field table for dialog " << dialog->dialogId;
  for (const ControlBinding& binding : dialog->bindings) {
    const PlacedRow* placed = RowAt(rows, binding.offset);
    ASSERT_NE(placed, nullptr) << "control " << binding.id << " is bound to no field row";
    const OtherRange* other = FindOtherRange(dialog->dialogId, binding.id);
    if (!Ranged(binding)) {
      EXPECT_EQ(other, nullptr) << "control " << binding.id << " has no range";
      continue;
    }
    const rsrc::FieldInfo& row = *placed->row;
    SCOPED_TRACE(std::string("control ") + std::to_string(binding.id) + ", field " + row.name);
    ASSERT_TRUE(HasRange(row));
    if (other == nullptr) {
      EXPECT_EQ(binding.min, row.range.min);
      EXPECT_EQ(binding.max, row.range.max);
    } else if (other->narrower) {
      EXPECT_GE(binding.min, row.range.min);
      EXPECT_LE(binding.max, row.range.max);
      EXPECT_TRUE(binding.min != row.range.min || binding.max != row.range.max);
    } else {
      EXPECT_LE(binding.min, row.range.min);
      EXPECT_GE(binding.max, row.range.max);
      EXPECT_TRUE(binding.min != row.range.min || binding.max != row.range.max);
    }
  }
}

TEST_P(BindingsTest, ExtremeValuesPassTheValidatorOnlyInsideTheFieldRowsRanges) {
  const BoundDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  tsytest::MessageCapture messages;
  const std::vector<PlacedRow> rows = Rows(*dialog);

  // Each word of each number row alone, at the ends of its word and just
  // past its row's range.
  for (const PlacedRow& placed : rows) {
    const rsrc::FieldInfo& row = *placed.row;
    if (!TakesNumbers(row)) continue;
    for (uint32_t word = 0; word < placed.words; ++word) {
      const FieldRange range = WordRange(row, word);
      for (int32_t value : ExtremeValues(range.min, range.max)) {
        std::vector<uint8_t> block = dialog->defaults;
        SetField(block, placed.offset + 4 * word, value);
        const std::vector<uint8_t> given = block;
        if (dialog->validate(block.data()) != 0) {
          ExpectInRowRanges(*dialog, given, block, std::string(", after ") + row.name + " = " + std::to_string(value));
        }
      }
    }
  }
  // Every number word at once at either end.
  for (int32_t value : {kLowest, -1, kHighest}) {
    std::vector<uint8_t> block = dialog->defaults;
    for (const PlacedRow& placed : rows) {
      if (!TakesNumbers(*placed.row)) continue;
      for (uint32_t word = 0; word < placed.words; ++word) SetField(block, placed.offset + 4 * word, value);
    }
    const std::vector<uint8_t> given = block;
    if (dialog->validate(block.data()) != 0) {
      ExpectInRowRanges(*dialog, given, block, ", after every field = " + std::to_string(value));
    }
  }
}

TEST_P(BindingsTest, ExtremeValuesPassTheValidatorOnlyInsideTheControlsRanges) {
  const BoundDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  tsytest::MessageCapture messages;

  // Each bound field alone, at the ends of its word and just past its range.
  for (const ControlBinding& field : dialog->bindings) {
    const std::vector<int32_t> values = Ranged(field) ? ExtremeValues(field.min, field.max) : ExtremeValues(0, 0);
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

INSTANTIATE_TEST_SUITE_P(EveryCommand, BindingsTest, ::testing::ValuesIn(tsytest::ParameterRows()),
                         tsytest::EffectRowName);

// A command without parameters has no dialog of them to bind.
TEST(BindingsTest, CommandsWithoutParametersHaveNoBoundDialog) {
  const std::vector<uint32_t> rows = tsytest::RowsWithoutParameters();
  ASSERT_FALSE(rows.empty());
  for (uint32_t row : rows) {
    for (const BoundDialog& dialog : BoundDialogs()) EXPECT_NE(dialog.entry, EffectTable[row].entry);
  }
}

}  // namespace
