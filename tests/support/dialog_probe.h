// Opens an effect dialog as the host's preset dialog does, with a probe in
// front of the effect's dialog procedure: at the first preset-dialog
// message, once the host has set the dialog up, the probe runs and sends
// the protocol messages itself. With it the helpers that a probe uses on
// the dialog: protocol messages, scrolls, clicks, control texts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "frame/effect_dialog.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"

namespace tsytest {

struct DialogUnderTest {
  uint32_t id;
  const char* name;
  DLGPROC proc;
  uint32_t helpId;
  const char* format;
};

inline std::function<void(HWND)> g_probe;
inline DLGPROC g_probed = nullptr;

inline INT_PTR CALLBACK ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_probe && message >= PDM_GETPARAMS && message <= PDM_PREVIEW) {
    auto probe = std::move(g_probe);
    g_probe = nullptr;
    probe(dialog);
  }
  return g_probed(dialog, message, wParam, lParam);
}

// Opens the dialog on the sound as a preset dialog that records the block
// (previews allowed unless flags say otherwise) and runs probe once the
// host has set it up; answers whether the probe ran. The host's preset
// request is cleared again afterwards.
template <typename Params>
bool RunProbe(const DialogUnderTest& under, tsyhost::Document& document, Params* live, std::function<void(HWND)> probe,
              uint32_t flags = kDialogFlagPreview) {
  bool ran = false;
  g_probed = under.proc;
  g_probe = [&ran, probe](HWND dialog) {
    ran = true;
    probe(dialog);
  };
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Capture;
  tsyhost::SetPresetRequest(request);
  RunPresetDialog(document.sound(), under.id, under.name, ProbeDialogProc, under.helpId, under.format, live,
                  sizeof(Params), flags);
  g_probe = nullptr;
  tsyhost::SetPresetRequest(tsyhost::PresetRequest{});
  return ran;
}

// A protocol message with its block to a dialog procedure; answers the
// dialog's result word.
inline LONG_PTR SendTo(DLGPROC proc, HWND dialog, UINT message, WPARAM wParam, void* block) {
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, -77);
  EXPECT_EQ(proc(dialog, message, wParam, reinterpret_cast<LPARAM>(block)), 1);
  return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
}
// To the dialog procedure under the probe, or under's.
inline LONG_PTR Send(HWND dialog, UINT message, WPARAM wParam, void* block) {
  return SendTo(g_probed, dialog, message, wParam, block);
}
inline LONG_PTR Send(const DialogUnderTest& under, HWND dialog, UINT message, WPARAM wParam, void* block) {
  return SendTo(under.proc, dialog, message, wParam, block);
}

inline INT_PTR Scroll(const DialogUnderTest& under, HWND dialog, UINT message, WPARAM code, int id) {
  return under.proc(dialog, message, code, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline INT_PTR Click(const DialogUnderTest& under, HWND dialog, int id) {
  return under.proc(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED), 0);
}

inline std::string Text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemText(dialog, id, text, sizeof(text));
  return text;
}

inline LRESULT Position(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, HCM_GETPOS, 0, 0); }

inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

}  // namespace tsytest
