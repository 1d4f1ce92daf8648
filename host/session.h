// Host-side control of the user-interface stand-in: loading the module and
// its resources, what the preset dialog does when the module opens it, how
// questions are answered, progress display and cancellation, and the user
// preset store. Used by the command line and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/resources.h"
#include "frame/host/win32.h"

namespace tsyhost {

// The module's one export. Pointer-sized result: message 100 answers the
// descriptor's address (a 32-bit word on the 32-bit host).
using PlugInEntry = intptr_t (*)(uint32_t message, uintptr_t p1, uintptr_t p2, uintptr_t p3);

struct LoadedModule {
  HINSTANCE instance = nullptr;
  PlugInEntry entry = nullptr;
  void* library = nullptr;
};
// Loads the module as a host does (dynamic loading, its one export).
[[nodiscard]] bool LoadModule(const std::string& path, LoadedModule* module, std::string* error);
void FreeModule(LoadedModule* module);

// The module's resources, found from its instance handle; null when absent.
const rsrc::ResourceDirectory* FindResources(HINSTANCE instance);
const rsrc::DialogTemplate* FindDialog(HINSTANCE instance, uint32_t id);
const rsrc::FieldTable* FindFieldTable(HINSTANCE instance, uint32_t dialogId);
std::string LoadModuleString(HINSTANCE instance, uint32_t id);

// What PresetDialogBox does the next time the module opens it.
struct PresetRequest {
  enum class Action {
    Accept,       // load, apply, optionally preview, then OK: the command runs
    Capture,      // as Accept, but answer "cancelled" after recording the block
    ListPresets,  // enumerate built-in and user presets, then cancel
    Cancel,       // press Cancel at once
  };
  Action action = Action::Accept;
  std::string preset;  // built-in name or index, or a user preset name; empty: defaults
  std::vector<std::pair<std::string, std::string>> sets;  // field name, value text
  bool preview = false;   // send PDM_PREVIEW on a copy of the selection before OK
  std::string graphPath;  // save the dialog's graph control as PNG, when non-empty
};

struct PresetOutcome {
  bool opened = false;  // PresetDialogBox was called
  std::string error;    // why the request could not be carried out (unknown preset, field, bad value)
  std::string effectName;
  std::string format;
  uint32_t dialogId = 0;
  HINSTANCE instance = nullptr;
  std::vector<uint32_t> block;  // the accepted parameter block
  std::vector<std::string> builtinPresets;  // index 0 is the defaults row (no name)
  std::vector<std::string> userPresets;
  int32_t previewResult = 0;
};

void SetPresetRequest(const PresetRequest& request);
const PresetOutcome& LastPresetOutcome();

// Yes/No questions from TsMsgBox.
enum class QuestionPolicy { Yes, No, Ask };  // Ask: on a terminal, else No
void SetQuestionPolicy(QuestionPolicy policy);
// Where message box texts go (default: standard error).
void SetMessageSink(std::function<void(const std::string& text, uint32_t style)> sink);

// Progress display and cancellation.
void SetProgressVisible(bool visible);  // a live bar on standard error when it is a terminal
void InstallInterruptHandler();          // Ctrl-C makes ProgressUpdateEx answer 0
void RequestCancel();
void ClearCancel();
bool CancelRequested();
// Test hook: ProgressUpdateEx answers 0 from its n-th call on (0: never).
void CancelAfterUpdates(uint32_t n);

// The user preset store "tsycfx" (default: $TSY_PRESETS, else
// $XDG_CONFIG_HOME/tessaly/tsycfx.presets or ~/.config/tessaly/tsycfx.presets).
void SetPresetStorePath(const std::string& path);
std::string PresetStorePath();
[[nodiscard]] bool SaveUserPreset(const std::string& effectName, const std::string& presetName,
                                  const std::string& format, const std::vector<uint32_t>& block, std::string* error);

}  // namespace tsyhost
