// Multi-Tap Delay: up to eight taps on one delay ring, with feedback, input
// and output low-pass filters and a slow sine sweep of the tap positions.
#pragma once

#include <cstdint>

#include "frame/host/win32.h"
#include "frame/records.h"

constexpr int kMultiTapMaxTaps = 8;

// The parameter block, also the preset record (thirty-three 32-bit words).
struct MultiTapParams {
  int32_t tapDelays[kMultiTapMaxTaps];  // ms, 1 to 2500
  int32_t tapGains[kMultiTapMaxTaps];   // percent, -100 to 100
  int32_t tapPans[kMultiTapMaxTaps];    // percent, -100 left to 100 right
  int32_t taps;                         // active taps 0 .. taps - 1, 1 to 8
  int32_t wetLevel;                     // 0.1 dB, -800 is -Inf.
  int32_t dryLevel;                     // 0.1 dB
  int32_t feedback;                     // percent, 0 to 150
  int32_t inputGain;                    // 0.1 dB
  int32_t lowpass;                      // flag
  int32_t lowpassFrequency;             // Hz, 100 to 10000
  int32_t depth;                        // percent, 0 to 100
  int32_t rate;                         // 0.1 Hz, 1 to 100
};
static_assert(sizeof(MultiTapParams) == 132);

inline constexpr char kMultiTapName[] = "Multi-Tap Delay";
inline constexpr char kMultiTapFormat[] = "%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d%d%d,%d%d%d%d%d%d,%d%d%d";
constexpr uint32_t kMultiTapDialogId = 13;
constexpr uint32_t kMultiTapHelpId = 2017;

// What each tap adds to the common sweep: its share of the sweep depth and
// a fixed offset of its read position, so that the taps never move in step.
struct MultiTapTapConstants {
  double sweepShare;
  double positionOffsetMs;
};
extern const MultiTapTapConstants kMultiTapTapConstants[kMultiTapMaxTaps];

struct MultiTapPreset {
  const char* name;  // null for the defaults row
  MultiTapParams values;
};
extern const MultiTapPreset kMultiTapPresets[];
extern const uint32_t kMultiTapPresetCount;

// Clamps every field into its range; always answers 1.
int32_t ValidateMultiTap(HWND window, MultiTapParams* params);

// Processes frames first .. first + frames - 1 of the sound's selected
// channel(s). 0 done, 1 cancelled, -1 out of memory, -21 undo cancelled.
int32_t RunMultiTap(SoundData* sound, const MultiTapParams* params, uint32_t first, uint32_t frames, const char* name);

int32_t MultiTapProc(SoundData* sound);
INT_PTR MultiTapDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
