// Pitch Shift: the selection raised or lowered by semitones and cents,
// either keeping its length (a stretch engine in its keep-length form) or
// resampled so that it plays faster or slower at the sound's own rate.
#pragma once

#include <cstdint>

#include "effects/pitch/pitch_shift/pitch_shift_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t PitchShiftProc(SoundData* sound);

// Clamps cents and, by preserveDuration, semitones; always usable.
int32_t ValidatePitchShift(HWND window, PitchShiftParams* block);

// f = 1.05946309436^s (0.9438743126810656^-s below 0) x 1.0005946309436^(c / 10).
double PitchShiftFactor(const PitchShiftParams* block);

// The processing of the entry procedure and the preview, over the sound's
// selection (the whole sound without one). 0 done, also for a factor of
// exactly 1; -1 the user declined the both-channels question; else the
// engine's result.
int32_t PitchShiftRange(SoundData* sound, const PitchShiftParams* block);

// The preview: PitchShiftRange on the preview sound. 1 when it returned 0.
int32_t RunPitchShiftPreview(HWND dialog, PitchShiftParams* block);

INT_PTR CALLBACK PitchShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowPitchShiftControl(HWND dialog, PitchShiftParams* block, int32_t id);
void ReadPitchShiftControl(HWND dialog, PitchShiftParams* block, int32_t id);

extern const EffectDialog<PitchShiftParams> PitchShiftDialog;
