// The host's preset dialog, headless: it creates the effect's dialog from
// the module's template and drives it with the preset-dialog messages as
// the host's dialog does, following the request that the command line or a
// test set beforehand instead of a user's clicks.
//
// Field values (--set FIELD=VALUE) are read against the dialog's field
// table: Signed and Unsigned fields take one decimal integer; Array fields
// a comma list of up to `count` integers that fills the array from its
// start and leaves the rest as it was; Points fields "x:y,x:y,..." with 1
// to `count` points, stored as the point count followed by the pairs (the
// pairs after the last one given become 0).
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "host/session.h"
#include "host/text.h"
#include "host/ui/control_state.h"
#include "host/ui/preset_store.h"
#ifndef _WIN32
#include "host/win/window.h"
#endif

namespace tsyhost {

namespace {

PresetRequest pendingRequest;
bool havePendingRequest = false;
PresetOutcome lastOutcome;

// Bound on the built-in presets asked for, against a dialog that never
// answers 0.
constexpr uint32_t kMaxBuiltinPresets = 4096;

// What lives while the dialog is open; its end destroys the dialog and the
// preview sound in every path.
struct OpenDialog {
  PresetDialogBlock* block = nullptr;
  HWND frame = nullptr;
  HWND dialog = nullptr;
  std::unique_ptr<Document> preview;

  ~OpenDialog() {
#ifdef _WIN32
    if (frame != nullptr) DestroyWindow(frame);
#else
    if (frame != nullptr) win::DestroyHostWindow(frame);
#endif
    if (block != nullptr) block->preview = nullptr;
    preview.reset();
  }
};

// A preset-dialog message; the answer is the dialog's result word, read
// before the messages it posted are delivered (the dialog manager resets
// the word for each message it handles, such as a shown dialog's paints).
int32_t Ask(HWND dialog, UINT msg, WPARAM wParam, void* params) {
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
  SendMessage(dialog, msg, wParam, reinterpret_cast<LPARAM>(params));
  const auto answer = static_cast<int32_t>(GetWindowLong(dialog, DWLP_MSGRESULT));
  PumpMessages();
  return answer;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  return text.substr(a, b - a);
}

// A decimal integer with an optional sign, nothing else, within [lo, hi].
bool ParseInteger(const std::string& raw, int64_t lo, int64_t hi, int64_t* value) {
  const std::string text = Trimmed(raw);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > (int64_t{1} << 33)) return false;
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}


uint32_t FieldWords(const rsrc::FieldInfo& field) {
  switch (field.kind) {
    case rsrc::FieldKind::Array:
      return field.count;
    case rsrc::FieldKind::Points:
      return 1 + 2 * field.count;
    default:
      return 1;
  }
}

// Writes one field's value text into the block copy; false when the text
// is not a value of the field.
bool ApplyField(const rsrc::FieldInfo& field, const std::string& value, uint32_t* words) {
  int64_t v;
  switch (field.kind) {
    case rsrc::FieldKind::Signed:
      if (!ParseInteger(value, INT32_MIN, INT32_MAX, &v)) return false;
      words[0] = static_cast<uint32_t>(static_cast<int32_t>(v));
      return true;
    case rsrc::FieldKind::Unsigned:
      if (!ParseInteger(value, 0, UINT32_MAX, &v)) return false;
      words[0] = static_cast<uint32_t>(v);
      return true;
    case rsrc::FieldKind::Array: {
      const std::vector<std::string> parts = SplitText(value, ',');
      if (parts.empty() || parts.size() > field.count) return false;
      std::vector<uint32_t> values;
      for (const std::string& part : parts) {
        if (!ParseInteger(part, INT32_MIN, INT32_MAX, &v)) return false;
        values.push_back(static_cast<uint32_t>(static_cast<int32_t>(v)));
      }
      std::copy(values.begin(), values.end(), words);
      return true;
    }
    case rsrc::FieldKind::Points: {
      const std::vector<std::string> parts = SplitText(value, ',');
      if (parts.empty() || parts.size() > field.count) return false;
      std::vector<uint32_t> pairs(2 * static_cast<size_t>(field.count), 0);
      for (size_t i = 0; i < parts.size(); ++i) {
        const std::vector<std::string> xy = SplitText(parts[i], ':');
        int64_t x, y;
        if (xy.size() != 2 || !ParseInteger(xy[0], INT32_MIN, INT32_MAX, &x) ||
            !ParseInteger(xy[1], INT32_MIN, INT32_MAX, &y)) {
          return false;
        }
        pairs[2 * i] = static_cast<uint32_t>(static_cast<int32_t>(x));
        pairs[2 * i + 1] = static_cast<uint32_t>(static_cast<int32_t>(y));
      }
      words[0] = static_cast<uint32_t>(parts.size());
      std::copy(pairs.begin(), pairs.end(), words + 1);
      return true;
    }
    case rsrc::FieldKind::Double:
    case rsrc::FieldKind::Pointer:
      return false;  // fields of reports, not of parameter blocks
  }
  return false;
}

std::string FieldNames(const rsrc::FieldTable* table) {
  if (table == nullptr || table->fieldCount == 0) return "none";
  std::string names;
  for (uint32_t i = 0; i < table->fieldCount; ++i) {
    if (i > 0) names += ", ";
    names += table->fields[i].name != nullptr ? table->fields[i].name : "?";
  }
  return names;
}

// The read-out of the table that a trackbar sets, by name; null when none.
const rsrc::ReadoutInfo* SettableReadout(const rsrc::FieldTable* table, const std::string& name) {
  for (uint32_t i = 0; table != nullptr && table->readouts != nullptr && i < table->readoutCount; ++i) {
    const rsrc::ReadoutInfo& readout = table->readouts[i];
    if (readout.trackbarId != 0 && readout.name != nullptr && EqualNoCase(readout.name, name)) return &readout;
  }
  return nullptr;
}

class PresetDriver {
 public:
  PresetDriver(PresetDialogBlock* block, PresetOutcome* outcome)
      : block_(block), outcome_(outcome), bytes_(block->paramSize), words_(block->paramSize / 4) {}

