// Small sounds for the dynamics tests: a document filled with given
// samples, its whole range selected, and the samples read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/document.h"

namespace dynamics_test {

inline std::unique_ptr<tsyhost::Document> MakeSound(uint32_t rate, uint32_t channels,
                                                    const std::vector<int16_t>& interleaved) {
  std::string error;
  tsyhost::DocumentFormat format;
  format.sampleRate = rate;
  format.channels = channels;
  auto doc = tsyhost::Document::Create(format, &error);
  EXPECT_NE(doc, nullptr) << error;
  if (doc == nullptr) return doc;
  EXPECT_TRUE(doc->AppendFrames(interleaved.data(), static_cast<uint32_t>(interleaved.size() / channels), &error))
      << error;
  doc->SelectAll();
  doc->SetChannelSelect(channels == 2 ? 2 : 0);
  return doc;
}

// Two channels from two lists of the same length.
inline std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

inline std::vector<int16_t> Samples(tsyhost::Document& doc) {
  std::vector<int16_t> out(static_cast<size_t>(doc.length()) * doc.channels());
  EXPECT_TRUE(doc.ReadFrames(0, doc.length(), out.data()));
  return out;
}

// One channel of the document.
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
