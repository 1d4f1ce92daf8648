// The run protocol shared by every command: progress, undo, temp-file
// insert and cut, the preset dialog wrapper and the fast sample path.
#pragma once

#include <cstdint>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/progress.h"
#include "frame/records.h"
#include "frame/run_result.h"
#include "frame/sample_window.h"

// The one list-fix record filled by length-changing runs.
extern ListFixRecord ModuleListFix;

// Dialog flag of every dialog that answers PDM_PREVIEW.
constexpr uint32_t kDialogFlagPreview = 8;

// Host progress callback: code 0 starts a phase of value steps, code 1
// reports value done; answers 0 when the user cancelled.
int32_t ProgressCallback(int32_t code, uint32_t value);

// Position and count in samples (frames x channels). 0 done, -20 cancelled.
[[nodiscard]] int32_t InsertSpace(SoundData* sound, uint32_t position, uint32_t count);
// Inclusive frames; channelSelect 2 is both. 0 done, -20 cancelled.
[[nodiscard]] int32_t CutSpace(SoundData* sound, uint32_t first, uint32_t last, int32_t channelSelect);

// 0 undo saved, 1 go on without undo, 2 cancel.
[[nodiscard]] int32_t CreateUndo(const char* text, SoundData* sound, uint32_t first, uint32_t frames, uint32_t kind);

// The undo kind of a range whose samples are about to be overwritten.
inline constexpr uint32_t kUndoKindRange = 2;
// The undo kind of Pitch Bend's range.
inline constexpr uint32_t kUndoKindBend = 3;

// The undo step before a run changes the sound, with CreateUndo's three
// answers named: saved, declined (go on without undo) or cancelled (stop
// with kResultUndoCancelled, nothing changed).
enum class UndoStep { kSaved, kDeclined, kCancelled };

[[nodiscard]] inline UndoStep MakeUndoStep(const char* text, SoundData* sound, uint32_t first, uint32_t frames,
                                           uint32_t kind = kUndoKindRange) {
  const int32_t answer = CreateUndo(text, sound, first, frames, kind);
  if (answer == 2) return UndoStep::kCancelled;
  return answer == 0 ? UndoStep::kSaved : UndoStep::kDeclined;
}
[[nodiscard]] int32_t CreateUndoList(const char* text, SoundData* sound, UndoRecord* records, uint32_t count,
                                     uint32_t totalFrames);
// 0 written, -1 failed.
[[nodiscard]] int32_t WriteUndoRecord(SoundData* sound, const UndoRecord* record);

// Negative when the dialog was cancelled.
int32_t RunPresetDialog(SoundData* sound, uint32_t dialogId, const char* effectName, DLGPROC dialogProc,
                        uint32_t helpId, const char* format, void* block, uint32_t blockSize, uint32_t dialogFlags);

void ReportNoTempSpace(SoundData* sound);
void ReportTempShrinkError(SoundData* sound);
