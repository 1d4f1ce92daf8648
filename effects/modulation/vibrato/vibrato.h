// Vibrato: the selection replayed at a speed that swings sinusoidally
// around normal speed. The read position runs ahead of the write position,
// so the processed material ends a little early; the rest is cut out
// (trim) or kept behind a short crossfade.
#pragma once

#include <cstdint>

#include "effects/modulation/vibrato/vibrato_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t VibratoProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateVibrato(HWND window, VibratoParams* block);

// Frames first .. first + frames - 1 (name is the undo text and progress
// title). 0 done, 1 cancelled on the progress bar, -1 no memory or a failed
// cut, -20 cancelled inside the cut, -21 undo cancelled.
int32_t RunVibrato(SoundData* sound, const VibratoParams* block, uint32_t first, uint32_t frames, const char* name);

// The linear fade at the seam over frames from .. to (inclusive): fade in
// multiplies frame from + k by k / n, fade out by (n - k) / n, n = to - from.
// channelSelect 2 fades both channels.
inline constexpr int32_t kFadeIn = 1;
inline constexpr int32_t kFadeOut = 0;
void FadeRange(SoundData* sound, uint32_t from, uint32_t to, int32_t direction, int32_t channelSelect);

// The processing of the command and of the preview, named "Vibrato".
int32_t RunVibratoSelection(SoundData* sound, VibratoParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK VibratoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowVibratoControl(HWND dialog, VibratoParams* block, int32_t id);
void ReadVibratoControl(HWND dialog, VibratoParams* block, int32_t id);

extern const EffectDialog<VibratoParams> VibratoDialog;
