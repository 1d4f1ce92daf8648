// Sample-rate conversion of a range of frames by linear interpolation, in
// place in the host's temp file, with an optional equiripple anti-alias
// low-pass.
//
//   rate goes down:  range --AntiAliasFilter(old rate)--> shrink forwards
//                    --> CutSpace(surplus)
//   rate goes up:    InsertSpace(after range) --> grow backwards
//                    --> AntiAliasFilter(new rate, over the grown range)
//   rate only:       data-less undo step, sampleRate = newRate
//
// Rates in Hz; start and length in frames. The range's frames are read as
// they were before the run; the grown range is aligned at its last frame,
// the shrunk one at its first.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/records.h"

// Also Resample's preset record.
struct ResampleParams {
  uint32_t newRate;
  int32_t antiAlias;
  int32_t rateOnly;
};

// Stores a computed value as a 16-bit sample: halves away from zero, limited
// to -32768..32767 (NaN gives 0). Written without branches on the sign or
// the limits, which audio makes unpredictable: the half takes the value's
// sign (both zeros end at 0 either way) and the limits are a min and a max.
inline int16_t ToSample16(double v) {
  if (v != v) return 0;
  const double away = v + std::copysign(0.5, v);
  return static_cast<int16_t>(static_cast<int32_t>(std::min(std::max(away, -32768.0), 32767.0)));
}

// 0 done (also when the rate is unchanged), 1 cancelled in the progress bar,
// -20 cancelled in the host's insert or cut, -21 undo cancelled, -1 failed
// (the user has been told). Changes sampleRate only in rate-only mode; fills
// ModuleListFix when bit 7 of flags is clear.
[[nodiscard]] int32_t ResampleRange(SoundData* sound, const ResampleParams* params, uint32_t start, uint32_t length,
                                    const char* name);

// Low-pass filters count frames from start in place at the sound's current
// rate. cutoff in Hz, stopAttenuation in dB (negative). 0 done, or no filter
// could be designed and nothing was filtered; 1 cancelled; -1 no memory.
[[nodiscard]] int32_t AntiAliasFilter(SoundData* sound, double cutoff, double stopAttenuation, uint32_t start,
                                      uint32_t count, const char* caption);

// The causal FIR pass: y[t] = sum c[m] x[t - 1 - m], frames before start
// taken as 0; right channel first in stereo. 0 done, 1 cancelled, -1 no
// memory.
[[nodiscard]] int32_t ApplyFir(SoundData* sound, const double* coefficients, int32_t taps, uint32_t start,
                               uint32_t count, const char* caption);
