// Built-in presets: a static table of rows {name or none, values in block
// order}; row 0 has no name and holds the defaults.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "frame/records.h"

template <typename Params>
struct PresetRow {
  const char* name;  // nullptr: the defaults row
  Params values;
};

template <typename Params>
using PresetTable = std::span<const PresetRow<Params>>;

// Loads preset k into block, copying its name, when it has one, into the
// preset dialog's name buffer. Answers 1, or 0 with nothing changed when k
// is past the table.
template <typename Params>
int32_t LoadPreset(PresetTable<Params> presets, uint32_t k, Params* block, PresetDialogBlock* dialog) {
  if (k >= presets.size()) return 0;
  const PresetRow<Params>& row = presets[k];
  if (row.name != nullptr && dialog != nullptr) {
    std::strncpy(dialog->presetName, row.name, sizeof(dialog->presetName) - 1);
    dialog->presetName[sizeof(dialog->presetName) - 1] = '\0';
  }
  *block = row.values;
  return 1;
}
