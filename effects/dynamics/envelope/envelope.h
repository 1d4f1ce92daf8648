// Envelope: the level of the selection shaped along a curve of up to 16
// points, block by block between zero crossings.
#pragma once

#include <cstdint>

#include "effects/dynamics/envelope/envelope_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t EnvelopeProc(SoundData* sound);

// Clamps the block and ends the curve at 500; always usable.
int32_t ValidateEnvelope(HWND window, EnvelopeParams* block);

// The points of block in sample terms for the range first .. first +
// frames - 1: levels in 16-bit units, positions in frames.
void ConvertEnvelopePoints(EnvelopeParams* block, uint32_t first, uint32_t frames);

// block holds converted points. 0 done, 1 cancelled on the progress bar,
// -21 undo cancelled.
int32_t ProcessEnvelope(SoundData* sound, uint32_t first, uint32_t frames, const EnvelopeParams* block);

// The preview: the block converted for the preview sound's selection (the
// curve cut at its end) and processed there. 1 when the run succeeded.
int32_t RunEnvelopePreview(HWND dialog, EnvelopeParams* block);

INT_PTR CALLBACK EnvelopeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowEnvelopeControl(HWND dialog, EnvelopeParams* block, int32_t id);
void ReadEnvelopeControl(HWND dialog, EnvelopeParams* block, int32_t id);
void ShowEnvelopeTimeLabels(HWND dialog);
// The status line's text for the pointer at x (0 to 500) and y (0 to 100 %).
void FormatEnvelopeCursor(HWND dialog, char* text, int32_t x, int32_t y);

extern const EffectDialog<EnvelopeParams> EnvelopeDialog;
