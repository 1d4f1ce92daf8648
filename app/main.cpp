// tsyfx: runs the commands of the effects module on audio files, loading
// the module and calling it as the host editor does.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/default_sound.h"
#include "app/core/effect_run.h"
#include "app/core/error.h"
#include "app/core/module.h"
#include "app/core/parameters.h"
#include "app/core/plot.h"
#include "app/core/regions.h"
#include "app/core/report.h"
#include "app/core/sound_file.h"
#include "app/core/suggest.h"
#include "app/core/summary.h"
#include "app/core/time_position.h"
#include "app/core/units.h"
#include "host/document.h"
#include "host/faults.h"
#include "host/files.h"
#include "host/session.h"
#include "host/ui/messages.h"
#include "host/ui/preset_store.h"

#ifndef TSY_VERSION
// Used when the build defines no version; --version prints it.
#define TSY_VERSION "0"
#endif

#ifndef TSY_DEFAULT_MODULE
// The last choice of ModulePath. It has to be a string literal, because the help text of --module
// joins it to its neighbours at compile time.
#define TSY_DEFAULT_MODULE "libtsycfx32.so"
#endif

namespace tsyfx {
namespace {

namespace fs = std::filesystem;

// Footer of the main help and of run and chain. The numbers have to agree with ExitStatus, whose
// values Main returns to the shell.
constexpr char kStatusHelp[] =
    "Exit status: 0 done; 1 a search found nothing; 2 bad usage, unknown command, preset or field, a bad value,\n"
    "or a value changed under --strict; 3 unreadable, unsupported or unwritable file; 4 the command failed;\n"
    "5 cancelled, or a question nobody could answer declined (nothing written).";

// An empty string means that the option was not given, so ModulePath and Main go on to the next
// source or leave the host's setting alone.
struct GlobalOptions {
  std::string module;
  std::string ini;
  std::string presetStore;
};

// The options shared by run, params and presets --save.
struct ParameterOptions {
  std::string command;
  std::string preset;
  // The raw FIELD=VALUE texts in the order given; ParseSets splits them, and ResolveParameters
  // gets the pairs.
  std::vector<std::string> sets;
  std::string graph;    // params and run: where the dialog's graph is saved as PNG
  std::string dialogPng;  // params and run: where a picture of the dialog is saved as PNG
  std::string plot;     // params and run: where the chart of the parameters is drawn as PNG
  bool strict = false;  // a value the dialog changes is an error
};

// Serves run and chain alike. A chain fills one of these with input, output and flags, and one
// more for each step, of which only the parameters and the selection are set.
struct RunOptions {
  ParameterOptions parameters;
  std::string input;
  std::string output;
  std::string select;
  // Kept as text, because a time becomes a frame only when the sample rate and length of the
  // loaded sound are known; TimeSelection does that.
  std::string from;  // --from T
  std::string to;    // --to T
  std::string channel;
  // Optional because 0 is a valid cursor and cannot stand for "not given".
  std::optional<uint32_t> cursor;
  // The parser refuses --yes together with --no. With neither, PrepareToRun sets the policy to
  // Ask.
  bool yes = false;
  bool no = false;
  bool quiet = false;
  bool json = false;
  bool all = false;         // repeat a search from where it left the cursor
  std::string labelsIn;     // label file read into the regions first
  std::string labelsOut;    // label file of the regions afterwards
  std::string type;         // -o -: the extension that names the format
  bool keepFormat = false;  // the output in the input's sample format
};

// The first source that gives something wins: --module, then TSYFX_MODULE, then the installed
// module if the build names one, then the default name. An empty variable counts as unset.
std::string ModulePath(const GlobalOptions& options) {
  if (!options.module.empty()) return options.module;
  if (const char* env = std::getenv("TSYFX_MODULE"); env && *env) return env;
#ifdef TSY_INSTALLED_MODULE
  // An installed tsyfx: the module lies beside its libraries.
  std::error_code ec;
  // The link leads to the running program, so the module is found relative to it and not to the
  // current directory. A failed read sets ec, and the default name is used.
  const fs::path installed = fs::read_symlink("/proc/self/exe", ec).parent_path() / TSY_INSTALLED_MODULE;
  if (!ec && fs::exists(installed, ec)) return installed.lexically_normal().string();
#endif
  return TSY_DEFAULT_MODULE;
}

// Message box texts go to standard error, one line each.
void PrintMessage(const std::string& text, uint32_t /*style*/) {
  std::string line;
  // Remembers a run of line breaks or tabs until the next character, which turns "A\r\n\tB" into
  // "A B". Breaks at the start or the end of the text leave no space behind.
  bool space = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\t') {
      space = !line.empty();
      continue;
    }
    // A space that follows a break is enough by itself: "A\n B" also gives "A B", not two spaces.
    if (space && c != ' ') line += ' ';
    space = false;
    line += c;
  }
  std::fprintf(stderr, "tsyfx: %s\n", line.c_str());
}

// Accepts decimal digits only, without sign or white space, and leaves the value untouched when it
// fails.
bool ParseUnsigned(const std::string& text, uint32_t* value) {
  // The largest 32-bit number, 4294967295, has ten digits; the limit also keeps the 64-bit sum
  // below from overflowing.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still be too many: 4294967296 gets as far as this line.
  if (v > 0xFFFFFFFFu) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

std::vector<std::pair<std::string, std::string>> ParseSets(const std::vector<std::string>& sets) {
  std::vector<std::pair<std::string, std::string>> parsed;
  for (const auto& set : sets) {
    // Splits at the first '=', so the value may contain more of them. An empty value passes here,
    // an empty field name does not.
    const size_t equals = set.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw Error(ExitStatus::kUsage, "--set " + set + ": expected FIELD=VALUE");
    }
    parsed.emplace_back(set.substr(0, equals), set.substr(equals + 1));
  }
  return parsed;
}