  std::vector<uint8_t> LiveCopy() const {
    std::vector<uint8_t> copy(std::max<size_t>(bytes_, 4), 0);
    if (block_->params != nullptr) std::memcpy(copy.data(), block_->params, bytes_);
    return copy;
  }
  void StoreLive(const std::vector<uint8_t>& copy) const {
    if (block_->params != nullptr) std::memcpy(block_->params, copy.data(), bytes_);
  }
  void SetPresetName(const std::string& name) const {
    std::memset(block_->presetName, 0, sizeof(block_->presetName));
    std::strncpy(block_->presetName, name.c_str(), sizeof(block_->presetName) - 1);
  }

  // Records the block handed to the dialog before it validates it.
  void Requested(const void* params) const {
    outcome_->requested.assign(words_, 0);
    if (params != nullptr && words_ > 0) std::memcpy(outcome_->requested.data(), params, words_ * 4);
  }

  bool Fail(const std::string& error) const {
    outcome_->error = error;
    return false;
  }
  bool FailFile(const std::string& error) const {
    outcome_->fileError = true;
    return Fail(error);
  }

  std::vector<std::string> BuiltinPresets(HWND dialog) const {
    std::vector<std::string> names;
    std::vector<uint8_t> scratch = LiveCopy();
    char saved[sizeof(block_->presetName)];
    std::memcpy(saved, block_->presetName, sizeof(saved));
    for (uint32_t k = 0; k < kMaxBuiltinPresets; ++k) {
      std::memset(block_->presetName, 0, sizeof(block_->presetName));
      if (Ask(dialog, PDM_GETPARAMS, k, scratch.data()) == 0) break;
      block_->presetName[sizeof(block_->presetName) - 1] = '\0';
      names.push_back(k == 0 ? std::string() : std::string(block_->presetName));
    }
    std::memcpy(block_->presetName, saved, sizeof(saved));
    return names;
  }

