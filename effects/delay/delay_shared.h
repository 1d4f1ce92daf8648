// Small pieces shared by the delay and reverb routines: their progress rule
// and the conversion of a computed value into a 16-bit sample.
#pragma once

#include <cmath>
#include <cstdint>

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

// Rounded half away from zero and limited to the 16-bit range.
inline int16_t RoundToSample(double value) {
  const double r = std::round(value);
  if (r >= 32767.0) return 32767;
  if (r <= -32768.0) return -32768;
  return static_cast<int16_t>(r);
}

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
