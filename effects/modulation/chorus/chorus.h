// Chorus: one to three swept-delay voices over the selection, with
// feedback, an optional low-pass on the delayed signal, an input gain and
// separate dry and chorus levels. The processing is the modulated delay line.
#pragma once

#include <cstdint>

#include "effects/modulation/chorus/chorus_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t ChorusProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateChorus(HWND window, ChorusParams* block);

// The modulated delay line under the name "Chorus": 0 done, 1 cancelled on
// the progress bar, -1 no memory, -21 undo cancelled.
int32_t RunChorus(SoundData* sound, ChorusParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK ChorusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowChorusControl(HWND dialog, ChorusParams* block, int32_t id);
void ReadChorusControl(HWND dialog, ChorusParams* block, int32_t id);

extern const EffectDialog<ChorusParams> ChorusDialog;
