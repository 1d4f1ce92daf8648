// Helpers for the per-effect field tables of the resources: the fields of a
// parameter block in block order, as the command line and the preset store
// read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/host/resources.h"

// 32-bit words described by the rows; a block's table must cover it exactly.
template <size_t N>
constexpr uint32_t FieldTableWords(const rsrc::FieldInfo (&fields)[N]) {
  uint32_t words = 0;
  for (const rsrc::FieldInfo& field : fields) {
    switch (field.kind) {
      case rsrc::FieldKind::Signed:
      case rsrc::FieldKind::Unsigned:
        words += 1;
        break;
      case rsrc::FieldKind::Array:
        words += field.count;
        break;
      case rsrc::FieldKind::Points:
        words += 1 + 2 * field.count;
        break;
      case rsrc::FieldKind::Double:
        words += 2;
        break;
      case rsrc::FieldKind::Pointer:
        words += sizeof(void*) / 4;
        break;
    }
  }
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
