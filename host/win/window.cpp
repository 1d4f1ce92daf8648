// Windows, messages, window and dialog words, timers, painting, focus and
// the modal dialog box of the headless window layer.
#include "host/win/window.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>

#include "host/session.h"
#include "host/win/gdi.h"

namespace tsyhost::win {

namespace {

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// The state shared by all windows. The map owns the Window objects, while parents, children,
// focus, capture and posted messages refer to them by handle, so a handle has to be looked up
// again after any call that may destroy a window.
struct State {
  uintptr_t nextHandle = 0x10000;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  std::deque<Posted> posted;
  HWND focus = nullptr;
  HWND capture = nullptr;
  POINT pointer{-10000, -10000};  // far from every window until automation moves it
  std::function<void(HWND)> modalHandler;
  std::vector<tsyhost::ModalDialogInfo> modalDialogs;  // innermost last
  HWND mainWindow = nullptr;
};

State& S() {
  static State* state = new State;  // lives for the process
  return *state;
}

uintptr_t Key(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// Gives a share in the window, unlike Find, whose plain pointer is valid only while the map still
// holds the window. SendMessage and DestroyHostWindow need the share because a procedure can
// remove its own window.
std::shared_ptr<Window> FindShared(HWND hwnd) {
  auto it = S().windows.find(Key(hwnd));
  return it == S().windows.end() ? nullptr : it->second;
}

struct ClassRow {
  const char* name;
  WindowKind kind;
};

constexpr ClassRow kClasses[] = {
    {"#32770", WindowKind::Dialog},       {"Button", WindowKind::Button},       {"Edit", WindowKind::Edit},
    {"Static", WindowKind::Static},       {"ComboBox", WindowKind::ComboBox},   {"TsFader", WindowKind::Fader},
    {"TsSpinner", WindowKind::Spinner},   {"TsTrackbar", WindowKind::Trackbar}, {"TsStatic", WindowKind::HostStatic},
    {"TsEnvelope", WindowKind::Envelope}, {"TsWindow", WindowKind::Generic},
};

// Messages whose answer a dialog procedure returns directly instead of
// through its result word.
bool AnswersDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= 0x0132 && msg <= 0x0138) || msg == 0x0039 /* WM_COMPAREITEM */ ||
         msg == 0x002E /* WM_VKEYTOITEM */ || msg == 0x002F /* WM_CHARTOITEM */ || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

// Visibility and the enabled state live in their own fields, which ShowWindow and EnableWindow
// change without touching the style. The two bits in the stored style may therefore be stale and
// are rebuilt here.
DWORD CurrentStyle(const Window& w) {
  DWORD style = w.style & ~(WS_VISIBLE | WS_DISABLED);
  if (w.visible) style |= WS_VISIBLE;
  if (!w.enabled) style |= WS_DISABLED;
  return style;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

Window* Find(HWND hwnd) {
  auto it = S().windows.find(Key(hwnd));
  return it == S().windows.end() ? nullptr : it->second.get();
}

// Compares without regard to case, so "BUTTON" matches "Button". An unknown class gives -1 cast to
// the enum, which callers must test for before they use the kind.
WindowKind KindOfClass(const std::string& className) {
  for (const ClassRow& row : kClasses) {
    if (strcasecmp(row.name, className.c_str()) == 0) return row.kind;
  }
  return static_cast<WindowKind>(-1);
}

WNDPROC ClassProc(WindowKind kind) {
  switch (kind) {
    case WindowKind::Dialog:
      return DialogProcWrapper;
    case WindowKind::Button:
      return ButtonProc;
    case WindowKind::Edit:
      return EditProc;
    case WindowKind::Static:
    case WindowKind::HostStatic:
      return StaticProc;
    case WindowKind::ComboBox:
      return ComboBoxProc;
    case WindowKind::Fader:
    case WindowKind::Spinner:
    case WindowKind::Trackbar:
      return RangeControlProc;
    case WindowKind::Envelope:
      return EnvelopeProc;
    case WindowKind::Generic:
      return GenericProc;
  }
  return GenericProc;
}

// Builds the window and registers it without sending any message to its procedure. It returns null
// for an unknown class or for a parent handle that is not a live window; a null parent makes a
// top-level window.
HWND CreateHostWindow(const std::string& className, const std::string& text, DWORD style, int x, int y, int width,
                      int height, HWND parent, int id, HINSTANCE instance) {
  const WindowKind kind = KindOfClass(className);
  if (kind == static_cast<WindowKind>(-1)) return nullptr;
  Window* parentWindow = parent != nullptr ? Find(parent) : nullptr;
  if (parent != nullptr && parentWindow == nullptr) return nullptr;
  auto window = std::make_shared<Window>();
  // Handles only grow, so the handle of a destroyed window is not given to a new one and a stale
  // handle fails its lookup. The first window gets 0x10010, since the step comes before the use.
  S().nextHandle += 16;
  window->handle = reinterpret_cast<HWND>(S().nextHandle);
  window->kind = kind;
  // Stores the table's spelling of the class name instead of the caller's, so WindowClassName
  // answers "Edit" even for a window created as "EDIT".
  for (const ClassRow& row : kClasses) {
    if (row.kind == kind) window->className = row.name;
  }
  window->id = id;
  window->text = text;
  window->style = style;
  window->visible = (style & WS_VISIBLE) != 0;
  window->enabled = (style & WS_DISABLED) == 0;
  window->parent = parentWindow != nullptr ? parent : nullptr;
  window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  window->classProc = ClassProc(kind);
  // The two procedures start out equal. SetWindowLongPtr replaces only proc, so classProc still
  // names the built-in procedure after a window has been subclassed.
  window->proc = window->classProc;
  window->instance = instance;
  window->font = gdi::UIFont(100);
  if (kind == WindowKind::ComboBox) window->text.clear();
  const HWND handle = window->handle;
  S().windows.emplace(Key(handle), std::move(window));
  if (parentWindow != nullptr) parentWindow->children.push_back(handle);
  return handle;
}

// Creates the dialog window and then its controls in template order, scaling positions and sizes
// from dialog units to pixels. A dialog with a parent sits at its origin, one without at 40, 40.
// The caller sends WM_INITDIALOG and shows the dialog.
HWND CreateDialogFromTemplate(HINSTANCE instance, const rsrc::DialogTemplate& tmpl, HWND parent, HWND owner,
                              DLGPROC proc, std::string* error) {
  constexpr int k = kDialogUnitPixels;
  const int originX = parent != nullptr ? 0 : 40;
  const int originY = parent != nullptr ? 0 : 40;
  // The dialog appears once it has been initialised.
  HWND dialog = CreateHostWindow("#32770", tmpl.caption != nullptr ? tmpl.caption : "", tmpl.style & ~WS_VISIBLE,
                                 originX, originY, tmpl.cx * k, tmpl.cy * k, parent, 0, instance);
  if (dialog == nullptr) {
    if (error != nullptr) *error = "cannot create dialog " + std::to_string(tmpl.id);
    return nullptr;
  }
  Window* window = Find(dialog);
  window->owner = owner;
  // Puts the template's full style back after creation without WS_VISIBLE. The visible field stays
  // false, and CurrentStyle reports that field and not the stored bit.
  window->style = tmpl.style;
  window->extraWords[DWLP_MSGRESULT] = 0;
  // The dialog procedure is in place before the controls are made, so when a control fails below,
  // DestroyHostWindow still sends it WM_DESTROY, with no WM_INITDIALOG before that.
  window->extraWords[DWLP_DLGPROC] = reinterpret_cast<LONG_PTR>(proc);
  window->extraWords[DWLP_USER] = 0;
  for (uint32_t i = 0; i < tmpl.controlCount; ++i) {
    const rsrc::ControlTemplate& c = tmpl.controls[i];
    const std::string className = c.className != nullptr ? c.className : "";
    HWND control = CreateHostWindow(className, c.text != nullptr ? c.text : "", c.style, c.x * k, c.y * k, c.cx * k,
                                    c.cy * k, dialog, c.id, instance);
    if (control == nullptr) {
      if (error != nullptr) {
        *error = "dialog " + std::to_string(tmpl.id) + ": unknown control class '" + className + "'";
      }
      DestroyHostWindow(dialog);
      return nullptr;
    }
  }
  return dialog;
}

// Tears a window down from the top: its own WM_DESTROY first, then its children, then its
// resources and every reference the state holds to it. The handle stays in the map until the last
// step, so the procedure can still use the window while it handles WM_DESTROY.
void DestroyHostWindow(HWND hwnd) {
  std::shared_ptr<Window> window = FindShared(hwnd);
  if (!window || window->destroyed) return;
  // Set before the message goes out, so a procedure that destroys the same window again from
  // WM_DESTROY returns at the check above instead of recursing.
  window->destroyed = true;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // A copy is needed because each child removes itself from this window's list while it is being
  // destroyed, which would upset a loop over the list itself.
  const std::vector<HWND> children = window->children;
  for (HWND child : children) DestroyHostWindow(child);
  window->timers.clear();
  ReleaseControlResources(*window);
  if (window->backing != nullptr) DeleteObject(std::exchange(window->backing, nullptr));
  if (Window* parent = Find(window->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
  }
  // Drops messages still waiting for this window, so they do not remain in the queue after its
  // handle has gone.
  auto& posted = S().posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(), [hwnd](const Posted& p) { return p.hwnd == hwnd; }),
               posted.end());
  if (S().focus == hwnd) S().focus = nullptr;
  if (S().capture == hwnd) S().capture = nullptr;
  if (S().mainWindow == hwnd) S().mainWindow = nullptr;
  S().windows.erase(Key(hwnd));
}

void DeliverPostedMessages() {
  // A procedure that posts to itself on every message would never let the
  // loop end; such a run stops after a generous bound.
  for (int delivered = 0; delivered < 100000 && !S().posted.empty(); ++delivered) {
    // The message is copied and taken off the queue before it is sent. A procedure that opens a
    // modal dialog runs this loop again from inside, and must not meet the same message a second
    // time.
    const Posted message = S().posted.front();
    S().posted.pop_front();
    if (Find(message.hwnd) != nullptr) SendMessage(message.hwnd, message.msg, message.wParam, message.lParam);
  }
}

// Returns the bitmap that holds the window's pixels between paints and creates it on first use.
// The window owns it. A change of size is noticed here, not in MoveWindow, and the new bitmap
// starts blank, so an erase is requested with it.
HBITMAP BackingBitmap(Window& window) {
  const int width = std::max(Width(window.rect), 1);
  const int height = std::max(Height(window.rect), 1);
  std::shared_ptr<gdi::Bitmap> bitmap = gdi::FindBitmap(window.backing);
  if (!bitmap || bitmap->width != width || bitmap->height != height) {
    if (window.backing != nullptr) DeleteObject(window.backing);
    window.backing = gdi::AddBitmap(std::make_shared<gdi::Bitmap>(width, height, gdi::kFaceColor));
    window.erase = true;
  }
  return window.backing;
}

// Adds up positions through the chain of parents: a control at 10, 20 in a dialog at 40, 40 has
// its origin at 50, 60. An owner does not count, since it does not position the window.
POINT ScreenOrigin(const Window& window) {
  POINT origin{window.rect.left, window.rect.top};
  if (const Window* parent = Find(window.parent)) {
    const POINT p = ScreenOrigin(*parent);
    origin.x += p.x;
    origin.y += p.y;
  }
  return origin;
}

size_t LiveWindowCount() { return S().windows.size(); }

// Lists the auto radio buttons in the same group as the given button, in sibling order. A group
// begins at a sibling with WS_GROUP and runs up to the next such sibling. A button without a live
// parent gives an empty list.
std::vector<HWND> RadioGroup(HWND button) {
  std::vector<HWND> group;
  Window* window = Find(button);
  Window* parent = window != nullptr ? Find(window->parent) : nullptr;
  if (parent == nullptr) return group;
  const auto& siblings = parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), button);
  // Back to the start of the group, then forward to the next group start.
  auto start = it;
  while (start != siblings.begin()) {
    const Window* w = Find(*start);
    if (w != nullptr && (w->style & WS_GROUP) != 0) break;
    --start;
  }
  for (auto at = start; at != siblings.end(); ++at) {
    const Window* w = Find(*at);
    if (w == nullptr) continue;
    // The start itself usually carries WS_GROUP, so only a later sibling with that style ends the
    // group. With A (group), B, C (group), asking for B gives A and B if both are auto radio
    // buttons.
    if (at != start && (w->style & WS_GROUP) != 0) break;
    if (w->kind == WindowKind::Button && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(*at);
  }
  return group;
}

LRESULT GenericProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The class procedure of dialogs. It offers each message to the dialog procedure stored in the
// extra words; zero from that procedure means not handled, and the default handling below takes
// over.
LRESULT DialogProcWrapper(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hwnd);
  if (window == nullptr) return 0;
  auto it = window->extraWords.find(DWLP_DLGPROC);
  auto proc = it != window->extraWords.end() ? reinterpret_cast<DLGPROC>(it->second) : nullptr;
  if (proc != nullptr) {
    const INT_PTR handled = proc(hwnd, msg, wParam, lParam);
    if (handled != 0) {
      if (AnswersDirectly(msg)) return handled;
      // The procedure may have destroyed the dialog, so it is looked up again before its result
      // word is read. If the procedure stores 5 under DWLP_MSGRESULT and returns TRUE, the sender
      // gets 5.
      Window* again = Find(hwnd);
      return again != nullptr ? again->extraWords[DWLP_MSGRESULT] : handled;
    }
  }
  // The dialog manager's own handling.
  switch (msg) {
    case WM_CLOSE:
      // Closing a dialog is turned into a click on Cancel, so the dialog procedure decides what
      // happens. Other windows reach DefWindowProc, which destroys them.
      SendMessage(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_NEXTDLGCTL:
      if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace tsyhost::win

using tsyhost::win::Find;
using tsyhost::win::Window;
using tsyhost::win::WindowKind;

namespace tsyhost {

void SetModalDialogHandler(std::function<void(HWND dialog)> handler) { win::S().modalHandler = std::move(handler); }

void PumpMessages() { win::DeliverPostedMessages(); }

// Fires every timer of the window and its descendants once, whatever its interval, so time moves
// only when the caller asks. The timers due are gathered first, because a timer procedure may add
// or remove timers and windows while the list is worked through.
void FireTimers(HWND window) {
  struct Due {
    HWND hwnd;
    UINT_PTR id;
  };
  std::vector<Due> due;
  std::function<void(HWND)> collect = [&](HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr) return;
    for (const auto& [id, timer] : w->timers) due.push_back({hwnd, id});
    for (HWND child : w->children) collect(child);
  };
  collect(window);
  for (const Due& d : due) {
    // Window and timer are looked up afresh for each entry, since an earlier procedure may have
    // destroyed the window. A timer added during this run is not in the list and waits for the
    // next call.
    Window* w = Find(d.hwnd);
    if (w == nullptr) continue;
    auto it = w->timers.find(d.id);
    if (it == w->timers.end()) continue;  // killed by an earlier timer
    if (it->second.proc != nullptr) {
      it->second.proc(d.hwnd, WM_TIMER, d.id, 0);
    } else {
      SendMessage(d.hwnd, WM_TIMER, d.id, 0);
    }
  }
}

std::vector<UINT_PTR> LiveTimers(HWND window) {
  std::vector<UINT_PTR> ids;
  if (Window* w = Find(window)) {
    for (const auto& [id, timer] : w->timers) ids.push_back(id);
  }
  return ids;
}

void SetPointerPosition(POINT screen) { win::S().pointer = screen; }

// Creates the main window on first need and returns the same one afterwards. Destroying it clears
// the stored handle, so the next call makes a new one.
HWND HostMainWindow() {
  auto& state = win::S();
  if (state.mainWindow == nullptr) {
    state.mainWindow = win::CreateHostWindow("TsWindow", "Tessaly", WS_VISIBLE, 0, 0, 800, 600, nullptr, 0, nullptr);
    // Find cannot fail here: "TsWindow" is in the class table and there is no parent to reject, so
    // the window was created.
    Find(state.mainWindow)->menu = reinterpret_cast<HMENU>(uintptr_t{0x7E0000});
  }
  return state.mainWindow;
}

// The record is static, so the pointer stays valid and is the same at each call. The fields are
// filled in again each time because the main window may have been replaced.
const void* HostMenuRecord() {
  static HostWindowRecordLayout record{};
  record.size = sizeof(record);
  record.mainWindow = HostMainWindow();
  return &record;
}

size_t LiveWindowCount() { return win::LiveWindowCount(); }

ModalDialogInfo CurrentModalDialog() {
  const auto& dialogs = win::S().modalDialogs;
  return dialogs.empty() ? ModalDialogInfo{} : dialogs.back();
}

std::vector<HWND> ChildWindows(HWND window) {
  const Window* w = Find(window);
  return w != nullptr ? w->children : std::vector<HWND>{};
}

std::string WindowClassName(HWND window) {
  const Window* w = Find(window);
  return w != nullptr ? w->className : std::string();
}

}  // namespace tsyhost

extern "C" {

// Calls the window's current procedure directly and returns its answer, so the message has been
// handled when this returns. An unknown handle gives 0, which a caller cannot tell from a
// procedure's own 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = tsyhost::win::FindShared(hwnd);  // alive for the whole call
  if (!window || window->proc == nullptr) return 0;
  return window->proc(hwnd, msg, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dlg, id);
  return item != nullptr ? SendMessage(item, msg, wParam, lParam) : 0;
}

// Only queues the message; it is delivered when DeliverPostedMessages runs, from PumpMessages or
// from a modal dialog. Pointers passed in the parameters must still be valid then.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Find(hwnd) == nullptr) return FALSE;
  tsyhost::win::S().posted.push_back({hwnd, msg, wParam, lParam});
  return TRUE;
}

BOOL DestroyWindow(HWND hwnd) {
  if (Find(hwnd) == nullptr) return FALSE;
  tsyhost::win::DestroyHostWindow(hwnd);
  return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  // Not read again, but it keeps the window alive while the procedure runs, also when this is
  // called from outside SendMessage.
  std::shared_ptr<Window> window = tsyhost::win::FindShared(hwnd);
  return proc(hwnd, msg, wParam, lParam);
}

// The last stop for messages that no other procedure handled. Text, font and colour queries are
// answered from the Window fields, and anything not listed gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* window = Find(hwnd);
  if (window == nullptr) return 0;
  switch (msg) {
    case WM_SETTEXT:
      window->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      const auto max = static_cast<size_t>(wParam);
      if (buffer == nullptr || max == 0) return 0;
      // Leaves room for the terminator: "Hello" read with a size of 5 gives "Hell" and returns 4.
      const size_t n = std::min(window->text.size(), max - 1);
      std::memcpy(buffer, window->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    case WM_SETFONT:
      window->font = reinterpret_cast<HFONT>(wParam);
      if (lParam != 0) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(window->font);
    case WM_PAINT: {
      // Even with nothing to draw, the BeginPaint and EndPaint pair is needed: BeginPaint clears
      // the invalid flag, and without that each UpdateWindow would send WM_PAINT again.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, tsyhost::gdi::UIBrush(tsyhost::gdi::kFaceColor));
      // Nonzero says the background has been drawn, which makes BeginPaint report fErase as FALSE.
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case 0x0133:  // WM_CTLCOLOREDIT
    case 0x0135:  // WM_CTLCOLORBTN
    case 0x0136:  // WM_CTLCOLORDLG
      return reinterpret_cast<LRESULT>(tsyhost::gdi::UIBrush(tsyhost::gdi::kFaceColor));
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

// Searches direct children only and returns the first with the id, so with duplicate ids the
// control created earlier wins.
HWND GetDlgItem(HWND dlg, int id) {
  const Window* window = Find(dlg);
  if (window == nullptr) return nullptr;
  for (HWND child : window->children) {
    const Window* c = Find(child);
    if (c != nullptr && c->id == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  const Window* window = Find(hwnd);
  return window != nullptr ? window->id : 0;
}

HWND GetParent(HWND hwnd) {
  const Window* window = Find(hwnd);
  if (window == nullptr) return nullptr;
  // A top-level dialog has no parent, so its owner is given instead. Code that walks up from a
  // control in a modal dialog therefore reaches the dialog first and then its owner.
  return window->parent != nullptr ? window->parent : window->owner;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (Find(hwnd) == nullptr) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* text, int max) {
  if (text == nullptr || max <= 0) return 0;
  // Emptied beforehand, so the caller gets a valid string even if the window's procedure does not
  // write to the buffer or the handle is unknown.
  text[0] = '\0';
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemText(HWND dlg, int id, const char* text) {
  HWND item = GetDlgItem(dlg, id);
  return item != nullptr ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, char* text, int max) {
  HWND item = GetDlgItem(dlg, id);
  if (item == nullptr) {
    if (text != nullptr && max > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowText(item, text, max));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  const std::string text =
      isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(static_cast<uint32_t>(value));
  return SetDlgItemText(dlg, id, text.c_str());
}

// Accepts blanks, an optional minus sign if signed, digits and blanks again, and nothing else. Any
// other text, or a number out of range, gives 0 with translated left FALSE, which is how a caller
// tells a failure from a real 0.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  char text[64];
  if (GetDlgItem(dlg, id) == nullptr) return 0;
  GetDlgItemText(dlg, id, text, sizeof(text));
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' && isSigned) {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  uint64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is. The
    // limit for negative numbers is one higher because -2147483648 fits in 32 bits and 2147483648
    // does not fit as a signed value.
    if (value > (negative ? 2147483648ULL : (isSigned ? 2147483647ULL : 4294967295ULL))) return 0;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') return 0;
  if (translated != nullptr) *translated = TRUE;
  // Negated in 64 bits, where 2147483648 has a negative counterpart, and then cut to 32 bits: "-1"
  // returns 0xFFFFFFFF, which the caller casts back to a signed int.
  return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND item = GetDlgItem(dlg, id);
  if (item == nullptr) return FALSE;
  SendMessage(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  return item != nullptr ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

// Sends a check or uncheck to each child whose id lies from first to last, both included. If check
// is outside that range, all of them end up unchecked.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  const Window* window = Find(dlg);
  if (window == nullptr) return FALSE;
  // Copied because the messages sent in the loop run control procedures that could change the
  // dialog's list of children.
  const std::vector<HWND> children = window->children;
  for (HWND child : children) {
    const Window* c = Find(child);
    if (c == nullptr || c->id < first || c->id > last) continue;
    SendMessage(child, BM_SETCHECK, c->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
// WM_ENABLE is sent only on a real change and after the field is set, so a handler that asks
// already sees the new state.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  const bool wasDisabled = !window->enabled;
  const bool now = enable != FALSE;
  if (window->enabled != now) {
    window->enabled = now;
    // A disabled window may not keep the focus. It is dropped without WM_KILLFOCUS, and no other
    // window receives it.
    if (!now && tsyhost::win::S().focus == hwnd) tsyhost::win::S().focus = nullptr;
    SendMessage(hwnd, WM_ENABLE, now ? TRUE : FALSE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  const Window* window = Find(hwnd);
  return window != nullptr && window->enabled ? TRUE : FALSE;
}

// Any command other than SW_HIDE shows the window. The result is the earlier visibility, and a
// change only marks the window for repainting; nothing is drawn here.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  const bool wasVisible = window->visible;
  window->visible = cmd != SW_HIDE;
  if (wasVisible != window->visible) InvalidateRect(hwnd, nullptr, TRUE);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  // A window counts as visible only if all its parents are too. A control in a hidden dialog is
  // thus reported as hidden though its own flag is set.
  for (const Window* window = Find(hwnd); window != nullptr; window = Find(window->parent)) {
    if (!window->visible) return FALSE;
  }
  return Find(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr ? TRUE : FALSE; }

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  const Window* window = Find(hwnd);
  if (window == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(window->parent != nullptr ? window->parent : window->owner);
    case GWLP_ID:
      return window->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(tsyhost::win::CurrentStyle(*window));
    case GWLP_USERDATA:
      return window->userData;
    default:
      if (index < 0) return 0;
      // Extra words exist once they are written, so an index that was never set reads as 0.
      // Dialogs keep their procedure, result and user value here.
      auto it = window->extraWords.find(index);
      return it != window->extraWords.end() ? it->second : 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* window = Find(hwnd);
  if (window == nullptr) return 0;
  // Read before the change, since the previous value is the result. A caller that subclasses a
  // window needs it to pass messages on through CallWindowProc.
  const LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      if (value == 0) return 0;  // a window always keeps a procedure
      window->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      window->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_ID:
      window->id = static_cast<int>(value);
      break;
    case GWL_STYLE:
      window->style = static_cast<DWORD>(value);
      // The two fields must follow the new style, because CurrentStyle, painting and input state
      // go by them. No WM_ENABLE is sent and nothing is invalidated on this path.
      window->visible = (window->style & WS_VISIBLE) != 0;
      window->enabled = (window->style & WS_DISABLED) == 0;
      break;
    case GWLP_USERDATA:
      window->userData = value;
      break;
    default:
      if (index < 0) return 0;
      window->extraWords[index] = value;
      break;
  }
  return old;
}

// The 32-bit forms work on a 32-bit value: the stored word is the value
// sign-extended, and reading gives its low 32 bits. A window procedure
// does not fit in 32 bits on a 64-bit build, so that index is refused there.
LONG GetWindowLong(HWND hwnd, int index) {
  return static_cast<LONG>(static_cast<uint32_t>(static_cast<uintptr_t>(GetWindowLongPtr(hwnd, index))));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (index == GWLP_WNDPROC && sizeof(LONG_PTR) > sizeof(LONG)) return 0;
  return static_cast<LONG>(static_cast<uint32_t>(static_cast<uintptr_t>(SetWindowLongPtr(hwnd, index, value))));
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  static UINT_PTR nextThreadTimer = 0x7F00;
  if (hwnd == nullptr) {
    // A timer without a window gets a fresh id and lives on the main window.
    hwnd = tsyhost::HostMainWindow();
    // The caller's id is replaced: the first such timer gets 0x7F01, the next 0x7F02. The caller
    // must keep the returned id to stop the timer with KillTimer, which also looks on the main
    // window when given no window.
    id = ++nextThreadTimer;
  }
  Window* window = Find(hwnd);
  if (window == nullptr) return 0;
  // Setting an id that is already in use on the window replaces its interval and procedure. The
  // interval is only stored; FireTimers decides when a timer runs.
  window->timers[id] = {elapse, proc};
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd == nullptr) hwnd = tsyhost::HostMainWindow();
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  return window->timers.erase(id) != 0 ? TRUE : FALSE;
}

// The rectangle is ignored and the whole window marked. Painting waits for UpdateWindow or a
// WM_PAINT message. A call without erase does not cancel an erase asked for earlier.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  window->invalid = true;
  if (erase) window->erase = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  if (window->invalid) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  const Window* window = Find(hwnd);
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect = {0, 0, tsyhost::win::Width(window->rect), tsyhost::win::Height(window->rect)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  const Window* window = Find(hwnd);
  if (window == nullptr || rect == nullptr) return FALSE;
  const POINT origin = tsyhost::win::ScreenOrigin(*window);
  *rect = {origin.x, origin.y, origin.x + tsyhost::win::Width(window->rect),
           origin.y + tsyhost::win::Height(window->rect)};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  Window* window = Find(hwnd);
  if (window == nullptr) return FALSE;
  window->rect = {x, y, x + std::max(w, 0), y + std::max(h, 0)};
  // The rectangle is already updated, so a WM_SIZE handler that calls GetClientRect gets the new
  // size. The backing bitmap is replaced later, when the next device context is made.
  SendMessage(hwnd, WM_SIZE, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(w), static_cast<WORD>(h))));
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  const Window* window = Find(hwnd);
  if (window == nullptr || pt == nullptr) return FALSE;
  const POINT origin = tsyhost::win::ScreenOrigin(*window);
  pt->x -= origin.x;
  pt->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  const Window* window = Find(hwnd);
  if (window == nullptr || pt == nullptr) return FALSE;
  const POINT origin = tsyhost::win::ScreenOrigin(*window);
  pt->x += origin.x;
  pt->y += origin.y;
  return TRUE;
}

// Makes a new device context on the window's backing bitmap, so what is drawn stays there after
// ReleaseDC deletes the context. Each successful call needs its own ReleaseDC.
HDC GetDC(HWND hwnd) {
  if (hwnd == nullptr) return CreateCompatibleDC(nullptr);  // the screen: a reference for compatible objects
  Window* window = Find(hwnd);
  if (window == nullptr) return nullptr;
  HDC dc = tsyhost::gdi::CreateBitmapDC(tsyhost::gdi::FindBitmap(tsyhost::win::BackingBitmap(*window)));
  if (window->font != nullptr) SelectObject(dc, window->font);
  return dc;
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* window = Find(hwnd);
  if (window == nullptr || ps == nullptr) return nullptr;
  // Must come before the erase test below: GetDC may replace the backing bitmap after a change of
  // size and request an erase, which then happens in this same paint.
  HDC dc = GetDC(hwnd);
  ps->hdc = dc;
  ps->fErase = FALSE;
  GetClientRect(hwnd, &ps->rcPaint);
  if (window->erase) {
    // Cleared before the message is sent, so an erase requested by the handler itself is kept for
    // the next paint.
    window->erase = false;
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0 ? FALSE : TRUE;
  }
  // The erase handler may have destroyed the window, hence the new lookup. The flag is cleared
  // here and not in EndPaint, so a window invalidated while it draws is still marked afterwards.
  if (Window* again = Find(hwnd)) again->invalid = false;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  auto& state = tsyhost::win::S();
  const HWND previous = state.focus;
  if (hwnd != nullptr && Find(hwnd) == nullptr) return nullptr;
  if (previous == hwnd) return previous;
  // Changed before the messages go out, so GetFocus already gives the new window inside
  // WM_KILLFOCUS and WM_SETFOCUS. Setting the focus where it already is sends neither.
  state.focus = hwnd;
  if (previous != nullptr) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd != nullptr) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() { return tsyhost::win::S().focus; }

HWND SetCapture(HWND hwnd) {
  if (Find(hwnd) == nullptr) return nullptr;
  return std::exchange(tsyhost::win::S().capture, hwnd);
}

BOOL ReleaseCapture() {
  tsyhost::win::S().capture = nullptr;
  return TRUE;
}

BOOL GetCursorPos(POINT* pt) {
  if (pt == nullptr) return FALSE;
  *pt = tsyhost::win::S().pointer;
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
  if (rect == nullptr) return FALSE;
  // The right and bottom edges lie outside: a rectangle from 0 to 10 contains 9 but not 10, so two
  // adjoining rectangles do not both claim a point.
  return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom ? TRUE : FALSE;
}

// Only records the result; the dialog stays alive so that its procedure can finish. DialogBoxParam
// sees the flag, reads the result and destroys the window. A second call overwrites the first
// result.
BOOL EndDialog(HWND dlg, INT_PTR result) {
  Window* window = Find(dlg);
  if (window == nullptr || window->kind != WindowKind::Dialog) return FALSE;
  window->ended = true;
  window->endResult = result;
  return TRUE;
}

// Runs a dialog from start to end before it returns: create, initialise, show, let the modal
// handler act, collect the result, destroy. Each stage may end the dialog, so ended is asked again
// before the next. It returns -1 if the template or procedure is missing or creation fails.
INT_PTR DialogBoxParam(HINSTANCE instance, uintptr_t templateId, HWND owner, DLGPROC proc, LPARAM param) {
  const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(instance, MAKEINTRESOURCE_ID(templateId));
  if (tmpl == nullptr || proc == nullptr) return -1;
  HWND dialog = tsyhost::win::CreateDialogFromTemplate(instance, *tmpl, nullptr, owner, proc, nullptr);
  if (dialog == nullptr) return -1;
  // A destroyed dialog counts as ended, so no later stage works on a window that has gone.
  auto ended = [dialog] {
    const Window* w = Find(dialog);
    return w == nullptr || w->ended;
  };
  HWND firstControl = nullptr;
  if (const Window* w = Find(dialog); w != nullptr && !w->children.empty()) firstControl = w->children.front();
  SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), param);
  // A procedure that calls EndDialog during WM_INITDIALOG skips both blocks, so its dialog is
  // neither shown nor handed to the modal handler.
  if (!ended()) {
    ShowWindow(dialog, SW_SHOW);
    tsyhost::win::DeliverPostedMessages();
  }
  if (!ended()) {
    // Copied so that the handler can call SetModalDialogHandler while it runs without destroying
    // the function being executed.
    auto handler = tsyhost::win::S().modalHandler;
    // Makes this dialog the one CurrentModalDialog reports. A dialog opened from within the
    // handler goes on top and is removed before its own call returns, so each pop takes off the
    // entry pushed here.
    tsyhost::win::S().modalDialogs.push_back({dialog, instance, MAKEINTRESOURCE_ID(templateId), param});
    if (handler) {
      handler(dialog);
      tsyhost::win::S().modalDialogs.pop_back();
    } else {
      tsyhost::win::S().modalDialogs.pop_back();
      // With no handler set, the dialog is answered as if OK had been clicked, so the call does
      // not wait for input. If the procedure does not end the dialog on that, the result below is
      // IDCANCEL.
      SendMessage(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }
    tsyhost::win::DeliverPostedMessages();
  }
  const Window* w = Find(dialog);
  // A dialog that was never ended counts as cancelled.
  const INT_PTR result = w != nullptr && w->ended ? w->endResult : IDCANCEL;
  // Has no effect if the dialog was already destroyed. The result was read beforehand because the
  // window that stores it goes away here.
  tsyhost::win::DestroyHostWindow(dialog);
  return result;
}

HMENU GetMenu(HWND hwnd) {
  const Window* window = Find(hwnd);
  return window != nullptr ? window->menu : nullptr;
}

}  // extern "C"
