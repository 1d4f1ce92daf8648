// The waveform drawn behind an envelope control (Envelope, Pitch Bend): the
// selection of the edited sound in a memory bitmap handed to the control,
// with the channel combo box and the "Show wave" check box beside it.
#pragma once

#include <cstdint>

#include "frame/host/win32.h"
#include "frame/records.h"

inline constexpr int32_t kWaveCheckId = 130;  // "Show &wave:"
inline constexpr int32_t kWaveComboId = 131;  // channel of the waveform
// Selections longer than this get no waveform until the user asks for one.
inline constexpr int32_t kWaveAutoDrawLimit = 300000;

// What a dialog keeps about its waveform.
struct EnvelopeWaveState {
  bool busy = false;         // the waveform is being drawn (or a preview runs)
  bool graphMade = false;    // a waveform has been drawn since the dialog opened
  int32_t drawnChannel = 0;  // combo item data of the waveform shown; 0 none
};

// The frames the dialog shows: the selection, or the whole sound when
// nothing is selected. False when the sound is empty.
bool EnvelopeWaveRange(const SoundData* sound, int32_t* first, int32_t* last);

// Refills the combo (unless keepCombo) and draws the waveform when the
// selection is short enough, the dialog is visible and, with honourHostFlag,
// the host has not asked for no drawing. mode is TsDrawGraph's.
void DrawEnvelopeWave(HWND dialog, HWND envelope, SoundData* sound, bool keepCombo, bool honourHostFlag, int32_t mode,
                      EnvelopeWaveState* state);

// CBN_SELCHANGE of the combo: "Show wave" is greyed and checked while the
// channel picked is the one drawn.
void EnvelopeWaveComboChanged(HWND dialog, const EnvelopeWaveState& state);

// The number of time labels under the curve.
inline constexpr int32_t kWaveTimeLabels = 5;

// A frame of the sound as the status line formats it, leading blanks removed.
void FormatWavePosition(SoundData* sound, char* text, uint32_t position);

// The time labels firstLabel to firstLabel + 4 under the curve: the
// selection's start, quarters and end, or "0 %" to "100 %" when the end's
// text does not fit the last label.
void ShowWaveTimeLabels(HWND dialog, int32_t firstLabel);
