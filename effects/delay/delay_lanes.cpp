// The transfer of a block of frames between the host's sample window and
// per-channel arrays, four frames at a time where the vector unit allows.
#include "effects/delay/delay_lanes.h"

#include <cstdint>
#include <cstring>

#include "frame/vector_clones.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// Splits interleaved 16-bit frames into scaled doubles and puts finished samples back, in the
// layout that both and channels select. Whole stereo frames and mono have a fast path; one channel
// picked out of several goes through the scalar loop alone. That loop also takes what the fast
// path leaves over, starting from the same j, so no frame is done twice.
TSY_VECTOR_CLONES void ReadFrames(const int16_t* __restrict window, uint32_t channels, uint32_t channel, bool both,
                                  uint32_t count, double gIn, double* __restrict xL, double* __restrict xR) {
  uint32_t j = 0;
#if defined(__GNUC__)
  if (both && channels == 2) {
    for (; j + 4 <= count; j += 4) {
      const Shorts8 s = Load<Shorts8>(window + 2 * j);
      Store(xL + j, __builtin_convertvector(__builtin_shufflevector(s, s, 0, 2, 4, 6), Lanes4) * gIn);
      Store(xR + j, __builtin_convertvector(__builtin_shufflevector(s, s, 1, 3, 5, 7), Lanes4) * gIn);
    }
  } else if (!both && channels == 1) {
    for (; j + 4 <= count; j += 4) Store(xL + j, __builtin_convertvector(Load<Shorts4>(window + j), Lanes4) * gIn);
  }
#endif
  // With 10 frames on the fast path, j arrives as 8 and frames 8 and 9 are done here.
  for (; j < count; ++j) {
    xL[j] = window[j * channels + (both ? 0 : channel)] * gIn;
    if (both) xR[j] = window[j * channels + 1] * gIn;
  }
}

// The outputs of count frames into the window, as ReadFrames reads them.
TSY_VECTOR_CLONES void WriteFrames(int16_t* __restrict window, uint32_t channels, uint32_t channel, bool both,
                                   uint32_t count, const int16_t* __restrict outL, const int16_t* __restrict outR) {
  uint32_t j = 0;
#if defined(__GNUC__)
  if (both && channels == 2) {
    // Indices 0 to 3 pick from outL and 4 to 7 from outR, giving L0 R0 L1 R1 and so on.
    for (; j + 4 <= count; j += 4)
      Store(window + 2 * j,
            __builtin_shufflevector(Load<Shorts4>(outL + j), Load<Shorts4>(outR + j), 0, 4, 1, 5, 2, 6, 3, 7));
  } else if (!both && channels == 1) {
    // Mono frames lie side by side as in outL, so one copy does the block and j = count skips the
    // loop below.
    std::memcpy(window, outL, count * sizeof(int16_t));
    j = count;
  }
#endif
  for (; j < count; ++j) {
    window[j * channels + (both ? 0 : channel)] = outL[j];
    if (both) window[j * channels + 1] = outR[j];
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
