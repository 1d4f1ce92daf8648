// The effect table's rows of the commands that take a parameter block
// through a preset dialog: every row but those of the commands without
// parameters (Statistics shows a report). The suites over the commands'
// parameters run on these rows rather than skip the others.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "frame/effect_table.h"
#include "tools/statistics/statistics.h"

namespace tsytest {

inline constexpr EffectProcFn kCommandsWithoutParameters[] = {StatisticsProc};

inline bool TakesParameters(uint32_t row) {
  return std::find(std::begin(kCommandsWithoutParameters), std::end(kCommandsWithoutParameters),
                   EffectTable[row].entry) == std::end(kCommandsWithoutParameters);
}

inline std::vector<uint32_t> ParameterRows() {
  std::vector<uint32_t> rows;
  for (uint32_t row = 0; row < kEffectCount; ++row) {
    if (TakesParameters(row)) rows.push_back(row);
  }
  return rows;
}

inline std::vector<uint32_t> RowsWithoutParameters() {
  std::vector<uint32_t> rows;
  for (uint32_t row = 0; row < kEffectCount; ++row) {
    if (!TakesParameters(row)) rows.push_back(row);
  }
  return rows;
}

}  // namespace tsytest
