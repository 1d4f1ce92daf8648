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
#include "frame/records.h"

// <windows.h> names FreeModule as a macro of its own.
#ifdef FreeModule
#undef FreeModule
#endif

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
  // Field name (or the name of a read-out with a trackbar, moved after the
  // fields in the order given), value text.
  std::vector<std::pair<std::string, std::string>> sets;
  // Before OK, send PDM_PREVIEW on the preview sound: a copy of the sound up
  // to the end of the range the dialog answers to PDM_GETRANGE (the
  // selection), with that range selected, so frame numbers stay the same.
  bool preview = false;
  std::string graphPath;  // save the dialog's graph control as PNG, when non-empty
  // Save a picture of the whole dialog as PNG, when non-empty: as it stands
  // after the preset, the fields and the read-out moves, before OK.
  std::string dialogPath;
};

struct PresetOutcome {
  bool opened = false;  // PresetDialogBox was called
  std::string error;    // why the request could not be carried out (unknown preset, field, bad value)
  bool fileError = false;  // the error is about a file: the preset store, the graph's picture
  std::string effectName;
  std::string format;
  uint32_t dialogId = 0;
  HINSTANCE instance = nullptr;
  std::vector<uint32_t> block;  // the accepted parameter block
  // The block as the preset and the field values gave it, before the dialog
  // showed and validated it; empty when neither was given. Where it differs
  // from block, the dialog changed what was asked.
  std::vector<uint32_t> requested;
  std::vector<std::string> builtinPresets;  // index 0 is the defaults row (no name)
  std::vector<std::string> userPresets;
  int32_t previewResult = 0;
  // The read-outs of the field table as the dialog showed them for the
  // accepted block: name, text, help.
  struct Readout {
    std::string name;
    std::string text;
    std::string help;
  };
  std::vector<Readout> readouts;
  // Read-outs set through their trackbars: the value asked, the one the
  // dialog shows after the move, and the trackbar's range.
  struct ReadoutMove {
    std::string name;
    int32_t asked = 0;
    int32_t used = 0;
    int32_t min = 0;
    int32_t max = 0;
  };
  std::vector<ReadoutMove> readoutMoves;
  // The block as the dialog accepted the preset and fields, before those
  // moves reshaped it (empty without moves): what `requested` compares to.
  std::vector<uint32_t> beforeMoves;
};

void SetPresetRequest(const PresetRequest& request);
const PresetOutcome& LastPresetOutcome();

// Yes/No questions from TsMsgBox.
enum class QuestionPolicy { Yes, No, Ask };  // Ask: on a terminal, else No
void SetQuestionPolicy(QuestionPolicy policy);
// Yes/No questions answered No by the Ask policy because nobody was there
// to answer (standard input or error is not a terminal), since the start.
uint32_t QuestionsAnsweredNoUnasked();
// Where message box texts go (default: standard error).
void SetMessageSink(std::function<void(const std::string& text, uint32_t style)> sink);

// The lack of resources met since the last ClearResourceReports: the
// temp-space message or the temp file's shrink error was shown (tempSpace),
// the low-memory message was shown or a quick cache could not be opened
// for lack of memory (lowMemory). A command that met one has failed,
// whatever its result; the host clears them before each command.
struct ResourceReports {
  bool tempSpace = false;
  bool lowMemory = false;
};
void ClearResourceReports();
ResourceReports ResourceReportsShown();
// The kernel's note of a lack of memory that it met itself.
void NoteLowMemory();

// Progress display and cancellation.
void SetProgressVisible(bool visible);  // a live bar on standard error when it is a terminal
// Ctrl-C, SIGTERM and SIGHUP make ProgressUpdateEx answer 0 (a cancel); a
// second one while that cancel is pending, or SIGPIPE, ends the program at
// once after removing the paths kept for a signal exit (host/document.h).
void InstallInterruptHandler();
void RequestCancel();
void ClearCancel();
bool CancelRequested();
// Ends the part of a run that a cancel can stop, at the last moment before
// its result is put in place (the output renamed over its target). False
// when a cancel is pending: the caller gives up as cancelled. Otherwise
// signals no longer cancel (nor print the cancel note) until ClearCancel.
[[nodiscard]] bool FinishRun();
// Test hook: the next FinishRun raises SIGINT just before (when < 0) or
// just after (when > 0) it decides, as a Ctrl-C in the last moment would
// (0: never).
void InterruptAtFinish(int when);
// True when ProgressUpdateEx has answered 0 since the last ClearCancel: a
// Ctrl-C, RequestCancel or the CancelAfterUpdates hook reached the module.
bool ProgressCancelled();
// Test hook: ProgressUpdateEx answers 0 from its n-th call on (0: never).
void CancelAfterUpdates(uint32_t n);
// Test hook: only the n-th call of ProgressUpdateEx from now answers 0, as
// when the user cancels one progress bar (0: never).
void CancelOnceAtUpdate(uint32_t n);
// Test hook: the phases begun with ProgressInitEx since the last
// ClearProgressPhases, as (title, total); the latest 256 are kept.
std::vector<std::pair<std::string, uint32_t>> ProgressPhases();
void ClearProgressPhases();

// The user preset store "tsycfx" (default: $TSY_PRESETS, else
// $XDG_CONFIG_HOME/tessaly/tsycfx.presets or ~/.config/tessaly/tsycfx.presets).
void SetPresetStorePath(const std::string& path);
std::string PresetStorePath();
[[nodiscard]] bool SaveUserPreset(const std::string& effectName, const std::string& presetName,
                                  const std::string& format, const std::vector<uint32_t>& block, std::string* error);

