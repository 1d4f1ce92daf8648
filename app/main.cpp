// tsyfx: runs the commands of the effects module on audio files, loading
// the module and calling it as the host editor does.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/default_sound.h"
#include "app/core/effect_run.h"
#include "app/core/error.h"
#include "app/core/module.h"
#include "app/core/report.h"
#include "app/core/sound_file.h"
#include "host/document.h"
#include "host/faults.h"
#include "host/files.h"
#include "host/session.h"
#include "host/ui/preset_store.h"

#ifndef TSY_DEFAULT_MODULE
#define TSY_DEFAULT_MODULE "libtsycfx32.so"
#endif

namespace tsyfx {
namespace {

namespace fs = std::filesystem;

constexpr char kStatusHelp[] =
    "Exit status: 0 done; 1 a search found nothing; 2 bad usage, unknown command, preset or field, or a bad value;\n"
    "3 unreadable, unsupported or unwritable file; 4 the command failed; 5 cancelled (nothing written).";

struct GlobalOptions {
  std::string module;
  std::string ini;
  std::string presetStore;
};

// The options shared by run, params and presets --save.
struct ParameterOptions {
  std::string command;
  std::string preset;
  std::vector<std::string> sets;
  std::string graph;  // params and run: where the dialog's graph is saved as PNG
};

struct RunOptions {
  ParameterOptions parameters;
  std::string input;
  std::string output;
  std::string select;
  std::string channel;
  std::optional<uint32_t> cursor;
  bool yes = false;
  bool no = false;
  bool quiet = false;
  bool json = false;
};

std::string ModulePath(const GlobalOptions& options) {
  if (!options.module.empty()) return options.module;
  if (const char* env = std::getenv("TSYFX_MODULE"); env && *env) return env;
  return TSY_DEFAULT_MODULE;
}

// Message box texts go to standard error, one line each.
void PrintMessage(const std::string& text, uint32_t /*style*/) {
  std::string line;
  bool space = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\t') {
      space = !line.empty();
      continue;
    }
    if (space && c != ' ') line += ' ';
    space = false;
    line += c;
  }
  std::fprintf(stderr, "tsyfx: %s\n", line.c_str());
}

bool ParseUnsigned(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

std::vector<std::pair<std::string, std::string>> ParseSets(const std::vector<std::string>& sets) {
  std::vector<std::pair<std::string, std::string>> parsed;
  for (const auto& set : sets) {
    const size_t equals = set.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw Error(ExitStatus::kUsage, "--set " + set + ": expected FIELD=VALUE");
    }
    parsed.emplace_back(set.substr(0, equals), set.substr(equals + 1));
  }
  return parsed;
}

Selection ParseSelection(const RunOptions& options) {
  Selection selection;
  if (!options.select.empty()) {
    const size_t colon = options.select.find(':');
    uint32_t first = 0, last = 0;
    if (colon == std::string::npos || !ParseUnsigned(options.select.substr(0, colon), &first) ||
        !ParseUnsigned(options.select.substr(colon + 1), &last)) {
      throw Error(ExitStatus::kUsage, "--select " + options.select + ": expected FIRST:LAST (frames)");
    }
    selection.range.emplace(first, last);
  }
  selection.cursor = options.cursor;
  if (!options.channel.empty()) {
    if (options.channel == "left") {
      selection.channel = kChannelLeft;
    } else if (options.channel == "right") {
      selection.channel = kChannelRight;
    } else if (options.channel == "both") {
      selection.channel = kChannelBoth;
    } else {
      throw Error(ExitStatus::kUsage, "--channel " + options.channel + ": expected left, right or both");
    }
  }
  return selection;
}

const Command& FindCommand(const Module& module, const std::string& slug) {
  const Command* command = module.Find(slug);
  if (!command) throw Error(ExitStatus::kUsage, "unknown command '" + slug + "' (see 'tsyfx list')");
  return *command;
}

