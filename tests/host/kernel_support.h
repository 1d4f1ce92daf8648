// Fixtures of the kernel tests: a temp directory per test and sounds filled
// with a known pattern.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/document.h"

namespace kerneltest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tsy-kernel-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Files left in the directory (the temp file and the undo directory).
  size_t EntryCount() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      (void)entry;
      ++n;
    }
    return n;
  }

 private:
  std::string path_;
};

// A value for every (frame, channel) that differs from its neighbours.
inline int16_t Pattern(uint32_t frame, uint32_t channel) {
  uint32_t x = frame * 2654435761u + channel * 40503u + 12345u;
  x ^= x >> 15;
  return static_cast<int16_t>(x & 0xFFFF);
}

inline std::vector<int16_t> PatternFrames(uint32_t frames, uint32_t channels) {
  std::vector<int16_t> data(size_t{frames} * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) data[size_t{f} * channels + c] = Pattern(f, c);
  }
  return data;
}

inline std::unique_ptr<tsyhost::Document> MakeSound(const TempDir& dir, uint32_t channels, uint32_t frames,
                                                    uint32_t rate = 44100) {
  tsyhost::DocumentFormat format;
  format.channels = channels;
  format.sampleRate = rate;
  std::string error;
  auto doc = tsyhost::Document::Create(format, &error, dir.path());
  EXPECT_NE(doc, nullptr) << error;
  if (doc == nullptr) return doc;
  const std::vector<int16_t> data = PatternFrames(frames, channels);
  EXPECT_TRUE(doc->AppendFrames(data.data(), frames, &error)) << error;
  return doc;
}

inline std::vector<int16_t> AllFrames(tsyhost::Document& doc) {
  std::vector<int16_t> data(size_t{doc.length()} * doc.channels());
  EXPECT_TRUE(doc.ReadFrames(0, doc.length(), data.data()));
  return data;
}

// A progress callback that records its calls and cancels from a given call on.
struct ProgressLog {
  std::vector<std::pair<int32_t, uint32_t>> calls;
  size_t cancelAt = 0;  // 1-based call index that answers 0; 0 never
};
inline ProgressLog* g_progress = nullptr;
inline int32_t RecordProgress(int32_t code, uint32_t value) {
  g_progress->calls.emplace_back(code, value);
  return g_progress->cancelAt != 0 && g_progress->calls.size() >= g_progress->cancelAt ? 0 : 1;
}

}  // namespace kerneltest