  bool Load(HWND dialog, const std::string& preset, const std::vector<std::string>& builtins) const {
    if (preset.empty()) {
      if (Ask(dialog, PDM_SETPARAMS, 0, block_->params) == 0) return Fail("the dialog rejected its default parameters");
      return true;
    }
    // Built-in presets first, by name, then by index: a user preset of an
    // older store with such a name cannot hide them.
    for (size_t k = 1; k < builtins.size(); ++k) {
      if (!builtins[k].empty() && EqualNoCase(builtins[k], preset)) return LoadBuiltin(dialog, k, preset);
    }
    int64_t index;
    if (ParseInteger(preset, 0, static_cast<int64_t>(builtins.size()) - 1, &index) &&
        preset.find_first_not_of("0123456789") == std::string::npos) {
      return LoadBuiltin(dialog, static_cast<size_t>(index), preset);
    }
    const std::string effect = block_->effectName != nullptr ? block_->effectName : "";
    std::vector<std::string> users;
    std::string error;
    if (!ListUserPresets(effect, &users, &error)) return FailFile(error);
    for (const std::string& name : users) {
      if (EqualNoCase(name, preset)) return LoadUser(dialog, effect, name);
    }
    return Fail("unknown preset '" + preset + "'");
  }

  bool LoadBuiltin(HWND dialog, size_t k, const std::string& preset) const {
    if (Ask(dialog, PDM_GETPARAMS, static_cast<WPARAM>(k), block_->params) == 0) {
      return Fail("the dialog has no preset '" + preset + "'");
    }
    Requested(block_->params);
    if (Ask(dialog, PDM_SETPARAMS, 0, block_->params) == 0) return Fail("the dialog rejected preset '" + preset + "'");
    return true;
  }

  bool LoadUser(HWND dialog, const std::string& effect, const std::string& name) const {
    std::vector<uint32_t> values;
    std::string error;
    if (!LoadUserPreset(effect, name, block_->format != nullptr ? block_->format : "", words_, &values, &error)) {
      return FailFile(error);
    }
    std::vector<uint8_t> copy = LiveCopy();
    std::memcpy(copy.data(), values.data(), std::min(values.size() * 4, bytes_));
    Requested(copy.data());
    if (Ask(dialog, PDM_SETPARAMS, 0, copy.data()) == 0) return Fail("the dialog rejected user preset '" + name + "'");
    StoreLive(copy);
    SetPresetName(name);
    return true;
  }

  bool ApplySets(HWND dialog, const std::vector<std::pair<std::string, std::string>>& sets) const {
    if (sets.empty()) return true;
    const rsrc::FieldTable* table = FindFieldTable(block_->instance, block_->templateId);
    std::vector<uint8_t> copy = LiveCopy();
    std::vector<uint32_t> words(words_ + 1, 0);
    std::memcpy(words.data(), copy.data(), words_ * 4);
    // What was asked: the preset's values as it gave them, with the fields set.
    std::vector<uint32_t> asked = outcome_->requested.empty() ? words : outcome_->requested;
    asked.resize(words_ + 1, 0);
    std::vector<std::pair<const rsrc::ReadoutInfo*, int32_t>> moves;
    for (const auto& [name, value] : sets) {
      const rsrc::FieldInfo* field = nullptr;
      uint32_t offset = 0;
      for (uint32_t i = 0; table != nullptr && i < table->fieldCount; ++i) {
        const rsrc::FieldInfo& row = table->fields[i];
        if (row.name != nullptr && EqualNoCase(row.name, name)) {
          field = &row;
          break;
        }
        offset += FieldWords(row);
      }
      if (field == nullptr) {
        if (const rsrc::ReadoutInfo* readout = SettableReadout(table, name)) {
          int64_t v;
          if (!ParseInteger(value, INT32_MIN, INT32_MAX, &v)) {
            return Fail("bad value '" + value + "' for '" + std::string(readout->name) + "'");
          }
          moves.emplace_back(readout, static_cast<int32_t>(v));
          continue;
        }
        return Fail("unknown field '" + name + "' (fields: " + FieldNames(table) + ")");
      }
      if (offset + FieldWords(*field) > words_) {
        return Fail("field '" + name + "' lies beyond the parameter block");
      }
      if (!ApplyField(*field, value, &words[offset])) {
        return Fail("bad value '" + value + "' for field '" + std::string(field->name) + "'");
      }
      std::copy_n(&words[offset], FieldWords(*field), &asked[offset]);
    }
    std::memcpy(copy.data(), words.data(), words_ * 4);
    Requested(asked.data());
    if (Ask(dialog, PDM_SETPARAMS, 0, copy.data()) == 0) return Fail("the dialog rejected the field values");
    StoreLive(copy);
    return moves.empty() || MoveReadouts(dialog, moves);
  }

