// The KERNEL calls: global memory with Win32 semantics, the INI reader and
// the old-style file calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "frame/host/win32.h"
#include "host/document.h"
#include "tests/host/kernel_support.h"

namespace {

using kerneltest::TempDir;

TEST(GlobalMemory, FixedAndMovableBlocks) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 100);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed block's handle is its address
  const auto* bytes = static_cast<const uint8_t*>(fixed);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0);
  EXPECT_EQ(GlobalSize(fixed), 100u);
  EXPECT_EQ(GlobalUnlock(fixed), FALSE);

  // For a movable block the handle is not the address: data is reached through GlobalLock, and
  // each lock needs its own GlobalUnlock before the block counts as unlocked.
  HGLOBAL movable = GlobalAlloc(GHND, 64);
  ASSERT_NE(movable, nullptr);
  auto* data = static_cast<uint8_t*>(GlobalLock(movable));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(static_cast<void*>(data), movable);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(data[i], 0);
  EXPECT_EQ(GlobalLock(movable), data);     // locked twice
  EXPECT_EQ(GlobalUnlock(movable), TRUE);   // still locked once
  EXPECT_EQ(GlobalUnlock(movable), FALSE);  // now unlocked
  EXPECT_EQ(GlobalUnlock(movable), FALSE);

  // Growing keeps the contents and clears the new part with GMEM_ZEROINIT.
  data = static_cast<uint8_t*>(GlobalLock(movable));
  std::memset(data, 0xAB, 64);
  GlobalUnlock(movable);
  // The block is unlocked here, so its data may move while the handle stays the same. The old data
  // pointer is dead after this call and has to be fetched again with GlobalLock.
  EXPECT_EQ(GlobalReAlloc(movable, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), movable);
  EXPECT_EQ(GlobalSize(movable), 4096u);
  data = static_cast<uint8_t*>(GlobalLock(movable));
  EXPECT_EQ(data[63], 0xAB);
  EXPECT_EQ(data[64], 0);
  EXPECT_EQ(data[4095], 0);
  // A locked movable block does not move without GMEM_MOVEABLE.
  EXPECT_EQ(GlobalReAlloc(movable, 1 << 20, 0), nullptr);
  // Pairs with the lock taken before the contents were checked. The refused resize left the block
  // and its lock as they were.
  GlobalUnlock(movable);

  // GMEM_MOVEABLE lets a fixed block move to a new address, so fixed and bytes must not be used
  // after this. The result is again used directly as an address, and byte 99 is the last of the
  // old contents.
  HGLOBAL moved = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), size_t{1} << 20);
  EXPECT_EQ(static_cast<uint8_t*>(moved)[99], 0);

  // GlobalFree answers null on success and gives the handle back on failure, the reverse of what a
  // reader may expect.
  EXPECT_EQ(GlobalFree(moved), nullptr);
  EXPECT_EQ(GlobalFree(movable), nullptr);
  EXPECT_EQ(GlobalFree(movable), movable);  // no longer a block
  EXPECT_EQ(GlobalLock(movable), nullptr);
  EXPECT_EQ(GlobalSize(movable), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// The count includes the failing call: with 3, two allocations succeed, the third fails, and the
// fourth works again without a reset.
TEST(GlobalMemory, FailAfterMakesTheNthAllocationFail) {
  tsyhost::FailGlobalAllocAfter(3);
  HGLOBAL a = GlobalAlloc(GHND, 8);
  HGLOBAL b = GlobalAlloc(GHND, 8);
  HGLOBAL c = GlobalAlloc(GHND, 8);
  HGLOBAL d = GlobalAlloc(GHND, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  for (HGLOBAL h : {a, b, d}) GlobalFree(h);
  // The setting belongs to the process and not to a block, so it is switched off here before it
  // can reach later allocations.
  tsyhost::FailGlobalAllocAfter(0);
  HGLOBAL e = GlobalAlloc(GMEM_FIXED, 8);
  EXPECT_NE(e, nullptr);
  GlobalFree(e);
}

// Points the INI reader at a file in a temp directory of the test's own. The path is global to the
// host, so TearDown sets it back before the directory goes away.
class Ini : public ::testing::Test {
 protected:
  void TearDown() override { tsyhost::SetIniPath(""); }
  void Write(const std::string& text) {
    path_ = dir_.path() + "/tessaly32d.ini";
    // The stream is a temporary that closes at the end of this statement, so the text is complete
    // on disk before any read.
    std::ofstream(path_) << text;
    tsyhost::SetIniPath(path_);
  }
  // The default 77 is a value that no test file contains, so getting it back means that the reader
  // found nothing to parse.
  UINT Read(const char* section, const char* key, int defaultValue = 77) {
    return GetPrivateProfileInt(section, key, defaultValue, "TESSALY32D.INI");
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(Ini, ValuesParseAsWin32DoesThem) {
  Write(
      "\xEF\xBB\xBF; comment\r\n"
      "[Other]\r\n"
      "MaxRegions=5\r\n"
      "[ Tessaly ]\r\n"
      "  maxregions = 250 ; the region limit\r\n"
      "MaxRegions=999\r\n"
      "Negative=-1\r\n"
      "Plus=+12\r\n"
      "Junk=abc\r\n"
      "Tail=42abc\r\n"
      "Empty=\r\n"
      "Quoted=\"17\"\r\n"
      "Hex=0x10\r\n"
      "Huge=4294967297\r\n"
      "NoEquals\r\n");
  EXPECT_EQ(Read("Tessaly", "MaxRegions"), 250u);  // first occurrence; case and blanks ignored
  EXPECT_EQ(Read("TESSALY", "MAXREGIONS"), 250u);
  EXPECT_EQ(Read("Other", "MaxRegions"), 5u);
  EXPECT_EQ(Read("Tessaly", "Negative"), 0xFFFFFFFFu);
  EXPECT_EQ(Read("Tessaly", "Plus"), 12u);
  // A key with text that is not a number gives 0, while a key with no text or no equals sign gives
  // the default. Parsing stops at the first character that is no digit, so 42abc is 42 and 0x10 is
  // 0.
  EXPECT_EQ(Read("Tessaly", "Junk"), 0u);
  EXPECT_EQ(Read("Tessaly", "Tail"), 42u);
  EXPECT_EQ(Read("Tessaly", "Empty"), 77u);
  EXPECT_EQ(Read("Tessaly", "Quoted"), 17u);
  EXPECT_EQ(Read("Tessaly", "Hex"), 0u);
  // 4294967297 is 2^32 + 1, which leaves 1.
  EXPECT_EQ(Read("Tessaly", "Huge"), 1u);  // wraps to 32 bits
  EXPECT_EQ(Read("Tessaly", "NoEquals"), 77u);
  EXPECT_EQ(Read("Tessaly", "Missing", -5), static_cast<UINT>(-5));
  EXPECT_EQ(Read("Missing", "MaxRegions"), 77u);
  // The name maps in any case.
  EXPECT_EQ(GetPrivateProfileInt("Tessaly", "MaxRegions", 0, "tessaly32d.ini"), 250u);
}

TEST_F(Ini, WhereTheFileIsLookedFor) {
  // A file that does not exist is no error: the caller's default comes back.
  tsyhost::SetIniPath(dir_.path() + "/absent.ini");
  EXPECT_EQ(Read("Tessaly", "MaxRegions", 100), 100u);

  const std::string envFile = dir_.path() + "/env.ini";
  std::ofstream(envFile) << "[Tessaly]\nMaxRegions=31\n";
  tsyhost::SetIniPath("");
  const char* oldTsy = std::getenv("TSY_INI");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string savedTsy = oldTsy != nullptr ? oldTsy : "";
  setenv("TSY_INI", envFile.c_str(), 1);
  EXPECT_EQ(Read("Tessaly", "MaxRegions"), 31u);

  // Removed so that the lookup goes on to the configuration directory. The values 31 and 32 tell
  // which of the two files was read.
  unsetenv("TSY_INI");
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
  std::filesystem::create_directories(dir_.path() + "/config/tessaly");
  std::ofstream(dir_.path() + "/config/tessaly/TESSALY32D.INI") << "[Tessaly]\nMaxRegions=32\n";
  setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str(), 1);
  EXPECT_EQ(Read("Tessaly", "MaxRegions"), 32u);
  // A path is read as it is.
  EXPECT_EQ(GetPrivateProfileInt("Tessaly", "MaxRegions", 0, envFile.c_str()), 31u);

  // Puts the environment back for later tests in this process. A variable that was not set before
  // must be unset, not set to an empty text; TSY_INI is already unset at this point. The checks
  // above are EXPECTs, so a failed one still gets here.
  if (oldXdg != nullptr)
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (oldTsy != nullptr) setenv("TSY_INI", savedTsy.c_str(), 1);
}

TEST(OldFileCalls, CreateWriteSeekReadClose) {
  TempDir dir;
  const std::string path = dir.path() + "/file.bin";
  EXPECT_EQ(_lopen(path.c_str(), OF_READ), HFILE_ERROR);
  HFILE file = _lcreat(path.c_str(), 0);
  ASSERT_GE(file, 0);
  EXPECT_EQ(_lwrite(file, "abcdefgh", 8), 8u);
  // Moving by 0 from the current position only asks where the file stands.
  EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 8);
  EXPECT_EQ(_llseek(file, 2, FILE_BEGIN), 2);
  char buffer[16] = {};
  EXPECT_EQ(_lread(file, buffer, 3), 3u);
  EXPECT_STREQ(buffer, "cde");
  EXPECT_EQ(_llseek(file, -1, FILE_END), 7);
  EXPECT_EQ(_lread(file, buffer, 10), 1u);  // short at the end
  EXPECT_EQ(_lread(file, buffer, 10), 0u);
  EXPECT_EQ(_llseek(file, 4, FILE_BEGIN), 4);
  EXPECT_EQ(_lwrite(file, nullptr, 0), 0u);  // cuts the file here
  EXPECT_EQ(_llseek(file, 0, FILE_END), 4);
  // A position before the start is refused.
  EXPECT_EQ(_llseek(file, -10, FILE_BEGIN), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  // The return type is unsigned, so the error value -1 arrives as the largest UINT, and a check
  // for a negative result would miss it.
  EXPECT_EQ(_lread(file, buffer, 1), static_cast<UINT>(HFILE_ERROR));

  file = _lopen(path.c_str(), OF_READ);
  ASSERT_GE(file, 0);
  EXPECT_EQ(_lwrite(file, "x", 1), static_cast<UINT>(HFILE_ERROR));  // opened for reading
  EXPECT_EQ(_lread(file, buffer, 16), 4u);
  _lclose(file);
  file = _lopen(path.c_str(), OF_READWRITE);
  ASSERT_GE(file, 0);
  // Opening with OF_READWRITE keeps the contents and starts at 0, so two bytes are replaced and
  // the text becomes ABcd.
  EXPECT_EQ(_lwrite(file, "AB", 2), 2u);
  _lclose(file);
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "ABcd");
}

}  // namespace
