// TSYCFX32.DLL as a Windows host loads it: its one export, the messages,
// the descriptor and the twenty rows of the effect table, the string table
// and bitmap 10 from its resource section, and every dialog template
// created as a real dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "frame/host/win32.h"
#include "frame/records.h"
#include "resources/directory.h"

namespace {

using PlugInFn = intptr_t(__cdecl*)(uint32_t, uintptr_t, uintptr_t, uintptr_t);

// Module loads the DLL on its first call and keeps it loaded, so the tests share one image, and
// PlugIn looks up the entry point in it. Tests call that entry with message numbers; message 100
// answers the address of a descriptor, whose words and effect rows are compared with values
// written out here. The other tests fetch strings, the bitmap and dialogs through the Win32
// resource calls, and hold the dialogs against ModuleResourceDirectory. Tests assert the handle or
// the entry point first, since nothing after it works without them.
HMODULE Module() {
  static HMODULE module = LoadLibraryA("TSYCFX32.DLL");
  return module;
}

PlugInFn PlugIn() {
  // Through the generic function pointer type: GetProcAddress's own type
  // says nothing about the function.
  return reinterpret_cast<PlugInFn>(reinterpret_cast<void (*)()>(GetProcAddress(Module(), "TessalyPlugIn")));
}

TEST(ModuleDll, LoadsAndExportsTessalyPlugIn) {
  ASSERT_NE(Module(), nullptr) << "LoadLibrary error " << GetLastError();
  EXPECT_NE(PlugIn(), nullptr);
}

TEST(ModuleDll, Messages) {
  ASSERT_NE(PlugIn(), nullptr);
  EXPECT_EQ(PlugIn()(3, 0, 0, 0), 0);
  EXPECT_EQ(PlugIn()(4, 0, 0, 0), 0);
  EXPECT_EQ(PlugIn()(6, 0, 0, 0), 0);
  EXPECT_EQ(PlugIn()(5, 0, 0, 0), 0);
  EXPECT_EQ(PlugIn()(7, 0, 0, 0), 0);
  // 2 and 8 lie just outside the answered range 3 to 7, and 99 and 101 on either side of the
  // descriptor's 100, so a range one too wide shows up here.
  for (uint32_t message : {0u, 1u, 2u, 8u, 99u, 101u, 0xFFFFFFFFu}) EXPECT_EQ(PlugIn()(message, 0, 0, 0), -1) << message;
}

TEST(ModuleDll, Descriptor) {
  ASSERT_NE(PlugIn(), nullptr);
  const intptr_t address = PlugIn()(100, 0, 0, 0);
  ASSERT_NE(address, 0);
  // A second request must give the same descriptor, not a new copy.
  EXPECT_EQ(PlugIn()(100, 0, 0, 0), address);
  const auto* words = reinterpret_cast<const uint32_t*>(address);
  // Word 2 is compared with itself, so its value is left open.
  const uint32_t expected[] = {48, 0, words[2], 0x0400004A, 0x0400004A, 0, 0, 10, 0, 5, 20};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
  // The module's own instance handle holds the table.
  HMODULE holder = nullptr;
  // With FROM_ADDRESS the name argument is an address, and the answer is the module whose image
  // contains it. UNCHANGED_REFCOUNT means the handle needs no FreeLibrary.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<const char*>(words[11]), &holder));
  EXPECT_EQ(holder, Module());
}

// What one effect entry must hold. A null subtext requires a null pointer in the entry, not an
// empty string; description is a string id, which the StringTable test loads.
struct Row {
  uint32_t flags, menu;
  const char* text;
  const char* subtext;
  uint32_t ordinal, description, help;
};

// The effect table as the host iterates it.
constexpr Row kRows[20] = {
    {0, 100, "Auto Trim/Crop...", nullptr, 14, 124, 2103},
    {0, 101, "Amplitude Modulation...", nullptr, 6, 106, 2003},
    {0, 100, "Time Compress/Expand...", nullptr, 10, 102, 2120},
    {0, 101, "Chorus...", nullptr, 13, 100, 2004},
    {0, 101, "Dynamics", "Graphic...", 3, 101, 2007},
    {0, 101, "Dynamics", "Multi-Band...", 17, 129, 2018},
    {0, 101, "Delay/Echo", "Multi-Tap...", 9, 103, 2017},
    {0, 101, "Reverb...", nullptr, 7, 128, 2014},
    {0, 100, "Resample...", nullptr, 18, 105, 2117},
    {0, 101, "Pitch", "Shift...", 0, 104, 2013},
    {0, 101, "Gapper/Snipper...", nullptr, 12, 107, 2010},
    {0, 101, "Flange/Wah-Wah...", nullptr, 8, 118, 2009},
    {0, 101, "Vibrato...", nullptr, 11, 119, 2015},
    {0, 101, "Noise Gate...", nullptr, 4, 120, 2011},
    {0, 101, "Envelope...", nullptr, 2, 121, 2008},
    {0, 101, "Pitch", "Bend...", 1, 122, 2012},
    {0, 100, "Normalize...", nullptr, 20, 130, 2113},
    {0x24, 102, "Find...", nullptr, 15, 125, 2205},
    {0xA4, 102, "Statistics...", nullptr, 19, 123, 2202},
    {0x4, 102, "Auto Region...", nullptr, 16, 126, 2212},
};

TEST(ModuleDll, EffectTableRows) {
  ASSERT_NE(PlugIn(), nullptr);
  const auto* descriptor = reinterpret_cast<const PlugInDescriptor*>(PlugIn()(100, 0, 0, 0));
  // Asserted, not just expected: the loop reads 20 entries and would run past the end of a shorter
  // table.
  ASSERT_EQ(descriptor->effectCount, 20u);
  for (int i = 0; i < 20; ++i) {
    const EffectEntry& e = descriptor->effects[i];
    const Row& r = kRows[i];
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(e.flags, r.flags);
    EXPECT_EQ(e.menu, r.menu);
    EXPECT_STREQ(e.text, r.text);
    if (r.subtext == nullptr) {
      EXPECT_EQ(e.subtext, nullptr);
    } else {
      EXPECT_STREQ(e.subtext, r.subtext);
    }
    EXPECT_EQ(e.ordinal, r.ordinal);
    EXPECT_EQ(e.description, r.description);
    EXPECT_EQ(e.help, r.help);
    // The OR is zero only when all three words are.
    EXPECT_EQ(e.reserved[0] | e.reserved[1] | e.reserved[2], 0u);
    // The entry procedure is code of the module.
    HMODULE holder = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<const char*>(e.entry), &holder));
    EXPECT_EQ(holder, Module());
  }
}

