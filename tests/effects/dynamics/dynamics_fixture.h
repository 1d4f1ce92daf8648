// Small sounds for the dynamics tests, on the shared module test helpers:
// a sound of given samples with its whole range selected, and its samples
// or one channel read back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/document.h"
#include "tests/support/module_support.h"

namespace dynamics_test {

// Mono sounds have channel 0 chosen, stereo sounds both channels.
inline std::unique_ptr<tsyhost::Document> MakeSound(uint32_t rate, uint32_t channels,
                                                    const std::vector<int16_t>& interleaved) {
  auto doc = tsytest::MakeDocument(interleaved, channels, rate);
  if (doc != nullptr) doc->SetChannelSelect(channels == 2 ? 2 : 0);
  return doc;
}

inline std::vector<int16_t> Samples(tsyhost::Document& doc) { return tsytest::ReadAll(doc); }

// Two channels from two lists of the same length.
inline std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

inline std::vector<int16_t> Channel(tsyhost::Document& doc, uint32_t channel) {
  const std::vector<int16_t> all = Samples(doc);
  std::vector<int16_t> out;
  for (size_t i = channel; i < all.size(); i += doc.channels()) out.push_back(all[i]);
  return out;
}

inline std::vector<int16_t> Constant(size_t n, int16_t value) { return std::vector<int16_t>(n, value); }

inline std::vector<int16_t> Concat(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace dynamics_test
