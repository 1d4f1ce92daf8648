// Graphic Dynamics: compresses, expands, gates or limits the selection
// along a transfer curve that the user draws in the curve editor.
#pragma once

#include <cstdint>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t GraphicDynamicsProc(SoundData* sound);

// Clamps the block, puts the points in order of input and pins the curve's
// ends to -840 and 0 on the input axis; always usable.
int32_t ValidateGraphicDynamics(HWND window, GraphicDynamicsParams* block);

// The curve dynamics over frames from first, captioned "Graphic Dynamics".
int32_t RunGraphicDynamics(SoundData* sound, GraphicDynamicsParams* block, uint32_t first, uint32_t frames);

// The curve editor's dialog procedure and its control helpers.
INT_PTR CALLBACK GraphicDynamicsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowGraphicDynamicsControl(HWND dialog, GraphicDynamicsParams* block, int32_t id);
void ReadGraphicDynamicsControl(HWND dialog, GraphicDynamicsParams* block, int32_t id);

extern const EffectDialog<GraphicDynamicsParams> GraphicDynamicsDialog;

// The editor's threshold (tenths of a dB) and ratio (tenths; 500 is
// infinite) as last read off the curve or set by the trackbars.
int32_t EditorThreshold();
int32_t EditorRatio();
