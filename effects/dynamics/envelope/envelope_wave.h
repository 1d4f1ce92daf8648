// The waveform drawn behind an envelope control (Envelope, Pitch Bend): the
// selection of the edited sound in a memory bitmap handed to the control,
// with the channel combo box and the "Show wave" check box beside it.
#pragma once

#include <cstdint>

#include "effects/dynamics/envelope/envelope_wave_ids.h"
#include "frame/effect_dialog.h"
#include "frame/host/win32.h"
#include "frame/records.h"

// Posted at WM_INITDIALOG: the waveform is drawn once the dialog is shown.
inline constexpr UINT kMessageDrawWave = 0x664;
// The timer that empties the status line once the pointer has left the curve.
inline constexpr UINT_PTR kWavePointerTimer = 100;
// Selections longer than this get no waveform until the user asks for one.
inline constexpr int32_t kWaveAutoDrawLimit = 300000;

// What a dialog keeps about its waveform.
struct EnvelopeWaveState {
  bool busy = false;         // the waveform is being drawn (or a preview runs)
  bool graphMade = false;    // a waveform has been drawn since the dialog opened
  int32_t drawnChannel = 0;  // combo item data of the waveform shown; 0 none
};

// The frames the dialog shows: the selection, or the whole sound when
// nothing is selected. False when the sound is empty.
bool EnvelopeWaveRange(const SoundData* sound, int32_t* first, int32_t* last);

// Refills the combo (unless keepCombo) and draws the waveform when the
// selection is short enough, the dialog is visible and, with honourHostFlag,
// the host has not asked for no drawing. mode is TsDrawGraph's.
void DrawEnvelopeWave(HWND dialog, HWND envelope, SoundData* sound, bool keepCombo, bool honourHostFlag, int32_t mode,
                      EnvelopeWaveState* state);

// CBN_SELCHANGE of the combo: "Show wave" is greyed and checked while the
// channel picked is the one drawn.
void EnvelopeWaveComboChanged(HWND dialog, const EnvelopeWaveState& state);

// The number of time labels under the curve.
inline constexpr int32_t kWaveTimeLabels = 5;

// A frame of the sound as the status line formats it, leading blanks removed.
void FormatWavePosition(SoundData* sound, char* text, uint32_t position);

// The time labels firstLabel to firstLabel + 4 under the curve: the
// selection's start, quarters and end, or "0 %" to "100 %" when the end's
// text does not fit the last label.
void ShowWaveTimeLabels(HWND dialog, int32_t firstLabel);

// What a curve-over-waveform dialog (Envelope, Pitch Bend) gives of its own
// to the message handling the two share.
template <typename Params>
struct CurveWaveDialog {
  EnvelopeWaveState* wave;
  int32_t curve;  // the envelope control
  int32_t resetButton;
  int32_t statusLine;
  void (*drawWave)(HWND dialog, bool keepCombo, bool honourHostFlag);
  void (*formatCursor)(HWND dialog, char* text, int32_t x, int32_t y);
  int32_t (*preview)(HWND dialog, Params* block);
  void (*reset)(HWND dialog);
};

// The drawing message, the pointer timer (it empties the status line once
// the pointer has left the curve), PDM_ISBUSY, the pointer read-out,
// the busy preview and the reset, wave and channel controls; the rest goes
// to the effect-dialog protocol.
template <typename Params>
INT_PTR CurveWaveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                            const CurveWaveDialog<Params>& curve, const EffectDialog<Params>& effect) {
  EnvelopeWaveState& wave = *curve.wave;
  switch (message) {
    case kMessageDrawWave:
      curve.drawWave(dialog, false, true);
      return 1;
    case WM_DESTROY:
      KillTimer(dialog, kWavePointerTimer);
      return 0;
    case WM_TIMER: {
      if (wParam != kWavePointerTimer) return 0;
      // The status line is emptied once the pointer has left the curve.
      if (wave.busy) return 1;
      POINT pointer;
      RECT area;
      if (GetCursorPos(&pointer) && GetWindowRect(GetDlgItem(dialog, curve.curve), &area) &&
          !PtInRect(&area, pointer)) {
        SetDlgItemText(dialog, curve.statusLine, "");
      }
      return 1;
    }
    case PDM_ISBUSY:
      return DialogAnswer(dialog, wave.busy ? 1 : 0);
    case HCM_ENVCURSOR: {
      if (wave.busy) return 1;
      char text[128];
      const auto word = static_cast<uint32_t>(lParam);
      curve.formatCursor(dialog, text, static_cast<int16_t>(LOWORD(word)), static_cast<int16_t>(HIWORD(word)));
      SetDlgItemText(dialog, curve.statusLine, text);
      return 1;
    }
    case PDM_PREVIEW: {
      Params* block = MessageParams<Params>(dialog, lParam);
      if (block == nullptr) return DialogAnswer(dialog, 0);
      wave.busy = true;
      const int32_t answer = curve.preview(dialog, block);
      wave.busy = false;
      return DialogAnswer(dialog, answer);
    }
    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      if (id == curve.resetButton) {
        curve.reset(dialog);
        return 1;
      }
      if (id == kWaveCheckId) {
        if (IsDlgButtonChecked(dialog, kWaveCheckId) != 0) curve.drawWave(dialog, true, false);
        return 1;
      }
      if (id == kWaveComboId) {
        if (HIWORD(wParam) == CBN_SELCHANGE) EnvelopeWaveComboChanged(dialog, wave);
        return 1;
      }
      break;
    }
    default:
      break;
  }
  return EffectDialogProc(dialog, message, wParam, lParam, effect);
}