// run calls this before the sound is loaded, so only the form of the texts is checked. Parts that
// were not given keep the defaults of Selection.
Selection ParseSelection(const RunOptions& options) {
  Selection selection;
  if (!options.select.empty()) {
    const size_t colon = options.select.find(':');
    uint32_t first = 0, last = 0;
    // A missing colon is tested first; the calls after it would otherwise cut the text at npos.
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

// --from and --to as frames of the loaded sound: a time names the position
// between frames (--from 0.5s --to 1s at 8000 Hz is frames 4000 to 7999), a
// frame number the frame itself (--to 7999 is the last frame, as in
// --select).
std::pair<uint32_t, uint32_t> TimeSelection(const RunOptions& options, uint32_t length, uint32_t rate) {
  // Both ways set the same range, so one would silently replace the other.
  if (!options.select.empty()) throw Error(ExitStatus::kUsage, "--from and --to do not go with --select");
  auto parse = [](const std::string& flag, const std::string& text) {
    const auto position = ParseTimePosition(text);
    if (!position) {
      throw Error(ExitStatus::kUsage,
                  flag + " " + text + ": expected a time (12.5s, 250ms, 1:30.5, 0:01:30.500) or a frame number");
    }
    return *position;
  };
  char duration[64];
  std::snprintf(duration, sizeof duration, "%.3f s", static_cast<double>(length) / rate);
  // Said in seconds and in frames, since the option that is refused may have been written as
  // either.
  const std::string soundLength = std::string(duration) + " (" + std::to_string(length) + " frames)";
  uint64_t first = 0;
  if (!options.from.empty()) {
    // The rate turns a time into a frame, and a frame number comes back unchanged: 0.5s at 8000 Hz
    // is frame 4000.
    first = FrameAt(parse("--from", options.from), rate);
    if (first >= length) throw Error(ExitStatus::kUsage, "--from " + options.from + ": the sound is " + soundLength);
  }
  uint64_t last = length - 1;
  if (!options.to.empty()) {
    const TimePosition to = parse("--to", options.to);
    const uint64_t end = FrameAt(to, rate);
    // A time is an exclusive end and may equal the length: in a sound of 8000 frames at 8000 Hz,
    // --to 1s gives 8000 and passes, while the frame number 8000 lies one past the last frame and
    // is refused.
    if (to.frames ? end >= length : end > length) {
      throw Error(ExitStatus::kUsage, "--to " + options.to + ": the sound is " + soundLength);
    }
    // Equal ends differ in the same way: a frame number equal to the start selects that one frame,
    // a time equal to the start would select nothing.
    if (to.frames ? end < first : end <= first) {
      throw Error(ExitStatus::kUsage, "--to " + options.to + ": the selection would end before it starts");
    }
    // From here on the end is inclusive, as in --select.
    last = to.frames ? end : end - 1;
  }
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
}

// The slug has to match a command the module knows. On failure the known slugs go to DidYouMean,
// whose text becomes part of the usage error.
const Command& FindCommand(const Module& module, const std::string& slug) {
  const Command* command = module.Find(slug);
  if (!command) {
    std::vector<std::string> slugs;
    for (const auto& known : module.commands()) slugs.push_back(known.slug);
    throw Error(ExitStatus::kUsage, "unknown command '" + slug + "'" + DidYouMean(slug, slugs) + " (see 'tsyfx list')");
  }
  return *command;
}

// A test hook's count from the environment; 0 when the variable is not set.
uint32_t HookCount(const char* name) {
  const char* env = std::getenv(name);
  // Set but empty counts as not set; set to something other than a number is an error, so that a
  // mistyped hook does not pass as a run without one.
  if (!env || !*env) return 0;
  uint32_t n = 0;
  if (!ParseUnsigned(env, &n)) throw Error(ExitStatus::kUsage, std::string(name) + ": expected a number");
  return n;
}

// Called at the end of PrepareToRun, so only run and chain obey these variables, and loading the
// input is over by then.
void ApplyTestHooks() {
  tsyhost::CancelAfterUpdates(HookCount("TSYFX_CANCEL_AFTER"));
  tsyhost::FailTempSpaceAfter(HookCount("TSYFX_FAIL_TEMP_SPACE_AFTER"));
  tsyhost::FailGlobalAllocAfter(HookCount("TSYFX_FAIL_ALLOC_AFTER"));
  if (const char* env = std::getenv("TSYFX_INTERRUPT_AT"); env && *env) {
    const std::string at = env;
    if (at != "before-finish" && at != "after-finish") {
      throw Error(ExitStatus::kUsage, "TSYFX_INTERRUPT_AT: expected before-finish or after-finish");
    }
    // The side of the finish is passed as a sign: -1 before it, 1 after it.
    tsyhost::InterruptAtFinish(at == "before-finish" ? -1 : 1);
  }
}

// A subcommand's status, unless a cancel came before it could finish.
int Finished(int status) {
  // Main passes the result of each command that uses the module through here. When FinishRun
  // answers false, the run ends with the cancelled status whatever the command returned.
  if (!tsyhost::FinishRun()) throw Error(ExitStatus::kCancelled, "cancelled; nothing was written");
  return status;
}

// Prints rows of columns, each padded to the widest entry but the last.
void PrintColumns(const std::vector<std::vector<std::string>>& rows) {
  // Rows may differ in length; the widths grow to the longest row, and a column counts only the
  // rows that have it. Widths are counted in bytes.
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Two spaces separate the columns: next to an entry of 4 bytes, one of 2 bytes is followed
      // by 4 spaces.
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

// Declared ahead because Presets, CommandHelp and Params call these before their definitions.
void PrintPresets(const tsyhost::PresetOutcome& outcome);
void PrintFields(const tsyhost::PresetOutcome& outcome);

// presets CMD --delete NAME: removes a user preset of the command's effect.
int DeletePreset(const Command& command, tsyhost::Document& document, const std::string& name) {
  // Listing also tells the name of the effect, under which the store keeps the user presets, and
  // whether the command has parameters at all.
  const auto outcome = ListPresets(command, document);
  if (!outcome.opened) throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameters");
  const auto& users = outcome.userPresets;
  // SamePresetName decides what counts as the same name. From here on the stored spelling is used,
  // not the typed one, both for deleting and in the messages.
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

// A save over a user preset of the same name replaces it only when that
// was asked for: --force, or Yes to the question on a terminal.
void ConfirmReplace(const std::string& effectName, const std::string& name, bool force) {
  // Returning means that the save may go on; a refusal leaves by an exception. With a store that
  // cannot be listed the save ends here, even under --force.
  std::vector<std::string> names;
  std::string error;
  if (!tsyhost::ListUserPresets(effectName, &names, &error)) {
    throw Error(ExitStatus::kFile, "cannot save the preset '" + name + "': " + error);
  }
  const auto same = [&](const std::string& user) { return tsyhost::SamePresetName(user, name); };
  if (force || std::none_of(names.begin(), names.end(), same)) return;
  // Presets does not go through PrepareToRun, so the policy for questions is set here, just before
  // the only question it asks.
  tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::Ask);
  // The counter tells two kinds of No apart: it moves when No was given without anyone being
  // asked, and then the hint about --force is printed.
  const uint32_t unaskedBefore = tsyhost::QuestionsAnsweredNoUnasked();
  const std::string question = "The user preset '" + name + "' of " + effectName + " exists. Replace it?";
  if (tsyhost::ShowMessage(question, MB_YESNO | MB_ICONQUESTION) == IDYES) return;
  if (tsyhost::QuestionsAnsweredNoUnasked() != unaskedBefore) {
    std::fputs("tsyfx: answered No (not a terminal); use --force to replace it\n", stderr);
  }
  throw Error(ExitStatus::kCancelled, "the user preset '" + name + "' was kept; nothing was saved");
}

// Deletes, saves or lists, in that order of precedence, and refuses options that belong to another
// of the three.
int Presets(const Module& module, const ParameterOptions& options, const std::string& saveName,
            const std::string& deleteName, bool force) {
  const Command& command = FindCommand(module, options.command);
  // The dialog is opened on a document, so the built-in sample stands in for a sound of the user,
  // with all of it and both channels selected.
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
    // The form of the name is checked first, as this needs neither the dialog nor the store.
    if (!tsyhost::ValidPresetName(saveName, &error)) throw Error(ExitStatus::kUsage, "--save: " + error);
    const FieldSets sets = ResolveParameters(options.preset, ParseSets(options.sets), command, *document);
    const auto outcome = CaptureParameters(command, *document, options.preset, sets);
    if (!outcome.opened) throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameters");
    // Has to wait for the capture, which brings the list of built-in names that a user preset must
    // not take.
    if (!tsyhost::UserPresetNameFree(saveName, outcome.builtinPresets, &error)) {
      throw Error(ExitStatus::kUsage, "--save: " + error);
    }
    // Comes before the question, so that values refused under --strict end the save before anyone
    // is asked about replacing a preset.
    ReportChangedValues(command, outcome, sets, !options.preset.empty(), options.strict);
    ConfirmReplace(outcome.effectName, saveName, force);
    // Asked last before the store is touched: a cancel during the dialog or the question still
    // leaves the presets as they were.
    if (!tsyhost::FinishRun()) throw Error(ExitStatus::kCancelled, "cancelled; the preset was not saved");
    if (!tsyhost::SaveUserPreset(outcome.effectName, saveName, outcome.format, outcome.block, &error)) {
      throw Error(ExitStatus::kFile, "cannot save the preset '" + saveName + "': " + error);
    }
    std::printf("saved user preset '%s' of %s in %s\n", saveName.c_str(), outcome.effectName.c_str(),
                tsyhost::PresetStorePath().c_str());
    return 0;
  }
  // Nothing is saved or deleted on this path, so options that would have no effect are refused and
  // not ignored.
  if (!options.preset.empty() || !options.sets.empty() || force) {
    throw Error(ExitStatus::kUsage, "--preset, --set and --force go with --save NAME");
  }
  const auto outcome = ListPresets(command, *document);
  if (!outcome.opened) {
    std::printf("%s has no parameters and no presets\n", command.slug.c_str());
    return 0;
  }
  PrintPresets(outcome);
  return 0;
}

void PrintPresets(const tsyhost::PresetOutcome& outcome) {
  std::printf("Built-in presets of %s:\n", outcome.effectName.c_str());
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < outcome.builtinPresets.size(); ++i) {
    const std::string& name = outcome.builtinPresets[i];
    // The number is the index that --preset also accepts. A built-in preset without a name is
    // shown as the defaults.
    rows.push_back({"  " + std::to_string(i), name.empty() ? "(defaults)" : name});
  }
  PrintColumns(rows);
  if (outcome.userPresets.empty()) {
    std::printf("User presets: none\n");
  } else {
    std::printf("User presets:\n");
    for (const auto& name : outcome.userPresets) std::printf("  %s\n", name.c_str());
  }
}

// What `tsyfx help CMD` and `tsyfx run CMD --help` tell of one command: its
// menu text and description, its fields with their defaults, units and
// choices, and its presets.
int CommandHelp(const Module& module, const std::string& slug) {
  const Command& command = FindCommand(module, slug);
  std::printf("%s: %s\n%s\n\n", command.slug.c_str(), command.menuText.c_str(), command.description.c_str());
  auto document = CreateDefaultSound();
  // A default Selection applies no options of the user, so the fields are described as they are
  // for the untouched sample.
  ApplySelection(*document, Selection{});
  // Neither a preset nor a set value is passed, which makes the captured block the command's
  // defaults.
  const auto outcome = CaptureParameters(command, *document, "", {});
  if (!outcome.opened) {
    std::printf("%s has no parameters and no presets.\n", command.slug.c_str());
    return 0;
  }
  std::printf(
      "Fields, with their defaults (--set FIELD=VALUE takes the block's numbers, a number with a unit, or a "
      "choice's name):\n");
  PrintFields(outcome);
  // Without a field table there are no choices to list, and the help goes on with the presets.
  if (const rsrc::FieldTable* table = tsyhost::FindFieldTable(outcome.instance, outcome.dialogId)) {
    for (uint32_t i = 0; i < table->fieldCount; ++i) {
      // Empty for a field without named values; such a field gets no heading.
      const auto choices = Choices(table->fields[i]);
      if (choices.empty()) continue;
      std::printf("\nChoices of %s:\n", table->fields[i].name);
      std::vector<std::vector<std::string>> rows;
      for (const auto& [value, name] : choices) rows.push_back({"  " + std::to_string(value), name});
      PrintColumns(rows);
    }
  }
  std::printf("\n");
  PrintPresets(ListPresets(command, *document));
  return 0;
}

// The chart --plot asks for, of the accepted block over the document's
// selection; a command that tsyfx draws no chart for is a usage error.
Plot RequirePlot(const Command& command, const tsyhost::PresetOutcome& outcome, tsyhost::Document& document) {
  // Checked first, since in a build without charts the reason is the same for each command.
  if (!PlotsAvailable()) throw Error(ExitStatus::kUsage, std::string("--plot: ") + kNoPlotsReason);
  // A command whose dialog did not open has no block to draw and ends in the same error as one
  // without a chart.
  std::optional<Plot> plot = outcome.opened ? CommandPlot(command, outcome, document) : std::nullopt;
  if (!plot) {
    throw Error(ExitStatus::kUsage, command.slug + ": --plot draws no chart for this command (it draws envelope, " +
                                        "pitch-bend, graphic-dynamics, multi-tap-delay and multi-band-dynamics)");
  }
  return *plot;
}

// --dialog-png asks for a picture that only a window layer drawing the
// real dialog makes: elsewhere a usage error before anything runs.
void RequireDialogPictures(const ParameterOptions& options) {
  // Called at the top of Params and Run, before a sound is loaded, so that nothing is processed
  // for a picture that cannot be made.
  if (!options.dialogPng.empty() && !tsyhost::DialogPicturesAvailable()) {
    throw Error(ExitStatus::kUsage, std::string("--dialog-png: ") + tsyhost::kNoDialogPicturesReason);
  }
}

// Shows what the dialog makes of the preset and the set values without running the effect. Files
// that were asked for are written along the way, and the table is printed last.
int Params(const Module& module, const ParameterOptions& options, const std::string& input) {
  const Command& command = FindCommand(module, options.command);
  RequireDialogPictures(options);
  LoadedSound loaded;
  if (input.empty()) {
    loaded.document = CreateDefaultSound();
  } else {
    loaded = LoadSoundFile(input);
  }
  ApplySelection(*loaded.document, Selection{});
  const FieldSets sets = ResolveParameters(options.preset, ParseSets(options.sets), command, *loaded.document);
  // The graph and the picture of the dialog are saved during this call, because they need the
  // dialog to be open.
  const auto outcome =
      CaptureParameters(command, *loaded.document, options.preset, sets, options.graph, options.dialogPng);
  // Options that need a dialog are refused one by one, each with its own message. Without such
  // options, a command that has no parameters is a normal result with status 0.
  if (!outcome.opened) {
    // Does not return here: with a dialog that was not opened, RequirePlot ends in one of its two
    // errors.
    if (!options.plot.empty()) RequirePlot(command, outcome, *loaded.document);
    if (!options.graph.empty()) {
      throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameter dialog, so no graph");
    }
    if (!options.dialogPng.empty()) {
      throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameter dialog; 'tsyfx run " +
                                          command.slug + " --dialog-png PATH' pictures the dialog it shows");
    }
    if (!options.preset.empty() || !sets.empty()) {
      throw Error(ExitStatus::kUsage,
                  command.slug + ": the command has no parameters; --preset and --set do not apply");
    }
    std::printf("%s has no parameters\n", command.slug.c_str());
    return 0;
  }
  // Before the chart, so that a value refused under --strict leaves no chart file behind.
  ReportChangedValues(command, outcome, sets, !options.preset.empty(), options.strict);
  if (!options.plot.empty()) WritePlotPng(RequirePlot(command, outcome, *loaded.document), options.plot);
  PrintFields(outcome);
  return 0;
}