  // Sets read-outs as a user drags their trackbars: the thumb goes to the
  // value (the control keeps it in its range) and the dialog reshapes the
  // block. The block before the moves is kept, for what the dialog changed
  // of the preset and fields.
  bool MoveReadouts(HWND dialog, const std::vector<std::pair<const rsrc::ReadoutInfo*, int32_t>>& moves) const {
    std::vector<uint8_t> before = LiveCopy();
    if (Ask(dialog, PDM_GETPARAMS, 0xFFFF, before.data()) == 0) return Fail("the dialog rejected the field values");
    for (const auto& [readout, value] : moves) {
      const HWND trackbar = GetDlgItem(dialog, readout->trackbarId);
      const RangeState* range = FindRangeState(trackbar);
      if (range == nullptr) return Fail("the dialog has no trackbar for '" + std::string(readout->name) + "'");
      // The thumb position travels in 16 bits; the control's range lies within.
      const int32_t thumb = std::clamp<int32_t>(value, INT16_MIN, INT16_MAX);
      const WPARAM position = MAKELONG(SB_THUMBPOSITION, static_cast<uint16_t>(static_cast<int16_t>(thumb)));
      SendMessage(dialog, WM_HSCROLL, position, reinterpret_cast<LPARAM>(trackbar));
      SendMessage(dialog, WM_HSCROLL, MAKELONG(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(trackbar));
      PumpMessages();
      outcome_->readoutMoves.push_back(
          {readout->name, value, static_cast<int32_t>(SendMessage(trackbar, HCM_GETPOS, 0, 0)), range->min, range->max});
    }
    std::vector<uint8_t> after = LiveCopy();
    if (Ask(dialog, PDM_GETPARAMS, 0xFFFF, after.data()) == 0) return Fail("the dialog rejected the moved curve");
    outcome_->beforeMoves.assign(words_, 0);
    std::memcpy(outcome_->beforeMoves.data(), before.data(), words_ * 4);
    StoreLive(after);
    return true;
  }

 private:
  PresetDialogBlock* block_;
  PresetOutcome* outcome_;
  size_t bytes_;
  size_t words_;
};

// The control that shows the dialog's graph: the first envelope, else the
// first control whose window procedure the dialog replaced to paint it.
#ifdef _WIN32
HWND FindGraph(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  for (HWND child : children) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (_stricmp(name, "TsEnvelope") == 0) return child;
  }
  for (HWND child : children) {
    if (GetWindowLongPtrA(child, GWLP_WNDPROC) != static_cast<LONG_PTR>(GetClassLongPtrA(child, GCLP_WNDPROC))) {
      return child;
    }
  }
  return nullptr;
}

// The module's dialog procedure takes over at WM_INITDIALOG, with the
// block in the dialog's user word from the first message it sees.
INT_PTR CALLBACK StartPresetDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_INITDIALOG) return FALSE;
  const auto* block = reinterpret_cast<const PresetDialogBlock*>(lParam);
  SetWindowLongPtrA(dialog, DWLP_USER, lParam);
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(block->dialogProc));
  return block->dialogProc(dialog, msg, wParam, lParam);
}

// The effect's dialog, created from the module's template as a child of a
// frame window, initialised. The frame is shown, as the host's preset
// dialog is, so that the dialog and its controls behave as they do for a
// user (a dialog draws its waveform, a combo box its choice, only when
// visible), but far off the screen, without activation and without a
// taskbar button: nobody sees it, and tsyfx drives the dialog itself.
constexpr int kOffScreen = -32000;

