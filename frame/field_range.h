// The range of a parameter field, named once in the command's params header
// and used by both its validator's clamp and its dialog control, so that
// the two cannot disagree.
#pragma once

#include <cstdint>

struct FieldRange {
  int32_t min;
  int32_t max;
};