TEST(ModuleDll, StringTable) {
  ASSERT_NE(Module(), nullptr);
  char text[256];
  ASSERT_GT(LoadStringA(Module(), 5, text, sizeof text), 0);
  EXPECT_STREQ(text, "Tessaly Cool Effects");
  ASSERT_GT(LoadStringA(Module(), 130, text, sizeof text), 0);
  EXPECT_STREQ(text, "Adjusts the peak or overall loudness of a selection to a specific level.");
  for (const Row& r : kRows) EXPECT_GT(LoadStringA(Module(), r.description, text, sizeof text), 0) << r.description;
  // LoadStringA answers 0 for an id with no string. The rows use 100 to 107, 118 to 126 and 128 to
  // 130, so these ten ids and 127 are the gaps between them.
  for (UINT id = 108; id <= 117; ++id) EXPECT_EQ(LoadStringA(Module(), id, text, sizeof text), 0) << id;
  EXPECT_EQ(LoadStringA(Module(), 127, text, sizeof text), 0);
}

TEST(ModuleDll, Bitmap10) {
  ASSERT_NE(Module(), nullptr);
  HBITMAP bitmap = LoadBitmapA(Module(), MAKEINTRESOURCEA(10));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 34);
  EXPECT_EQ(info.bmHeight, 340);
  DeleteObject(bitmap);
  // Stored with 16 colours.
  HRSRC found = FindResourceA(Module(), MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(2));  // RT_BITMAP
  ASSERT_NE(found, nullptr);
  // LoadBitmapA converts to the display's colour depth, so the stored depth has to come from the
  // resource itself, which starts at the info header with no file header before it. 4 bits a pixel
  // give 16 colours. The memory belongs to the module and is not freed.
  const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(Module(), found)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biBitCount, 4);
}

