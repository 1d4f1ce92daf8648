// The host's kernel and signal services (TSYKRN32, TSYSIG32) as the module
// calls them. Implemented by the host stand-in (host/kernel, host/signal).
#pragma once

#include <cstdint>

#include "frame/records.h"

// Host audio stream of interleaved 32-bit float frames (time stretching).
struct TsAudioStream;

extern "C" {
// Sample window. moveWindow 1: the window is moved to hold the sample.
int16_t GetSampleValue16(SoundData* sound, uint32_t frame, uint32_t channel, int32_t moveWindow);
void SetSampleValue16(SoundData* sound, uint32_t frame, uint32_t channel, int16_t value);
void FlushBuffer(SoundData* sound);

// Quick caches: independent windows on the same data.
int32_t AllocQC(SoundData* sound, QuickCache* cache, int32_t backwards, uint32_t frame);
int16_t GetSampleValueQC(QuickCache* cache, uint32_t frame, uint32_t channel);
void SetSampleValueQC(QuickCache* cache, uint32_t frame, uint32_t channel, int16_t value);
void FlushBufferQC(QuickCache* cache);
void FreeQC(QuickCache* cache);

// Undo log.
int32_t CheckUndoOK(SoundData* sound, uint32_t samples);
int32_t AddUndoOperation(SoundData* sound, UndoRecord* record, uint32_t start, ProgressCallbackFn callback);
int32_t HandleUndoError(SoundData* sound, int32_t code);
HFILE OpenUndoFile(SoundData* sound);
int32_t SeekUndoType(HFILE file, int32_t type);
void TsSetUndoText(SoundData* sound, const char* text);
int32_t TsUndo_BuildUndoNoDataChange(SoundData* sound, const char* name, uint32_t first, uint32_t frames);

// Temp-file insert and cut. Positions and counts of the insert are in
// samples (frames x channels); the cut takes inclusive frames.
int32_t InsertSpaceInTmpFile(SoundData* sound, uint32_t position, uint32_t count, ProgressCallbackFn callback);
int32_t CutFromTmpFile(SoundData* sound, uint32_t first, uint32_t last, int32_t channelSelect,
                       ProgressCallbackFn callback);

// Range operations: 3 multiplies by value1 / value2; 6 fills with silence.
int32_t SampleModify(SoundData* sound, int32_t operation, uint32_t first, uint32_t frames, int32_t channelSelect,
                     int32_t value1, int32_t value2, ProgressCallbackFn callback);

// Regions, playlist and sampler loops.
uint32_t FixListsAndLoops(SoundData* sound, const ListFixRecord* record, int32_t last);
uint32_t Info_GetCount(HANDLE list);
void edlDeleteAll(SoundData* sound);
void plDeleteAll(SoundData* sound);
int32_t edlAddEntry(SoundData* sound, const RegionEntry* entry, const char* name);
int32_t edlCopyTopl(SoundData* sound, uint32_t region, int32_t position);
const uint8_t* GetPcmRiffLoop(SoundData* sound);

// Float audio streams on the sound's data.
int32_t TsAudioStream_OpenBuffers(TsAudioStream** stream, SoundData* sound, uint32_t bufferFrames);
int32_t TsAudioStream_Seek(TsAudioStream* stream, uint32_t frame);
int32_t TsAudioStream_Read(TsAudioStream* stream, float* frames, uint32_t count, uint32_t* done);
int32_t TsAudioStream_Write(TsAudioStream* stream, const float* frames, uint32_t count, uint32_t* done);
int32_t TsAudioStream_Close(TsAudioStream* stream);
uint32_t TsChannelSelectToMask(int32_t channelSelect);

// Number formatting and parsing in the host's locale.
// InternationalizeFmt: '#' (decimalMark) becomes the decimal separator and
// ',' (thousandsMark) the thousands separator; the Ex form also turns
// listMark into the list separator.
char* InternationalizeFmt(char* out, const char* format, int32_t decimalMark, int32_t thousandsMark);
char* InternationalizeFmtEx(char* out, const char* format, int32_t decimalMark, int32_t thousandsMark,
                            int32_t listMark);
char* PrettyNumber(char* text);
int32_t myatoi(const char* text, int32_t* result);
int32_t myatof(const char* text, double* result);
int32_t myatodw(const char* text, uint32_t* result);
// Formats value with a picture such as "00.000" (digits before and after the
// decimal separator).
char* FormatFloat(char* out, double value, const char* picture);
// ch 0: the list separator; 1: the decimal separator; 2: the thousands separator.
int32_t TsGetInternatChar(int32_t which);
// Level in dB (levelDecimals decimals) with its percentage.
char* TsFormatdBPercent(char* out, int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor);
char* TsFormatdBPercentEx(char* out, int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor,
                          int32_t style);
int32_t TsGetPercentFromdB(int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor);

// Positions in the sound's time format. format -1: the sound's own format.
char* TsFormatStatusStringEx(SoundData* sound, char* out, uint32_t position, int32_t format, int32_t flags,
                             int32_t isLength);

// Message box in the host's style (style 48 warning, 36 question, 64 information).
int32_t TsMsgBox(HWND owner, uint32_t style, const char* format, ...);
void ShowLowMemory(HWND owner, int32_t reserved);

// Signal library: FFT and filter coefficients.
void* TsSig_PrepareFFT(int32_t flags, int32_t size, int32_t reserved);
void TsSig_FFT(void* handle, double* data, int32_t size, double scale);
void TsSig_UnprepareFFT(void* handle);
void TsSig_FindLowShelfCutCoeffs(double* coeffs, const double* spec);
void TsSig_FindHiShelfCutCoeffs(double* coeffs, const double* spec);
void TsSig_FindLowShelfBoostCoeffs(double* coeffs, const double* spec);
void TsSig_FindHiShelfBoostCoeffs(double* coeffs, const double* spec);
void TsSig_FindBandPassCoeffs(double* coeffs, const double* spec);
}
