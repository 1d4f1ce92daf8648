/*
 * Renders the selected part of a sound into a bitmap for an envelope control and keeps the channel
 * combo, the check box and the time labels in step with it. EnvelopeWaveRange settles the frames
 * for both drawing and labels. DrawEnvelopeWave then reads the channel from the combo, draws off
 * screen and records the outcome in the caller's EnvelopeWaveState. EnvelopeWaveComboChanged later
 * compares that record with the combo to decide whether the picture still matches the choice.
 */
#include "effects/dynamics/envelope/envelope_wave.h"

#include <cstring>
#include <span>

#include "frame/effect_dialog.h"
#include "frame/host/tsyusr32.h"
#include "frame/protocol.h"
#include "frame/selection.h"

namespace {

constexpr int32_t kBackgroundBrush = 104;
constexpr int32_t kWavePen = 100;
constexpr uint32_t kFlags2NoDrawing = 1;

// The channel travels as item data because it differs from the list index: "Mix channels" is index
// 2 but channel 3.
struct ComboItem {
  const char* text;
  LPARAM data;  // TsDrawGraph's channel
};

constexpr ComboItem kMonoItems[] = {{"Mono source", 1}};
constexpr ComboItem kStereoItems[] = {{"Left channel only", 1}, {"Right channel only", 2}, {"Mix channels", 3}};

void FillCombo(HWND dialog, const SoundData* sound) {
  const HWND combo = GetDlgItem(dialog, kWaveComboId);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  const bool stereo = sound->channels >= 2;
  for (const ComboItem& item :
       stereo ? std::span<const ComboItem>(kStereoItems) : std::span<const ComboItem>(kMonoItems)) {
    const LRESULT index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
    if (index >= 0) SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), item.data);
  }
  WPARAM selected = 0;
  // The host's graphChannel is mapped to a list index, not to item data: 0 picks the left channel,
  // 2 the mix and any other value the right channel.
  if (stereo) selected = sound->graphChannel == 2 ? 2 : (sound->graphChannel == 0 ? 0 : 1);
  SendMessage(combo, CB_SETCURSEL, selected, 0);
  EnableWindow(combo, stereo ? TRUE : FALSE);
}

// Falls back to channel 1, the first entry of both lists, when nothing is selected or the item
// data cannot be read.
int32_t SelectedChannel(HWND dialog) {
  const LRESULT index = SendDlgItemMessage(dialog, kWaveComboId, CB_GETCURSEL, 0, 0);
  if (index < 0) return 1;
  const LRESULT data = SendDlgItemMessage(dialog, kWaveComboId, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == CB_ERR ? 1 : static_cast<int32_t>(data);
}

void StripLeadingBlanks(char* text) {
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  // The ranges overlap, hence memmove; the extra byte moves the terminator too.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

// Width of text in the font of the control.
int32_t TextWidth(HWND control, const char* text) {
  // A DC from GetDC does not carry the control's font, so it is selected before measuring and the
  // old one put back before the release.
  const HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0));
  const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

void SetWaveCheck(HWND dialog, bool enabled, bool checked) {
  EnableWindow(GetDlgItem(dialog, kWaveCheckId), enabled ? TRUE : FALSE);
  CheckDlgButton(dialog, kWaveCheckId, checked ? 1 : 0);
}

}  // namespace

// Both ends are inclusive, so the frame count is last - first + 1. On false the outputs are left
// untouched.
bool EnvelopeWaveRange(const SoundData* sound, int32_t* first, int32_t* last) {
  if (sound == nullptr) return false;
  if (SelectedFrames(sound)) {
    *first = sound->selStart;
    *last = sound->selEnd;
    return true;
  }
  if (sound->length == 0) return false;
  *first = 0;
  *last = static_cast<int32_t>(sound->length - 1);
  return true;
}