// The fields of an accepted block, one a line: name, block value, unit, the
// value in natural units or by name ("-" when it has none), note.
void PrintFields(const tsyhost::PresetOutcome& outcome) {
  // May be null. The fields are then still listed, with "-" in place of a value in natural units.
  const rsrc::FieldTable* table = tsyhost::FindFieldTable(outcome.instance, outcome.dialogId);
  std::vector<std::vector<std::string>> rows;
  for (const auto& field : DescribeBlock(outcome.instance, outcome.dialogId, outcome.block)) {
    std::string natural;
    // The described fields are matched to the rows of the table by name, since only the row holds
    // the quantity and the choices that NaturalValues needs.
    for (uint32_t i = 0; table != nullptr && i < table->fieldCount; ++i) {
      if (table->fields[i].name != nullptr && field.name == table->fields[i].name)
        natural = NaturalValues(table->fields[i], field.value);
    }
    rows.push_back({field.name, field.value.empty() ? "(none)" : field.value, field.unit,
                    natural.empty() ? "-" : natural, field.help});
  }
  // Values the dialog reads off the block, as it shows them.
  for (const auto& readout : outcome.readouts) {
    rows.push_back({readout.name, readout.text.empty() ? "(none)" : readout.text, "", readout.help});
  }
  PrintColumns(rows);
}

std::string DefaultOutput(const std::string& input, const std::string& slug) {
  // The built-in sample and standard input have no name to build on: reverb then writes
  // reverb.wav.
  if (input.empty() || input == "-") return slug + ".wav";
  const fs::path path(input);
  std::string extension = path.extension().string();
  // An extension that cannot be written is replaced, so the default name always has a format that
  // can be.
  if (!OutputFormatForPath(input)) extension = ".wav";
  // Only the stem of the input is kept, which puts the result in the current directory:
  // sounds/take.wav with reverb becomes take.reverb.wav.
  return path.stem().string() + "." + slug + extension;
}

