// Runs of one channel's samples through the host's sample window, for the
// block engines of the dynamics effects. A run that the window holds is
// read or written in place, exactly as ReadSample and WriteSample do for
// each of its samples; only the samples outside the window go through the
// host one by one.
//
// A block is read whole before any of it is written back. When a block
// reaches past the window's end, its remaining samples are read without
// moving the window (the host's read that leaves the window in place), so
// that the write-back of its first part still finds them in the window and
// the window moves once, forward, during the write-back.
#pragma once

#include <cstdint>

#include "frame/host/tsykrn32.h"
#include "frame/protocol.h"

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

// The progress rule of the block engines: the block counter is tested
// before it counts; after more than ten blocks it restarts and the frames
// processed so far are reported. Step() answers false when the user
// cancelled.
class BlockProgress {
 public:
  bool Step(uint32_t processed) {
    if (blocks_ > 10) {
      blocks_ = 0;
      return ProgressUpdateEx(&ModuleProgress, 0, processed, 1) != 0;
    }
    ++blocks_;
    return true;
  }

 private:
  uint32_t blocks_ = 0;
};
