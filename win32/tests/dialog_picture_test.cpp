// Pictures of the twenty command dialogs as the host creates them (the
// preset dialog from the module's template, hidden, driven by its
// messages; Statistics' report as a modal dialog), drawn into memory by
// CaptureWindow: each picture shows every control, and no text of the
// templates is cut off by its control at the dialog font.
//
// With TSY_DIALOG_PICTURES=DIR the pictures are also written to DIR as
// <row>.bmp, 24-bit Windows bitmaps, for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "frame/effect_table.h"
#include "frame/host/tsyusr32.h"
#include "host/session.h"
#include "tests/support/effect_row_name.h"
#include "tests/support/module_support.h"
#include "win32/host/host_dll.h"

namespace {

using tsyhost::gdi::Bitmap;

// The dialog of the running command as it stands when the host asks for
// its parameters the last time (after the preset and the field values):
// a thread hook sees each PDM_GETPARAMS before the dialog does.
struct Shot {
  HWND dialog = nullptr;
  Bitmap picture{0, 0};
  std::string error;
  // Each control's rectangle in the picture, its class and its text.
  struct Control {
    HWND window;
    int id;
    RECT rect;
    std::string className;
    std::string text;
    LONG style;
    RECT textArea;    // where its text goes, in the control
    bool wraps;       // its text is broken into lines within the width
    SIZE textSize;    // the size its text takes in its font
  };
  std::vector<Control> controls;
};

Shot g_shot;
HHOOK g_hook = nullptr;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Where a control's text goes: its client area, less the box of a check
// box or radio button and the margins a group box keeps.
RECT TextArea(const Shot::Control& c) {
  RECT area{0, 0, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top};
  if (_stricmp(c.className.c_str(), "Button") == 0) {
    const LONG type = c.style & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
        type == BS_3STATE || type == BS_AUTO3STATE) {
      area.left += 16;  // the 13-pixel box and the gap after it
    } else if (type == BS_GROUPBOX) {
      area.left += 7;
      area.right -= 7;
    } else {
      area.left += 3;  // a push button's frame
      area.right -= 3;
    }
  }
  return area;
}

// The size the text takes in the control's font, on one line or, for a
// static control that wraps, broken into lines within the width.
SIZE TextSize(const Shot::Control& c, int width, bool wraps) {
  HDC dc = GetDC(nullptr);
  const auto font = reinterpret_cast<HFONT>(SendMessageA(c.window, WM_GETFONT, 0, 0));
  const HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, wraps ? width : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX;
  flags |= wraps ? DT_WORDBREAK : DT_SINGLELINE;
  if ((_stricmp(c.className.c_str(), "Static") == 0 && (c.style & SS_NOPREFIX) == 0) ||
      _stricmp(c.className.c_str(), "Button") == 0) {
    flags &= ~static_cast<UINT>(DT_NOPREFIX);  // "&" marks the access key
  }
  DrawTextA(dc, c.text.c_str(), -1, &r, flags);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void Take(HWND dialog) {
  g_shot = Shot{};
  g_shot.dialog = dialog;
  if (!tsyhost::CaptureWindow(dialog, &g_shot.picture, &g_shot.error)) return;
  RECT outer{};
  GetWindowRect(dialog, &outer);
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    if ((style & WS_VISIBLE) == 0) continue;
    RECT r{};
    GetWindowRect(c, &r);
    OffsetRect(&r, -outer.left, -outer.top);
    Shot::Control control{c, GetDlgCtrlID(c), r, ClassOf(c), TextOf(c), style, {}, false, {}};
    control.textArea = TextArea(control);
    const bool isStatic = _stricmp(control.className.c_str(), "Static") == 0;
    const bool isButton = _stricmp(control.className.c_str(), "Button") == 0;
    control.wraps = (isStatic && (style & SS_TYPEMASK) <= SS_RIGHT) || (isButton && (style & BS_MULTILINE) != 0);
    control.textSize = TextSize(control, control.textArea.right - control.textArea.left, control.wraps);
    g_shot.controls.push_back(control);
  }
}

