// What one command adds to the module's resources, as one row: its dialog
// template, the field table of its parameter block and the string that
// describes it. The directory's separate lists are derived from the rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "frame/host/resources.h"

struct CommandResources {
  rsrc::DialogTemplate dialog;
  rsrc::FieldTable fields;
  rsrc::StringEntry description;
};

// The rows' dialog templates, in row order.
template <size_t N>
constexpr std::array<rsrc::DialogTemplate, N> CommandDialogs(const CommandResources (&rows)[N]) {
  std::array<rsrc::DialogTemplate, N> dialogs{};
  for (size_t i = 0; i < N; ++i) dialogs[i] = rows[i].dialog;
  return dialogs;
}

// The rows' field tables, in row order; each must describe its row's dialog.
template <size_t N>
constexpr std::array<rsrc::FieldTable, N> CommandFieldTables(const CommandResources (&rows)[N]) {
  std::array<rsrc::FieldTable, N> tables{};
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].fields.dialogId != rows[i].dialog.id) throw "a field table of another dialog";
    tables[i] = rows[i].fields;
  }
  return tables;
}

// The string table: the module's title and the rows' descriptions, by id.
template <size_t N>
constexpr std::array<rsrc::StringEntry, N + 1> ModuleStrings(rsrc::StringEntry title,
                                                             const CommandResources (&rows)[N]) {
  std::array<rsrc::StringEntry, N + 1> strings{};
  strings[0] = title;
  for (size_t i = 0; i < N; ++i) strings[i + 1] = rows[i].description;
  std::sort(strings.begin(), strings.end(),
            [](const rsrc::StringEntry& a, const rsrc::StringEntry& b) { return a.id < b.id; });
  for (size_t i = 1; i <= N; ++i) {
    if (strings[i].id == strings[i - 1].id) throw "two strings of one id";
  }
  return strings;
}
