// The time-stretch modes of Time Compress/Expand and the dispatcher that
// turns a mode number into a run of a stretch engine:
//
//   modes  0 to 18  "A01." to "A19."  SpliceStretch (segment splicing)
//   modes 19 to 23  "B01." to "B05."  the fold-and-unfold engine
//   modes 24 and 25 "C01.", "C02."    the zero-crossing engine
//
// Each A and B mode is a row of StretchModeTable; the caller supplies the
// ratio.
#pragma once

#include <cstdint>

#include "frame/records.h"

struct TimeCompressExpandParams;

// lengthMode: the range changes length by the ratio, or keeps its length
// (the stretched result is resampled back, which changes the pitch).
inline constexpr int32_t kStretchChangeLength = 112;
inline constexpr int32_t kStretchKeepLength = 113;

// The record every stretch engine reads; engine B gives some fields other
// meanings. Ten signed 32-bit words in this order.
struct StretchParams {
  int32_t segmentMs;    // window length, milliseconds
  int32_t ratio;        // length ratio x 10000 (10000 keeps the length)
  int32_t searchMs;     // largest splice offset searched, milliseconds
  int32_t searchStep;   // step of the search and its sums, samples at 44,100 Hz
  int32_t fadeMs;       // crossfade at each splice, milliseconds
  int32_t lengthMode;   // kStretchChangeLength or kStretchKeepLength
  int32_t acceptLevel;  // early-accept factor x 100
  int32_t spare7;       // read by no engine
  int32_t spare8;       // read by no engine
  int32_t blendEdges;   // 1: blend the first and last 20 ms into the unprocessed data
};
static_assert(sizeof(StretchParams) == 40);

struct StretchMode {
  const char* name;  // the text of the mode list
  StretchParams params;
};

inline constexpr uint32_t kStretchModeRows = 24;
// Rows 0 to 18 drive the splice engine, rows 19 to 23 the fold engine.
inline constexpr int32_t kFirstFoldMode = 19;
inline constexpr int32_t kFirstCrossingMode = 24;
inline constexpr int32_t kLastStretchMode = 25;
inline constexpr uint32_t kStretchModeCount = 26;

extern const StretchMode StretchModeTable[kStretchModeRows];

// The text of mode 0 to 25 in the mode list, or null.
const char* StretchModeName(int32_t mode);

// Clamps block->stretchMode to [0, 25] (written back) and runs the mode's
// engine over frames start to start + length - 1 with the block's final
// length as ratio. Answers the engine's result.
int32_t RunTimeStretch(SoundData* sound, TimeCompressExpandParams* block, uint32_t start, uint32_t length,
                       const char* name);