// A test hook's count from the environment; 0 when the variable is not set.
uint32_t HookCount(const char* name) {
  const char* env = std::getenv(name);
  if (!env || !*env) return 0;
  uint32_t n = 0;
  if (!ParseUnsigned(env, &n)) throw Error(ExitStatus::kUsage, std::string(name) + ": expected a number");
  return n;
}

void ApplyTestHooks() {
  tsyhost::CancelAfterUpdates(HookCount("TSYFX_CANCEL_AFTER"));
  tsyhost::FailTempSpaceAfter(HookCount("TSYFX_FAIL_TEMP_SPACE_AFTER"));
  tsyhost::FailGlobalAllocAfter(HookCount("TSYFX_FAIL_ALLOC_AFTER"));
  if (const char* env = std::getenv("TSYFX_INTERRUPT_AT"); env && *env) {
    const std::string at = env;
    if (at != "before-finish" && at != "after-finish") {
      throw Error(ExitStatus::kUsage, "TSYFX_INTERRUPT_AT: expected before-finish or after-finish");
    }
    tsyhost::InterruptAtFinish(at == "before-finish" ? -1 : 1);
  }
}

// A subcommand's status, unless a cancel came before it could finish.
int Finished(int status) {
  if (!tsyhost::FinishRun()) throw Error(ExitStatus::kCancelled, "cancelled; nothing was written");
  return status;
}

// Prints rows of columns, each padded to the widest entry but the last.
void PrintColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

int List(const Module& module) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& command : module.commands()) {
    rows.push_back({command.slug, std::to_string(command.entry->menu), command.menuText, command.description});
  }
  PrintColumns(rows);
  return 0;
}

// presets CMD --delete NAME: removes a user preset of the command's effect.
int DeletePreset(const Command& command, tsyhost::Document& document, const std::string& name) {
  const auto outcome = ListPresets(command, document);
  if (!outcome.opened) throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameters");
  const auto& users = outcome.userPresets;
  const auto found = std::find_if(users.begin(), users.end(),
                                  [&](const std::string& user) { return tsyhost::SamePresetName(user, name); });
  if (found == users.end()) {
    throw Error(ExitStatus::kUsage, "--delete: no user preset '" + name + "' of " + outcome.effectName);
  }
  std::string error;
  if (!tsyhost::DeleteUserPreset(outcome.effectName, *found, &error)) {
    throw Error(ExitStatus::kFile, "cannot delete the preset '" + *found + "': " + error);
  }
  std::printf("deleted user preset '%s' of %s in %s\n", found->c_str(), outcome.effectName.c_str(),
              tsyhost::PresetStorePath().c_str());
  return 0;
}

int Presets(const Module& module, const ParameterOptions& options, const std::string& saveName,
            const std::string& deleteName) {
  const Command& command = FindCommand(module, options.command);
  auto document = CreateDefaultSound();
  document->SelectAll();
  document->SetChannelSelect(kChannelBoth);
  if (!deleteName.empty()) {
    if (!saveName.empty() || !options.preset.empty() || !options.sets.empty()) {
      throw Error(ExitStatus::kUsage, "--delete goes without --save, --preset and --set");
    }
    return DeletePreset(command, *document, deleteName);
  }
  if (!saveName.empty()) {
    std::string error;
    if (!tsyhost::ValidPresetName(saveName, &error)) throw Error(ExitStatus::kUsage, "--save: " + error);
    const auto outcome = CaptureParameters(command, *document, options.preset, ParseSets(options.sets));
    if (!outcome.opened) throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameters");
    if (!tsyhost::UserPresetNameFree(saveName, outcome.builtinPresets, &error)) {
      throw Error(ExitStatus::kUsage, "--save: " + error);
    }
    if (!tsyhost::FinishRun()) throw Error(ExitStatus::kCancelled, "cancelled; the preset was not saved");
    if (!tsyhost::SaveUserPreset(outcome.effectName, saveName, outcome.format, outcome.block, &error)) {
      throw Error(ExitStatus::kFile, "cannot save the preset '" + saveName + "': " + error);
    }
    std::printf("saved user preset '%s' of %s in %s\n", saveName.c_str(), outcome.effectName.c_str(),
                tsyhost::PresetStorePath().c_str());
    return 0;
  }
  if (!options.preset.empty() || !options.sets.empty()) {
    throw Error(ExitStatus::kUsage, "--preset and --set go with --save NAME");
  }
  const auto outcome = ListPresets(command, *document);
  if (!outcome.opened) {
    std::printf("%s has no parameters and no presets\n", command.slug.c_str());
    return 0;
  }
  std::printf("Built-in presets of %s:\n", outcome.effectName.c_str());
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < outcome.builtinPresets.size(); ++i) {
    const std::string& name = outcome.builtinPresets[i];
    rows.push_back({"  " + std::to_string(i), name.empty() ? "(defaults)" : name});
  }
  PrintColumns(rows);
  if (outcome.userPresets.empty()) {
    std::printf("User presets: none\n");
  } else {
    std::printf("User presets:\n");
    for (const auto& name : outcome.userPresets) std::printf("  %s\n", name.c_str());
  }
  return 0;
}

