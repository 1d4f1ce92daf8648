// Multi-Band Dynamics: up to four shelves or bands of the selection, each
// with its own compressor driven by the block peak of the band's content,
// and a static boost or cut of the band; the bands work in series on 20 ms
// blocks.
#pragma once

#include <cstdint>

#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

int32_t MultiBandProc(SoundData* sound);

// Clamps every field; always usable.
int32_t ValidateMultiBand(HWND window, MultiBandParams* block);

// 0 done, 1 cancelled during processing, -21 cancelled at undo creation,
// -1 out of memory.
int32_t RunMultiBand(SoundData* sound, const MultiBandParams* block, uint32_t first, uint32_t frames,
                     const char* caption);

// RunMultiBand under the command's name: the run of the dialog's preview.
int32_t ProcessMultiBand(SoundData* sound, MultiBandParams* block, uint32_t first, uint32_t frames);

// The band's detector section (8 doubles), as the processing designs it.
void DesignBandDetector(const BandParams* band, uint32_t sampleRate, double* section);
// One sample through a detector section of the given band type.
double RunBandDetector(double* section, int32_t type, double x);

// "G&et Thresh.": the threshold of band (0 to 3) set to the peak of the
// band's content in the selection less 6 dB, -600 on silence. 0 done, -1
// cancelled.
int32_t MeasureBandThreshold(SoundData* sound, MultiBandParams* block, int32_t band, const char* caption);

INT_PTR CALLBACK MultiBandDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowMultiBandControl(HWND dialog, MultiBandParams* block, int32_t id);
void ReadMultiBandControl(HWND dialog, MultiBandParams* block, int32_t id);

extern const EffectDialog<MultiBandParams> MultiBandDialog;

// The dialog's graph table: kBandGraphTableEntries entries that the entry procedure provides
// while the dialog is open (null otherwise).
void SetBandGraphTable(int32_t* table);
