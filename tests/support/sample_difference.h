// Sample-for-sample comparison of a result with a reference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tsytest {

// Empty when got equals expected sample for sample; otherwise how they
// differ: the lengths, or how many samples differ, the first of them and
// the largest difference.
inline std::string SampleDifference(const std::vector<int16_t>& got, const std::vector<int16_t>& expected) {
  if (got.size() != expected.size()) {
    return std::to_string(got.size()) + " samples, expected " + std::to_string(expected.size());
  }
  size_t differing = 0;
  size_t first = 0;
  int worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == expected[i]) continue;
    if (differing++ == 0) first = i;
    worst = std::max(worst, std::abs(got[i] - expected[i]));
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " of " + std::to_string(got.size()) + " samples differ, the first at " +
         std::to_string(first) + " (" + std::to_string(got[first]) + ", expected " + std::to_string(expected[first]) +
         "), by up to " + std::to_string(worst);
}

}  // namespace tsytest
