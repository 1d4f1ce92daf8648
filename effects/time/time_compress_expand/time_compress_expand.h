// Time Compress/Expand: the selection made longer or shorter without a
// change of pitch, by one of 26 stretch modes.
#pragma once

#include <cstdint>

#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t TimeCompressExpandProc(SoundData* sound);

// Clamps the mode and, by mode, the final length; always usable.
int32_t ValidateTimeCompressExpand(HWND window, TimeCompressExpandParams* block);

// The run of the entry procedure over frames first to first + frames - 1:
// RunTimeStretch with the block, remembering what the list fix needs.
int32_t RunTimeCompressExpand(SoundData* sound, TimeCompressExpandParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK TimeCompressExpandDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowTimeCompressExpandControl(HWND dialog, TimeCompressExpandParams* block, int32_t id);
void ReadTimeCompressExpandControl(HWND dialog, TimeCompressExpandParams* block, int32_t id);

extern const EffectDialog<TimeCompressExpandParams> TimeCompressExpandDialog;