// Lists, loads and deletes the user presets of one effect. Names match
// without regard to case.
std::vector<std::string> ListUserPresets(const std::string& effectName);
// The same, with the reason when the store cannot be read (an unreadable or
// damaged store lists nothing above).
[[nodiscard]] bool ListUserPresets(const std::string& effectName, std::vector<std::string>* names,
                                   std::string* error);
// Reads the values of a user preset with the command's format string, one
// conversion per 32-bit word, at most `words` words.
[[nodiscard]] bool LoadUserPreset(const std::string& effectName, const std::string& presetName,
                                  const std::string& format, size_t words, std::vector<uint32_t>* block,
                                  std::string* error);
[[nodiscard]] bool DeleteUserPreset(const std::string& effectName, const std::string& presetName, std::string* error);

// ---- Automation of the headless window layer (tests and tsyfx) ----

// What DialogBoxParam does once the dialog is initialised (default: press
// OK, i.e. WM_COMMAND IDOK to the dialog). A dialog that is not ended by
// then ends as cancelled (IDCANCEL). An empty function restores the default.
void SetModalDialogHandler(std::function<void(HWND dialog)> handler);
// Delivers the messages posted with PostMessage (the modal loops do this
// themselves).
void PumpMessages();
// Headless timers fire only when asked: WM_TIMER (or the TIMERPROC) for
// every live timer of the window and of its children.
void FireTimers(HWND window);
std::vector<UINT_PTR> LiveTimers(HWND window);
// A user's scroll action on a fader or spinner (WM_VSCROLL) or a trackbar
// (WM_HSCROLL), sent to the control's parent with lParam = the control.
// thumbPos goes into the high word for SB_THUMBPOSITION / SB_THUMBTRACK.
LRESULT ScrollControl(HWND control, UINT code, int thumbPos = 0);
// A click on a button: auto check boxes toggle, auto radio buttons check
// themselves and clear the rest of their group; then BN_CLICKED goes to
// the parent.
bool ClickButton(HWND button);
// Typing into an edit: the text (cut to the edit's limit), then EN_CHANGE.
bool TypeText(HWND edit, const std::string& text);
// Picking an item of a combo box: the selection, then CBN_SELCHANGE.
bool SelectComboItem(HWND combo, int index);
// The user edits an envelope's curve: the points (held within the axes and
// the largest number of points), then HCM_ENVCHANGE (0x612) to the window
// registered with HCM_ENVCHANGE, wParam the control id, lParam the control.
bool EditEnvelope(HWND envelope, const std::vector<POINT>& points);
// The pointer over an envelope at (x, y) in axis units: HCM_ENVCURSOR
// (0x618) to the registered window, x in the low and y in the high 16 bits
// of lParam, both signed.
bool PointEnvelope(HWND envelope, int x, int y);
// The last message of another kind the envelope was sent (0x619, 0x61C, ...):
// false when none came.
bool EnvelopeMessage(HWND envelope, UINT message, WPARAM* wParam, LPARAM* lParam);
// The pointer position in screen coordinates (GetCursorPos). It starts far
// outside every window.
void SetPointerPosition(POINT screen);

// Pictures of bitmaps and windows, written atomically as 8-bit RGB PNG.
// SaveWindowPng paints the window and its visible children first.
// Pictures of whole dialogs (PresetRequest::dialogPath) show them as the
// system draws them, with its controls and fonts: the Windows build makes
// them; the headless window layer, whose stand-in look and font show
// nothing of a real layout, refuses with kNoDialogPicturesReason.
bool DialogPicturesAvailable();
inline constexpr char kNoDialogPicturesReason[] =
    "pictures of dialogs are made by the Windows build (tsyfx.exe), which draws the real dialog; "
    "this build's window layer is headless";
[[nodiscard]] bool SaveBitmapPng(HBITMAP bitmap, const std::string& path, std::string* error = nullptr);
[[nodiscard]] bool SaveWindowPng(HWND window, const std::string& path, std::string* error = nullptr);

// The name of an open sound as titles show it (e.g. its file name); an
// empty title forgets it.
void SetSoundTitle(const SoundData* sound, const std::string& title);
std::string SoundTitle(const SoundData* sound);

// MessageBeep calls so far.
uint32_t BeepCount();
// The last TsHelp call {kind, help id}; {0, 0} when none came.
std::pair<int32_t, uint32_t> LastHelpRequest();

// The host's headless main window, which has a menu bar (GetMenu).
HWND HostMainWindow();
// The record handed with messages 4 and 6: the size, then the main window.
// The 32-bit host lays it out as two words, the second the handle; on a
// 64-bit build the handle is pointer-aligned after the first word.
struct HostWindowRecordLayout {
  uint32_t size;
  HWND mainWindow;
};
const void* HostMenuRecord();

// Inspection for tests: live windows, a window's class name.
size_t LiveWindowCount();
std::string WindowClassName(HWND window);
// The children of a window in creation order.
std::vector<HWND> ChildWindows(HWND window);

// The modal dialog whose handler is running (SetModalDialogHandler): where
// its template came from and the parameter DialogBoxParam was given. All
// null outside a handler.
struct ModalDialogInfo {
  HWND dialog = nullptr;
  HINSTANCE instance = nullptr;
  uint32_t templateId = 0;
  LPARAM param = 0;
};
ModalDialogInfo CurrentModalDialog();

}  // namespace tsyhost