// find --all: the search again from the frame after the last event, within
// the selection (or to the end when there is only a cursor), until it finds
// nothing more. Answers the events after the first, as (frame, cursor
// text). The last search's own "nothing found" message is not shown:
// finding no more is the end of the list.
std::vector<std::pair<uint32_t, std::string>> RepeatSearch(const Command& command, tsyhost::Document& document,
                                                           const tsyhost::PresetRequest& request, Selection selection) {
  std::vector<std::pair<uint32_t, std::string>> events;
  // Each round that goes on moves the cursor forward, so the length of the sound is a bound no
  // search can exceed.
  for (uint32_t n = 0; n < document.length(); ++n) {
    const uint32_t before = document.sound()->cursorPos;
    const uint32_t next = before + 1;
    if (next >= document.length() || (selection.range && next > selection.range->second)) break;
    // After an event at frame 200 in the range 0 to 999, the next search runs over 201 to 999 with
    // its cursor at 201. The selection is a copy, so the caller's stays as it was.
    if (selection.range) selection.range->first = next;
    selection.cursor = next;
    ApplySelection(document, selection);
    std::vector<std::pair<std::string, uint32_t>> messages;
    // Messages are held back until it is known how the search ended. They are printed after an
    // event or a real error, and dropped when nothing more was found.
    tsyhost::SetMessageSink(
        [&messages](const std::string& text, uint32_t style) { messages.emplace_back(text, style); });
    try {
      RunEffect(command, document, request);
    } catch (const Error& e) {
      // The sink refers to the list of this round, so it has to be replaced before that list goes
      // out of scope.
      tsyhost::SetMessageSink(PrintMessage);
      if (e.status() == ExitStatus::kNothingFound) break;
      for (const auto& [text, style] : messages) PrintMessage(text, style);
      throw;
    }
    tsyhost::SetMessageSink(PrintMessage);
    for (const auto& [text, style] : messages) PrintMessage(text, style);
    // A search that leaves the cursor where it was, or moves it back, would report the same event
    // again, so the list ends here.
    if (document.sound()->cursorPos <= before) break;
    events.emplace_back(document.sound()->cursorPos, CursorText(document.sound()));
  }
  return events;
}

// Makes a bare member without enclosing braces, because Run joins it with other members in
// extraJson.
std::string EventsJsonMember(const std::vector<std::pair<uint32_t, std::string>>& events) {
  std::string json = "\"events\": [";
  for (size_t i = 0; i < events.size(); ++i) {
    json += (i ? ", " : "") + std::string("{\"cursor\": ") + std::to_string(events[i].first) +
            ", \"cursorTime\": " + JsonString(events[i].second) + "}";
  }
  return json + "]";
}

// The sound written as a file of the format to a temp file of our own, then
// copied to standard output (a pipe cannot take the headers that are
// written last), and the temp file removed.
void WriteToStandardOutput(tsyhost::Document& document, const SoundFileInfo* source, const OutputFormat& format,
                           ClipCounter* clips = nullptr) {
  std::string path = tsyhost::DefaultTempDir() + "/tsyfx-out-XXXXXX." + format.extension;
  // mkstemps fills in the six X in place and needs the length of what follows them: the extension
  // and its dot, 4 for ".wav". The file thus keeps the extension of its format.
  const int fd = mkstemps(path.data(), static_cast<int>(std::strlen(format.extension)) + 1);
  if (fd < 0)
    throw Error(ExitStatus::kFile,
                "cannot create a temp file for standard output: " + std::string(std::strerror(errno)));
  // Only the reserved name is needed; SaveSoundFile gets the path and not the descriptor.
  close(fd);
  // Removes the temp file on each way out, including errors thrown while saving or copying.
  struct Remove {
    std::string path;
    ~Remove() { unlink(path.c_str()); }
  } remove{path};
  SaveSoundFile(document, source, path, format, clips);
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) throw Error(ExitStatus::kFile, "cannot read the temp file: " + std::string(std::strerror(errno)));
  char buffer[65536];
  bool ok = true;
  // Stops at the end of the file or at the first short write, for example when the reading end of
  // the pipe is full or gone.
  for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) ok = std::fwrite(buffer, 1, n, stdout) == n;
  // fread returns 0 for an error as well as at the end, so ferror has to tell them apart. The
  // flush brings out write errors that were still waiting in the buffer.
  ok = !std::ferror(in) && ok && std::fflush(stdout) == 0;
  std::fclose(in);
  if (!ok) throw Error(ExitStatus::kFile, "cannot write to standard output: " + std::string(std::strerror(errno)));
}

// Where and how run writes its result.
struct RunOutput {
  // "-" when the sound goes to standard output; the summary then shows it in this form.
  std::string path;
  OutputFormat format;
  bool toStdout = false;  // -o -: the sound goes to standard output, every text to standard error
  FILE* text = stdout;
};

// The output named by -o (or the default name) checked before anything is
// loaded: its format, its directory, and that it is neither the input nor
// the label file.
RunOutput PrepareOutput(const RunOptions& options, const std::string& slug) {
  // Throws before any work is done if the result could not be written, so that a long run does not
  // fail at its last step.
  RunOutput out;
  out.toStdout = options.output == "-";
  // Messages share a stream with the sound otherwise and would end up in the middle of its bytes.
  out.text = out.toStdout ? stderr : stdout;
  if (!options.type.empty() && !out.toStdout) throw Error(ExitStatus::kUsage, "--type goes with -o -");
  if (out.toStdout && options.type.empty()) {
    throw Error(ExitStatus::kUsage, "-o - needs --type EXT to name the format (" + OutputExtensions() + ")");
  }
  out.path = options.output.empty() ? DefaultOutput(options.input, slug) : options.output;
  // With standard output there is no file name to judge by, so --type is made into one: wav is
  // looked up as "-.wav".
  const auto format = OutputFormatForPath(out.toStdout ? "-." + options.type : out.path);
  if (!format) {
    throw Error(ExitStatus::kFile, (out.toStdout ? "--type " + options.type : out.path) +
                                       ": unsupported output format (use the extension " + OutputExtensions() + ")");
  }
  out.format = *format;
  // Compares by SameFile and also by resolved path, since weakly_canonical can resolve a file that
  // does not exist yet. An option that was not given, or standard input, equals nothing.
  auto same = [](const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && a != "-" && !b.empty() &&
           (SameFile(a, b) || fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec));
  };
  if (!out.toStdout) {
    std::error_code ec;
    fs::path outputDir = fs::path(out.path).parent_path();
    // A bare name such as out.wav has no parent part and means the current directory.
    if (outputDir.empty()) outputDir = ".";
    if (!fs::is_directory(outputDir, ec)) throw Error(ExitStatus::kFile, out.path + ": no such directory");
    if (std::string why; !tsyhost::CheckWriteTarget(out.path, nullptr, &why)) {
      throw Error(ExitStatus::kFile, out.path + ": cannot write: " + why);
    }
    if (same(options.input, out.path)) throw Error(ExitStatus::kFile, out.path + ": the output must not be the input");
  }
  // The files a run writes must differ from its input and from each other, as the later one would
  // overwrite the earlier; the output itself was compared with the input above.
  if (same(options.labelsOut, options.input) || (!out.toStdout && same(options.labelsOut, out.path))) {
    throw Error(ExitStatus::kFile, options.labelsOut + ": the label file must not be the input or the output");
  }
  const std::string& plot = options.parameters.plot;
  if (same(plot, options.input) || (!out.toStdout && same(plot, out.path)) || same(plot, options.labelsOut)) {
    throw Error(ExitStatus::kFile, plot + ": the chart must not be the input, the output or the label file");
  }
  const std::string& picture = options.parameters.dialogPng;
  if (same(picture, options.input) || (!out.toStdout && same(picture, out.path)) ||
      same(picture, options.labelsOut) || same(picture, plot)) {
    throw Error(ExitStatus::kFile,
                picture + ": the dialog's picture must not be the input, the output, the label file or the chart");
  }
  return out;
}

