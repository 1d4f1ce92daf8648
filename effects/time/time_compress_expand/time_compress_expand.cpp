// Time Compress/Expand: validation, the run and the entry procedure. The
// stretching itself is the mode's engine (RunTimeStretch); afterwards the
// host moves regions, playlist entries and loops by the length change.
#include "effects/time/time_compress_expand/time_compress_expand.h"

#include "effects/time/stretch_modes.h"
#include "frame/effect_proc.h"
#include "frame/validate.h"

namespace {

// Flags byte from which the host fixes its lists itself.
constexpr uint8_t kNoListFixFlags = 128;
constexpr uint32_t kResultFlagsTimeCompressExpand = 0x107;

// What the run changed, for the list fix after it.
struct RunRecord {
  bool ran;
  uint32_t start;
  uint32_t count;
  uint32_t oldLength;
};
RunRecord g_run;

uint32_t FinalLengthLimit(int32_t mode) { return mode >= kFirstFoldMode ? kFinalLengthHighestBC : kFinalLengthHighest; }

bool KeepsTheLength(const TimeCompressExpandParams* block) { return block->finalLength == kFinalLengthSame; }

int32_t ConfirmTimeCompressExpand(SoundData* sound, const TimeCompressExpandParams*) {
  return ConfirmBothChannels(sound, kTimeCompressExpandName);
}

uint32_t FinishTimeCompressExpand(SoundData* sound, TimeCompressExpandParams*, int32_t) {
  ProgressInitEx(nullptr, &ModuleProgress, kTimeCompressExpandName, 1);
  ProgressUnprepare(&ModuleProgress);
  uint32_t listFlags = 0;
  if (sound->flags < kNoListFixFlags) {
    const RunRecord run = g_run.ran ? g_run : RunRecord{false, 0, 0, sound->length};
    const uint32_t newLength = sound->length;
    ModuleListFix = {};
    ModuleListFix.mode = 2;
    ModuleListFix.start = run.start;
    ModuleListFix.count = run.count;
    ModuleListFix.ratio = run.oldLength != 0 ? static_cast<double>(newLength) / run.oldLength : 1.0;
    ModuleListFix.shift = static_cast<int32_t>(static_cast<int64_t>(newLength) - run.oldLength);
    listFlags = FixListsAndLoops(sound, &ModuleListFix, 1);
  }
  FlushBuffer(sound);
  g_run = {};
  return listFlags;
}

}  // namespace

int32_t ValidateTimeCompressExpand(HWND, TimeCompressExpandParams* block) {
  ClampSigned(block->stretchMode, kStretchModeRange);
  ClampUnsigned(block->finalLength, kFinalLengthLowest, FinalLengthLimit(block->stretchMode));
  return 1;
}

int32_t RunTimeCompressExpand(SoundData* sound, TimeCompressExpandParams* block, uint32_t first, uint32_t frames) {
  g_run = {true, first, frames, sound->length};
  return RunTimeStretch(sound, block, first, frames, kTimeCompressExpandName);
}

namespace {

// resultFlags: 0x107 with the list bits, after every result but -21 (a
// cancel in the stretch engine can follow a range already rewritten).
const EffectCommand<TimeCompressExpandParams> kTimeCompressExpandCommand = {
    .dialogId = kTimeCompressExpandDialogId,
    .name = kTimeCompressExpandName,
    .dialogProc = TimeCompressExpandDlgProc,
    .helpId = 2120,
    .format = kTimeCompressExpandFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &TimeCompressExpandDialog,
    .resultFlags = kResultFlagsTimeCompressExpand,
    .confirm = ConfirmTimeCompressExpand,
    .finish = FinishTimeCompressExpand,
    .nothingToDo = KeepsTheLength,
};

}  // namespace

int32_t TimeCompressExpandProc(SoundData* sound) { return RunEffectProc(sound, kTimeCompressExpandCommand); }