bool CreatePresetDialog(HWND owner, PresetDialogBlock* block, const rsrc::DialogTemplate&, const std::string& title,
                        OpenDialog* open, std::string* error) {
  open->frame = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "Static", title.c_str(), WS_POPUP | WS_CAPTION,
                                kOffScreen, kOffScreen, 100, 100, owner, nullptr, nullptr, nullptr);
  if (open->frame != nullptr) {
    ShowWindow(open->frame, SW_SHOWNOACTIVATE);
    open->dialog = CreateDialogParamA(block->instance, MAKEINTRESOURCEA(block->templateId), open->frame,
                                      StartPresetDialog, reinterpret_cast<LPARAM>(block));
  }
  if (open->dialog == nullptr) {
    *error = "cannot create dialog " + std::to_string(block->templateId) + " (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  RECT size{};
  GetWindowRect(open->dialog, &size);
  SetWindowPos(open->frame, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}
#else
HWND FindGraph(HWND dialog) {
  const win::Window* w = win::Find(dialog);
  if (w == nullptr) return nullptr;
  for (HWND child : w->children) {
    const win::Window* c = win::Find(child);
    if (c != nullptr && c->kind == win::WindowKind::Envelope) return child;
  }
  for (HWND child : w->children) {
    const win::Window* c = win::Find(child);
    if (c != nullptr && c->proc != c->classProc) return child;
  }
  return nullptr;
}

// The effect's dialog, created from the module's template in a frame
// window of the host, with the block in its user word, initialised.
bool CreatePresetDialog(HWND owner, PresetDialogBlock* block, const rsrc::DialogTemplate& tmpl,
                        const std::string& title, OpenDialog* open, std::string* error) {
  constexpr int k = win::kDialogUnitPixels;
  open->frame = win::CreateHostWindow("TsWindow", title, WS_VISIBLE, 40, 40, tmpl.cx * k, tmpl.cy * k, nullptr, 0,
                                      nullptr);
  win::Find(open->frame)->owner = owner;
  open->dialog = win::CreateDialogFromTemplate(block->instance, tmpl, open->frame, nullptr, block->dialogProc, error);
  if (open->dialog == nullptr) return false;
  SetWindowLongPtr(open->dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(block));
  SendMessage(open->dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(block));
  return true;
}
#endif

// The preview sound, made when a preview is asked for: the dialog may
// widen the range first (PDM_GETRANGE). The copy keeps the frame numbers of
// the edited sound (it holds frames 0 to the range's last one, with the
// range selected), so that a dialog may take the range from either sound.
bool MakePreview(HWND dialog, PresetDialogBlock* block, OpenDialog* open, std::string* error) {
  Document* source = block->sound != nullptr ? Document::FromSound(block->sound) : nullptr;
  if (source == nullptr || source->length() == 0) {
    *error = "there is no sound to preview";
    return false;
  }
  const int64_t end = int64_t{source->length()} - 1;
  int32_t range[2] = {block->sound->selStart, block->sound->selEnd};
  Ask(dialog, PDM_GETRANGE, 0, range);
  const int64_t first = std::clamp<int64_t>(range[0], 0, end);
  const int64_t last = std::clamp<int64_t>(range[1], first, end);
  block->preview = nullptr;
  open->preview = Document::CreateCopy(*source, 0, static_cast<uint32_t>(last), error);
  if (!open->preview) return false;
  open->preview->Select(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
  block->preview = open->preview->sound();
  return true;
}

int32_t RunPresetDialogBox(HWND owner, PresetDialogBlock* block, const PresetRequest& request, PresetOutcome* out) {
  out->opened = true;
  if (block == nullptr) {
    out->error = "the module passed no preset dialog block";
    return -1;
  }
  out->effectName = block->effectName != nullptr ? block->effectName : "";
  out->format = block->format != nullptr ? block->format : "";
  out->dialogId = block->templateId;
  out->instance = block->instance;
  const rsrc::DialogTemplate* tmpl = FindDialog(block->instance, block->templateId);
  if (tmpl == nullptr) {
    out->error = "dialog " + std::to_string(block->templateId) + " is not among the module's resources";
    return -1;
  }
  if (block->dialogProc == nullptr || (block->paramSize != 0 && block->params == nullptr)) {
    out->error = "the preset dialog block is incomplete";
    return -1;
  }
  PresetDriver driver(block, out);

  OpenDialog open;
  open.block = block;
  block->preview = nullptr;
  std::string error;
  if (!CreatePresetDialog(owner, block, *tmpl, out->effectName, &open, &error)) {
    out->error = error;
    return -1;
  }
  const HWND dialog = open.dialog;
  ShowWindow(dialog, SW_SHOW);
  PumpMessages();
  Ask(dialog, PDM_SELCHANGED, 0, nullptr);
  if (request.action == PresetRequest::Action::Cancel) return -1;

  out->builtinPresets = driver.BuiltinPresets(dialog);
  if (request.action == PresetRequest::Action::ListPresets) {
    if (!ListUserPresets(out->effectName, &out->userPresets, &out->error)) out->fileError = true;
    return -1;
  }
  if (!driver.Load(dialog, request.preset, out->builtinPresets)) return -1;
  if (!driver.ApplySets(dialog, request.sets)) return -1;
  if (request.preview) {
    if (!MakePreview(dialog, block, &open, &error)) {
      out->error = error;
      return -1;
    }
    out->previewResult = Ask(dialog, PDM_PREVIEW, 0, block->params);
  }
  if (!request.graphPath.empty()) {
    const HWND graph = FindGraph(dialog);
    if (graph == nullptr) {
      out->error = "the dialog has no graph";
      return -1;
    }
    if (!SaveWindowPng(graph, request.graphPath, &error)) {
      out->error = error;
      out->fileError = true;
      return -1;
    }
  }
  if (!request.dialogPath.empty()) {
    if (!DialogPicturesAvailable()) {
      out->error = kNoDialogPicturesReason;
      return -1;
    }
    if (!SaveWindowPng(dialog, request.dialogPath, &error)) {
      out->error = error;
      out->fileError = true;
      return -1;
    }
  }
  // OK: the dialog reads its controls into the block and validates it.
  if (Ask(dialog, PDM_GETPARAMS, 0xFFFF, block->params) == 0) {
    out->error = "the dialog rejected the parameters";
    return -1;
  }
  out->block.assign(block->paramSize / 4, 0);
  if (!out->block.empty()) std::memcpy(out->block.data(), block->params, out->block.size() * 4);
  if (const rsrc::FieldTable* table = FindFieldTable(block->instance, block->templateId); table != nullptr) {
    for (uint32_t i = 0; i < table->readoutCount && table->readouts != nullptr; ++i) {
      const rsrc::ReadoutInfo& readout = table->readouts[i];
      char text[256] = {};
      GetDlgItemText(dialog, readout.controlId, text, sizeof(text));
      out->readouts.push_back(
          {readout.name != nullptr ? readout.name : "", text, readout.help != nullptr ? readout.help : ""});
    }
  }
  return request.action == PresetRequest::Action::Capture ? -1 : IDOK;
}

}  // namespace

void SetPresetRequest(const PresetRequest& request) {
  pendingRequest = request;
  havePendingRequest = true;
  // The outcome belongs to this request: a command that opens no dialog
  // leaves it empty rather than showing the previous command's.
  lastOutcome = PresetOutcome{};
}

const PresetOutcome& LastPresetOutcome() { return lastOutcome; }

}  // namespace tsyhost

extern "C" int32_t PresetDialogBox(HWND owner, PresetDialogBlock* block) {
  using namespace tsyhost;
  // A request is used by one dialog; without one the defaults are accepted.
  const PresetRequest request = havePendingRequest ? pendingRequest : PresetRequest{};
  havePendingRequest = false;
  pendingRequest = PresetRequest{};
  lastOutcome = PresetOutcome{};
  return RunPresetDialogBox(owner, block, request, &lastOutcome);
}
