// The vector lanes of the module's block loops: GCC's vector extensions,
// where the compiler has them (every build here has). Each lane does the
// plain double operations of one value, so a block loop over lanes gives
// the results of a loop over values. Loads and stores go through memcpy:
// the data need no alignment.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
#define TSY_HAVE_LANES 1

// Doubles, their bits, and the 32- and 16-bit integers they end as, by
// the number of lanes.
using Lanes2 = double __attribute__((vector_size(16)));
using Lanes4 = double __attribute__((vector_size(32)));
using Lanes8 = double __attribute__((vector_size(64)));
using Words4 = int64_t __attribute__((vector_size(32)));
using Words8 = int64_t __attribute__((vector_size(64)));
using Ints2 = int32_t __attribute__((vector_size(8)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Ints8 = int32_t __attribute__((vector_size(32)));
using Shorts2 = int16_t __attribute__((vector_size(4)));
using Shorts4 = int16_t __attribute__((vector_size(8)));
using Shorts8 = int16_t __attribute__((vector_size(16)));

// Loads and stores by reference: a function that answers a wide vector by
// value changes the calling convention between the clones (and GCC warns).
template <typename T>
[[gnu::always_inline]] inline void LoadLanes(T& value, const void* from) {
  std::memcpy(&value, from, sizeof value);
}

template <typename T>
[[gnu::always_inline]] inline void StoreLanes(void* to, const T& value) {
  std::memcpy(to, &value, sizeof value);
}
#endif
