// Find: moves the cursor to the first glitch, the first sample at or above
// a level, the end of a silent stretch, or the largest peak.
#pragma once

#include <cstdint>

#include "frame/effect_dialog.h"
#include "frame/records.h"
#include "tools/find/find_params.h"

// Result of a search that located nothing.
inline constexpr int32_t kFindNothingFound = 101;

int32_t FindProc(SoundData* sound);

// Clamps the block for its search type; always usable.
int32_t ValidateFind(HWND window, FindParams* block);

// 0 found (the cursor moved), cancelled (the cursor stays) and always for
// the largest peak; 101 when nothing of the type was found.
int32_t SearchEvent(SoundData* sound, FindParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK FindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowFindControl(HWND dialog, FindParams* block, int32_t id);
void ReadFindControl(HWND dialog, FindParams* block, int32_t id);

extern const EffectDialog<FindParams> FindDialog;
