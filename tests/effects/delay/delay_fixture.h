// Small sounds for the delay and reverb tests: made from given samples,
// processed in place, read back as vectors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/document.h"
#include "tests/support/module_support.h"

namespace delaytest {

// A sound of the interleaved samples, all selected; channelSelect 2 on
// stereo sounds unless given.
inline std::unique_ptr<tsyhost::Document> MakeSound(uint32_t rate, uint32_t channels,
                                                    const std::vector<int16_t>& samples, int32_t channelSelect = -1) {
  auto doc = tsytest::MakeDocument(samples, channels, rate);
  if (doc) doc->SetChannelSelect(channelSelect >= 0 ? channelSelect : (channels == 2 ? 2 : 0));
  return doc;
}

// frames of silence with value at frame at, on every channel or only the
// first.
inline std::vector<int16_t> Impulse(uint32_t frames, uint32_t channels, uint32_t at, int16_t value,
                                    bool everyChannel = true) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels, 0);
  for (uint32_t c = 0; c < channels; ++c)
    if (everyChannel || c == 0) s[static_cast<size_t>(at) * channels + c] = value;
  return s;
}

inline std::vector<int16_t> Samples(tsyhost::Document& doc) { return tsytest::ReadAll(doc); }

// One channel of an interleaved vector.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& s, uint32_t channels, uint32_t c) {
  std::vector<int16_t> out;
  for (size_t i = c; i < s.size(); i += channels) out.push_back(s[i]);
  return out;
}

}  // namespace delaytest
