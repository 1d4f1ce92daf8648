// Resample: the whole sound converted to a new sample rate by the
// resampling engine, with or without its anti-alias filter, or only the
// rate stored for the sound changed.
#pragma once

#include <cstdint>

#include "effects/pitch/resample/resample_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t ResampleProc(SoundData* sound);

// Clamps newRate; always usable.
int32_t ValidateResample(HWND window, ResampleParams* block);

// The preview: the preview sound's selection converted from the edited
// sound's rate. 1 when the run succeeded.
int32_t RunResamplePreview(HWND dialog, ResampleParams* block);

INT_PTR CALLBACK ResampleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowResampleControl(HWND dialog, ResampleParams* block, int32_t id);
void ReadResampleControl(HWND dialog, ResampleParams* block, int32_t id);

extern const EffectDialog<ResampleParams> ResampleDialog;
