// Curve dynamics: a transfer curve of up to 16 points becomes a table of
// 841 linear gains, one per tenth of a decibel of input level; each block's
// peak picks its gain from the table.
//
//   samples --> [blocks: mono at negative-going zero crossings (20..30 ms),
//                stereo fixed 20 ms frames of both channels]
//                   |  block peak -> level L (0.1 dB, -84.0 .. 0)
//                   v
//               [gain table[-L], interpolated between tenths]
//                   |  target tg
//                   v
//               [one-pole smoothing: attack above the knee, release below]
//                   |  old gain S, new gain E (times the output gain)
//                   v
//               [linear ramp S -> E over the attack or release length]
//                   |  a sample that would reach +-32766:
//                   v
//               [clip fallback: the block is redone with a ramp that ends
//                before the clipping sample, or the 20 frames before the
//                block glide to the new gain]
//                   |
//                   v
//               samples written back (16-bit)
//
// Levels in the parameter block are tenths of a dB (-840 is minus
// infinity), times tenths of a millisecond; gains are linear.
#pragma once

#include <cstdint>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "frame/records.h"

constexpr int32_t kCurveTableSize = 841;

// Prepared once per run from the parameters.
struct CurveGainState {
  double gainCeiling;
  double outputGain;
  double threshold;  // 16-bit sample units: a peak at or above it is in attack
  double attackCoeff;
  int32_t attackLength;  // samples
  double releaseCoeff;
  int32_t releaseLength;  // samples
  int32_t syncStereo;
  int32_t minBlockLength;  // samples
  int32_t tableSize;
  double gainTable[kCurveTableSize];  // index i: input level -i tenths of a dB
  uint32_t firstFrame;                // first frame of the run's range
};

enum CurveTrackMode : int32_t {
  CURVE_RELEASE = 0,
  CURVE_ATTACK = 2,
};

// One processed channel.
struct ChannelGainTrack {
  int32_t mode;      // a CurveTrackMode
  double gain;       // smoothed gain; 1.0 at the start of a run
  int32_t peak;      // largest magnitude in the block
  int32_t* samples;  // the block's samples as read
};

// Sorts the first pointCount points by input, ascending, in place; equal
// inputs keep their order.
void SortCurvePoints(GraphicDynamicsParams* params);

// Sorts the points in place by input and answers the input level of the
// curve's knee (tenths of a dB).
int32_t FindCurveKnee(GraphicDynamicsParams* params);

// Fills table[0 .. size-1] with gains in tenths of a dB from the (sorted)
// points; -840 marks a muted input level.
void BuildCurveGainTable(double* table, int32_t size, const CurvePoint* points, int32_t count, int32_t autoGain);

// Fills the state for a run at sampleRate; sorts the points.
void PrepareCurveGainState(CurveGainState* state, GraphicDynamicsParams* params, uint32_t sampleRate);

// Processes count frames from first. 0 done, 1 cancelled while processing,
// -21 cancelled at undo, -1 out of memory. Sorts the block's points.
int32_t RunCurveDynamics(SoundData* sound, GraphicDynamicsParams* params, uint32_t first, uint32_t count,
                         const char* caption);

// Applies one block of n frames from blockStart. With a second track the
// channel is 0 and the second track's samples go to channel 1 with the
// same gain.
void ApplyCurveBlockGain(SoundData* sound, ChannelGainTrack* track, ChannelGainTrack* second,
                         const CurveGainState* state, uint32_t blockStart, uint32_t n, uint32_t channel);

// Glides frames from .. to-1 from gain 1 toward E / S, so that the block
// after them can start at E. Nothing happens outside the range being
// processed (before selStart or before rangeFirst), when S is 0 or when
// to <= from.
void RerampPrecedingSamples(SoundData* sound, int64_t from, int64_t to, double s, double e, uint32_t channel,
                            const ChannelGainTrack* second, uint32_t rangeFirst);
