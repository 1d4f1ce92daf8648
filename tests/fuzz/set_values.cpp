// Fuzz target: `--set FIELD=VALUE` as tsyfx applies it. The module is
// loaded as tsyfx loads it, and the values go through CaptureParameters:
// read against the command's field table into the parameter block, then
// handed to the command's own dialog and validator.
//
// Input: a byte choosing the command (among those with parameters), then
// up to eight lines FIELD=VALUE, applied after the preset that a line "@P"
// names (a built-in preset's name or index, as --preset takes it). A FIELD
// written "#n" names the table's field n (counted modulo the number of
// fields), so that the fuzzer reaches every field without guessing names.
//
// Checked besides the sanitizers: a refused value is a usage error; the
// block accepted is shown by DescribeBlock (as `params` shows it), those
// values set again are accepted, and after one such pass another gives the
// same block.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/default_sound.h"
#include "app/core/effect_run.h"
#include "app/core/error.h"
#include "app/core/module.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tsyfuzz::Check;

constexpr size_t kMaxSets = 8;

struct Target {
  const tsyfx::Command* command;
  uint32_t dialogId;
  const rsrc::FieldTable* table;
};

struct Session {
  std::unique_ptr<tsyfx::Module> module;
  std::unique_ptr<tsyhost::Document> sound;
  std::vector<Target> targets;
};

Session& TheSession() {
  static Session* session = [] {
    auto* made = new Session;
    // Nothing of the user's: no INI file, an empty preset store.
    tsyhost::SetIniPath(tsyfuzz::TempDir() + "/none.ini");
    tsyhost::SetPresetStorePath(tsyfuzz::TempDir() + "/none.presets");
    tsyhost::SetMessageSink([](const std::string&, uint32_t) {});
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
    tsyhost::SetProgressVisible(false);
    made->module = tsyfx::Module::Load(TSY_MODULE_PATH);
    made->sound = tsyfx::CreateDefaultSound(tsyfuzz::TempDir());
    tsyfx::ApplySelection(*made->sound, {});
    for (const tsyfx::Command& command : made->module->commands()) {
      const tsyhost::PresetOutcome outcome = tsyfx::CaptureParameters(command, *made->sound, "", {});
      const rsrc::FieldTable* table = tsyhost::FindFieldTable(made->module->instance(), outcome.dialogId);
      if (outcome.opened && table != nullptr && table->fieldCount > 0) {
        made->targets.push_back({&command, outcome.dialogId, table});
      }
    }
    Check(!made->targets.empty(), "no command with a field table");
    return made;
  }();
  return *session;
}

std::vector<std::pair<std::string, std::string>> ReadSets(tsyfuzz::Input& input, const Target& target,
                                                          std::string* preset) {
  std::vector<std::pair<std::string, std::string>> sets;
  while (!input.Empty() && sets.size() < kMaxSets) {
    const std::string line = input.Until('\n');
    if (!line.empty() && line[0] == '@') {
      *preset = line.substr(1);
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string field = line.substr(0, equals);
    if (field.size() > 1 && field[0] == '#' && field.find_first_not_of("0123456789", 1) == std::string::npos &&
        field.size() < 6) {
      const rsrc::FieldInfo& row = target.table->fields[std::stoul(field.substr(1)) % target.table->fieldCount];
      if (row.name != nullptr) field = row.name;
    }
    sets.emplace_back(field, line.substr(equals + 1));
  }
  return sets;
}

// The block that the values `params` shows for block give when they are set.
tsyhost::PresetOutcome SetShownValues(Session& session, const Target& target, const std::vector<uint32_t>& block) {
  std::vector<std::pair<std::string, std::string>> shown;
  for (const tsyfx::FieldValue& field : tsyfx::DescribeBlock(session.module->instance(), target.dialogId, block)) {
    shown.emplace_back(field.name, field.value);
  }
  try {
    return tsyfx::CaptureParameters(*target.command, *session.sound, "", shown);
  } catch (const tsyfx::Error& e) {
    Check(false, "the values params shows are refused by --set", target.command->slug + ": " + e.what());
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session& session = TheSession();
  tsyfuzz::Input input(data, size);
  const Target& target = session.targets[input.Byte() % session.targets.size()];
  std::string preset;
  const auto sets = ReadSets(input, target, &preset);

  tsyhost::PresetOutcome outcome;
  try {
    outcome = tsyfx::CaptureParameters(*target.command, *session.sound, preset, sets);
  } catch (const tsyfx::Error& e) {
    Check(e.status() == tsyfx::ExitStatus::kUsage, "a refused --set is not a usage error", e.what());
    return 0;
  }

  // What `params` shows for the accepted block, set again field by field,
  // is accepted; doing so once more gives the same block. (Once, not at
  // once: a dialog may change a field that the block's mode ignores on the
  // way, as Find's disabled threshold fader keeps the range of the search
  // type shown before.)
  const tsyhost::PresetOutcome again = SetShownValues(session, target, outcome.block);
  const tsyhost::PresetOutcome twice = SetShownValues(session, target, again.block);
  Check(twice.block == again.block, "the values params shows give another block each time", target.command->slug);
  return 0;
}
