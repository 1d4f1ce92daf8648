// The modulated delay line behind Chorus and the flange mode of
// Flange/Wah-Wah: a ring whose read point is swept by a sine, with feedback,
// an optional low-pass on the delayed signal and a dry/wet mix, run once per
// voice over the range.
#pragma once

#include <cstdint>

#include "effects/modulation/chorus/chorus_params.h"
#include "frame/records.h"

// Entries of the ring, whatever the sample rate; longer delays wrap.
inline constexpr int32_t kModulatedDelayRingSize = 6500;

// The constants of one voice: its share of the delay and sweep period and,
// in stereo, its left and right wet factors.
struct ModulatedDelayVoice {
  double delayFactor;
  double leftWet;
  double rightWet;
};
inline constexpr ModulatedDelayVoice kModulatedDelayVoices[3] = {
    {1.0, 0.9, 0.95},
    {0.811731, 0.7, 0.9},
    {1.132329, 0.8, 1.0},
};

// Runs frames first .. first + frames - 1 of the sound through the line
// (name is the undo text and progress title). 0 done, 1 cancelled on the
// progress bar, -1 no memory for the ring, -21 undo cancelled.
int32_t RunModulatedDelay(SoundData* sound, const ChorusParams* params, uint32_t first, uint32_t frames,
                          const char* name);
