// The range of a parameter field, named once in the command's params header
// and used by its field row (from which a host shows it), its validator's
// clamp and its dialog control, so that none of them can disagree.
#pragma once

#include <cstdint>

struct FieldRange {
  int32_t min;
  int32_t max;
};

// A switch: 0 off, 1 on.
inline constexpr FieldRange kFlagRange = {0, 1};
