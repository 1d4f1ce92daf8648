// Auto Trim/Crop: removes the quiet head and tail of the selection (keeping
// or dropping what lies outside it), the long silences between phrases
// (one region per phrase), or the data beyond the sound's loop.
#pragma once

#include <cstdint>

#include "frame/effect_dialog.h"
#include "frame/records.h"
#include "tools/auto_trim_crop/auto_trim_crop_params.h"

// The bits FixListsAndLoops answered during the current run.
extern uint32_t TrimListFixAnswer;

int32_t AutoTrimCropProc(SoundData* sound);

// Clamps every field; always usable.
int32_t ValidateAutoTrimCrop(HWND window, TrimParams* block);

// Processing routines (sound, block, first frame, frames, name): 0 done,
// -21 undo cancelled, -20 a cut cancelled, -1 other failures (and a cancel
// of RemoveSilences).
int32_t TrimEdges(SoundData* sound, const TrimParams* block, uint32_t first, uint32_t frames, const char* name);
int32_t RemoveSilences(SoundData* sound, const TrimParams* block, uint32_t first, uint32_t frames, const char* name);
int32_t TrimAfterLoop(SoundData* sound, const TrimParams* block, uint32_t first, uint32_t frames, const char* name);

INT_PTR CALLBACK AutoTrimCropDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowAutoTrimCropControl(HWND dialog, TrimParams* block, int32_t id);
void ReadAutoTrimCropControl(HWND dialog, TrimParams* block, int32_t id);

extern const EffectDialog<TrimParams> AutoTrimCropDialog;
