// Helpers for the per-effect field tables of the resources: the fields of a
// parameter block in block order, as the command line and the preset store
// read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "frame/field_range.h"
#include "frame/host/resources.h"

// 32-bit words of one row.
constexpr uint32_t FieldWords(const rsrc::FieldInfo& field) {
  switch (field.kind) {
    case rsrc::FieldKind::Signed:
    case rsrc::FieldKind::Unsigned:
      return 1;
    case rsrc::FieldKind::Array:
      return field.count;
    case rsrc::FieldKind::Points:
      return 1 + 2 * field.count;
    case rsrc::FieldKind::Double:
      return 2;
    case rsrc::FieldKind::Pointer:
      return sizeof(void*) / 4;
  }
  return 0;
}

// 32-bit words described by the rows; a block's table must cover it exactly.
template <size_t N>
constexpr uint32_t FieldTableWords(const rsrc::FieldInfo (&fields)[N]) {
  uint32_t words = 0;
  for (const rsrc::FieldInfo& field : fields) words += FieldWords(field);
  return words;
}

template <size_t N>
constexpr rsrc::FieldTable MakeFieldTable(uint32_t dialogId, const rsrc::FieldInfo (&fields)[N]) {
  return {dialogId, fields, static_cast<uint32_t>(N)};
}

// A table whose dialog also shows values read off the block.
template <size_t N, size_t R>
constexpr rsrc::FieldTable MakeFieldTable(uint32_t dialogId, const rsrc::FieldInfo (&fields)[N],
                                          const rsrc::ReadoutInfo (&readouts)[R]) {
  return {dialogId, fields, static_cast<uint32_t>(N), readouts, static_cast<uint32_t>(R)};
}

// A choice field's names from a list of names of the values First,
// First + 1, ...; the labels may hold the dialog's '&' accelerator marks.
template <const auto& Names, int32_t First = 0>
const char* ChoiceFromList(int32_t value) {
  const int64_t index = int64_t{value} - First;
  if (index < 0 || index >= static_cast<int64_t>(std::size(Names))) return nullptr;
  return Names[index];
}

// A choice field's names from a table of rows with a name member.
template <const auto& Rows, int32_t First = 0>
const char* ChoiceFromRows(int32_t value) {
  const int64_t index = int64_t{value} - First;
  if (index < 0 || index >= static_cast<int64_t>(std::size(Rows))) return nullptr;
  return Rows[index].name;
}
