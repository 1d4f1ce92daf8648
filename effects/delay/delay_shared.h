// Small pieces shared by the delay and reverb routines: their host-memory
// blocks and the conversion of a computed value into a 16-bit sample.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "frame/dsp.h"
#include "frame/host_block.h"
#include "frame/protocol.h"

using dsp::RoundToSample;

// A block of count elements of host memory, zero-filled; empty when count
// is 0 or above 2 GB, or when there is not enough memory.
template <typename T>
HostBlock DelayBlock(uint64_t count) {
  if (count == 0 || count > (uint64_t{1} << 31) / sizeof(T)) return HostBlock();
  return HostBlock::Allocate(static_cast<size_t>(count * sizeof(T)));
}
