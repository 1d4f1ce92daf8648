// Pitch Bend: the selection replayed at a speed that follows a curve of up
// to 16 points, so its pitch and its length change together.
#pragma once

#include <cstdint>

#include "effects/pitch/pitch_bend/pitch_bend_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t PitchBendProc(SoundData* sound);

// Clamps the used points and ends the curve at 500; always usable.
int32_t ValidatePitchBend(HWND window, PitchBendParams* block);

// The speed of an offset: 2^(offset / 100 x bendRange / 12) in 1/32768.
int32_t PitchBendRatio(int32_t offset, int32_t bendRange);

// The points of block in sample terms for the range start .. start + n - 1:
// offsets as speeds in 1/32768, positions as frames. False when two points
// fall on the same frame (nothing is to be done).
bool ConvertPitchBendPoints(PitchBendParams* block, uint32_t start, uint32_t n);

// The number of output frames the walk of the rate curve over the range
// takes (the measuring pass without progress); block holds converted points.
uint32_t PitchBendSteps(const PitchBendParams* block, uint32_t start, uint32_t n);

// The bent range written after the range, the old range cut. block holds
// converted points. 0 done; -20 cancelled in the writing pass or in the
// host's insert or cut; -21 cancelled in the measuring pass or the undo
// preparation, or no quick cache; -1 a temp-file failure (told).
int32_t BendRange(SoundData* sound, uint32_t start, uint32_t n, const PitchBendParams* block);

// True after a BendRange that changed the length with bit 7 of the flags
// clear: ModuleListFix then holds the change.
bool PitchBendListsChanged();

// The preview on the preview sound's selection. 1 when the run succeeded.
int32_t RunPitchBendPreview(HWND dialog, PitchBendParams* block);

INT_PTR CALLBACK PitchBendDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowPitchBendControl(HWND dialog, PitchBendParams* block, int32_t id);
void ReadPitchBendControl(HWND dialog, PitchBendParams* block, int32_t id);
void ShowPitchBendTimeLabels(HWND dialog);
// The status line's text for the pointer at x (0 to 500) and y (-100 to 100).
void FormatPitchBendCursor(HWND dialog, char* text, int32_t x, int32_t y);

extern const EffectDialog<PitchBendParams> PitchBendDialog;