void DrawEnvelopeWave(HWND dialog, HWND envelope, SoundData* sound, bool keepCombo, bool honourHostFlag, int32_t mode,
                      EnvelopeWaveState* state) {
  if (sound == nullptr) return;
  if (!keepCombo) FillCombo(dialog, sound);

  int32_t first = 0;
  int32_t last = 0;
  // The range call must come first, as it fills first and last for the limit test. keepCombo lifts
  // that limit; without it frames 0 to 300000 are still drawn and one more is not. The subtraction
  // is done in 64 bits so that it cannot overflow.
  const bool drawable = EnvelopeWaveRange(sound, &first, &last) &&
                        (keepCombo || static_cast<int64_t>(last) - first <= kWaveAutoDrawLimit) &&
                        IsWindowVisible(dialog) && !(honourHostFlag && (sound->flags2 & kFlags2NoDrawing) != 0) &&
                        envelope != nullptr;
  if (!drawable) {
    // No combo item has channel 0, so nothing counts as shown, and the check box stays enabled for
    // the user to ask for the waveform.
    state->drawnChannel = 0;
    SetWaveCheck(dialog, true, false);
    return;
  }

  const int32_t channel = SelectedChannel(dialog);
  RECT client;
  GetClientRect(envelope, &client);
  const HDC screen = GetDC(envelope);
  const HDC memory = CreateCompatibleDC(screen);
  // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and one compatible with
  // it would have no colours.
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right - client.left, client.bottom - client.top);
  const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  FillRect(memory, &client, TsGetUIBrush(kBackgroundBrush));
  const HGDIOBJ oldPen = SelectObject(memory, TsGetUIPen(kWavePen));

  // While this is set, CurveWaveDialogProc leaves the status line alone and answers PDM_ISBUSY
  // with 1.
  state->busy = true;
  ProgressPrepare(dialog, &ModuleProgress, "Preparing graph...", 0, kDialogProgressFlags);
  const int32_t drawn = TsDrawGraph(memory, sound, first, last, &client, channel, mode, &ModuleProgress);
  ProgressUnprepare(&ModuleProgress);
  state->busy = false;

  // The old objects go back before the DC is deleted, which also frees the bitmap from the DC
  // before the control receives it.
  SelectObject(memory, oldPen);
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  ReleaseDC(envelope, screen);
  // The control owns the bitmap from here on.
  SendMessage(envelope, HCM_ENVSETBACKGROUND, 0, reinterpret_cast<LPARAM>(bitmap));
  state->graphMade = true;
  // Only a result of 0 counts as a complete drawing; otherwise the control still gets the bitmap,
  // but no channel is recorded and the check box can be ticked again.
  state->drawnChannel = drawn == 0 ? channel : 0;
  // Focus moves to the curve before the check box is disabled, since a disabled control that kept
  // the focus would leave the dialog without keyboard input.
  if (state->drawnChannel != 0) SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(envelope), 1);
  SetWaveCheck(dialog, drawn != 0, drawn == 0);
}

// Nothing is redrawn here: picking another channel only clears and enables the check box, and
// ticking it starts the drawing.
void EnvelopeWaveComboChanged(HWND dialog, const EnvelopeWaveState& state) {
  const bool shown = state.graphMade && SelectedChannel(dialog) == state.drawnChannel;
  SetWaveCheck(dialog, !shown, shown);
}

void FormatWavePosition(SoundData* sound, char* text, uint32_t position) {
  text[0] = '\0';
  TsFormatStatusStringEx(sound, text, position, -1, 0, 0);
  StripLeadingBlanks(text);
}

void ShowWaveTimeLabels(HWND dialog, int32_t firstLabel) {
  SoundData* sound = DialogSound(dialog);
  int32_t first = 0;
  int32_t last = 0;
  if (!EnvelopeWaveRange(sound, &first, &last)) return;
  const double len = static_cast<double>(last) - first + 1.0;
  char text[64];
  // The end position is measured alone and decides for all five labels, so times and percentages
  // are never mixed.
  FormatWavePosition(sound, text, static_cast<uint32_t>(last));
  const HWND widest = GetDlgItem(dialog, firstLabel + kWaveTimeLabels - 1);
  RECT client{0, 0, 0, 0};
  GetClientRect(widest, &client);
  if (TextWidth(widest, text) <= client.right - client.left) {
    // Frames 1000 to 1999 give len = 1000 and the labels 1000, 1250, 1500, 1750 and 1999; the last
    // is the final frame itself, not first + len.
    const uint32_t positions[] = {static_cast<uint32_t>(first), static_cast<uint32_t>(len * 0.25 + first + 0.5),
                                  static_cast<uint32_t>(len * 0.5 + first + 0.5),
                                  static_cast<uint32_t>(len * 0.75 + first + 0.5), static_cast<uint32_t>(last)};
    for (int32_t i = 0; i < kWaveTimeLabels; ++i) {
      FormatWavePosition(sound, text, positions[i]);
      SetDlgItemText(dialog, firstLabel + i, text);
    }
    return;
  }
  const char* const percents[] = {"0 %", "25 %", "50 %", "75 %", "100 %"};
  for (int32_t i = 0; i < kWaveTimeLabels; ++i) SetDlgItemText(dialog, firstLabel + i, percents[i]);
}
