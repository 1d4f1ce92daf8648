// Small pieces shared by the delay and reverb routines: their progress rule,
// their conversion of a computed value into a 16-bit sample and their
// sample-window access.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "frame/dsp.h"
#include "frame/protocol.h"

// The progress rule of the delay and reverb routines: a counter that starts
// at 1000 and is tested before it is incremented; once it has passed 1000
// it is reset and the frames done so far are reported.
class DelayProgress {
 public:
  // done: frames processed before the current one. False when the user
  // cancelled.
  bool Step(uint32_t done) {
    if (count_ > 1000) {
      count_ = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, done, 1) == 0) return false;
    }
    ++count_;
    return true;
  }

 private:
  uint32_t count_ = 1000;
};

// The samples of frames first .. first + frames - 1 (every channel,
// interleaved) in the host's sample window, or null when the window does
// not hold all of them. Inside the window a sample is read and written in
// place, as ReadSample and WriteSample do; a caller that writes there sets
// cacheDirty.
inline int16_t* WindowFrames(SoundData* sound, uint32_t first, uint32_t frames) {
  if (frames == 0 || sound->cacheData == nullptr) return nullptr;
  const uint64_t begin = static_cast<uint64_t>(first) * sound->channels * 2;
  const uint64_t last = ((static_cast<uint64_t>(first) + frames) * sound->channels - 1) * 2;
  if (begin < sound->cacheFirst || last > sound->cacheLast) return nullptr;
  return sound->cacheData + (begin - sound->cacheFirst) / 2;
}

using dsp::RoundToSample;

// A global-heap block of count elements, zero-filled; null when there is
// not enough memory. Released with FreeDelayBlock.
template <typename T>
T* AllocDelayBlock(HGLOBAL* handle, uint64_t count) {
  *handle = nullptr;
  if (count == 0 || count > (uint64_t{1} << 31) / sizeof(T)) return nullptr;
  *handle = GlobalAlloc(GHND, static_cast<size_t>(count * sizeof(T)));
  if (*handle == nullptr) return nullptr;
  T* data = static_cast<T*>(GlobalLock(*handle));
  if (data == nullptr) {
    GlobalFree(*handle);
    *handle = nullptr;
  }
  return data;
}

inline void FreeDelayBlock(HGLOBAL* handle) {
  if (*handle == nullptr) return;
  GlobalUnlock(*handle);
  GlobalFree(*handle);
  *handle = nullptr;
}
