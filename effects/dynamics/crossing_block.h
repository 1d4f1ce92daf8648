// The blocks of the dynamics engines (the gain engine of Noise Gate and the
// curve engine of Graphic Dynamics): runs of one channel that end at a
// falling zero crossing once they are long enough, read through the sample
// window.
#pragma once

#include <cstdint>

#include "frame/records.h"
#include "frame/sample_window.h"

// What the blocks of one run are read with: the range ends at end, and a
// block holds maxLength samples at most.
struct CrossingBlocks {
  SoundData* sound;
  uint32_t maxLength;
  uint32_t minLength;
  uint32_t end;
};

// Reads the next block of channel from *position into buffer: it ends
// with the range or the buffer, or, from minLength on, after a negative
// sample that follows a non-negative one (*last, carried from block to
// block). Answers its length; *blockPeak is its largest magnitude.
inline uint32_t ReadCrossingBlock(const CrossingBlocks& blocks, int32_t* buffer, uint32_t channel, uint32_t* position,
                                  int32_t* last, int32_t* blockPeak) {
  SoundData* sound = blocks.sound;
  const uint32_t maxLength = blocks.maxLength;
  const uint32_t minLength = blocks.minLength;
  const uint32_t end = blocks.end;
  uint32_t pos = *position;
  int32_t previous = *last;
  int32_t peak = 0;
  uint32_t n = 0;
  // Takes the next sample; true when the block ends after it.
  auto take = [&](int32_t s) {
    buffer[n] = s;
    const int32_t magnitude = s < 0 ? -s : s;
    if (magnitude > peak) peak = magnitude;
    ++pos;
    ++n;
    const bool crossing = s < 0 && previous >= 0;
    previous = s;
    return pos >= end || n >= maxLength || (n >= minLength && crossing);
  };
  // The block's first sample brings the window to the block.
  bool ended = take(ReadSample(sound, pos, channel));
  while (!ended) {
    int16_t* data = nullptr;
    const uint32_t limit = end - pos < maxLength - n ? end - pos : maxLength - n;
    const uint32_t run = WindowRun(sound, pos, channel, limit, &data);
    if (run == 0) {
      ended = take(ReadAheadSample(sound, pos, channel));
      continue;
    }
    const uint32_t stride = sound->channels;
    // Short of the minimum length no crossing ends the block, and the
    // run ends within the range and the buffer: copy and track the peak.
    const uint32_t plain = minLength > n + 1 ? (minLength - n - 1 < run ? minLength - n - 1 : run) : 0;
    for (uint32_t k = 0; k < plain; ++k) {
      const int32_t s = data[k * stride];
      buffer[n + k] = s;
      const int32_t magnitude = s < 0 ? -s : s;
      if (magnitude > peak) peak = magnitude;
    }
    if (plain > 0) {
      previous = data[(plain - 1) * stride];
      n += plain;
      pos += plain;
      ended = pos >= end || n >= maxLength;
    }
    for (uint32_t k = plain; k < run && !ended; ++k) ended = take(data[k * stride]);
  }
  *position = pos;
  *last = previous;
  *blockPeak = peak;
  return n;
}
