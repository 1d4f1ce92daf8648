// The parameter block as the command line asks for it: field names checked
// against the command's field table, values in natural units turned into the
// block's own, and the values the dialog changed from what was asked told
// one line each.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/core/module.h"
#include "host/document.h"
#include "host/session.h"

namespace tsyfx {

using FieldSets = std::vector<std::pair<std::string, std::string>>;

// The sets with field names as the command's field table writes them and
// values in the block's units (see BlockValueText). When a preset or sets
// are given, the dialog is opened once first, without running the command,
// to learn its field table and presets. Throws Error (kUsage) for an unknown
// preset or field, with the nearest name, or a value BlockValueText refuses.
// A command without a table gets the sets as they are.
FieldSets ResolveParameters(const std::string& preset, const FieldSets& sets, const Command& command,
                            tsyhost::Document& document);

// One line per field whose accepted value differs from the one the preset
// or --set gave ("newRate 96000 Hz is above the largest allowed, 60000 Hz;
// using 60000 Hz"). Only fields that were set, or every field when a preset
// was named.
std::vector<std::string> ChangedValues(const tsyhost::PresetOutcome& outcome, const FieldSets& sets, bool preset);

// Prints ChangedValues on standard error as "tsyfx: SLUG: LINE"; with strict
// a change is an Error (kUsage) after the lines.
void ReportChangedValues(const Command& command, const tsyhost::PresetOutcome& outcome, const FieldSets& sets,
                         bool preset, bool strict);

}  // namespace tsyfx