int Params(const Module& module, const ParameterOptions& options, const std::string& input) {
  const Command& command = FindCommand(module, options.command);
  const auto sets = ParseSets(options.sets);
  LoadedSound loaded;
  if (input.empty()) {
    loaded.document = CreateDefaultSound();
  } else {
    loaded = LoadSoundFile(input);
  }
  ApplySelection(*loaded.document, Selection{});
  const auto outcome = CaptureParameters(command, *loaded.document, options.preset, sets, options.graph);
  if (!outcome.opened) {
    if (!options.preset.empty() || !sets.empty()) {
      throw Error(ExitStatus::kUsage,
                  command.slug + ": the command has no parameters; --preset and --set do not apply");
    }
    std::printf("%s has no parameters\n", command.slug.c_str());
    return 0;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& field : DescribeBlock(outcome.instance, outcome.dialogId, outcome.block)) {
    rows.push_back({field.name, field.value.empty() ? "(none)" : field.value, field.unit, field.help});
  }
  // Values the dialog reads off the block, as it shows them.
  for (const auto& readout : outcome.readouts) {
    rows.push_back({readout.name, readout.text.empty() ? "(none)" : readout.text, "", readout.help});
  }
  PrintColumns(rows);
  return 0;
}

std::string DefaultOutput(const std::string& input, const std::string& slug) {
  if (input.empty()) return slug + ".wav";
  const fs::path path(input);
  std::string extension = path.extension().string();
  if (!OutputFormatForPath(input)) extension = ".wav";
  return path.stem().string() + "." + slug + extension;
}

