// Flange/Wah-Wah: three swept effects behind one dialog. Flange is the
// modulated delay line with a short delay and feedback; Phaser mixes the
// signal with an all-pass copy whose centre frequency sweeps; Wah-Wah takes
// the signal minus that copy, a swept band-pass.
#pragma once

#include <cstdint>

#include "effects/modulation/flange_wah_wah/flange_wah_wah_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t FlangeProc(SoundData* sound);

// Clamps the block; always usable.
int32_t ValidateFlange(HWND window, FlangeParams* block);

// The dispatcher over the sound's selection, by mode: 0 done, 1 cancelled
// on the progress bar, -1 no memory, -21 undo cancelled.
int32_t RunFlange(SoundData* sound, const FlangeParams* block);

// The processing of the command and of the preview: the dispatcher, which
// takes the range from the sound's own selection.
int32_t RunFlangeSelection(SoundData* sound, FlangeParams* block, uint32_t first, uint32_t frames);

// Phaser and wah-wah over frames first .. first + frames - 1; the block is
// not changed. Results as RunFlange.
int32_t RunPhaserWah(SoundData* sound, const FlangeParams* block, uint32_t first, uint32_t frames, const char* name);

// The swept band of the phaser and wah-wah: resonance factor, span around
// the centre (lo = centre / span, hi = centre x span) and the band's ends
// as fractions of the sample rate.
struct PhaserWahSweep {
  double resonance;
  double span;
  double lo;
  double hi;
};
PhaserWahSweep FindPhaserWahSweep(const FlangeParams* block, uint32_t sampleRate);

// The all-pass coefficients of n steps from lo upwards: a1[j] = 2 r cos(theta),
// a2[j] = r^2 with r the pole radius at that step's frequency.
void FillPhaserWahTables(const PhaserWahSweep& sweep, uint32_t n, double* a1, double* a2);

INT_PTR CALLBACK FlangeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowFlangeControl(HWND dialog, FlangeParams* block, int32_t id);
void ReadFlangeControl(HWND dialog, FlangeParams* block, int32_t id);

extern const EffectDialog<FlangeParams> FlangeDialog;
