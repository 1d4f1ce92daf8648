// Engine A of the time stretchers: segment splicing with a correlation
// search. It changes the length of a range without changing its pitch or,
// in keep-length mode, keeps the length and resamples the stretched result
// (a pitch change, for Pitch Shift).
//
//   sound --(h frames per step)--> input window (W frames)
//                                      | search the offset o < S that best
//                                      v continues the accumulator's tail
//   accumulator (W frames) <--overlap-add-- input[o .. o + H + F)
//        | first H frames finished each step
//        +--> COMPRESS: written at q            (h > H)
//        +--> EXPAND:   reversed, written at the mirror of q (h < H; the
//        |              range is processed backwards, end first)
//        +--> SAME, KEEP: resampled from H to h frames, written at q
//
// W = segmentMs x rate / 1000, H = W / 2, h = H / ratio rounded: every step
// reads h frames and writes H, so the range becomes H / h times as long.
// Frames are 32-bit floats from the host's audio stream, interleaved by
// channel; the arithmetic is independent of their scale.
#pragma once

#include <cstdint>

#include "effects/time/stretch_modes.h"
#include "frame/records.h"

enum StretchDirection : int32_t {
  kStretchExpand = 0,    // h < H
  kStretchCompress = 1,  // h > H
  kStretchSame = 2,      // h = H
  kStretchKeep = 3,      // keep-length mode, whatever h is
};

// The derived sizes of one run, in frames unless stated.
struct SpliceSizes {
  int64_t window;     // W
  int64_t half;       // H
  int64_t hop;        // h, input frames per step, within [1, W]
  int64_t outFrames;  // n_out, the range's length afterwards
  int64_t fade;       // F, crossfade at each splice
  int64_t search;     // S, offsets searched are below it
  int64_t step;       // d, step of the offsets and of the sums
  float accept;       // a, early-accept factor
  int64_t edge;       // E, frames blended at each edge (0: no blend)
  StretchDirection direction;
};

// Fills sizes for a range of `length` frames; false when there is nothing to
// do (W <= 1, a ratio that is not positive, or a range no longer than W - h).
bool SpliceStretchSizes(const StretchParams& params, uint32_t sampleRate, uint32_t length, SpliceSizes* sizes);

// 0 done (also with nothing to do), -20 cancelled, -21 undo cancelled, -1
// out of memory or a failed shrink of the temp file, else the negative
// status of a host insertion or stream call.
int32_t SpliceStretch(SoundData* sound, const StretchParams* params, uint32_t start, uint32_t length, const char* name);

// ---- The processing steps, on interleaved float frames ----

// Doubles of scratch the searches need for a range and step.
uint32_t SpliceSearchScratch(int64_t range, int64_t step);

// The offset o = 0, d, 2d, ... below range at which source best continues
// target: the first whose sum of (target[j] + source[o + j])^2 over j = 0,
// d, 2d, ... below range exceeds accept times the energy of target, else
// the one with the largest sum (the first of equals). source and target
// point at the channel's first sample; stride is the channel count.
int32_t FindSpliceOffset(const float* source, const float* target, uint32_t stride, int64_t range, int64_t step,
                         float accept, double* scratch);
// Both channels of stereo frames with one offset: accepted early only when
// both channels pass their own thresholds, else the largest sum of both.
int32_t FindSpliceOffsetStereo(const float* source, const float* target, int64_t range, int64_t step, float accept,
                               double* scratch);

// Adds source from frame `offset` to target: faded in over frames 0 to F - 1
// (at full level on the first step), copied over F to H - 1, faded out over
// H to H + F - 1.
void SpliceSegment(const float* source, float* target, uint32_t stride, int64_t half, int64_t fade,
                   const float* fadeWindow, int64_t offset, bool firstStep);
void SpliceSegmentStereo(const float* source, float* target, int64_t half, int64_t fade, const float* fadeWindow,
                         int64_t offset, bool firstStep);

// The crossfade weights over W frames: rising over 0 to F - 1, 1 up to H,
// falling over H + 1 to H + F, 0 beyond.
void BuildFadeWindow(float* fadeWindow, int64_t window, int64_t half, int64_t fade);

// One channel resampled linearly from countIn to countOut frames.
void InterpolateFrames(const float* source, int64_t countIn, float* destination, int64_t countOut, uint32_t stride);
// out = a (1 - t) + b t with t = k / count for frame k, on the channels of
// mask; the other channels of out are left alone.
void CrossfadeFrames(const float* a, const float* b, float* out, int64_t count, uint32_t channels, uint32_t mask);
void ReverseFrames(float* buffer, int64_t count, uint32_t channels);
