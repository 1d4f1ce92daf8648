// Reverb: a comb-filter reverberator with pre-delay, three early
// reflections, a high-frequency one-pole and a bass cut.
#pragma once

#include <cstdint>

#include "frame/host/win32.h"
#include "frame/records.h"

// The parameter block, also the preset record (eleven 32-bit words).
struct ReverbParams {
  int32_t reverbLevel;       // 0.1 dB, -800 is -Inf.
  int32_t dryLevel;          // 0.1 dB
  int32_t earlyLevel;        // 0.1 dB
  int32_t preDelay;          // ms, 0 is off
  int32_t highCut;           // flag
  int32_t highCutFrequency;  // Hz, 100 to 15000
  int32_t lowCut;            // flag
  int32_t lowCutFrequency;   // Hz, 10 to 5000
  int32_t decay;             // 0.1 s, 5 to 50
  int32_t reverbMode;        // index into kReverbModes
  int32_t earlyStyle;        // index into kEarlyStyles
};
static_assert(sizeof(ReverbParams) == 44);

inline constexpr char kReverbName[] = "Reverb";
inline constexpr char kReverbFormat[] = "%d%d%d,%d%d%d,%d%d%d,%d%d%d%d%d%d%d%d%d%d";
constexpr uint32_t kReverbDialogId = 28;
constexpr uint32_t kReverbHelpId = 2014;

constexpr int kReverbMaxCombs = 10;
constexpr int kEarlyReflections = 3;

struct ReverbMode {
  const char* name;
  int32_t combs;                       // how many of the delays are used
  double combDelays[kReverbMaxCombs];  // ms
};
constexpr int kReverbModeCount = 19;
extern const ReverbMode kReverbModes[kReverbModeCount];

struct EarlyStyle {
  const char* name;
  double delays[kEarlyReflections];  // ms
  int32_t gains[kEarlyReflections];  // percent
  int32_t pans[kEarlyReflections];   // percent, -100 left to 100 right
};
constexpr int kEarlyStyleCount = 10;
extern const EarlyStyle kEarlyStyles[kEarlyStyleCount];

// Right-channel twins of combs 0 and 1 are this much shorter and longer.
constexpr double kTwinScale[2] = {0.93, 1.06};

struct ReverbPreset {
  const char* name;  // null for the defaults row
  ReverbParams values;
};
extern const ReverbPreset kReverbPresets[];
extern const uint32_t kReverbPresetCount;

// Everything the processing needs, gathered from the block and the tables.
struct ReverbSetup {
  double earlyDelays[kEarlyReflections];  // ms
  int32_t earlyGains[kEarlyReflections];  // percent
  int32_t earlyPans[kEarlyReflections];   // percent
  double combDelays[kReverbMaxCombs];     // ms
  int32_t combCount;
  ReverbParams params;
};
void BuildReverbSetup(const ReverbParams* params, ReverbSetup* setup);

// Two-pole resonator that passes low frequencies at unity gain; the bass
// cut subtracts its output from the signal.
struct BassResonator {
  double c1;
  double c2;
  double gain;
};
// f: frequency / sample rate; q: width.
BassResonator DesignBassResonator(double f, double q);

// Early reflections as the processing uses them: delays in frames, the
// longest last, and the gains (or, in stereo, the left and right shares)
// in percent.
struct EarlyTaps {
  int32_t delay[kEarlyReflections];
  int32_t gainL[kEarlyReflections];  // the gain itself on one channel
  int32_t gainR[kEarlyReflections];
};
EarlyTaps ComputeEarlyTaps(const ReverbSetup* setup, uint32_t sampleRate, bool stereo);

// Comb feedback gain for a delay in seconds and a decay time in seconds:
// the comb falls by 60 dB in the decay time.
double CombGain(double delaySeconds, double decaySeconds);
// Comb length in frames.
int32_t CombLength(uint32_t sampleRate, double delaySeconds);
// Pre-delay ring length in frames (at least 1).
int32_t PreDelayLength(uint32_t sampleRate, int32_t preDelayMs);

// Clamps every field into its range; always answers 1.
int32_t ValidateReverb(HWND window, ReverbParams* params);

// 0 done, 1 cancelled, -1 out of memory, -21 undo cancelled.
int32_t RunReverb(SoundData* sound, const ReverbParams* params, uint32_t first, uint32_t frames, const char* name);

int32_t ReverbProc(SoundData* sound);
INT_PTR ReverbDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