// The input (or the built-in sample) loaded, its sample format told, the
// label file's regions added and the selection applied.
LoadedSound LoadRunInput(const RunOptions& options, Selection selection, RunSummary* summary) {
  // Fills the summary with what is known of the input. Regions are added before the selection is
  // applied, and the document is ready for the command on return.
  LoadedSound loaded;
  if (options.input.empty()) {
    loaded.document = CreateDefaultSound();
  } else {
    loaded = LoadSoundFile(options.input);
    summary->inputFormat = InputSampleFormat(loaded.info.format);
    summary->inputBits = InputBits(loaded.info.format);
    summary->clippedOnLoad = loaded.info.clippedOnLoad;
    // An empty text means that there is no other sample format to tell of; KeptFormat reads it the
    // same way.
    if (!summary->inputFormat.empty()) {
      std::fprintf(stderr, "tsyfx: %s input is processed at 16 bits\n", summary->inputFormat.c_str());
    }
  }
  tsyhost::Document& document = *loaded.document;
  // Only now are length and rate known. The range replaces the one passed in, and TimeSelection
  // refuses the case where --select had set it.
  if (!options.from.empty() || !options.to.empty()) {
    selection.range = TimeSelection(options, document.length(), document.sampleRate());
  }
  if (!options.labelsIn.empty()) {
    // The file gives seconds, so the parser needs the rate and the length to make frames of them.
    // The rows are appended, and regions the document already has stay.
    for (const RegionRow& row :
         ParseLabels(ReadTextFile(options.labelsIn), document.sampleRate(), document.length(), options.labelsIn)) {
      tsyhost::Region region;
      region.first = row.first;
      region.last = row.last;
      region.name = row.name;
      document.regions().push_back(region);
    }
  }
  ApplySelection(document, selection);
  tsyhost::SetSoundTitle(document.sound(), options.input.empty()  ? "built-in sample"
                                           : options.input == "-" ? "standard input"
                                                                  : fs::path(options.input).filename().string());
  return loaded;
}

// The preset dialog's request: names and natural units resolved, and with
// --strict the values checked before anything is processed.
tsyhost::PresetRequest PrepareRequest(const RunOptions& options, const Command& command, tsyhost::Document& document) {
  // Needs the document with its selection applied, as names and values are resolved against the
  // dialog opened on it.
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Accept;
  request.preset = options.parameters.preset;
  request.graphPath = options.parameters.graph;
  request.dialogPath = options.parameters.dialogPng;
  request.sets = ResolveParameters(request.preset, ParseSets(options.parameters.sets), command, document);
  // Finds out in advance whether there is a dialog; otherwise the missing graph would come to
  // light only after the sound had been processed.
  if (!request.graphPath.empty() && !ListPresets(command, document).opened) {
    throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameter dialog, so no graph");
  }
  // Makes a trial pass through the dialog and compares what it accepts with what was asked.
  // Without a preset or set values there is nothing to compare, and the pass is saved.
  if (options.parameters.strict && (!request.preset.empty() || !request.sets.empty())) {
    ReportChangedValues(command, CaptureParameters(command, document, request.preset, request.sets), request.sets, true,
                        true);
  }
  return request;
}

// RunEffect, where a question that nobody could answer was answered No: the
// command declined, which ends as status 5 rather than as its failure.
EffectCall RunAnswering(const Command& command, tsyhost::Document& document, const tsyhost::PresetRequest& request) {
  // The counter covers the whole session, so only its change during this call says that a question
  // went unanswered.
  const uint32_t unaskedBefore = tsyhost::QuestionsAnsweredNoUnasked();
  constexpr char kNote[] = "tsyfx: answered No (not a terminal); use --yes to answer Yes\n";
  try {
    EffectCall call = RunEffect(command, document, request);
    // A command can succeed in spite of the No, so the note is printed here too.
    if (tsyhost::QuestionsAnsweredNoUnasked() != unaskedBefore) std::fputs(kNote, stderr);
    return call;
  } catch (const Error& e) {
    // Only a plain failure is taken for a declined question. Other statuses, such as nothing
    // found, keep their own meaning and are passed on below.
    if (e.status() == ExitStatus::kFailed && tsyhost::QuestionsAnsweredNoUnasked() != unaskedBefore) {
      std::fputs(kNote, stderr);
      throw Error(ExitStatus::kCancelled, command.slug + ": declined; nothing was written");
    }
    throw;
  }
}

// --keep-format: the output's container with the input's sample format
// (24-bit, float, ...) where libsndfile can write that; else the container's
// 16-bit format, said on standard error.
OutputFormat KeptFormat(const OutputFormat& format, const LoadedSound& loaded, const std::string& inputFormat) {
  OutputFormat kept = format;
  // Joins the container of one format with the sample encoding of the other: a WAV output and a
  // 24-bit AIFF input give 24-bit WAV. Other bits, such as the byte order, are left out.
  kept.format = (format.format & SF_FORMAT_TYPEMASK) | (loaded.info.format & SF_FORMAT_SUBMASK);
  // libsndfile judges a format together with rate and channels, so these have to be filled in from
  // the loaded sound before the check.
  SF_INFO info{};
  info.samplerate = static_cast<int>(loaded.document->sampleRate());
  info.channels = static_cast<int>(loaded.document->channels());
  info.format = kept.format;
  // Nothing to keep: the input reported no special sample format, or the output has the same one
  // already.
  if (inputFormat.empty() || kept.format == format.format) return format;
  if (sf_format_check(&info) == SF_TRUE) return kept;
  std::fprintf(stderr, "tsyfx: the %s format cannot hold %s samples; writing %s\n", format.extension,
               inputFormat.c_str(), format.description);
  return format;
}

// The host's answers for a run. tsyfx never undoes what it runs: a command
// that fails or is cancelled leaves the input as it was and nothing is
// written, so the undo steps record what the command did but save no
// samples (no copy of the selection, no temp space for it).
void PrepareToRun(tsyhost::Document& document, const RunOptions& options) {
  document.SetUndoAnswers(0, 2);
  document.KeepUndoData(false);
  // The command line decides once for the whole run or chain: --yes or --no answers in advance,
  // and without them the question is asked.
  tsyhost::SetQuestionPolicy(options.yes  ? tsyhost::QuestionPolicy::Yes
                             : options.no ? tsyhost::QuestionPolicy::No
                                          : tsyhost::QuestionPolicy::Ask);
  // Main turned the progress display off for the subcommands in general; run and chain turn it
  // back on here unless --quiet was given.
  tsyhost::SetProgressVisible(!options.quiet);
  ApplyTestHooks();
}

