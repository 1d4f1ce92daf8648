// The host's kernel services (TSYKRN32) as the module calls them, with the
// signal services (TSYSIG32) beside them. Implemented by the host stand-in
// (host/kernel, host/signal). On Windows each header of this folder named
// after a host library is the list of what the module imports from it.
#pragma once

#include <cstdint>

#include "frame/host/call_convention.h"
#include "frame/host/tsysig32.h"
#include "frame/records.h"

// Host audio stream of interleaved 32-bit float frames (time stretching).
struct TsAudioStream;

extern "C" {
// Sample window. moveWindow 1: the window is moved to hold the sample.
int16_t TSY_CALL GetSampleValue16(SoundData* sound, uint32_t frame, uint32_t channel, int32_t moveWindow);
void TSY_CALL SetSampleValue16(SoundData* sound, uint32_t frame, uint32_t channel, int16_t value);
void TSY_CALL FlushBuffer(SoundData* sound);

// Quick caches: independent windows on the same data.
int32_t TSY_CALL AllocQC(SoundData* sound, QuickCache* cache, int32_t backwards, uint32_t frame);
int16_t TSY_CALL GetSampleValueQC(QuickCache* cache, uint32_t frame, uint32_t channel);
void TSY_CALL SetSampleValueQC(QuickCache* cache, uint32_t frame, uint32_t channel, int16_t value);
void TSY_CALL FlushBufferQC(QuickCache* cache);
void TSY_CALL FreeQC(QuickCache* cache);

// Undo log.
int32_t TSY_CALL CheckUndoOK(SoundData* sound, uint32_t samples);
int32_t TSY_CALL AddUndoOperation(SoundData* sound, UndoRecord* record, uint32_t start, ProgressCallbackFn callback);
int32_t TSY_CALL HandleUndoError(SoundData* sound, int32_t code);
HFILE TSY_CALL OpenUndoFile(SoundData* sound);
int32_t TSY_CALL SeekUndoType(HFILE file, int32_t type);
void TSY_CALL TsSetUndoText(SoundData* sound, const char* text);
int32_t TSY_CALL TsUndo_BuildUndoNoDataChange(SoundData* sound, const char* name, uint32_t first, uint32_t frames);

// Temp-file insert and cut. Positions and counts of the insert are in
// samples (frames x channels); the cut takes inclusive frames.
int32_t TSY_CALL InsertSpaceInTmpFile(SoundData* sound, uint32_t position, uint32_t count, ProgressCallbackFn callback);
int32_t TSY_CALL CutFromTmpFile(SoundData* sound, uint32_t first, uint32_t last, int32_t channelSelect,
                                ProgressCallbackFn callback);

// Range operations: 3 multiplies by value1 / value2; 6 fills with silence.
int32_t TSY_CALL SampleModify(SoundData* sound, int32_t operation, uint32_t first, uint32_t frames,
                              int32_t channelSelect, int32_t value1, int32_t value2, ProgressCallbackFn callback);

// Regions, playlist and sampler loops.
uint32_t TSY_CALL FixListsAndLoops(SoundData* sound, const ListFixRecord* record, int32_t last);
uint32_t TSY_CALL Info_GetCount(HANDLE list);
void TSY_CALL edlDeleteAll(SoundData* sound);
void TSY_CALL plDeleteAll(SoundData* sound);
int32_t TSY_CALL edlAddEntry(SoundData* sound, const RegionEntry* entry, const char* name);
int32_t TSY_CALL edlCopyTopl(SoundData* sound, uint32_t region, int32_t position);
const uint8_t* TSY_CALL GetPcmRiffLoop(SoundData* sound);

// Float audio streams on the sound's data.
int32_t TSY_CALL TsAudioStream_OpenBuffers(TsAudioStream** stream, SoundData* sound, uint32_t bufferFrames);
int32_t TSY_CALL TsAudioStream_Seek(TsAudioStream* stream, uint32_t frame);
int32_t TSY_CALL TsAudioStream_Read(TsAudioStream* stream, float* frames, uint32_t count, uint32_t* done);
int32_t TSY_CALL TsAudioStream_Write(TsAudioStream* stream, const float* frames, uint32_t count, uint32_t* done);
int32_t TSY_CALL TsAudioStream_Close(TsAudioStream* stream);
uint32_t TSY_CALL TsChannelSelectToMask(int32_t channelSelect);

// Number formatting and parsing in the host's locale.
// InternationalizeFmt: '#' (decimalMark) becomes the decimal separator and
// ',' (thousandsMark) the thousands separator; the Ex form also turns
// listMark into the list separator.
char* TSY_CALL InternationalizeFmt(char* out, const char* format, int32_t decimalMark, int32_t thousandsMark);
char* TSY_CALL InternationalizeFmtEx(char* out, const char* format, int32_t decimalMark, int32_t thousandsMark,
                                     int32_t listMark);
char* TSY_CALL PrettyNumber(char* text);
int32_t TSY_CALL myatoi(const char* text, int32_t* result);
int32_t TSY_CALL myatof(const char* text, double* result);
int32_t TSY_CALL myatodw(const char* text, uint32_t* result);
// Formats value with a picture such as "00.000" (digits before and after the
// decimal separator).
char* TSY_CALL FormatFloat(char* out, double value, const char* picture);
// ch 0: the list separator; 1: the decimal separator; 2: the thousands separator.
int32_t TSY_CALL TsGetInternatChar(int32_t which);
// Level in dB (levelDecimals decimals) with its percentage.
char* TSY_CALL TsFormatdBPercent(char* out, int32_t level, int32_t percentDecimals, int32_t levelDecimals,
                                 int32_t floor);
char* TSY_CALL TsFormatdBPercentEx(char* out, int32_t level, int32_t percentDecimals, int32_t levelDecimals,
                                   int32_t floor, int32_t style);
int32_t TSY_CALL TsGetPercentFromdB(int32_t level, int32_t percentDecimals, int32_t levelDecimals, int32_t floor);

// Positions in the sound's time format. format -1: the sound's own format.
char* TSY_CALL TsFormatStatusStringEx(SoundData* sound, char* out, uint32_t position, int32_t format, int32_t flags,
                                      int32_t isLength);

// Message box in the host's style (style 48 warning, 36 question, 64 information).
int32_t TSY_CALL TsMsgBox(HWND owner, uint32_t style, const char* format, ...);
void TSY_CALL ShowLowMemory(HWND owner, int32_t reserved);
}