// Stands in for the effects' own dialog procedures, so the templates are tested without their
// code. True for WM_INITDIALOG lets the system set the focus; false leaves every other message to
// the default handling.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Window class names ignore case, and the name read back is spelled as it was registered: a window
// made as "STATIC" reports "Static".
bool SameClass(HWND control, const char* expected) {
  char name[64] = {};
  GetClassNameA(control, name, sizeof name);
  return _stricmp(name, expected) == 0;
}

constexpr uint32_t kTemplateIds[] = {10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

TEST(ModuleDll, EveryDialogTemplateIsCreated) {
  ASSERT_NE(Module(), nullptr);
  // The host's control classes are TSYHOST.DLL's, registered when the
  // module's imports loaded it. The effect dialogs are children of the host's preset dialog.
  HWND parent = CreateWindowExA(0, "STATIC", "preset dialog", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr) << "error " << GetLastError();
  const rsrc::ResourceDirectory& data = ModuleResourceDirectory;
  // With 20 different ids all found below among 20 entries, the directory can hold no extra or
  // repeated dialog.
  ASSERT_EQ(data.dialogCount, std::size(kTemplateIds));
  for (uint32_t id : kTemplateIds) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    const rsrc::DialogTemplate* tmpl = nullptr;
    for (uint32_t i = 0; i < data.dialogCount; ++i)
      if (data.dialogs[i].id == id) tmpl = &data.dialogs[i];
    ASSERT_NE(tmpl, nullptr);
    const bool modal = id == 23;
    // Dialog 23 is created modeless too, because a modal call would not return until the dialog
    // ended. The others are child windows, which cannot be created without a parent.
    HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(id), modal ? nullptr : parent, QuietDialogProc, 0);
    ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
    const auto style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
    if (modal) {
      // Statistics is a modal dialog of its own: popup, caption, modal frame.
      EXPECT_EQ(style & (WS_POPUP | WS_CHILD), static_cast<DWORD>(WS_POPUP));
      // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so a test for nonzero would
      // pass with a border alone.
      EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
      EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
      char caption[64] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, "Statistics");
    } else {
      EXPECT_EQ(style & (WS_POPUP | WS_CHILD), static_cast<DWORD>(WS_CHILD));
      // Inside the host's preset dialog: its title, but no title bar or frame.
      EXPECT_EQ(style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME), 0u);
      char caption[64] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, tmpl->caption);
    }
    // Every control of the template is there, of its class, with its text.
    int children = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++children;
    // The count also covers the controls with id -1, which the loop below passes over.
    EXPECT_EQ(children, static_cast<int>(tmpl->controlCount));
    for (uint32_t i = 0; i < tmpl->controlCount; ++i) {
      const rsrc::ControlTemplate& c = tmpl->controls[i];
      // Several controls may share -1, and GetDlgItem would find just the first of them.
      if (c.id == -1) continue;
      HWND control = GetDlgItem(dialog, c.id);
      ASSERT_NE(control, nullptr) << "control " << c.id;
      EXPECT_TRUE(SameClass(control, c.className)) << "control " << c.id << " " << c.className;
      const auto controlStyle = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
      // The style bit is compared, not IsWindowVisible, which would be false for all controls
      // under the parent that is never shown.
      EXPECT_EQ(controlStyle & (WS_VISIBLE | WS_TABSTOP | WS_GROUP), c.style & (WS_VISIBLE | WS_TABSTOP | WS_GROUP))
          << "control " << c.id;
      if (std::strcmp(c.className, "Button") == 0) {
        // The button type is a number in the masked bits, not a set of flags, so the whole field
        // is compared.
        EXPECT_EQ(controlStyle & BS_TYPEMASK, c.style & BS_TYPEMASK) << "control " << c.id;
        char text[128] = {};
        GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "control " << c.id;
      }
    }
    // Dialog 23 has no parent, so destroying the parent at the end would not take it along.
    DestroyWindow(dialog);
  }
  DestroyWindow(parent);
}

}  // namespace
