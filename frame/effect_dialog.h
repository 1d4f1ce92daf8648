// The effect-dialog protocol shared by every command: the host's preset
// dialog keeps its PresetDialogBlock in the effect dialog's user word and
// talks to it with the PDM_ messages. An effect describes its dialog with
// one EffectDialog record; EffectDialogProc answers the protocol from it,
// and the effect's own dialog procedure handles only what is particular.
#pragma once

#include <cstdint>
#include <span>

#include "frame/control_binding.h"
#include "frame/presets.h"
#include "frame/protocol.h"
#include "frame/selection.h"

// The preset dialog's block, kept in the dialog's user word (index 8 on the
// 32-bit host).
inline PresetDialogBlock* DialogBlock(HWND dialog) {
  return reinterpret_cast<PresetDialogBlock*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The sound being edited (block word 5), or null.
inline SoundData* DialogSound(HWND dialog) {
  const PresetDialogBlock* block = DialogBlock(dialog);
  return block != nullptr ? block->sound : nullptr;
}

// The live parameter block (block word 7), or null.
template <typename Params>
Params* DialogParams(HWND dialog) {
  const PresetDialogBlock* block = DialogBlock(dialog);
  return block != nullptr ? static_cast<Params*>(block->params) : nullptr;
}

// Answers a preset-dialog message: the value goes to the dialog's result
// word and the procedure returns 1.
inline INT_PTR DialogAnswer(HWND dialog, LONG_PTR value) {
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, value);
  return 1;
}

// Progress flags of a run inside a dialog (the preview).
inline constexpr uint32_t kDialogProgressFlags = 18;

template <typename Params>
struct EffectDialog {
  PresetTable<Params> presets;
  int32_t (*validate)(HWND window, Params* block);
  // The effect's Show…Control and Read…Control: the binding layer for
  // bound ids, the effect's own code for the rest.
  void (*show)(HWND dialog, Params* block, int32_t id);
  void (*read)(HWND dialog, Params* block, int32_t id);
  std::span<const int32_t> readOrder;  // PDM_GETPARAMS 0xFFFF, in this order
  std::span<const int32_t> showOrder;  // PDM_SETPARAMS, in this order
  ControlBindings bindings;            // ranges and buddies at WM_INITDIALOG; scroll messages
  // PDM_PREVIEW runs it on the preview sound; null: the dialog has no preview.
  int32_t (*process)(SoundData* sound, Params* block, uint32_t first, uint32_t frames) = nullptr;
  // WM_INITDIALOG after the bound ranges: what the sound does not allow.
  void (*init)(HWND dialog, SoundData* sound) = nullptr;
  // WM_COMMAND from these ids reads and shows that control at once.
  std::span<const int32_t> readOnCommand = {};
  // PDM_SELCHANGED; null: not handled.
  void (*selectionChanged)(HWND dialog, SoundData* sound) = nullptr;
};

// The parameter block of a PDM_ message: lParam, else the live block.
template <typename Params>
Params* MessageParams(HWND dialog, LPARAM lParam) {
  return lParam != 0 ? reinterpret_cast<Params*>(lParam) : DialogParams<Params>(dialog);
}

// Validates and runs the processing on the preview sound's selection.
// Answers 1 when the block was usable and the run returned 0.
template <typename Params>
int32_t RunDialogPreview(HWND dialog, const EffectDialog<Params>& effect, Params* block) {
  if (effect.validate(dialog, block) == 0) return 0;
  const PresetDialogBlock* request = DialogBlock(dialog);
  SoundData* preview = request != nullptr ? request->preview : nullptr;
  if (preview == nullptr) return 0;
  const auto range = SelectedFrames(preview);
  if (!range) return 0;
  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  const int32_t result = effect.process(preview, block, range->first, range->frames);
  ProgressUnprepare(&ModuleProgress);
  return result == 0 ? 1 : 0;
}

// The protocol part of an effect's dialog procedure. Answers 0 for messages
// it leaves to the effect.
template <typename Params>
INT_PTR EffectDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const EffectDialog<Params>& effect) {
  switch (message) {
    case WM_INITDIALOG:
      InitBoundControls(dialog, effect.bindings);
      if (effect.init != nullptr) effect.init(dialog, DialogSound(dialog));
      return 1;

    case PDM_GETPARAMS: {
      Params* block = MessageParams<Params>(dialog, lParam);
      if (block == nullptr) return DialogAnswer(dialog, 0);
      const uint32_t k = LOWORD(wParam);
      if (k == 0xFFFF) {
        for (int32_t id : effect.readOrder) effect.read(dialog, block, id);
        return DialogAnswer(dialog, effect.validate(dialog, block));
      }
      return DialogAnswer(dialog, LoadPreset(effect.presets, k, block, DialogBlock(dialog)));
    }

    case PDM_SETPARAMS: {
      Params* block = MessageParams<Params>(dialog, lParam);
      if (block == nullptr) return DialogAnswer(dialog, 0);
      const int32_t usable = effect.validate(dialog, block);
      if (usable != 0) {
        for (int32_t id : effect.showOrder) effect.show(dialog, block, id);
      }
      return DialogAnswer(dialog, usable);
    }

    case PDM_VALIDATE: {
      Params* block = MessageParams<Params>(dialog, lParam);
      return DialogAnswer(dialog, block != nullptr ? effect.validate(dialog, block) : 0);
    }

    case PDM_PREVIEW: {
      if (effect.process == nullptr) return 0;
      Params* block = MessageParams<Params>(dialog, lParam);
      return DialogAnswer(dialog, block != nullptr ? RunDialogPreview(dialog, effect, block) : 0);
    }

    case PDM_SELCHANGED:
      if (effect.selectionChanged == nullptr) return 0;
      effect.selectionChanged(dialog, DialogSound(dialog));
      return 1;

    case WM_HSCROLL:
    case WM_VSCROLL: {
      Params* live = DialogParams<Params>(dialog);
      if (live == nullptr) return 0;
      const int32_t changed = ScrollBoundControl(dialog, effect.bindings, live, message, wParam, lParam);
      if (changed < 0) return 0;
      if (changed > 0) effect.show(dialog, live, changed);
      return 1;
    }

    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      for (int32_t commandId : effect.readOnCommand) {
        if (commandId != id) continue;
        Params* live = DialogParams<Params>(dialog);
        if (live == nullptr) return 0;
        effect.read(dialog, live, id);
        effect.show(dialog, live, id);
        return 1;
      }
      return 0;
    }

    default:
      return 0;
  }
}
