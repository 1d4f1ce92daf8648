// The run protocol's helpers: progress callback, temp-file insert and cut,
// undo creation, the preset dialog wrapper and the two temp-file messages.
#include "frame/protocol.h"

#include <cstring>

#include "frame/host/resource_messages.h"
#include "frame/module.h"

ProgressBlock ModuleProgress;
ListFixRecord ModuleListFix;

namespace {

// Bit 4 of the progress block's first word: set around inserts, cuts and
// multi-record undo creation.
constexpr uint32_t kProgressEditBit = 4;
// A flags byte of 64 or more (bit 6 or 7) keeps the bit clear on insert and cut.
constexpr uint8_t kNoEditBitFlags = 64;

void SetEditBit() { ModuleProgress.word0 |= kProgressEditBit; }
void ClearEditBit() { ModuleProgress.word0 &= ~kProgressEditBit; }

void AddMarkRecord(SoundData* sound, uint32_t kind) {
  UndoRecord record = {kind, 0, 0};
  AddUndoOperation(sound, &record, 0, nullptr);
}

}  // namespace

int32_t ProgressCallback(int32_t code, uint32_t value) {
  if (code == 0) {
    ProgressInitEx(nullptr, &ModuleProgress, nullptr, value);
    return 1;
  }
  if (code == 1) return ProgressUpdateEx(&ModuleProgress, 0, value, 1) != 0 ? 1 : 0;
  return 1;
}

int32_t InsertSpace(SoundData* sound, uint32_t position, uint32_t count) {
  if (sound->flags < kNoEditBitFlags) SetEditBit();
  ProgressInitEx(nullptr, &ModuleProgress, "Inserting", 100);
  const int32_t result = InsertSpaceInTmpFile(sound, position, count, ProgressCallback);
  ProgressEnd(&ModuleProgress);
  ClearEditBit();
  return result;
}

int32_t CutSpace(SoundData* sound, uint32_t first, uint32_t last, int32_t channelSelect) {
  if (sound->flags < kNoEditBitFlags) SetEditBit();
  ProgressInitEx(nullptr, &ModuleProgress, "Cutting", 100);
  const int32_t result = CutFromTmpFile(sound, first, last, channelSelect, ProgressCallback);
  ProgressEnd(&ModuleProgress);
  ClearEditBit();
  return result;
}

int32_t CreateUndo(const char* text, SoundData* sound, uint32_t first, uint32_t frames, uint32_t kind) {
  const uint32_t channels = sound->channels;
  const int32_t check = CheckUndoOK(sound, frames * channels);
  if (check == 1) return 1;
  if (check == 2) return 2;

  AddMarkRecord(sound, 1);
  UndoRecord record = {15, 0, 0};  // kind 0: the whole sound
  if (kind != 0) {
    AddMarkRecord(sound, 0);
    record = {kind, first * channels, frames * channels};
  }

  ProgressInitEx(nullptr, &ModuleProgress, "Creating Undo", 0);
  const int32_t result = AddUndoOperation(sound, &record, record.start, ProgressCallback);
  ProgressEnd(&ModuleProgress);
  if (result < 0) return HandleUndoError(sound, result) == 2 ? 2 : 0;

  if (text != nullptr) TsSetUndoText(sound, text);
  return 0;
}

int32_t CreateUndoList(const char* text, SoundData* sound, UndoRecord* records, uint32_t count, uint32_t totalFrames) {
  const uint32_t channels = sound->channels;
  const int32_t check = CheckUndoOK(sound, totalFrames * channels);
  if (check == 1) return 1;
  if (check == 2) return 2;

  AddMarkRecord(sound, 1);
  AddMarkRecord(sound, 0);

  SetEditBit();
  ProgressInitEx(nullptr, &ModuleProgress, "Creating Undo", 0);
  // Records are in frames until a whole-sound record (kind 15) is met; from
  // there on they are the caller's own and are passed as they are.
  bool passAsIs = false;
  int32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    UndoRecord& record = records[i];
    if (record.kind == 15) passAsIs = true;
    if (!passAsIs) {
      record.start *= channels;
      record.count *= channels;
    }
    result = AddUndoOperation(sound, &record, record.start, ProgressCallback);
    if (result < 0) break;
  }
  ProgressEnd(&ModuleProgress);
  ClearEditBit();

  if (result < 0) return HandleUndoError(sound, result) == 2 ? 2 : 0;
  TsSetUndoText(sound, text);
  return 0;
}

int32_t WriteUndoRecord(SoundData* sound, const UndoRecord* record) {
  const HFILE file = OpenUndoFile(sound);
  if (file < 0) return -1;
  if (SeekUndoType(file, 0) < 0) {
    _lclose(file);
    return -1;
  }
  // A short write leaves the undo entry without its record: report it.
  const UINT written = _lwrite(file, reinterpret_cast<const char*>(record), sizeof(UndoRecord));
  _lclose(file);
  return written == sizeof(UndoRecord) ? 0 : -1;
}

int32_t RunPresetDialog(SoundData* sound, uint32_t dialogId, const char* effectName, DLGPROC dialogProc,
                        uint32_t helpId, const char* format, void* block, uint32_t blockSize, uint32_t dialogFlags) {
  PresetDialogBlock request;
  std::memset(&request, 0, sizeof(request));
  request.size = sizeof(PresetDialogBlock);
  request.dialogFlags = dialogFlags;
  request.instance = ModuleInstance;
  request.templateId = dialogId;
  request.dialogProc = dialogProc;
  request.sound = sound;
  request.paramSize = blockSize;
  request.params = block;
  request.format = format;
  request.storeName = "tsycfx";
  request.effectName = effectName;
  request.zero64 = 0;
  request.helpId = helpId;
  return PresetDialogBox(sound->hwndOwner, &request);
}

void ReportNoTempSpace(SoundData* sound) {
  TsMsgBox(nullptr, 48, "%s", rsrc::kNoTempSpaceText);
  TsSetUndoText(sound, nullptr);
}

void ReportTempShrinkError(SoundData* sound) {
  TsMsgBox(nullptr, 48, "%s", rsrc::kTempShrinkErrorText);
  TsSetUndoText(sound, nullptr);
}
