// Gapper/Snipper: the selection chopped into equal pieces at a fixed event
// frequency, with a gap of silence inserted before each piece (Gapper) or
// a stretch of audio cut after each one (Snipper), the pieces' edges faded.
#pragma once

#include <cstdint>

#include "effects/time/gapper_snipper/gapper_snipper_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t GapperSnipperProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateGapperSnipper(HWND window, GapperSnipperParams* block);

// The sizes of a run at a sample rate, in frames.
struct GapperSnipperSizes {
  uint32_t piece;  // P
  uint32_t event;  // E, at least 1
  uint32_t fade;   // F
  float step;      // 1 / F, 0 without fade
};
GapperSnipperSizes GapperSnipperSizesFor(uint32_t sampleRate, const GapperSnipperParams* block);

// Both channels of a stereo sound. 0 done; 1 refused for safety; -1 out of
// memory or temp-file space; -20 cancelled; -21 undo cancelled.
int32_t RunGapperSnipper(SoundData* sound, GapperSnipperParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK GapperSnipperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowGapperSnipperControl(HWND dialog, GapperSnipperParams* block, int32_t id);
void ReadGapperSnipperControl(HWND dialog, GapperSnipperParams* block, int32_t id);

extern const EffectDialog<GapperSnipperParams> GapperSnipperDialog;