int Run(const Module& module, const RunOptions& options) {
  const Command& command = FindCommand(module, options.parameters.command);
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Accept;
  request.preset = options.parameters.preset;
  request.sets = ParseSets(options.parameters.sets);
  request.graphPath = options.parameters.graph;
  const Selection selection = ParseSelection(options);

  const std::string output = options.output.empty() ? DefaultOutput(options.input, command.slug) : options.output;
  const auto format = OutputFormatForPath(output);
  if (!format) {
    throw Error(ExitStatus::kFile,
                output + ": unsupported output format (use the extension " + OutputExtensions() + ")");
  }
  std::error_code ec;
  fs::path outputDir = fs::path(output).parent_path();
  if (outputDir.empty()) outputDir = ".";
  if (!fs::is_directory(outputDir, ec)) throw Error(ExitStatus::kFile, output + ": no such directory");
  if (std::string why; !tsyhost::CheckWriteTarget(output, nullptr, &why)) {
    throw Error(ExitStatus::kFile, output + ": cannot write: " + why);
  }
  if (!options.input.empty() && (SameFile(options.input, output) ||
                                 fs::weakly_canonical(options.input, ec) == fs::weakly_canonical(output, ec))) {
    throw Error(ExitStatus::kFile, output + ": the output must not be the input");
  }

  LoadedSound loaded;
  if (options.input.empty()) {
    loaded.document = CreateDefaultSound();
  } else {
    loaded = LoadSoundFile(options.input);
  }
  tsyhost::Document& document = *loaded.document;
  ApplySelection(document, selection);
  // Undo data is kept so that a cancel can be rolled back; when it cannot
  // be saved the command stops before it changes anything.
  document.SetUndoAnswers(0, 2);

  tsyhost::SetQuestionPolicy(options.yes  ? tsyhost::QuestionPolicy::Yes
                             : options.no ? tsyhost::QuestionPolicy::No
                                          : tsyhost::QuestionPolicy::Ask);
  tsyhost::SetProgressVisible(!options.quiet);
  ApplyTestHooks();

  tsyhost::SetSoundTitle(document.sound(),
                         options.input.empty() ? "built-in sample" : fs::path(options.input).filename().string());
  // A dialog the command opens (a report) is shown on standard output and
  // closed with OK; with --json its record instead.
  tsyhost::SetModalDialogHandler([&options](HWND dialog) {
    const tsyhost::ModalDialogInfo info = tsyhost::CurrentModalDialog();
    const std::string json = options.json ? DialogRecordJson(info) : std::string();
    std::fputs(json.empty() ? DialogText(dialog).c_str() : (json + "\n").c_str(), stdout);
    SendMessage(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });

  const uint32_t cursorBefore = document.sound()->cursorPos;
  const uint32_t markBefore = document.sound()->cursorMark;
  const EffectCall call = RunEffect(command, document, request);
  tsyhost::SetModalDialogHandler({});
  if (document.sound()->cursorPos != cursorBefore || document.sound()->cursorMark != markBefore) {
    std::printf("%s\n", CursorText(document.sound()).c_str());
  }
  // A command that changed nothing (a report, a search) writes a file only
  // when one was asked for.
  if (call.undoEntries == 0 && options.output.empty()) return 0;
  SaveSoundFile(document, options.input.empty() ? nullptr : &loaded.info, output, *format);
  if (!options.quiet) std::printf("wrote %s\n", output.c_str());
  return 0;
}

// A name or path given as an empty value: refused rather than taken as the
// option's absence (the default output, the defaults preset).
const CLI::Validator kNotEmpty(
    [](std::string& value) { return value.empty() ? std::string("an empty value is not allowed") : std::string(); }, "",
    "NOT EMPTY");

void AddGraphOption(CLI::App* sub, ParameterOptions* options) {
  sub->add_option("--graph", options->graph, "Save the graph of the command's dialog as a PNG file")->type_name("PATH");
}

void AddParameterOptions(CLI::App* sub, ParameterOptions* options) {
  sub->add_option("--preset", options->preset, "Built-in preset (name or index) or user preset")
      ->type_name("NAME|INDEX")
      ->check(kNotEmpty);
  sub->add_option("--set", options->sets, "Set a field of the parameter block (repeatable); see 'tsyfx params CMD'")
      ->type_name("FIELD=VALUE")
      ->allow_extra_args(false);
}

int Main(int argc, char** argv) {
  CLI::App app{"Runs the commands of the TSYCFX32 effects module on audio files.", "tsyfx"};
  app.require_subcommand(1);
  app.fallthrough();
  app.footer(std::string("Run 'tsyfx COMMAND --help' for the options of a subcommand.\n") + kStatusHelp);

  GlobalOptions global;
  app.add_option("--module", global.module, "The module to load (default: $TSYFX_MODULE, else " TSY_DEFAULT_MODULE ")")
      ->type_name("PATH");
  app.add_option("--ini", global.ini, "The host INI file TESSALY32D.INI (default: $TSY_INI)")->type_name("PATH");
  app.add_option("--preset-store", global.presetStore,
                 "The user preset store (default: $TSY_PRESETS, else ~/.config/tessaly/tsycfx.presets)")
      ->type_name("PATH")
      ->check(kNotEmpty);

  CLI::App* list = app.add_subcommand("list", "List the commands: slug, menu, menu text and description");

  ParameterOptions presetOptions;
  std::string saveName;
  CLI::App* presets = app.add_subcommand("presets", "List the built-in and user presets of a command, or save one");
  presets->add_option("CMD", presetOptions.command, "The command's slug (see 'tsyfx list')")->required();
  presets->add_option("--save", saveName, "Save the parameters (--preset, --set) as the user preset NAME")
      ->type_name("NAME")
      ->check(kNotEmpty);
  std::string deleteName;
  presets->add_option("--delete", deleteName, "Delete the user preset NAME")->type_name("NAME")->check(kNotEmpty);
  AddParameterOptions(presets, &presetOptions);

  ParameterOptions paramOptions;
  std::string paramInput;
  CLI::App* params =
      app.add_subcommand("params", "Show the parameter block the dialog accepts: field names, values and units");
  params->add_option("CMD", paramOptions.command, "The command's slug (see 'tsyfx list')")->required();
  params->add_option("INPUT", paramInput, "Sound the dialog is opened on (default: the built-in sample)");
  AddParameterOptions(params, &paramOptions);
  AddGraphOption(params, &paramOptions);

  RunOptions runOptions;
  CLI::App* run = app.add_subcommand("run", "Run a command on a sound and write the result");
  run->add_option("CMD", runOptions.parameters.command, "The command's slug (see 'tsyfx list')")->required();
  run->add_option("INPUT", runOptions.input,
                  "Input sound, any format libsndfile reads, mono or stereo (default: a built-in 3 s stereo "
                  "44.1 kHz chord)");
  run->add_option("-o,--output", runOptions.output,
                  "Output file; its extension picks the format: " + OutputExtensions() +
                      " (default: CMD.wav, or INPUT-STEM.CMD.EXT for an input, in the current directory)")
      ->type_name("OUTPUT")
      ->check(kNotEmpty);
  AddParameterOptions(run, &runOptions.parameters);
  AddGraphOption(run, &runOptions.parameters);
  run->add_option("--select", runOptions.select, "Process frames FIRST to LAST, inclusive (default: the whole sound)")
      ->type_name("FIRST:LAST");
  run->add_option("--channel", runOptions.channel, "Channel to process (default: both; mono sounds: left)")
      ->type_name("left|right|both");
  run->add_option("--cursor", runOptions.cursor,
                  "Cursor position in frames (default: the selection's first frame); without --select the host "
                  "has only a cursor")
      ->type_name("N");
  CLI::Option* yes = run->add_flag("--yes", runOptions.yes, "Answer Yes to the command's questions");
  run->add_flag("--no", runOptions.no, "Answer No to the command's questions (default: ask on a terminal, else No)")
      ->excludes(yes);
  run->add_flag("--quiet", runOptions.quiet, "Show no progress bar and no 'wrote' line");
  run->add_flag("--json", runOptions.json, "Show a report's record as JSON instead of its text");
  run->footer(kStatusHelp);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "tsyfx: %s (see 'tsyfx --help')\n", e.what());
    return static_cast<int>(ExitStatus::kUsage);
  }

  try {
    if (!global.ini.empty()) tsyhost::SetIniPath(global.ini);
    if (!global.presetStore.empty()) tsyhost::SetPresetStorePath(global.presetStore);
    tsyhost::SetMessageSink(PrintMessage);
    tsyhost::SetProgressVisible(false);
    tsyhost::InstallInterruptHandler();
    // What killed runs left in the temp dir goes now.
    tsyhost::RemoveStaleTempFiles();
    const auto module = Module::Load(ModulePath(global));
    if (list->parsed()) return Finished(List(*module));
    if (presets->parsed()) return Finished(Presets(*module, presetOptions, saveName, deleteName));
    if (params->parsed()) return Finished(Params(*module, paramOptions, paramInput));
    return Finished(Run(*module, runOptions));
  } catch (const Error& e) {
    if (*e.what() != '\0') std::fprintf(stderr, "tsyfx: %s\n", e.what());
    return static_cast<int>(e.status());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tsyfx: %s\n", e.what());
    return static_cast<int>(ExitStatus::kFailed);
  }
}

}  // namespace
}  // namespace tsyfx

int main(int argc, char** argv) { return tsyfx::Main(argc, argv); }
