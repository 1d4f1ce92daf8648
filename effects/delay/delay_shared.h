// Small pieces shared by the delay and reverb routines: their progress rule
// and the conversion of a computed value into a 16-bit sample.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "frame/dsp.h"
#include "frame/host_block.h"
#include "frame/protocol.h"

// The delay and reverb routines' progress rule (see FrameProgress).
using DelayProgress = FrameProgress;

using dsp::RoundToSample;

// A block of count elements of host memory, zero-filled; empty when count
// is 0 or above 2 GB, or when there is not enough memory.
template <typename T>
HostBlock DelayBlock(uint64_t count) {
  if (count == 0 || count > (uint64_t{1} << 31) / sizeof(T)) return HostBlock();
  return HostBlock::Allocate(static_cast<size_t>(count * sizeof(T)));
}

// The same block by hand, null when DelayBlock would be empty. Released
// with FreeDelayBlock.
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
