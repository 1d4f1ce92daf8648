// Auto Region: replaces the region list and playlist with regions that cut
// the whole sound where the level of the selection rises sharply, or at
// fixed musical periods from the sound's tempo. No sample changes.
#pragma once

#include <cstdint>

#include "frame/effect_dialog.h"
#include "frame/records.h"
#include "tools/auto_region/auto_region_params.h"

// The level analysis of one channel.
struct LevelTracker {
  int32_t prevPeak;    // peak of the previous window
  int32_t peak;        // peak of the current window
  int32_t regionPeak;  // highest peak since the current region started
  int32_t lastStart;   // frame of the last boundary
  int32_t state;       // 0 waiting for an onset, 1 inside a sounding region
  int32_t channel;
  int32_t position;   // first frame of the current window (the window covers the frames after it)
  int32_t window;     // frames: 30 ms
  int32_t last;       // last frame of the selection
  int32_t lookAhead;  // frames: 100 ms
  int32_t floor;      // minimum level as a sample magnitude
  int32_t count;      // boundaries placed by this tracker
};

int32_t AutoRegionProc(SoundData* sound);

// Clamps every field; always usable.
int32_t ValidateAutoRegion(HWND window, AutoRegionParams* block);
// The release threshold of a fader position, in tenths of a percent.
int32_t ReleaseFromPosition(int32_t position);

// 0 done, -1 cancelled on the progress bar, -21 cancelled at undo.
int32_t RunAutoRegionTempo(SoundData* sound, AutoRegionParams* block, uint32_t first, uint32_t frames);
int32_t RunAutoRegionLevel(SoundData* sound, AutoRegionParams* block, uint32_t first, uint32_t frames);

// The level analysis steps, on one tracker.
int32_t ScanWindow(SoundData* sound, int32_t start, LevelTracker* tracker);
int32_t LookAheadPeak(SoundData* sound, const LevelTracker* tracker);
int32_t StepTracker(SoundData* sound, int32_t windowEnd, LevelTracker* tracker, const AutoRegionParams* block);

INT_PTR CALLBACK AutoRegionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowAutoRegionControl(HWND dialog, AutoRegionParams* block, int32_t id);
void ReadAutoRegionControl(HWND dialog, AutoRegionParams* block, int32_t id);

extern const EffectDialog<AutoRegionParams> AutoRegionDialog;
