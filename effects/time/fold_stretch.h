// Engine B of the time stretchers: weighted overlap-add with time-domain
// folding. Each analysis frame (M samples, hop Ha) is windowed, folded
// modulo a short length N and unfolded again with a second window at a
// synthesis position that advances by Hs, so the range becomes Hs / Ha times
// as long; in keep-length mode the Hs finished samples of each step are
// resampled back to Ha (a pitch change, for Pitch Shift).
//
//   input --Ha per step--> frame (M) --wa, fold mod N--> fold (N)
//   fold --unfold, ws--> accumulator (M) --first Hs per step--> output
//
// Works channel by channel on 16-bit values held in doubles, through the
// host's quick caches. Not reentrant: positions and caches are statics.
#pragma once

#include <cstdint>

#include "effects/time/splice_stretch.h"
#include "effects/time/stretch_modes.h"
#include "frame/records.h"

// The derived sizes of one run, in samples.
struct FoldSizes {
  int64_t window;     // M
  int64_t fold;       // N
  int64_t hopIn;      // Ha
  int64_t hopOut;     // Hs
  int64_t outFrames;  // n_out
  int64_t edge;       // E
  int64_t ramp;       // r
  StretchDirection direction;
};

// a / b to the nearest integer, halves away from zero (b > 0).
int64_t FoldRoundDiv(int64_t a, int64_t b);

void FoldStretchSizes(const StretchParams& params, uint32_t sampleRate, uint32_t length, FoldSizes* sizes);

// 0 done, 1 cancelled in the progress bar, -21 undo cancelled, -1 out of
// memory or a failed shrink of the temp file, -20 shrink cancelled.
int32_t FoldStretch(SoundData* sound, const StretchParams* params, uint32_t start, uint32_t length, const char* name);

// ---- Block operations ----
void DesignFoldWindows(double* wa, double* ws, int64_t M, int64_t N, int64_t Hs, int32_t rampPercent);
void FoldFrame(const double* frame, const double* wa, int64_t M, double* fold, int64_t N, int64_t phase);
void UnfoldFrame(const double* fold, int64_t N, const double* ws, double* out, int64_t M, int64_t phase);
// Linear interpolation of countIn samples to countOut; past the block's
// end the previous difference is reused.
void InterpolateSamples(const double* source, int64_t countIn, double* destination, int64_t countOut);
