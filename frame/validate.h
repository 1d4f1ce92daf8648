// Clamp helpers of the validators. A validator calls them field by field in
// the order its effect gives; the helper's name says how the field is
// compared, whatever type the block declares it with.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/field_range.h"

// The 32-bit words of a parameter block.
template <typename T>
concept BlockWord = std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>;

// Below lo becomes lo, else above hi becomes hi; compared as signed.
template <BlockWord T>
void ClampSigned(T& field, int32_t lo, int32_t hi) {
  const auto value = static_cast<int32_t>(field);
  if (value < lo) {
    field = static_cast<T>(lo);
  } else if (value > hi) {
    field = static_cast<T>(hi);
  }
}

// The same with an unsigned comparison: a negative word is a huge value and
// ends at hi.
template <BlockWord T>
void ClampUnsigned(T& field, uint32_t lo, uint32_t hi) {
  const auto value = static_cast<uint32_t>(field);
  if (value < lo) {
    field = static_cast<T>(lo);
  } else if (value > hi) {
    field = static_cast<T>(hi);
  }
}

// The same over a field's named range.
template <BlockWord T>
void ClampSigned(T& field, FieldRange range) {
  ClampSigned(field, range.min, range.max);
}
template <BlockWord T>
void ClampUnsigned(T& field, FieldRange range) {
  ClampUnsigned(field, static_cast<uint32_t>(range.min), static_cast<uint32_t>(range.max));
}
