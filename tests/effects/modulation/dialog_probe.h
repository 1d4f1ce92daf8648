// Opens an effect dialog as the host's preset dialog does, with a probe in
// front of the effect's dialog procedure: at the first preset-dialog
// message, once the host has set the dialog up, the probe runs and sends
// the protocol messages itself.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "frame/effect_dialog.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"

namespace modtest {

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

// Answers whether the probe ran.
template <typename Params>
bool RunProbe(const DialogUnderTest& under, tsyhost::Document& document, Params* live,
              std::function<void(HWND)> probe) {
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
                  sizeof(Params), kDialogFlagPreview);
  g_probe = nullptr;
  return ran;
}

// A protocol message with its block; answers the dialog's result word.
inline LONG_PTR Send(const DialogUnderTest& under, HWND dialog, UINT message, WPARAM wParam, void* block) {
  SetWindowLongPtr(dialog, DWLP_MSGRESULT, -77);
  EXPECT_EQ(under.proc(dialog, message, wParam, reinterpret_cast<LPARAM>(block)), 1);
  return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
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

}  // namespace modtest
