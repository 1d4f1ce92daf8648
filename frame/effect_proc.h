// The common order of an EffectProc: defaults, preset dialog, validation,
// confirmations, progress, processing of the selection, result flags. An
// effect states its values in one EffectCommand and its EffectProc is a
// call of RunEffectProc.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/effect_dialog.h"
#include "frame/protocol.h"
#include "frame/run_result.h"
#include "frame/selection.h"

// Added to the dialog flags when bit 0 of the sound's flags byte is set.
inline constexpr uint32_t kDialogFlagHostBit0 = 0x08000000;
// resultFlags of the commands that rewrite the selected samples.
inline constexpr uint32_t kResultFlagsRewrite = 263;

template <typename Params>
struct EffectCommand {
  uint32_t dialogId;
  const char* name;  // dialog title and preset group
  DLGPROC dialogProc;
  uint32_t helpId;                     // the effect table row's help id
  const char* format;                  // the preset store's description of the block
  uint32_t dialogFlags;                // kDialogFlagPreview, 4 or 0
  const EffectDialog<Params>* dialog;  // presets (row 0: defaults), validator, processing
  uint32_t resultFlags;                // written unless the result is -21
  // After validation: 0 goes on, anything else is returned at once.
  int32_t (*confirm)(SoundData* sound, const Params* block) = nullptr;
  // Commands that change the length or rate: called after processing in
  // place of the plain ProgressUnprepare (it must call it); answers the
  // bits ORed into resultFlags.
  uint32_t (*finish)(SoundData* sound, Params* block, int32_t result) = nullptr;
  // After validation, before any question: true answers 0 at once (a
  // neutral setting that changes nothing).
  bool (*nothingToDo)(const Params* block) = nullptr;
  // The frames processed when they are not the selection (WholeSound, or
  // a command's own rule); none processes nothing.
  std::optional<FrameRange> (*range)(const SoundData* sound) = nullptr;
  // The processing routine when it is not the dialog's.
  int32_t (*process)(SoundData* sound, Params* block, uint32_t first, uint32_t frames) = nullptr;
  // Commands that change the length or rate and fill ModuleListFix: true
  // when the run moved the lists. Ends the run with FixListsAfterRun in
  // place of the plain ProgressUnprepare (not together with finish).
  bool (*listsMoved)(const SoundData* sound, const Params* block, int32_t result) = nullptr;
};

// The tail of the commands that change the length or rate: the progress
// display ended with the command's name, then, when the run moved the lists
// and bit 7 of flags is clear, FixListsAndLoops with ModuleListFix. Answers
// the bits ORed into resultFlags.
inline uint32_t FixListsAfterRun(SoundData* sound, const char* name, bool listsMoved) {
  ProgressInitEx(nullptr, &ModuleProgress, name, 0);
  ProgressUnprepare(&ModuleProgress);
  if (!listsMoved || (sound->flags & SoundData::kFlagNoListFix) != 0) return 0;
  return FixListsAndLoops(sound, &ModuleListFix, 1);
}

// Steps 1 to 3: the defaults into block, the preset dialog, validation.
// Answers 0 when the block is accepted, else -1 (cancelled, or rejected
// with a beep).
template <typename Params>
int32_t RunEffectDialog(SoundData* sound, const EffectCommand<Params>& command, Params* block) {
  *block = command.dialog->presets[0].values;
  uint32_t flags = command.dialogFlags;
  if ((sound->flags & 1) != 0) flags |= kDialogFlagHostBit0;
  if (RunPresetDialog(sound, command.dialogId, command.name, command.dialogProc, command.helpId, command.format, block,
                      sizeof(Params), flags) < 0) {
    return kResultFailed;
  }
  if (command.dialog->validate(sound->hwndOwner, block) == 0) {
    MessageBeep(0);
    return kResultFailed;
  }
  return 0;
}

template <typename Params>
int32_t RunEffectProc(SoundData* sound, const EffectCommand<Params>& command) {
  Params block;
  if (RunEffectDialog(sound, command, &block) != 0) return kResultFailed;
  if (command.nothingToDo != nullptr && command.nothingToDo(&block)) return 0;
  if (command.confirm != nullptr) {
    const int32_t answer = command.confirm(sound, &block);
    if (answer != 0) return answer;
  }

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  // A sound without a selection has nothing to process.
  int32_t result = 0;
  const auto range = command.range != nullptr ? command.range(sound) : SelectedFrames(sound);
  if (range) {
    const auto process = command.process != nullptr ? command.process : command.dialog->process;
    result = process(sound, &block, range->first, range->frames);
  }
  uint32_t extraFlags = 0;
  if (command.finish != nullptr) {
    extraFlags = command.finish(sound, &block, result);
  } else if (command.listsMoved != nullptr) {
    extraFlags = FixListsAfterRun(sound, command.name, command.listsMoved(sound, &block, result));
  } else {
    ProgressUnprepare(&ModuleProgress);
  }

  if (result != kResultUndoCancelled) sound->resultFlags = command.resultFlags | extraFlags;
  return result;
}

// The question of commands that change the length of a stereo sound with
// only one channel selected. 0 goes on (Yes, or nothing to ask), -1 not.
int32_t ConfirmBothChannels(SoundData* sound, const char* name);
