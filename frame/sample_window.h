// The module's access to samples through the host's sample window (and a
// quick cache's own window). A sample inside the window is read or written
// in place; anything else goes through the host, which moves the window.
//
// Runs of one channel, for the block engines of the dynamics effects, and
// whole frame ranges, for the delay and reverb routines, follow the same
// rule: what the window holds is used in place, and only the samples
// outside it go through the host one by one. A block is read whole before
// any of it is written back; when it reaches past the window's end, its
// remaining samples are read without moving the window (the host's read
// that leaves the window in place), so that the write-back of its first
// part still finds them in the window and the window moves once, forward,
// during the write-back.
#pragma once

#include <cstdint>

#include "frame/host/tsykrn32.h"
#include "frame/records.h"

// The fast path on the host's sample window: a sample inside the window is
// read or written in place, anything else goes through the host, which
// moves the window.
inline int16_t ReadSample(SoundData* sound, uint32_t frame, uint32_t channel) {
  const uint32_t pos = (frame * sound->channels + channel) * 2;
  if (pos >= sound->cacheFirst && pos <= sound->cacheLast) return sound->cacheData[(pos - sound->cacheFirst) >> 1];
  return GetSampleValue16(sound, frame, channel, 1);
}

inline void WriteSample(SoundData* sound, uint32_t frame, uint32_t channel, int16_t value) {
  const uint32_t pos = (frame * sound->channels + channel) * 2;
  if (pos >= sound->cacheFirst && pos <= sound->cacheLast) {
    sound->cacheData[(pos - sound->cacheFirst) >> 1] = value;
    sound->cacheDirty = 1;
    return;
  }
  SetSampleValue16(sound, frame, channel, value);
}

// The same rule on a quick cache's own window; a read that falls back to
// the host marks the cache.
inline int16_t ReadSampleQC(QuickCache* cache, uint32_t frame, uint32_t channel) {
  const uint32_t pos = (frame * cache->channels + channel) * 2;
  if (pos >= cache->first && pos <= cache->last) return cache->buffer[(pos - cache->first) >> 1];
  cache->fellBack = 1;
  return GetSampleValueQC(cache, frame, channel);
}

inline void WriteSampleQC(QuickCache* cache, uint32_t frame, uint32_t channel, int16_t value) {
  const uint32_t pos = (frame * cache->channels + channel) * 2;
  if (pos >= cache->first && pos <= cache->last) {
    cache->buffer[(pos - cache->first) >> 1] = value;
    cache->dirty = 1;
    return;
  }
  SetSampleValueQC(cache, frame, channel, value);
}

// Frames from frame on, at most limit, of one channel that the window
// holds; *data points at the first of them (successive frames are
// sound->channels samples apart). 0 when the window does not hold frame.
inline uint32_t WindowRun(const SoundData* sound, uint32_t frame, uint32_t channel, uint32_t limit, int16_t** data) {
  const uint32_t pos = (frame * sound->channels + channel) * 2;
  if (limit == 0 || pos < sound->cacheFirst || pos > sound->cacheLast) return 0;
  const uint32_t step = sound->channels * 2;
  const uint32_t held = (sound->cacheLast - pos) / step + 1;
  *data = sound->cacheData + ((pos - sound->cacheFirst) >> 1);
  return held < limit ? held : limit;
}

// The sample of a block whose first part is still to be written back: one
// outside the window is read without moving it.
inline int16_t ReadAheadSample(SoundData* sound, uint32_t frame, uint32_t channel) {
  const uint32_t pos = (frame * sound->channels + channel) * 2;
  if (pos >= sound->cacheFirst && pos <= sound->cacheLast) return sound->cacheData[(pos - sound->cacheFirst) >> 1];
  return GetSampleValue16(sound, frame, channel, 0);
}

// Writes value(i) to frame first + i of channel for i from `from` to
// `to` - 1, in order.
template <typename Value>
inline void WriteChannelRun(SoundData* sound, uint32_t first, uint32_t channel, uint32_t from, uint32_t to,
                            Value&& value) {
  const uint32_t stride = sound->channels;
  uint32_t i = from;
  while (i < to) {
    int16_t* data = nullptr;
    const uint32_t run = WindowRun(sound, first + i, channel, to - i, &data);
    if (run == 0) {
      WriteSample(sound, first + i, channel, value(i));
      ++i;
      continue;
    }
    for (uint32_t k = 0; k < run; ++k, ++i) data[k * stride] = value(i);
    sound->cacheDirty = 1;
  }
}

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
