// The zero-crossing stretcher behind the modes "C01. Tessaly 3.0" and
// "C02. Tessaly 3.0, drums" of Time Compress/Expand. It cuts the range into
// segments that end at zero crossings; to compress it crossfades each
// segment into the one after it, to expand it lengthens each segment by
// repeating its first half with a crossfade, with computed stretches of
// unchanged audio in between. It works in place on 16-bit samples through
// quick caches; a stereo sound is spliced on both channels at the same
// frames. Only ratios from 0.5 to 1.5 are stretched.
#pragma once

#include <cstdint>

#include "frame/records.h"

struct TimeCompressExpandParams;

// The sizes of a run at a sample rate and ratio (x 10000), in frames.
struct CrossingSizes {
  uint32_t minSegment;   // s; segments are at most 2 s frames long
  uint32_t leadIn;       // frames left in place at the start of a compressed range
  double stretchFactor;  // K = trunc(stretchFactor x L) unchanged frames after a segment of L
  bool expand;           // lengthen (1 < r <= 1.5) rather than shorten (0.5 <= r < 1)
};
// false when the ratio gives nothing to do (1.0, above 1.5 or below 0.5).
bool CrossingStretchSizes(uint32_t sampleRate, uint32_t ratio, int32_t mode, CrossingSizes* sizes);

// block->finalLength is the ratio x 10000, block->stretchMode the engine's
// own mode (0 "C01.", 1 "C02."). Frames start to start + length - 1.
// 0 done or nothing to do; 1 cancelled after the range had been rewritten
// in part; -20 cancelled before anything was rewritten, or in the host's
// insert or cut; -21 undo preparation cancelled; -1 out of memory or a
// failed insert or cut.
int32_t CrossingStretch(SoundData* sound, const TimeCompressExpandParams* block, uint32_t start, uint32_t length,
                        const char* name);
