// Every command's parameter block through the user preset store and back:
// each built-in preset, as the dialog accepts it, saved with the command's
// own format string, must read back word for word, and the dialog must
// take it as the same block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/effect_table.h"
#include "frame/module.h"
#include "host/session.h"
#include "tests/support/effect_row_name.h"
#include "tests/support/module_support.h"
#include "tests/support/parameter_rows.h"

namespace {

// The dialog's outcome for a request of a row's command that records the
// block and cancels.
tsyhost::PresetOutcome AskCommand(uint32_t row, tsyhost::PresetRequest::Action action, const std::string& preset) {
  auto document = tsytest::MakeDocument(tsytest::Ramp(4000, 2), 2);
  tsyhost::PresetRequest request;
  request.action = action;
  request.preset = preset;
  tsytest::RunCommand(EffectTable[row].entry, *document, request);
  return tsyhost::LastPresetOutcome();
}

class PresetRoundTripTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { tsyhost::SetPresetStorePath(dir_.path() + "/round-trip.presets"); }
  void TearDown() override { tsyhost::SetPresetStorePath(""); }

  tsyhost::PresetOutcome Ask(tsyhost::PresetRequest::Action action, const std::string& preset) {
    return AskCommand(GetParam(), action, preset);
  }

  tsytest::TempDir dir_;
};

// The commands that the suite leaves out open no preset dialog.
TEST(PresetRoundTripRows, CommandsWithoutParametersOpenNoPresetDialog) {
  tsytest::MessageCapture messages;
  const std::vector<uint32_t> rows = tsytest::RowsWithoutParameters();
  ASSERT_FALSE(rows.empty());
  for (uint32_t row : rows) {
    SCOPED_TRACE(EffectTable[row].text);
    EXPECT_FALSE(AskCommand(row, tsyhost::PresetRequest::Action::ListPresets, "").opened);
  }
}

TEST_P(PresetRoundTripTest, EveryBuiltInPresetSurvivesTheStore) {
  tsytest::MessageCapture messages;
  const tsyhost::PresetOutcome list = Ask(tsyhost::PresetRequest::Action::ListPresets, "");
  ASSERT_TRUE(list.opened) << "the command opened no preset dialog";
  ASSERT_FALSE(list.builtinPresets.empty());
  for (size_t k = 0; k < list.builtinPresets.size(); ++k) {
    SCOPED_TRACE("built-in preset " + std::to_string(k) + " " + list.builtinPresets[k]);
    const tsyhost::PresetOutcome builtin =
        Ask(tsyhost::PresetRequest::Action::Capture, k == 0 ? std::string() : std::to_string(k));
    ASSERT_TRUE(builtin.error.empty()) << builtin.error;
    ASSERT_FALSE(builtin.block.empty());
    const std::string name = "Round trip " + std::to_string(k);
    std::string error;
    ASSERT_TRUE(tsyhost::SaveUserPreset(builtin.effectName, name, builtin.format, builtin.block, &error)) << error;

    // The store itself gives every word back, not only those the dialog
    // happens to keep from before.
    std::vector<uint32_t> stored;
    ASSERT_TRUE(
        tsyhost::LoadUserPreset(builtin.effectName, name, builtin.format, builtin.block.size(), &stored, &error))
        << error;
    EXPECT_EQ(stored, builtin.block) << builtin.format;

    const tsyhost::PresetOutcome user = Ask(tsyhost::PresetRequest::Action::Capture, name);
    ASSERT_TRUE(user.error.empty()) << user.error;
    EXPECT_EQ(user.block, builtin.block);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, PresetRoundTripTest, ::testing::ValuesIn(tsytest::ParameterRows()),
                         tsytest::EffectRowName);

}  // namespace
