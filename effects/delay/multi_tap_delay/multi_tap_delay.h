// Multi-Tap Delay: up to eight taps on one delay ring, with feedback, input
// and output low-pass filters and a slow sine sweep of the tap positions.
#pragma once

#include <cstdint>

#include "effects/delay/multi_tap_delay/multi_tap_delay_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t MultiTapProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateMultiTap(HWND window, MultiTapParams* block);

// Processes frames first .. first + frames - 1 of the selected channel or
// channels. 0 done, 1 cancelled on the progress bar, -1 out of memory, -21
// undo cancelled.
int32_t RunMultiTap(SoundData* sound, const MultiTapParams* block, uint32_t first, uint32_t frames, const char* name);

// RunMultiTap under the command's name: the run of the command and of the
// dialog's preview.
int32_t ProcessMultiTap(SoundData* sound, MultiTapParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK MultiTapDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowMultiTapControl(HWND dialog, MultiTapParams* block, int32_t id);
void ReadMultiTapControl(HWND dialog, MultiTapParams* block, int32_t id);

extern const EffectDialog<MultiTapParams> MultiTapDialog;
