// Noise Gate: silences the parts of the selection whose level stays below
// a threshold, with separate attack and release times, on the gain engine.
#pragma once

#include <cstdint>

#include "effects/dynamics/gain_engine.h"
#include "effects/dynamics/noise_gate/noise_gate_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t NoiseGateProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateNoiseGate(HWND window, NoiseGateParams* block);

// The engine's records for a sound at sampleRate: a gate that opens at the
// threshold and a unity gain curve.
void DeriveNoiseGateRecords(const NoiseGateParams* block, uint32_t sampleRate, GateControl* control, GainState* state);

// The gain engine over frames from first. 0 done, 1 cancelled on the
// progress bar, -21 undo cancelled, -1 out of memory.
int32_t RunNoiseGate(SoundData* sound, NoiseGateParams* block, uint32_t first, uint32_t frames);

INT_PTR CALLBACK NoiseGateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowNoiseGateControl(HWND dialog, NoiseGateParams* block, int32_t id);
void ReadNoiseGateControl(HWND dialog, NoiseGateParams* block, int32_t id);

extern const EffectDialog<NoiseGateParams> NoiseGateDialog;
