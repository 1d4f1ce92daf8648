// Small sounds for the delay and reverb tests: made from given samples,
// processed in place, read back as vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/document.h"

namespace delaytest {

// A sound of frames interleaved samples; channelSelect 2 on stereo sounds
// unless given.
inline std::unique_ptr<tsyhost::Document> MakeSound(uint32_t rate, uint32_t channels,
                                                    const std::vector<int16_t>& samples, int32_t channelSelect = -1) {
  std::string error;
  tsyhost::DocumentFormat format;
  format.sampleRate = rate;
  format.channels = channels;
  auto doc = tsyhost::Document::Create(format, &error);
  EXPECT_TRUE(doc) << error;
  if (!doc) return doc;
  EXPECT_TRUE(doc->AppendFrames(samples.data(), static_cast<uint32_t>(samples.size() / channels), &error)) << error;
  doc->SelectAll();
  doc->SetChannelSelect(channelSelect >= 0 ? channelSelect : (channels == 2 ? 2 : 0));
  return doc;
}

// frames of silence with value at frame at (every channel when both is true).
inline std::vector<int16_t> Impulse(uint32_t frames, uint32_t channels, uint32_t at, int16_t value,
                                    bool everyChannel = true) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels, 0);
  for (uint32_t c = 0; c < channels; ++c)
    if (everyChannel || c == 0) s[static_cast<size_t>(at) * channels + c] = value;
  return s;
}

inline std::vector<int16_t> Samples(tsyhost::Document& doc) {
  std::vector<int16_t> s(static_cast<size_t>(doc.length()) * doc.channels());
  EXPECT_TRUE(doc.ReadFrames(0, doc.length(), s.data()));
  return s;
}

// One channel of an interleaved vector.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& s, uint32_t channels, uint32_t c) {
  std::vector<int16_t> out;
  for (size_t i = c; i < s.size(); i += channels) out.push_back(s[i]);
  return out;
}

}  // namespace delaytest