LRESULT CALLBACK BeforeCall(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == PDM_GETPARAMS && call->wParam == 0xFFFF && ClassOf(call->hwnd) == "#32770") {
    Take(call->hwnd);
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

// A 24-bit bottom-up Windows bitmap file.
void WriteBmp(const Bitmap& picture, const std::string& path) {
  const uint32_t stride = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = stride * static_cast<uint32_t>(picture.height);
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + imageBytes;
  info.biSize = sizeof info;
  info.biWidth = picture.width;
  info.biHeight = picture.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::vector<char> rows(imageBytes, 0);
  for (int y = 0; y < picture.height; ++y) {
    char* row = &rows[static_cast<size_t>(picture.height - 1 - y) * stride];
    for (int x = 0; x < picture.width; ++x) {
      const COLORREF c = picture.At(x, y);
      row[x * 3] = static_cast<char>(GetBValue(c));
      row[x * 3 + 1] = static_cast<char>(GetGValue(c));
      row[x * 3 + 2] = static_cast<char>(GetRValue(c));
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
}

// The colour most pixels of the picture have: the dialog's face.
COLORREF Background(const Bitmap& picture) {
  std::map<COLORREF, size_t> counts;
  for (COLORREF c : picture.pixels) ++counts[c];
  COLORREF best = 0;
  size_t most = 0;
  for (const auto& [color, count] : counts) {
    if (count > most) {
      best = color;
      most = count;
    }
  }
  return best;
}

bool ShowsSomething(const Bitmap& picture, const RECT& r, COLORREF background) {
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, picture.height); ++y) {
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, picture.width); ++x) {
      if (picture.At(x, y) != background) return true;
    }
  }
  return false;
}

