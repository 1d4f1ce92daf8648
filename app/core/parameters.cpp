/*
 * Checks what the user asked for before a command runs, and afterwards reports where the dialog
 * settled on something else. ResolveParameters asks the command's dialog for its presets, checks
 * the preset name and rewrites field names and values into the form the dialog takes.
 * ChangedValues compares the requested block with the one the dialog used, word by word, and
 * ReportChangedValues prints the differences and can turn them into an error. The field table of
 * the dialog links both halves: it gives the names, units, choices and block layout.
 */
#include "app/core/parameters.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "app/core/effect_run.h"
#include "app/core/error.h"
#include "app/core/suggest.h"
#include "app/core/units.h"
#include "frame/field_table.h"

namespace tsyfx {
namespace {

// A null table name matches nothing, so rows without a name need no separate check by callers.
bool SameName(const std::string& a, const char* b) { return b != nullptr && strcasecmp(a.c_str(), b) == 0; }

bool WasSet(const FieldSets& sets, const char* name) {
  for (const auto& set : sets) {
    if (SameName(set.first, name)) return true;
  }
  return false;
}

// The same word reads differently by kind: 0xFFFFFFFF is 4294967295 for an Unsigned field and -1
// otherwise. Widening to 64 bits lets both be compared and clamped without wrapping.
int64_t WordValue(const rsrc::FieldInfo& field, uint32_t word) {
  return field.kind == rsrc::FieldKind::Unsigned ? int64_t{word} : int64_t{static_cast<int32_t>(word)};
}

// A value as the change lines show it: in natural units where the field has
// them, else the number with the block's unit.
std::string Shown(const rsrc::FieldInfo& field, int64_t value) {
  const std::string natural = NaturalText(field, value);
  if (!natural.empty()) return natural;
  const std::string unit = field.unit != nullptr ? field.unit : "";
  // These units describe the kind of number and would read oddly after it, so 1 with the unit
  // "flag" is shown as "1", while 50 with "ms" and no natural text is "50 ms".
  const bool word = unit.empty() || unit == "flag" || unit == "id" || unit == "index" || unit == "mode" ||
                    unit == "type" || unit == "choice" || unit == "0/1" || unit == "count";
  return std::to_string(value) + (word ? "" : " " + unit);
}

// A field's value as `params` writes it (arrays as comma lists, points as
// x:y pairs).
std::string FieldText(const tsyhost::PresetOutcome& outcome, const std::vector<uint32_t>& block, const char* name) {
  for (const FieldValue& field : DescribeBlock(outcome.instance, outcome.dialogId, block)) {
    if (field.name == name) return field.value;
  }
  return {};
}

// Expects asked and used to differ, as equal values would fall through to the "below the smallest"
// text. A field with named choices is not treated as a range: the asked value either has no name,
// and the choices are listed, or it has one and the dialog changed it anyway.
std::string ChangeLine(const rsrc::FieldInfo& field, int64_t asked, int64_t used) {
  const std::string name = field.name;
  if (field.choiceName != nullptr) {
    const auto askedName = ChoiceName(field, asked);
    const std::string usedText =
        std::to_string(used) + (ChoiceName(field, used) ? " (" + *ChoiceName(field, used) + ")" : "");
    if (!askedName) {
      std::string list;
      for (const auto& [value, choice] : Choices(field))
        list += (list.empty() ? "" : ", ") + std::to_string(value) + " " + choice;
      return name + " " + std::to_string(asked) + " is not one of its choices (" + list + "); using " + usedText;
    }
    return name + " " + std::to_string(asked) + " (" + *askedName + ") was changed by the dialog; using " + usedText;
  }
  const std::string usedText = Shown(field, used);
  // The limit is inferred from the direction of the change: asked 500 and used 300 means 300 is
  // reported as the largest allowed.
  if (used < asked)
    return name + " " + Shown(field, asked) + " is above the largest allowed, " + usedText + "; using " + usedText;
  return name + " " + Shown(field, asked) + " is below the smallest allowed, " + usedText + "; using " + usedText;
}

}  // namespace

namespace {

// A preset the dialog will find: a built-in name or index, or a user preset,
// names without regard to case.
void CheckPreset(const Command& command, const std::string& preset, const tsyhost::PresetOutcome& listed) {
  // Returns quietly for an acceptable preset and throws otherwise; an empty name means no preset
  // was asked for.
  if (preset.empty()) return;
  std::vector<std::string> names;
  for (const auto& name : listed.builtinPresets) {
    // Built-ins without a name are left out of the name search and the suggestions, but they still
    // count in the index check below.
    if (!name.empty()) names.push_back(name);
  }
  names.insert(names.end(), listed.userPresets.begin(), listed.userPresets.end());
  for (const auto& name : names) {
    if (SameName(preset, name.c_str())) return;
  }
  // The length limit keeps stoul from throwing on a number too large for it. Indexes start at 0,
  // so with 12 built-ins "11" is accepted and "12" is not. Names are tried first, so a preset
  // whose name is a number is found by name.
  if (preset.find_first_not_of("0123456789") == std::string::npos && preset.size() < 6 &&
      std::stoul(preset) < listed.builtinPresets.size()) {
    return;
  }
  throw Error(ExitStatus::kUsage, command.slug + ": unknown preset '" + preset + "'" + DidYouMean(preset, names) + "");
}

FieldSets ResolveSets(const rsrc::FieldTable* table, const FieldSets& sets) {
  // Without a table there is nothing to check against, so the names and values go to the dialog as
  // they were typed.
  if (table == nullptr) return sets;
  FieldSets resolved;
  for (const auto& [name, value] : sets) {
    const rsrc::FieldInfo* field = nullptr;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < table->fieldCount; ++i) {
      const rsrc::FieldInfo& row = table->fields[i];
      if (row.name == nullptr) continue;
      names.push_back(row.name);
      // The loop does not stop at a match, because names must hold every field for the error
      // message if nothing matches.
      if (SameName(name, row.name)) field = &row;
    }
    // Read-outs are searched only when no field matched, so a field wins over a read-out of the
    // same name. A read-out without a setting cannot be set and is not offered.
    for (uint32_t i = 0; field == nullptr && table->readouts != nullptr && i < table->readoutCount; ++i) {
      const rsrc::ReadoutInfo& readout = table->readouts[i];
      if (readout.setting == nullptr || readout.name == nullptr) continue;
      names.push_back(readout.name);
      if (SameName(name, readout.name)) field = readout.setting;
    }
    if (field == nullptr) {
      std::string list;
      for (const auto& known : names) list += (list.empty() ? "" : ", ") + known;
      throw Error(ExitStatus::kUsage,
                  "unknown field '" + name + "'" + DidYouMean(name, names) + " (fields: " + list + ")");
    }
    // Passes on the table's spelling of the name, and for a read-out the name of its setting, with
    // the value converted by BlockValueText.
    resolved.emplace_back(field->name, BlockValueText(*field, value));
  }
  return resolved;
}

}  // namespace

