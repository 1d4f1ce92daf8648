// What a user does to the dialogs, on the system's USER32: clicks, typing,
// choices, scrolling and the envelope's curve, each followed by the
// notification the control sends its parent; and the modal dialogs of the
// thread, driven through two hooks: when a top-level dialog has answered
// WM_INITDIALOG, a thread message makes the first pass of its modal loop
// run the handler (default: press OK); a second thread message, taken in
// the loop's next pass, cancels a dialog that the handler did not end
// (an ended modal dialog is destroyed before its loop takes another
// message).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame/host/resources.h"
#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "host/faults.h"
#include "host/session.h"
#include "win32/host/host_dll.h"

namespace tsyhost {

namespace {

bool HasClass(HWND window, const char* name) {
  char actual[64] = {};
  return window != nullptr && GetClassNameA(window, actual, sizeof actual) > 0 && _stricmp(actual, name) == 0;
}

void Notify(HWND control, WORD code) {
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

bool Usable(HWND control, const char* className) {
  return control != nullptr && IsWindow(control) && HasClass(control, className) && IsWindowEnabled(control);
}

// The auto radio buttons of the button's group: from the control with
// WS_GROUP at or before it up to the next one with WS_GROUP.
std::vector<HWND> RadioGroup(HWND button) {
  std::vector<HWND> group;
  HWND first = button;
  while ((GetWindowLongA(first, GWL_STYLE) & WS_GROUP) == 0) {
    HWND previous = GetWindow(first, GW_HWNDPREV);
    if (previous == nullptr) break;
    first = previous;
  }
  for (HWND w = first; w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (GetWindowLongA(w, GWL_STYLE) & WS_GROUP) != 0) break;
    if (HasClass(w, "Button") && (GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
      group.push_back(w);
    }
  }
  return group;
}

std::function<void(HWND)> modalHandler;
std::vector<ModalDialogInfo> modalDialogs;
HHOOK afterCallHook = nullptr;
HHOOK getMessageHook = nullptr;
constexpr UINT kRunModalHandler = WM_APP + 0x3A0;
constexpr UINT kCancelIfOpen = WM_APP + 0x3A1;

void RunModalHandler(HWND dialog) {
  if (!IsWindow(dialog)) return;
  if (modalHandler) {
    modalHandler(dialog);
  } else {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  PostThreadMessageA(GetCurrentThreadId(), kCancelIfOpen, 0, reinterpret_cast<LPARAM>(dialog));
}

// The id of the module's template that a dialog was made from (the system
// does not tell it): the template whose controls' ids, in order, are those
// of the dialog's first children; the one with the most controls where
// several fit. 0 when none does.
uint32_t TemplateOf(HINSTANCE instance, HWND dialog) {
  const rsrc::ResourceDirectory* directory = FindResources(instance);
  if (directory == nullptr) return 0;
  std::vector<int> ids;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    ids.push_back(GetDlgCtrlID(child) & 0xFFFF);
  }
  uint32_t found = 0, foundControls = 0;
  for (uint32_t t = 0; t < directory->dialogCount; ++t) {
    const rsrc::DialogTemplate& dialogTemplate = directory->dialogs[t];
    if (dialogTemplate.controlCount > ids.size() || dialogTemplate.controlCount < foundControls) continue;
    bool fits = true;
    for (uint32_t c = 0; c < dialogTemplate.controlCount && fits; ++c) {
      fits = (dialogTemplate.controls[c].id & 0xFFFF) == ids[c];
    }
    if (fits) {
      found = dialogTemplate.id;
      foundControls = dialogTemplate.controlCount;
    }
  }
  return found;
}

LRESULT CALLBACK AfterCall(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG &&
      (GetWindowLongA(call->hwnd, GWL_STYLE) & WS_CHILD) == 0) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(call->hwnd, GWLP_HINSTANCE));
    modalDialogs.push_back({call->hwnd, instance, TemplateOf(instance, call->hwnd), call->lParam});
    PostThreadMessageA(GetCurrentThreadId(), kRunModalHandler, 0, reinterpret_cast<LPARAM>(call->hwnd));
  }
  return CallNextHookEx(afterCallHook, code, wParam, lParam);
}

LRESULT CALLBACK GetMessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && msg->hwnd == nullptr &&
      (msg->message == kRunModalHandler || msg->message == kCancelIfOpen)) {
    const auto dialog = reinterpret_cast<HWND>(msg->lParam);
    const UINT what = msg->message;
    msg->message = WM_NULL;
    if (what == kRunModalHandler) {
      RunModalHandler(dialog);
    } else if (IsWindow(dialog)) {
      EndDialog(dialog, IDCANCEL);
    }
    if (!IsWindow(dialog)) {
      modalDialogs.erase(std::remove_if(modalDialogs.begin(), modalDialogs.end(),
                                        [dialog](const ModalDialogInfo& info) { return info.dialog == dialog; }),
                         modalDialogs.end());
    }
  }
  return CallNextHookEx(getMessageHook, code, wParam, lParam);
}

}  // namespace

void InstallModalHooks() {
  const DWORD thread = GetCurrentThreadId();
  afterCallHook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterCall, nullptr, thread);
  getMessageHook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageFilter, nullptr, thread);
}