bool IsGroupBox(const Shot::Control& c) {
  return _stricmp(c.className.c_str(), "Button") == 0 && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

std::string Describe(const Shot::Control& c) {
  return c.className + " '" + c.text + "' id " + std::to_string(c.id);
}

// Runs the command of the effect table's row with its defaults, its preset
// dialog answering "cancelled" once the block is recorded, and pictures
// its dialog into g_shot: the preset dialog, or the report that a command
// without one (Statistics) shows, before its OK.
void PictureCommand(uint32_t row) {
  g_shot = Shot{};
  g_hook = SetWindowsHookExA(WH_CALLWNDPROC, BeforeCall, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  tsyhost::SetModalDialogHandler([](HWND dialog) {
    Take(dialog);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  // A stereo second of a ramp, all selected: every dialog has its stereo
  // controls and a sound to draw.
  auto document = tsytest::MakeDocument(tsytest::Ramp(44100, 2), 2, 44100);
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Capture;
  tsytest::MessageCapture messages(tsyhost::QuestionPolicy::Yes);
  if (document != nullptr) tsytest::RunCommand(EffectTable[row].entry, *document, request);
  UnhookWindowsHookEx(g_hook);
  tsyhost::SetModalDialogHandler(nullptr);
  ASSERT_NE(g_shot.dialog, nullptr) << "no dialog was pictured: " << tsyhost::LastPresetOutcome().error;
  ASSERT_TRUE(g_shot.error.empty()) << g_shot.error;
}

using DialogPicture = ::testing::TestWithParam<uint32_t>;

TEST_P(DialogPicture, ShowsEveryControlAndTheirTextsFit) {
  ASSERT_NO_FATAL_FAILURE(PictureCommand(GetParam()));
  const Bitmap& picture = g_shot.picture;
  ASSERT_GT(picture.width, 0);

  if (const char* dir = std::getenv("TSY_DIALOG_PICTURES")) {
    WriteBmp(picture, std::string(dir) + "/" + tsytest::EffectRowName({GetParam(), 0}) + ".bmp");
  }

  const COLORREF background = Background(picture);
  EXPECT_GT(g_shot.controls.size(), 2u);
  for (const Shot::Control& c : g_shot.controls) {
    SCOPED_TRACE(Describe(c));
    const bool label = _stricmp(c.className.c_str(), "Static") == 0 || c.className == "TsStatic";
    // A control with nothing to show (an empty label) may be all face.
    if (!label || !c.text.empty()) {
      EXPECT_TRUE(ShowsSomething(picture, c.rect, background));
    }
    if (c.text.empty() || (!label && _stricmp(c.className.c_str(), "Button") != 0)) continue;
    const int width = c.textArea.right - c.textArea.left, height = c.textArea.bottom - c.textArea.top;
    const SIZE size = c.textSize;
    EXPECT_LE(size.cx, width) << "text wider than its control";
    if (_stricmp(c.className.c_str(), "Button") != 0 || (c.style & BS_TYPEMASK) != BS_GROUPBOX) {
      EXPECT_LE(size.cy, height) << "text taller than its control";
    }
  }
}

// No two controls cover each other, and a control is either inside a group
// box or clear of it.
TEST_P(DialogPicture, ControlsDoNotOverlap) {
  ASSERT_NO_FATAL_FAILURE(PictureCommand(GetParam()));
  const std::vector<Shot::Control>& controls = g_shot.controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Shot::Control& a = controls[i];
      const Shot::Control& b = controls[j];
      RECT common{};
      if (!IntersectRect(&common, &a.rect, &b.rect)) continue;
      if (IsGroupBox(a) || IsGroupBox(b)) {
        const Shot::Control& box = IsGroupBox(a) ? a : b;
        const Shot::Control& other = IsGroupBox(a) ? b : a;
        EXPECT_TRUE(EqualRect(&common, &other.rect)) << Describe(other) << " crosses the edge of " << Describe(box);
      } else {
        ADD_FAILURE() << Describe(a) << " and " << Describe(b) << " overlap";
      }
    }
  }
}

// tsyfx.exe beside this program, run with the arguments; its exit status.
DWORD RunTsyfx(const std::string& arguments) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program(self);
  program = program.substr(0, program.find_last_of("\\/") + 1) + "tsyfx.exe";
  std::string line = "\"" + program + "\" " + arguments;
  // Its standard output (a report's text) goes nowhere.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nowhere;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(nowhere);
  if (!started) {
    ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
    return 0xFFFFFFFF;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// The width and height of a PNG file, from its header; {0, 0} when the
// file is not one.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(24, '\0');
  if (!in.read(bytes.data(), 24) || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return {0, 0};
  auto word = [&bytes](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  return {word(16), word(20)};
}

// --dialog-png: tsyfx.exe writes the picture of the dialog, of the
// dialog's size; for Statistics, which has no parameter dialog, run
// pictures the report it shows.
TEST(TsyfxDialogPng, WritesThePictureOfTheDialog) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string base = std::string(temp) + "tsy-dialog-png-" + std::to_string(GetCurrentProcessId());
  struct Case {
    const char* text;  // the row's menu text
    std::string arguments;
  };
  const Case cases[] = {
      {"Delay/Echo", "params multi-tap-delay --set taps=3 --dialog-png \"" + base + "-taps.png\""},
      {"Statistics...", "run statistics --quiet --dialog-png \"" + base + "-statistics.png\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string path = c.arguments.substr(c.arguments.find('"') + 1, c.arguments.rfind('"') - c.arguments.find('"') - 1);
    ASSERT_EQ(RunTsyfx(c.arguments), 0u);
    const auto [width, height] = PngSize(path);
    DeleteFileA(path.c_str());
    // The same dialog pictured here has the same size.
    uint32_t row = 0;
    while (row < kEffectCount && std::strcmp(EffectTable[row].text, c.text) != 0) ++row;
    ASSERT_LT(row, kEffectCount);
    ASSERT_NO_FATAL_FAILURE(PictureCommand(row));
    EXPECT_EQ(width, static_cast<uint32_t>(g_shot.picture.width));
    EXPECT_EQ(height, static_cast<uint32_t>(g_shot.picture.height));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, DialogPicture, ::testing::Range(0u, kEffectCount), tsytest::EffectRowName);

}  // namespace