// Takes a sound through one command: options checked, sound loaded, parameters resolved, effect
// run, results written. Each stage throws on failure, so files after it are not written. The order
// within the function matters, since several values have to be taken before the effect changes the
// document.
int Run(const Module& module, const RunOptions& options) {
  const Command& command = FindCommand(module, options.parameters.command);
  RequireDialogPictures(options.parameters);
  const Selection selection = ParseSelection(options);
  // The output is checked before the input is read, which may take much longer.
  const RunOutput output = PrepareOutput(options, command.slug);
  FILE* const text = output.text;

  RunSummary summary;
  summary.command = command.slug;
  summary.input = options.input;
  LoadedSound loaded = LoadRunInput(options, selection, &summary);
  tsyhost::Document& document = *loaded.document;
  // Comes before PrepareToRun, so the trial passes through the dialog take place without the test
  // hooks and the question policy of the run.
  const tsyhost::PresetRequest request = PrepareRequest(options, command, document);
  // The chart shows the parameters over the sound as it was before the run.
  std::optional<Plot> plot;
  // Computed now and written only after the run, so a command that fails leaves no chart behind.
  if (!options.parameters.plot.empty()) {
    plot = RequirePlot(command, CaptureParameters(command, document, request.preset, request.sets), document);
  }

  PrepareToRun(document, options);
  // A dialog the command opens (a report) is shown as text and closed with
  // OK; with --json its record goes into the summary object. A command
  // without a parameter dialog has its report pictured for --dialog-png.
  std::string pictureError;
  // Runs while the effect is inside its call, and reaches the summary, the document and the error
  // text of this function by reference.
  tsyhost::SetModalDialogHandler([&options, &summary, &document, text, &pictureError](HWND dialog) {
    const tsyhost::ModalDialogInfo info = tsyhost::CurrentModalDialog();
    // Only a command whose parameter dialog did not open has its report pictured; otherwise the
    // picture asked for is that of the parameter dialog. After a first failure no further picture
    // is tried, so its reason is kept.
    if (!options.parameters.dialogPng.empty() && !tsyhost::LastPresetOutcome().opened && pictureError.empty() &&
        !tsyhost::SaveWindowPng(dialog, options.parameters.dialogPng, &pictureError) && pictureError.empty()) {
      pictureError = options.parameters.dialogPng + ": cannot write the dialog's picture";
    }
    const std::string json = options.json ? DialogRecordJson(info) : std::string();
    // A dialog for which no record can be made is printed as text, even with --json.
    if (json.empty()) {
      std::fputs(DialogText(dialog).c_str(), text);
    } else {
      summary.reportJson = json;
      summary.reportUnitsJson = DialogRecordUnitsJson(info, document.sampleRate());
    }
    // Sends what a click on OK would send. Without it the modal dialog would wait for a user who
    // may not be there.
    SendMessage(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  // The handler refers to locals of this function. Declared after them, this object is destroyed
  // first, on errors too, so the handler is gone before what it refers to.
  struct ResetHandler {
    ~ResetHandler() { tsyhost::SetModalDialogHandler({}); }
  } resetHandler;

  summary.before = ShapeOf(document);
  // Nothing has changed the sound since it was loaded.
  const FullScaleScan fullScale = ScanFullScale(document, &loaded.fullScale);
  // Regions, cursor and mark are noted here, because comparing them afterwards is how the function
  // learns what a command moved or added.
  const std::vector<RegionRow> regionsBefore = RegionRows(document);
  const uint32_t cursorBefore = document.sound()->cursorPos;
  const uint32_t markBefore = document.sound()->cursorMark;

  const EffectCall call = RunAnswering(command, document, request);
  // The failure was kept until the command had returned, and it still comes before the sound is
  // saved.
  if (!pictureError.empty()) throw Error(ExitStatus::kFile, pictureError);
  // The last argument is false because PrepareRequest has already enforced --strict; here changed
  // values are only reported.
  ReportChangedValues(command, call.outcome, request.sets, !request.preset.empty(), false);

  // A moved cursor or mark is the sign that a search found something. A search without a result
  // does not get here, as it ends in an exception.
  if (document.sound()->cursorPos != cursorBefore || document.sound()->cursorMark != markBefore) {
    summary.cursor = document.sound()->cursorPos;
    summary.cursorText = CursorText(document.sound());
    if (!options.json) std::fprintf(text, "%s\n", summary.cursorText.c_str());
    if (options.all) {
      std::vector<std::pair<uint32_t, std::string>> events = RepeatSearch(command, document, request, selection);
      if (!options.json) {
        for (const auto& event : events) std::fprintf(text, "%s\n", event.second.c_str());
      }
      // The first event was printed above, before the repeats, but the JSON list has to hold it
      // too, so it is put in front only after the printing.
      events.insert(events.begin(), {*summary.cursor, summary.cursorText});
      summary.extraJson = EventsJsonMember(events);
    }
  }
  summary.after = ShapeOf(document);
  // Nothing changed (a report, a search): nothing was clipped. Otherwise the
  // save, which is always made then, counts them as it reads the sound.
  std::optional<ClipCounter> clips;
  // Without undo entries the counter stays empty and no clipping is counted, even if the sound is
  // written because -o was given.
  if (call.undoEntries != 0) clips.emplace(fullScale, document.length(), document.channels());
  // Regions a command made or moved are shown: all of them, as they are now.
  const std::vector<RegionRow> regions = RegionRows(document);
  if (regions != regionsBefore && !options.json) {
    for (const RegionRow& region : regions)
      std::fprintf(text, "%s\n", RegionLine(region, document.sampleRate()).c_str());
  }
  // The events of --all may already be in place, hence the comma between the two members.
  summary.extraJson += (summary.extraJson.empty() ? "" : ", ") + RegionsJsonMember(regions, document.sampleRate());

  // A command that changed nothing (a report, a search) writes a file only
  // when one was asked for.
  if (call.undoEntries != 0 || !options.output.empty()) {
    // Null for the built-in sample, which has no source file; --keep-format then has nothing to
    // keep.
    const SoundFileInfo* source = options.input.empty() ? nullptr : &loaded.info;
    const OutputFormat format = options.keepFormat && source != nullptr
                                    ? KeptFormat(output.format, loaded, summary.inputFormat)
                                    : output.format;
    // A null pointer tells the save not to count.
    ClipCounter* counter = clips ? &*clips : nullptr;
    if (output.toStdout) {
      WriteToStandardOutput(document, source, format, counter);
    } else {
      SaveSoundFile(document, source, output.path, format, counter);
    }
    // Read only after the save, which feeds the counter; before it the count would be incomplete.
    if (clips) summary.clipped = clips->Count();
    summary.output = output.path;
    if (!options.quiet && !options.json) std::fprintf(text, "%s\n", SummaryLine(summary).c_str());
  }
  // Independent of the sound file: a search that writes no sound can still deliver its regions as
  // labels.
  if (!options.labelsOut.empty()) WriteTextFileAtomically(options.labelsOut, LabelText(regions, document.sampleRate()));
  if (plot) WritePlotPng(*plot, options.parameters.plot);
  // Printed last, so a reader who gets the object knows that the files before it were written.
  if (options.json) std::fprintf(text, "%s\n", SummaryJson(summary).c_str());
  return 0;
}

// A name or path given as an empty value: refused rather than taken as the
// option's absence (the default output, the defaults preset).
const CLI::Validator kNotEmpty(
    [](std::string& value) { return value.empty() ? std::string("an empty value is not allowed") : std::string(); }, "",
    "NOT EMPTY");

// The options are bound by address: the struct has to outlive the parsing, which is why Main and
// ParseChainStep declare it before they parse.
void AddGraphOption(CLI::App* sub, ParameterOptions* options) {
  sub->add_option("--graph", options->graph, "Save the graph of the command's dialog as a PNG file")->type_name("PATH");
  sub->add_option("--dialog-png", options->dialogPng,
                  "Save a picture of the command's dialog, after the preset and --set values, as a PNG file" +
                      std::string(tsyhost::DialogPicturesAvailable() ? "" : " (Windows build only)"))
      ->type_name("PATH")
      ->check(kNotEmpty);
  sub->add_option("--plot", options->plot,
                  "Draw the parameters' curve as a labelled chart, a PNG file (envelope, pitch-bend, "
                  "graphic-dynamics, multi-tap-delay, multi-band-dynamics)" +
                      std::string(PlotsAvailable() ? "" : std::string("; not in this build: ") + kNoPlotsReason))
      ->type_name("PATH")
      ->check(kNotEmpty);
}

void AddParameterOptions(CLI::App* sub, ParameterOptions* options) {
  sub->add_option("--preset", options->preset, "Built-in preset (name or index) or user preset")
      ->type_name("NAME|INDEX")
      ->check(kNotEmpty);
  // Without allow_extra_args(false), an option bound to a vector would also swallow the words
  // after its value, such as INPUT. Several values are given by repeating --set.
  sub->add_option("--set", options->sets, "Set a field of the parameter block (repeatable); see 'tsyfx params CMD'")
      ->type_name("FIELD=VALUE")
      ->allow_extra_args(false);
  sub->add_flag("--strict", options->strict,
                "Refuse a value that the dialog's range or validator would change (status 2, nothing processed)");
}

// Shared by run and the steps of a chain, so that both understand the same selection options.
void AddSelectionOptions(CLI::App* sub, RunOptions* options) {
  sub->add_option("--select", options->select, "Process frames FIRST to LAST, inclusive (default: the whole sound)")
      ->type_name("FIRST:LAST");
  sub->add_option("--from", options->from,
                  "Process from this time or frame on: 12.5s, 250ms, 1:30.5, 0:01:30.500, or a frame number")
      ->type_name("T");
  sub->add_option("--to", options->to, "Process up to this time (exclusive) or frame (inclusive); default: the end")
      ->type_name("T");
  sub->add_option("--channel", options->channel, "Channel to process (default: both; mono sounds: left)")
      ->type_name("left|right|both");
  sub->add_option("--cursor", options->cursor,
                  "Cursor position in frames (default: the selection's first frame); without --select the host "
                  "has only a cursor")
      ->type_name("N");
}

// A step of a chain: CMD and its parameter and selection options.
RunOptions ParseChainStep(const std::vector<std::string>& args) {
  RunOptions options;
  CLI::App step{"A command of the chain", "chain step"};
  step.add_option("CMD", options.parameters.command, "The command's slug")->required();
  AddParameterOptions(&step, &options.parameters);
  AddSelectionOptions(&step, &options);
  // CLI11 takes the words of a vector from its end, so they are handed over in reverse.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    step.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // The words of the step are quoted in the error, since a chain may hold several steps that
    // look alike.
    std::string words;
    for (const auto& arg : args) words += (words.empty() ? "" : " ") + arg;
    throw Error(ExitStatus::kUsage, "chain step '" + words + "': " + e.what());
  }
  return options;
}

// tsyfx chain: several commands in order on one sound, as an editor runs
// them; the output is written once, when all succeeded. When one fails or is
// cancelled, nothing is written: the steps before it are undone with it.
int Chain(const Module& module, const RunOptions& chain, const std::vector<std::vector<std::string>>& stepArgs) {
  if (stepArgs.empty())
    throw Error(ExitStatus::kUsage, "chain: name the commands after --, e.g. -- reverb -- normalize");
  // Unlike run, a chain has no default name for its output.
  if (chain.output.empty()) throw Error(ExitStatus::kUsage, "chain: -o OUTPUT is required");
  std::vector<RunOptions> steps;
  std::vector<const Command*> commands;
  // Each step is parsed and its command looked up before the sound is loaded, so a mistyped last
  // step is found before the first one runs. Values of fields are checked later, when the step's
  // turn comes.
  for (const auto& args : stepArgs) {
    steps.push_back(ParseChainStep(args));
    commands.push_back(&FindCommand(module, steps.back().parameters.command));
  }
  const RunOutput output = PrepareOutput(chain, "chain");
  FILE* const text = output.text;
  RunSummary summary;
  summary.command = "chain";
  summary.input = chain.input;
  // An empty selection, because each step applies its own below.
  LoadedSound loaded = LoadRunInput(chain, Selection{}, &summary);
  tsyhost::Document& document = *loaded.document;

  PrepareToRun(document, chain);
  // A report is shown as text, or with --json its record goes into its step.
  std::string stepReport;
  // Simpler than the handler of Run: pictures are not offered for steps, and with --json the
  // record is kept for the step that is running.
  tsyhost::SetModalDialogHandler([text, &chain, &stepReport](HWND dialog) {
    if (chain.json) {
      stepReport = DialogRecordJson(tsyhost::CurrentModalDialog());
    } else {
      std::fputs(DialogText(dialog).c_str(), text);
    }
    SendMessage(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  // Takes the handler away before stepReport, which it refers to, is destroyed.
  struct ResetHandler {
    ~ResetHandler() { tsyhost::SetModalDialogHandler({}); }
  } resetHandler;

  summary.before = ShapeOf(document);
  const std::vector<RegionRow> regionsBefore = RegionRows(document);
  std::string stepsJson;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Command& command = *commands[i];
    const RunOptions& step = steps[i];
    uint64_t clipped = 0;
    // Otherwise a step without a report would repeat the one of the step before it.
    stepReport.clear();
    try {
      Selection selection = ParseSelection(step);
      if (!step.from.empty() || !step.to.empty()) {
        // Times are converted with the length and rate the sound has now, as earlier steps may
        // have changed both.
        selection.range = TimeSelection(step, document.length(), document.sampleRate());
      }
      // Replaces the selection that the previous step worked on.
      ApplySelection(document, selection);
      const tsyhost::PresetRequest request = PrepareRequest(step, command, document);
      // Scanned anew for each step, since the step before it may have changed the samples; this
      // way only clipping that this step adds is counted.
      const FullScaleScan fullScale = ScanFullScale(document);
      const EffectCall call = RunAnswering(command, document, request);
      ReportChangedValues(command, call.outcome, request.sets, !request.preset.empty(), false);
      clipped = NewlyClipped(document, fullScale);
    } catch (const Error& e) {
      // Nothing is written: the steps before this one are dropped with it.
      const std::string where = "chain step " + std::to_string(i + 1) + " of " + std::to_string(steps.size());
      const std::string undone = i > 0 ? "; the steps before it were undone" : "";
      // Keeps the status and adds the place: "chain step 2 of 3: ...; the steps before it were
      // undone". An empty message stays empty, because Main prints nothing for it.
      throw Error(e.status(), *e.what() ? where + ": " + e.what() + undone : "");
    }
    // The total is the sum over the steps, so the save at the end is not given a counter.
    summary.clipped += clipped;
    const SoundShape shape = ShapeOf(document);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", static_cast<double>(shape.frames) / shape.rate);
    if (!chain.quiet && !chain.json) {
      std::fprintf(text, "%zu/%zu %s: %u frames (%s), %s\n", i + 1, steps.size(), command.slug.c_str(), shape.frames,
                   seconds, ClipText(clipped).c_str());
    }
    // The report goes in unquoted because it is JSON already; a step without one has no such
    // member.
    stepsJson += std::string(i ? ", " : "") + "{\"command\": " + JsonString(command.slug) +
                 ", \"frames\": " + std::to_string(shape.frames) + ", \"rate\": " + std::to_string(shape.rate) +
                 ", \"clipped\": " + std::to_string(clipped) +
                 (stepReport.empty() ? std::string() : ", \"report\": " + stepReport) + "}";
  }
  summary.after = ShapeOf(document);
  const std::vector<RegionRow> regions = RegionRows(document);
  if (regions != regionsBefore && !chain.json) {
    for (const RegionRow& region : regions)
      std::fprintf(text, "%s\n", RegionLine(region, document.sampleRate()).c_str());
  }
  summary.extraJson = "\"steps\": [" + stepsJson + "], " + RegionsJsonMember(regions, document.sampleRate());
  const SoundFileInfo* source = chain.input.empty() ? nullptr : &loaded.info;
  const OutputFormat format =
      chain.keepFormat && source != nullptr ? KeptFormat(output.format, loaded, summary.inputFormat) : output.format;
  // Reached only when each step succeeded. The result is written even if no step changed the
  // sound.
  if (output.toStdout) {
    WriteToStandardOutput(document, source, format);
  } else {
    SaveSoundFile(document, source, output.path, format);
  }
  summary.output = output.path;
  if (!chain.quiet && !chain.json) std::fprintf(text, "%s\n", SummaryLine(summary).c_str());
  if (chain.json) std::fprintf(text, "%s\n", SummaryJson(summary).c_str());
  return 0;
}

// Declares the options, takes the steps of a chain off the command line, parses the rest and calls
// the chosen subcommand. Errors end here as a message on standard error and an exit status.
int Main(int argc, char** argv) {
  CLI::App app{"Runs the commands of the TSYCFX32 effects module on audio files.", "tsyfx"};
  app.require_subcommand(1);
  // Lets global options such as --module stand after the subcommand as well. Subcommands inherit
  // the setting when they are created, so it has to come before the first add_subcommand.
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

  app.set_version_flag("--version", std::string("tsyfx ") + TSY_VERSION);
  CLI::App* list = app.add_subcommand("list", "List the commands: slug, menu, menu text and description");
  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Show this help, or a command's fields, units, choices and presets");
  help->add_option("CMD", helpTopic, "The command's slug (see 'tsyfx list')");

  ParameterOptions presetOptions;
  std::string saveName;
  CLI::App* presets = app.add_subcommand("presets", "List the built-in and user presets of a command, or save one");
  presets->add_option("CMD", presetOptions.command, "The command's slug (see 'tsyfx list')")->required();
  presets->add_option("--save", saveName, "Save the parameters (--preset, --set) as the user preset NAME")
      ->type_name("NAME")
      ->check(kNotEmpty);
  std::string deleteName;
  presets->add_option("--delete", deleteName, "Delete the user preset NAME")->type_name("NAME")->check(kNotEmpty);
  bool forceSave = false;
  presets->add_flag("--force", forceSave,
                    "With --save: replace a user preset of that name without asking (default: ask on a terminal, "
                    "else keep it)");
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
  run->add_option("--type", runOptions.type, "With -o -: the extension that names the output's format")
      ->type_name("EXT");
  run->add_option("-o,--output", runOptions.output,
                  "Output file; its extension picks the format: " + OutputExtensions() +
                      " (default: CMD.wav, or INPUT-STEM.CMD.EXT for an input, in the current directory)" +
                      (MissingOutputExtensions().empty()
                           ? std::string()
                           : "; not in this build (its libsndfile has no FLAC or Ogg codecs): " +
                                 MissingOutputExtensions()))
      ->type_name("OUTPUT")
      ->check(kNotEmpty);
  AddParameterOptions(run, &runOptions.parameters);
  AddGraphOption(run, &runOptions.parameters);
  AddSelectionOptions(run, &runOptions);
  CLI::Option* yes = run->add_flag("--yes", runOptions.yes, "Answer Yes to the command's questions");
  run->add_flag("--no", runOptions.no, "Answer No to the command's questions (default: ask on a terminal, else No)")
      ->excludes(yes);
  run->add_flag("--keep-format", runOptions.keepFormat,
                "Write the output in the input's sample format (24-bit, float, ...) where its container can hold it");
  run->add_flag("--all", runOptions.all,
                "Searches (find): repeat from where the last event left the cursor, one line per event");
  run->add_option("--labels-in", runOptions.labelsIn,
                  "Read a label file (start<tab>end<tab>name, seconds) into the sound's regions first")
      ->type_name("PATH");
  run->add_option("--labels-out", runOptions.labelsOut, "Write the sound's regions afterwards as a label file")
      ->type_name("PATH");
  run->add_flag("--quiet", runOptions.quiet, "Show no progress bar and no 'wrote' summary line");
  run->add_flag("--json", runOptions.json,
                "Print what the run did (the summary, a report's record, the cursor) as one JSON object");
  run->footer(kStatusHelp);

  RunOptions chainOptions;
  CLI::App* chain = app.add_subcommand(
      "chain", "Run several commands in order on one sound: chain INPUT -o OUTPUT -- CMD [options] -- CMD ...");
  chain->add_option("INPUT", chainOptions.input, "Input sound (default: the built-in sample)");
  chain->add_option("-o,--output", chainOptions.output, "Output file, written when every command succeeded")
      ->type_name("OUTPUT");
  chain->add_option("--type", chainOptions.type, "With -o -: the extension that names the output's format")
      ->type_name("EXT");
  CLI::Option* chainYes = chain->add_flag("--yes", chainOptions.yes, "Answer Yes to the commands' questions");
  chain->add_flag("--no", chainOptions.no, "Answer No to the commands' questions")->excludes(chainYes);
  chain->add_flag("--keep-format", chainOptions.keepFormat, "Write the output in the input's sample format");
  chain->add_flag("--quiet", chainOptions.quiet, "Show no progress and no step or summary lines");
  chain->add_flag("--json", chainOptions.json, "Print the summary and the steps as one JSON object");
  chain->footer(
      "Each command after a -- takes CMD, --preset, --set, --strict, --select, --from, --to, --channel and --cursor,\n"
      "as run does. When one fails or is cancelled, the ones before are undone and nothing is written.\n" +
      std::string(kStatusHelp));
  // The steps of a chain come after its first "--", one per "--".
  std::vector<std::vector<std::string>> chainSteps;
  // The index of the first "--", or argc when there is none.
  const int firstDashes = static_cast<int>(
      std::find_if(argv + 1, argv + argc, [](const char* a) { return std::string(a) == "--"; }) - argv);
  // The word chain has to come before the dashes; for other subcommands "--" keeps the meaning
  // CLI11 gives it.
  if (firstDashes < argc &&
      std::any_of(argv + 1, argv + firstDashes, [](const char* a) { return std::string(a) == "chain"; })) {
    std::vector<std::string> current;
    // Runs one past the last argument so that the final step is stored too; that case is tested
    // first, before argv[i] is read.
    for (int i = firstDashes + 1; i <= argc; ++i) {
      if (i == argc || std::string(argv[i]) == "--") {
        // Two "--" in a row, or one at the end, make no empty step.
        if (!current.empty()) chainSteps.push_back(current);
        current.clear();
      } else {
        current.push_back(argv[i]);
      }
    }
    // The parser sees only what stands before the first "--": of "chain in.wav -o out.wav --
    // reverb -- normalize" it gets the part up to out.wav, and the steps are reverb and normalize.
    argc = firstDashes;
  }

  // The command a subcommand's --help was asked with (run CMD --help).
  std::string helpCommand;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version, but with exit code 0; those are handled further
    // down.
    if (e.get_exit_code() != 0) {
      std::string message = e.what();
      // An unknown subcommand reads as a stray argument to CLI11.
      std::vector<std::string> names;
      // An empty filter returns each declared subcommand, not only those that were used.
      for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
      for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // These options take the next word as their value, which must not be mistaken for a
        // subcommand.
        if (arg == "--module" || arg == "--ini" || arg == "--preset-store") {
          ++i;
          continue;
        }
        if (arg.empty() || arg[0] == '-') continue;
        // Only the first word that is no option is examined. If it names a subcommand, the mistake
        // lies elsewhere and CLI11's own message stays.
        if (std::find(names.begin(), names.end(), arg) == names.end()) {
          message = "unknown subcommand '" + arg + "'" + DidYouMean(arg, names);
        }
        break;
      }
      std::fprintf(stderr, "tsyfx: %s (see 'tsyfx --help')\n", message.c_str());
      return static_cast<int>(ExitStatus::kUsage);
    }
    // Prints the help or version text. If a command was named along with --help, the function goes
    // on, loads the module and adds what is known of that command.
    const int status = app.exit(e);
    if (run->parsed()) helpCommand = runOptions.parameters.command;
    if (params->parsed()) helpCommand = paramOptions.command;
    if (presets->parsed()) helpCommand = presetOptions.command;
    if (helpCommand.empty()) return status;
    std::printf("\n");
  }

  try {
    // The paths are set before the module is loaded, so that they hold from its first call on.
    if (!global.ini.empty()) tsyhost::SetIniPath(global.ini);
    if (!global.presetStore.empty()) tsyhost::SetPresetStorePath(global.presetStore);
    tsyhost::SetMessageSink(PrintMessage);
    tsyhost::SetProgressVisible(false);
    tsyhost::InstallInterruptHandler();
    // This help and that of the subcommands below need no module, so they also work where none can
    // be found.
    if (help->parsed() && helpTopic.empty()) {
      // App::help would show the selected subcommand, help itself.
      std::fputs(app.get_formatter()->make_help(&app, "tsyfx", CLI::AppFormatMode::Normal).c_str(), stdout);
      return 0;
    }
    // help run, help chain, ...: that subcommand's help.
    for (CLI::App* sub : app.get_subcommands({})) {
      // The name of a subcommand is tried first; other topics are looked up as a command of the
      // module further down.
      if (help->parsed() && sub->get_name() == helpTopic) {
        std::fputs(sub->help("tsyfx").c_str(), stdout);
        return 0;
      }
    }
    // What killed runs left in the temp dir goes now.
    tsyhost::RemoveStaleTempFiles();
    const auto module = Module::Load(ModulePath(global));
    // Has to come before the subcommands: after "run CMD --help" run counts as parsed too, and the
    // command would be started.
    if (!helpCommand.empty()) return Finished(CommandHelp(*module, helpCommand));
    if (help->parsed()) return Finished(CommandHelp(*module, helpTopic));
    if (list->parsed()) return Finished(List(*module));
    if (presets->parsed()) return Finished(Presets(*module, presetOptions, saveName, deleteName, forceSave));
    if (params->parsed()) return Finished(Params(*module, paramOptions, paramInput));
    if (chain->parsed()) return Finished(Chain(*module, chainOptions, chainSteps));
    // One subcommand is required and the others were handled above, so this is run.
    return Finished(Run(*module, runOptions));
  } catch (const Error& e) {
    // An error may carry only a status, and then nothing is printed.
    if (*e.what() != '\0') std::fprintf(stderr, "tsyfx: %s\n", e.what());
    return static_cast<int>(e.status());
  } catch (const std::exception& e) {
    // Exceptions from the libraries carry no status of their own and end as a failed command.
    std::fprintf(stderr, "tsyfx: %s\n", e.what());
    return static_cast<int>(ExitStatus::kFailed);
  }
}

}  // namespace
}  // namespace tsyfx

int main(int argc, char** argv) { return tsyfx::Main(argc, argv); }