void RemoveModalHooks() {
  if (afterCallHook != nullptr) UnhookWindowsHookEx(afterCallHook);
  if (getMessageHook != nullptr) UnhookWindowsHookEx(getMessageHook);
  afterCallHook = getMessageHook = nullptr;
}

void SetModalDialogHandler(std::function<void(HWND dialog)> handler) { modalHandler = std::move(handler); }

ModalDialogInfo CurrentModalDialog() { return modalDialogs.empty() ? ModalDialogInfo{} : modalDialogs.back(); }

LRESULT ScrollControl(HWND control, UINT code, int thumbPos) {
  if (control == nullptr || GetParent(control) == nullptr) return 0;
  UINT msg;
  if (HasClass(control, "TsTrackbar")) {
    msg = WM_HSCROLL;
  } else if (HasClass(control, "TsFader") || HasClass(control, "TsSpinner")) {
    msg = WM_VSCROLL;
  } else {
    return 0;
  }
  const WPARAM wParam = MAKELONG(static_cast<WORD>(code), static_cast<WORD>(thumbPos));
  return SendMessageA(GetParent(control), msg, wParam, reinterpret_cast<LPARAM>(control));
}

bool ClickButton(HWND button) {
  if (!Usable(button, "Button")) return false;
  const LONG type = GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return false;
  if (type == BS_AUTOCHECKBOX) {
    const bool checked = SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageA(button, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    for (HWND other : RadioGroup(button)) {
      SendMessageA(other, BM_SETCHECK, other == button ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  Notify(button, BN_CLICKED);
  return true;
}

// The edit itself notifies EN_CHANGE when its text is set.
bool TypeText(HWND edit, const std::string& text) {
  if (!Usable(edit, "Edit")) return false;
  const auto limit = static_cast<size_t>(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
  const std::string shown = text.substr(0, limit);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  return true;
}

bool SelectComboItem(HWND combo, int index) {
  if (!Usable(combo, "ComboBox")) return false;
  if (SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) return false;
  Notify(combo, CBN_SELCHANGE);
  return true;
}

bool EditEnvelope(HWND envelope, const std::vector<POINT>& points) {
  EnvelopeCurve* e = FindEnvelopeCurve(envelope);
  if (e == nullptr || !IsWindowEnabled(envelope)) return false;
  e->points.clear();
  for (const POINT& p : points) {
    if (e->points.size() >= e->maxPoints) break;
    e->points.push_back({std::clamp<int32_t>(p.x, std::min(e->xMin, e->xMax), std::max(e->xMin, e->xMax)),
                         std::clamp<int32_t>(p.y, std::min(e->yMin, e->yMax), std::max(e->yMin, e->yMax))});
  }
  InvalidateRect(envelope, nullptr, TRUE);
  if (e->changeNotify != nullptr) {
    SendMessageA(e->changeNotify, HCM_ENVCHANGE, static_cast<WPARAM>(GetDlgCtrlID(envelope)),
                 reinterpret_cast<LPARAM>(envelope));
  }
  return true;
}

bool PointEnvelope(HWND envelope, int x, int y) {
  const EnvelopeCurve* e = FindEnvelopeCurve(envelope);
  if (e == nullptr) return false;
  RECT client;
  GetClientRect(envelope, &client);
  POINT pixel = EnvelopePixel(*e, client, x, y);
  ClientToScreen(envelope, &pixel);
  SetPointerPosition(pixel);
  if (e->cursorNotify == nullptr) return true;
  const auto position = static_cast<LPARAM>(static_cast<int32_t>(
      MAKELONG(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y)))));
  SendMessageA(e->cursorNotify, HCM_ENVCURSOR, static_cast<WPARAM>(GetDlgCtrlID(envelope)), position);
  return true;
}

bool EnvelopeMessage(HWND envelope, UINT message, WPARAM* wParam, LPARAM* lParam) {
  const EnvelopeCurve* e = FindEnvelopeCurve(envelope);
  if (e == nullptr) return false;
  const auto it = e->other.find(message);
  if (it == e->other.end()) return false;
  if (wParam != nullptr) *wParam = it->second.first;
  if (lParam != nullptr) *lParam = it->second.second;
  return true;
}

void SetPointerPosition(POINT screen) { SetCursorPos(screen.x, screen.y); }

// Windows' own timers fire in time, when the message loop takes them: they
// are not fired on request.
void FireTimers(HWND) { PumpMessages(); }
std::vector<UINT_PTR> LiveTimers(HWND) { return {}; }

HWND HostMainWindow() {
  static HWND window = nullptr;
  if (window == nullptr) {
    window = CreateWindowExA(0, "Static", "Tessaly", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, CreateMenu(),
                             nullptr, nullptr);
  }
  return window;
}

const void* HostMenuRecord() {
  static HostWindowRecordLayout record{};
  record.size = sizeof(record);
  record.mainWindow = HostMainWindow();
  return &record;
}

// GlobalAlloc is the system's: the hook counts the allocations the module
// makes through the host's own services.
void FailGlobalAllocAfter(uint32_t n) { FailAllocationAt(n); }

// GetPrivateProfileInt is the system's and reads the Windows directory's
// TESSALY32D.INI.
void SetIniPath(const std::string&) {}

}  // namespace tsyhost
