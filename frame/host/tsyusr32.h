// The host's user-interface services (TSYUSR32) as the module calls them.
// Implemented by the host stand-in (host/ui).
#pragma once

#include <cstdint>

#include "frame/host/call_convention.h"
#include "frame/host/win32.h"
#include "frame/records.h"

// Preset-dialog messages sent by the host's preset dialog to an effect dialog.
constexpr UINT PDM_GETPARAMS = 0x600;
constexpr UINT PDM_SETPARAMS = 0x601;
constexpr UINT PDM_VALIDATE = 0x602;
constexpr UINT PDM_SELCHANGED = 0x603;
constexpr UINT PDM_PREVIEW = 0x604;
constexpr UINT PDM_GETRANGE = 0x605;
constexpr UINT PDM_ISBUSY = 0x608;

// Messages of the host's control classes (TsFader, TsSpinner, TsTrackbar,
// TsEnvelope). The numbers overlap between classes.
constexpr UINT HCM_GETPOS = 0x600;
constexpr UINT HCM_SETMIN = 0x604;
constexpr UINT HCM_SETMAX = 0x605;
constexpr UINT HCM_SETPOS = 0x606;
constexpr UINT HCM_SETBUDDY = 0x60D;
constexpr UINT HCM_ENVSETMAXPOINTS = 0x601;
constexpr UINT HCM_ENVGETPOINTS = 0x603;
constexpr UINT HCM_ENVSETPOINTS = 0x604;
constexpr UINT HCM_ENVSETYMIN = 0x607;
constexpr UINT HCM_ENVSETYMAX = 0x609;
constexpr UINT HCM_ENVSETXMIN = 0x60B;
constexpr UINT HCM_ENVSETXMAX = 0x60D;
constexpr UINT HCM_ENVSETBACKGROUND = 0x60E;
constexpr UINT HCM_ENVSETMINPOINTS = 0x60F;
constexpr UINT HCM_ENVCHANGE = 0x612;
constexpr UINT HCM_ENVCURSOR = 0x618;

// Host progress block; its contents belong to the host except bit value 4
// of the first word, which the module sets around inserts, cuts and
// multi-record undo creation.
struct ProgressBlock {
  uint32_t word0;
  uint32_t hostReserved[63];
};

// Position format filled by pcmFillPosFmt and read by the position services.
struct PositionFormat {
  int32_t format;
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t length;
  double tempo;
  uint32_t timeSignature;
  uint32_t hostReserved[8];
};

extern "C" {
// Preset dialog: negative when cancelled.
int32_t TSY_CALL PresetDialogBox(HWND owner, PresetDialogBlock* block);

// Progress bar.
void TSY_CALL ProgressPrepare(HWND window, ProgressBlock* block, const char* text, int32_t reserved, uint32_t flags);
void TSY_CALL ProgressInitEx(HWND window, ProgressBlock* block, const char* title, uint32_t total);
int32_t TSY_CALL ProgressUpdateEx(ProgressBlock* block, int32_t reserved, uint32_t done, int32_t redraw);
void TSY_CALL ProgressEnd(ProgressBlock* block);
void TSY_CALL ProgressUnprepare(ProgressBlock* block);

// Scroll logic of the host's control classes; they answer the new position
// (within the control's range) and set the control to it. Faders and
// spinners stand upright: SB_LINEUP / SB_PAGEUP raise the value, SB_TOP is
// the maximum. Trackbars lie flat, minimum at the left: SB_LINEUP /
// SB_PAGEUP lower the value, SB_TOP is the minimum. SB_THUMBPOSITION and
// SB_THUMBTRACK take HIWORD(wParam) (signed when the range reaches below 0).
// SB_ENDSCROLL (8) and the spinner's code 9 leave the value.
int32_t TSY_CALL Fader_DefScrollProc(UINT msg, WPARAM wParam, HWND control, int32_t lineStep, int32_t pageStep);
int32_t TSY_CALL Trackbar_DefScrollProc(UINT msg, WPARAM wParam, HWND control, int32_t lineStep, int32_t pageStep);
int32_t TSY_CALL Spinner_DefScrollProc(UINT msg, WPARAM wParam, LPARAM lParam, int32_t lineStep, int32_t pageStep,
                                       int32_t current);

// Fonts, colours, brushes and pens of the host's interface.
HFONT TSY_CALL TsGetUIFont(int32_t which);
COLORREF TSY_CALL TsGetUIColor(int32_t which);
HBRUSH TSY_CALL TsGetUIBrush(int32_t which);
HPEN TSY_CALL TsGetUIPen(int32_t which);

// Drawing: the sound's waveform from first to last into rect of dc, with
// the DC's pen, one column per slice. channel: 1 (or 0) the left or mono
// channel, 2 the right, 3 the mix (the item data of the dialogs' channel
// combo boxes). mode 2: the rectified peak rising from the bottom edge;
// other modes: the minimum-to-maximum stroke about the middle line.
// Answers 0 when drawn, non-zero when nothing could be drawn or the
// progress bar (when given) was cancelled.
int32_t TSY_CALL TsDrawGraph(HDC dc, SoundData* sound, int32_t first, int32_t last, const RECT* rect, int32_t channel,
                             int32_t mode, ProgressBlock* progress);
BOOL TSY_CALL PatBltBk(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height);

// Dialog helpers.
void TSY_CALL TsHelp(int32_t kind, uint32_t helpId);
// The dialog's caption followed by the name of the sound it reports on.
void TSY_CALL TsSetDialogTitle(HWND dialog, const SoundData* sound);
BOOL TSY_CALL TsSetDlgItemText(HWND dialog, int32_t id, const char* format, ...);
int32_t TSY_CALL DlgWhichRadioButton(HWND dialog, int32_t first, int32_t last, int32_t defaultId);
BOOL TSY_CALL WndCenter(HWND window, HWND relativeTo, int32_t reserved, uint32_t flags);

// Time formats and position entry.
void TSY_CALL pcmFillPosFmt(SoundData* sound, PositionFormat* format);
int32_t TSY_CALL ParsePositionStringEx(const char* text, const PositionFormat* format, uint32_t* result,
                                       int32_t isLength);
void TSY_CALL GetStatusFormatStrings(int32_t format, char* name, char* shortName);
void TSY_CALL GetPositionIncValuesEx(const PositionFormat* format, uint32_t* smallStep, uint32_t* largeStep,
                                     int32_t direction, uint32_t position, int32_t reserved);
}
