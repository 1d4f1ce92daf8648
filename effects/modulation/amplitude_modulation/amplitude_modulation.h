// Amplitude Modulation: the selection multiplied by a sine or square
// modulator that swings between the dry level and the dry level plus the
// modulated level (ring modulator, tremolo, auto-pan).
#pragma once

#include <cstdint>

#include "effects/modulation/amplitude_modulation/amplitude_modulation_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t AmplitudeModulationProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateAmplitudeModulation(HWND window, AmplitudeModulationParams* block);

// 0 done, -1 cancelled on the progress bar, -21 undo cancelled.
int32_t RunAmplitudeModulation(SoundData* sound, AmplitudeModulationParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK AmplitudeModulationDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowAmplitudeModulationControl(HWND dialog, AmplitudeModulationParams* block, int32_t id);
void ReadAmplitudeModulationControl(HWND dialog, AmplitudeModulationParams* block, int32_t id);

extern const EffectDialog<AmplitudeModulationParams> AmplitudeModulationDialog;
