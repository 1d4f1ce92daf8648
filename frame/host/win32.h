// The subset of the Win32 USER, GDI and KERNEL interface that the module
// uses. On Windows it is the system's own <windows.h>; elsewhere the host
// stand-in implements these declarations over headless windows (host/win).
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Keeps the low 16 bits, so 0x12345 becomes 0x2345. The non-Windows branch defines the same
// function, so callers get a plain UINT on either platform instead of the string pointer that the
// system's MAKEINTRESOURCE macro yields.
constexpr UINT MAKEINTRESOURCE_ID(uintptr_t id) { return static_cast<UINT>(id & 0xFFFF); }

#else

// Window, dialog and timer procedures use the system's callback convention;
// on Windows that is __stdcall, here there is only one.
#define CALLBACK
#define WINAPI

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;
using HFILE = int32_t;

// Left incomplete on purpose: the tags only make the handle types distinct, so passing an HDC
// where an HWND is due fails to compile. Bitmaps, fonts, brushes and pens share one tag, so the
// compiler cannot tell those apart.
struct HWND__;
struct HINSTANCE__;
struct HMENU__;
struct HDC__;
struct HGDIOBJ__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HMENU = HMENU__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HPEN = HGDIOBJ;
using HANDLE = void*;
using HGLOBAL = void*;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
// Shorter than the system's structure, which has further members after rcPaint, so nothing may
// depend on its size.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// The result is unsigned: a scroll position of -3 packed into the high word comes back as 65533
// and must be cast to int16_t to regain its sign.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Both halves are widened before the shift, because a WORD promotes to int and a high half of
// 0x8000 or more would not fit once shifted. MAKELONG(5, 2) gives 0x00020005.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// Red lies in the lowest byte, the reverse of the usual RRGGBB notation: RGB(255, 128, 0) is
// 0x000080FF.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Window messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_PRINTCLIENT = 0x0318;
// Numbers from here up are private to a window class, which is why the host's preset-dialog and
// control messages at 0x600 can overlap: the receiving window decides the meaning.
constexpr UINT WM_USER = 0x0400;

// Button, edit and combo box messages and notifications.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
// Notifications arrive in the high word of WM_COMMAND's wParam with the control's id in the low
// word. As this one is 0, a click on control 9 gives a wParam of plain 9.
constexpr UINT BN_CLICKED = 0;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// A single-line edit control also sends this when the program sets its text, so a handler that
// writes text back needs a guard against re-entering itself.
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
// Also the answer of CB_GETCURSEL when nothing is selected, so test for it before using the result
// as an index.
constexpr LRESULT CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1;

// Scroll codes (low word of wParam of WM_HSCROLL and WM_VSCROLL).
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
// The position shares wParam with the code and so has 16 bits: tracking at 40 arrives as
// 0x00280005.
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

// Window and dialog words. DWLP_USER is 8 on the 32-bit host.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWL_STYLE = -16;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;
// The dialog words follow one another, so these offsets grow with the pointer size: 4 here and 8
// for DWLP_USER in a 32-bit build, 8 and 16 in a 64-bit one. Use the names, not the numbers.
constexpr int DWLP_DLGPROC = static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = static_cast<int>(sizeof(LRESULT) + sizeof(DLGPROC));

// Window and control styles used by the module's templates.
constexpr DWORD WS_POPUP = 0x80000000;
// Two bits, one of which is WS_BORDER. A test for a caption must compare the masked style with the
// whole value, or a merely bordered window passes.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_GROUPBOX = 0x7;
// The button types are numbers, not flags, so mask first and then compare. Testing the bits of
// BS_AUTOCHECKBOX (3) alone would also accept a group box, since 7 & 3 is 3.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_NUMBER = 0x2000;
// Equal to BS_AUTOCHECKBOX: the low style bits mean something only together with the control's
// class.
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// MessageBeep and message box styles.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_YESNO = 0x4;
// The icons are values in one field, not separate bits: 0x30 contains 0x20. With MB_YESNO this one
// makes 0x24, the 36 that TsMsgBox lists as its question style; 0x30 and 0x40 are its 48 and 64.
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;

// GDI.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;

// Global memory.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// Moveable memory is reached through a handle that must be locked to get a pointer, as
// HostBlock::Allocate does. With GPTR the returned value is itself the pointer.
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Old-style file calls.
constexpr int OF_READ = 0x0;
constexpr int OF_WRITE = 0x1;
constexpr int OF_READWRITE = 0x2;
// _lread and _lwrite return UINT, so there this value appears as 0xFFFFFFFF. A check for a result
// above 0 would take a failure for a very long transfer.
constexpr HFILE HFILE_ERROR = -1;
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

// Module handles.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
// Combined with the flag above (2 | 4 = 6), the call finds the module that contains a given
// address without taking a reference, so no matching FreeLibrary is due.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

constexpr UINT MAKEINTRESOURCE_ID(uintptr_t id) { return static_cast<UINT>(id & 0xFFFF); }
// A resource named by a number; the stand-in's resource calls take the number.
constexpr uintptr_t MAKEINTRESOURCE(uintptr_t id) { return id; }

extern "C" {
// USER: windows and messages.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// Queued; the host delivers posted messages from its modal loops.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND hwnd);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* text, int max);
int GetWindowTextLength(HWND hwnd);
BOOL SetDlgItemText(HWND dlg, int id, const char* text);
UINT GetDlgItemText(HWND dlg, int id, char* text, int max);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
// Returns 0 both for the text "0" and for text that is no number; only translated tells them
// apart. A signed value comes back as UINT and needs a cast.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Pointers must be stored through this form: SetWindowLong takes a 32-bit LONG and would cut them
// in a 64-bit build.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
BOOL GetCursorPos(POINT* pt);
// The right and bottom edges are outside: a rectangle from 0 to 10 contains x = 9 but not x = 10.
BOOL PtInRect(const RECT* rect, POINT pt);
BOOL MessageBeep(UINT type);
BOOL EndDialog(HWND dlg, INT_PTR result);
// Blocks until the dialog procedure calls EndDialog, whose result it returns. The procedure
// receives param as the lParam of WM_INITDIALOG.
INT_PTR DialogBoxParam(HINSTANCE instance, uintptr_t templateId, HWND owner, DLGPROC proc, LPARAM param);
HMENU GetMenu(HWND hwnd);
int LoadString(HINSTANCE instance, UINT id, char* buffer, int max);

// GDI.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Returns the object previously selected. Keep it and select it back before deleting the new one,
// since an object must not be deleted while a DC still holds it.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int which);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
// The end point itself is not drawn, so a line from 0 to 10 covers pixels 0 to 9.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* pts, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
BOOL TextOut(HDC dc, int x, int y, const char* text, int len);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int len, SIZE* size);

// KERNEL.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// On failure the result is null and the old block stays allocated, so assigning straight over the
// only copy of the handle would leak it.
HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);
// FALSE is also the normal answer once the lock count reaches zero, so it is no sign of failure by
// itself; HostBlock::Free ignores it.
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
HFILE _lopen(const char* path, int mode);
HFILE _lcreat(const char* path, int attributes);
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
BOOL GetModuleHandleEx(DWORD flags, const void* address, HMODULE* module);
}

#endif  // _WIN32
