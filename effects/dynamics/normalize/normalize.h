// Normalize: brings the selection to a target peak level, or its average
// RMS power (loudness) to a target level.
//
//   peak:  temp file read directly --> ScanFilePeak --> SampleModify x target / peak
//   RMS:   samples --> [equal loudness weighting] --> x^2 --> attack/release
//          envelope --> mean of the envelope above the threshold --> gain g
//          --> ApplyGainDb (g), or when the peak would clip: limit with a
//              dynamics curve, bring the peak to 0 dB, saturate, or stop
#pragma once

#include <cstdint>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "effects/dynamics/normalize/normalize_params.h"
#include "frame/effect_dialog.h"
#include "frame/records.h"

// Results of the level scan, kept for the life of the module.
struct NormalizeScanState {
  int32_t peak = -1;       // largest magnitude; -1: none stored
  double rmsLevel = -1.0;  // dB
  int32_t valid = 0;       // 1: measured by Scan Levels on the current selection
  int32_t busy = 0;        // 1: Scan Levels runs (PDM_ISBUSY)
  int32_t peakTarget = 0;  // the dialog's copies of both targets
  int32_t rmsTarget = -1200;
};
extern NormalizeScanState NormalizeScan;

// The three weighting sections; slots 0 and 1 of each are its states.
struct LoudnessWeighting {
  double bandPass[6];
  double hiShelfCut[8];
  double lowShelfCut[8];
};

int32_t NormalizeProc(SoundData* sound);

// Clamps every field; always usable.
int32_t ValidateNormalize(HWND window, NormalizeParams* block);

// Measures on `scan`, changes `change`. 0 done or nothing to do, 1
// cancelled while measuring the RMS power, -1 a clip would occur (Stop
// processing) or the temp file could not be read, -21 cancelled at undo or
// during the peak scan, else the host's scaling or dynamics result.
int32_t NormalizeRun(SoundData* change, SoundData* scan, NormalizeParams* block, const char* caption);
// The command's run: measures and changes the same sound.
int32_t NormalizeSelection(SoundData* sound, NormalizeParams* block, uint32_t first, uint32_t frames);
int32_t NormalizePeak(SoundData* change, SoundData* scan, int32_t peakTarget, int32_t useScanLevel,
                      const char* caption);
int32_t NormalizeRms(SoundData* change, SoundData* scan, NormalizeParams* block, const char* caption);

// Reads `samples` 16-bit values from the file's position in chunks of at
// most bufferSize bytes and finds the smallest and largest of those at
// firstIndex, firstIndex + step, ... 0 done, -20 cancelled, -1 short read.
int32_t ScanFilePeak(HFILE file, int16_t* buffer, uint32_t bufferSize, uint32_t samples, uint32_t firstIndex,
                     uint32_t step, int32_t* smallest, int32_t* largest, ProgressCallbackFn callback);

// The peak level reached by target (hundredths of a dB), in sample units.
int32_t PeakTargetValue(int32_t peakTarget);
// 20 log10 (peak / 32768), -96.0 when the peak is not positive.
double PeakLevelDb(int32_t peak);

void DesignLoudnessWeighting(LoudnessWeighting* weighting, uint32_t sampleRate);
double WeightLoudness(LoudnessWeighting* weighting, double x);

// Peak magnitude and mean RMS level (dB) of the selection of `sound` as the
// RMS path measures them. 0 done, 1 cancelled.
int32_t MeasureRmsLevel(SoundData* sound, const NormalizeParams* block, int32_t* peak, double* rmsLevel);

// Scales frames from first by gainDb through the host. -21 undo cancelled.
int32_t ApplyGainDb(SoundData* sound, uint32_t first, uint32_t frames, double gainDb, const char* caption);
// Raises the range by gainDb and limits it at 0 dB with the curve dynamics.
int32_t LimitWithGain(SoundData* sound, uint32_t first, uint32_t frames, double gainDb, const char* caption);
// The curve LimitWithGain hands to the curve dynamics.
void BuildLimiterParams(double gainDb, GraphicDynamicsParams* params);

INT_PTR CALLBACK NormalizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowNormalizeControl(HWND dialog, NormalizeParams* block, int32_t id);
void ReadNormalizeControl(HWND dialog, NormalizeParams* block, int32_t id);

extern const EffectDialog<NormalizeParams> NormalizeDialog;
