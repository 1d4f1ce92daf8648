// Gain-curve dynamics engine: a slowly varying gain applied block by block,
// one channel after the other.
//
//   samples --> [cut at negative-going zero crossings, min..max length]
//                   |  block peak P, length n
//                   v
//               [gate machine: CLOSED -> OPENING -> OPEN -> CLOSING]
//                   |
//                   v
//               [target gain from ratio R and threshold T, <= ceiling]
//                   |
//                   v
//               [one-pole smoothing, coefficient by gate state]
//                   |  old gain S, new gain E (times the output gain)
//                   v
//               [ramp S -> E over the attack or release length, then
//                constant E; integer arithmetic where the ramp allows]
//                   |
//                   v
//               samples written back (16-bit, clamped)
//
// Lengths are in samples (frames of one channel), levels in 16-bit sample
// units (0 to 32767), gains linear. Every gain change starts at a zero
// crossing and is spread over many samples, so the gate opens and closes
// without clicks.
#pragma once

#include <cstdint>

#include "frame/records.h"

enum GateState : int32_t {
  GATE_CLOSED = 0,
  GATE_OPENING = 2,
  GATE_OPEN = 3,
  GATE_CLOSING = 4,
};

// Filled by the caller; the engine writes only gateState.
struct GateControl {
  int32_t holdLength;      // CLOSING: low blocks accumulated before the gate closes
  int32_t attackLength;    // OPENING: length before the gate counts as open; ramp in OPENING and OPEN
  int32_t releaseLength;   // ramp in CLOSED and CLOSING
  int32_t openLevel;       // a block peak at or above this opens the gate
  int32_t closeLevel;      // a block peak at or below this starts closing it
  int32_t gateState;       // a GateState; 1 is never entered and is treated as GATE_OPEN
  int32_t minBlockLength;  // a block never ends at a zero crossing before it holds this many samples
};

// Filled by the caller; the engine updates only currentGain.
struct GainState {
  double ratio;            // slope above the curve threshold; 1.0 is unity
  int32_t curveThreshold;  // 16-bit sample units
  double closedGain;       // approached while the gate is closed
  double currentGain;      // smoothed gain of the last block; 0 at the start of every channel
  double gainCeiling;      // upper limit of the target and the smoothed gain
  double openingCoeff;     // smoothing in GATE_OPENING
  double releaseCoeff;     // smoothing in GATE_CLOSED and GATE_CLOSING
  double openCoeff;        // smoothing in GATE_OPEN
  double outputGain;       // multiplies the smoothed gain when the samples are written
};

// How long the gate has spent opening and closing, in samples.
struct GateTimers {
  int32_t opening;
  int32_t closing;
};

// Longest block the engine reads: 30 ms.
uint32_t MaxGainBlockLength(uint32_t sampleRate);

// Advances the gate machine on a block of n samples with peak P.
void AdvanceGateState(GateControl* control, GateTimers* timers, int32_t peak, int32_t n);

// Processes length frames from frame start: channel 0 then channel 1 when
// channelSelect is 2, else the selected channel. 0 done, 1 cancelled while
// processing (written blocks stay), -21 cancelled at undo, -1 out of memory.
int32_t RunGainEngine(SoundData* sound, GateControl* control, GainState* state, uint32_t start, uint32_t length,
                      const char* caption);

// One block's step: computes its gain from the gate state and writes the
// count samples held in samples back from blockStart on, in channel.
void ApplyBlockGain(SoundData* sound, const int32_t* samples, const GateControl* control, GainState* state,
                    uint32_t blockStart, uint32_t count, int32_t peak, uint32_t channel);