FieldSets ResolveParameters(const std::string& preset, const FieldSets& sets, const Command& command,
                            tsyhost::Document& document) {
  // With nothing to check, the extra call into the module that ListPresets makes is avoided.
  if (preset.empty() && sets.empty()) return sets;
  const tsyhost::PresetOutcome listed = ListPresets(command, document);
  if (!listed.opened) return sets;  // the command says it has no parameters
  CheckPreset(command, preset, listed);
  return ResolveSets(tsyhost::FindFieldTable(listed.instance, listed.dialogId), sets);
}

// Returns one line of text per change, and none when there is no table or the two blocks cannot be
// compared. The preset flag tells that a preset was asked for, which makes each field count as
// requested and not just those in sets.
std::vector<std::string> ChangedValues(const tsyhost::PresetOutcome& outcome, const FieldSets& sets, bool preset) {
  std::vector<std::string> lines;
  const rsrc::FieldTable* table = tsyhost::FindFieldTable(outcome.instance, outcome.dialogId);
  // Read-outs moved after the fields reshape the block; the dialog's own
  // changes are those it made before.
  const std::vector<uint32_t>& used = outcome.beforeMoves.empty() ? outcome.block : outcome.beforeMoves;
  // Blocks of different length would pair up unrelated words, so no comparison is tried.
  if (table == nullptr || outcome.requested.size() != used.size()) return lines;
  size_t offset = 0;
  for (uint32_t i = 0; i < table->fieldCount; ++i) {
    const rsrc::FieldInfo& field = table->fields[i];
    const size_t words = FieldWords(field);
    // Guards the word accesses below against a table that describes more than the block holds.
    if (offset + words > used.size()) break;
    const bool asked = preset || WasSet(sets, field.name);
    bool differs = false;
    for (size_t k = 0; k < words; ++k) differs |= outcome.requested[offset + k] != used[offset + k];
    if (asked && differs) {
      // These kinds fit in one word and can be compared as numbers; arrays, point lists and the
      // other kinds are shown as whole texts through DescribeBlock.
      if (field.kind == rsrc::FieldKind::Signed || field.kind == rsrc::FieldKind::Unsigned) {
        lines.push_back(
            ChangeLine(field, WordValue(field, outcome.requested[offset]), WordValue(field, used[offset])));
      } else {
        lines.push_back(std::string(field.name) + " " + FieldText(outcome, outcome.requested, field.name) +
                        " was changed by the dialog; using " + FieldText(outcome, used, field.name));
      }
    }
    // Advances for unreported fields too, or the later fields would be compared at the wrong
    // place.
    offset += words;
  }
  // Read-outs set through their trackbars: the trackbar's range, and the
  // value the dialog then reads back off the block.
  for (const auto& move : outcome.readoutMoves) {
    const rsrc::FieldInfo* setting = nullptr;
    for (uint32_t i = 0; table->readouts != nullptr && i < table->readoutCount; ++i) {
      if (table->readouts[i].name != nullptr && move.name == table->readouts[i].name) setting = table->readouts[i].setting;
    }
    // A move whose read-out has no setting in the table has no units to show it in, and one that
    // ended where it was asked to has nothing to tell.
    if (setting == nullptr || move.asked == move.used) continue;
    // One move can give two lines. With a range of 0 to 100, asking for 150 reports the limit 100;
    // if the dialog then reads back 98, a second line tells of 100 becoming 98. If it reads back
    // 100, the first line is enough.
    if (move.asked < move.min || move.asked > move.max) {
      lines.push_back(ChangeLine(*setting, move.asked, std::clamp(move.asked, move.min, move.max)));
      if (std::clamp(move.asked, move.min, move.max) == move.used) continue;
    }
    lines.push_back(move.name + " " + Shown(*setting, std::clamp(move.asked, move.min, move.max)) +
                    " was read back off the curve as " + Shown(*setting, move.used) + "; using " +
                    Shown(*setting, move.used));
  }
  return lines;
}

void ReportChangedValues(const Command& command, const tsyhost::PresetOutcome& outcome, const FieldSets& sets,
                         bool preset, bool strict) {
  const std::vector<std::string> lines = ChangedValues(outcome, sets, preset);
  // The lines go out before the strict check, so the user sees which values changed and not just
  // how many. They go to stderr, which keeps stdout free for the command's own output.
  for (const std::string& line : lines) std::fprintf(stderr, "tsyfx: %s: %s\n", command.slug.c_str(), line.c_str());
  if (strict && !lines.empty()) {
    // The message promises that nothing was processed, so a strict check belongs before the real
    // run, on the outcome of a capture.
    throw Error(ExitStatus::kUsage, command.slug + ": --strict: the dialog changed " + std::to_string(lines.size()) +
                                        (lines.size() == 1 ? " value" : " values") + "; nothing was processed");
  }
}

}  // namespace tsyfx
