// Reverb: a comb-filter reverberator with pre-delay, three early
// reflections, a high-frequency one-pole and a bass cut.
#pragma once

#include <cstdint>

#include "effects/delay/reverb/reverb_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t ReverbProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateReverb(HWND window, ReverbParams* block);

// Everything the processing needs, gathered from the block and the tables:
// the early style's three reflections, the mode's combs and the block.
struct ReverbSetup {
  double earlyDelays[kEarlyReflections];  // ms
  int32_t earlyGains[kEarlyReflections];  // percent
  int32_t earlyPans[kEarlyReflections];   // percent
  double combDelays[kReverbMaxCombs];     // ms
  int32_t combCount;
  ReverbParams params;
};
void BuildReverbSetup(const ReverbParams* block, ReverbSetup* setup);

// Right-channel twins of combs 0 and 1 are this much shorter and longer.
inline constexpr double kTwinScale[2] = {0.93, 1.06};

// Comb feedback gain for a delay and a decay time in seconds: the comb
// falls by 60 dB in the decay time.
double CombGain(double delaySeconds, double decaySeconds);
// Comb length in frames (at least 1).
int32_t CombLength(uint32_t sampleRate, double delaySeconds);
// Pre-delay ring length in frames (at least 1: no pre-delay).
int32_t PreDelayLength(uint32_t sampleRate, int32_t preDelayMs);

// Two-pole resonator that passes low frequencies at unity gain; the bass
// cut subtracts its output from the signal.
struct BassResonator {
  double c1;
  double c2;
  double gain;
};
// f: frequency / sample rate, held within 0.0004 .. 0.49; q: width.
BassResonator DesignBassResonator(double f, double q);

// The early reflections as the processing uses them: delays in frames with
// the longest last, and the gains in percent (in stereo the left and right
// shares of each gain; on one channel both hold the gain).
struct EarlyTaps {
  int32_t delay[kEarlyReflections];
  int32_t gainL[kEarlyReflections];
  int32_t gainR[kEarlyReflections];
};
EarlyTaps ComputeEarlyTaps(const ReverbSetup* setup, uint32_t sampleRate, bool stereo);

// 0 done, 1 cancelled on the progress bar, -1 out of memory, -21 undo
// cancelled.
int32_t RunReverb(SoundData* sound, const ReverbParams* block, uint32_t first, uint32_t frames, const char* name);
// RunReverb under the command's name: the run of the command and of the
// dialog's preview.
int32_t ProcessReverb(SoundData* sound, ReverbParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK ReverbDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowReverbControl(HWND dialog, ReverbParams* block, int32_t id);
void ReadReverbControl(HWND dialog, ReverbParams* block, int32_t id);

extern const EffectDialog<ReverbParams> ReverbDialog;
