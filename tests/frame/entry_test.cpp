// The exported entry: messages, the region limit, the descriptor and the
// instance handle; in the statically linked copy and in the module as the
// host loads it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "frame/effect_table.h"
#include "frame/module.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

// Sends numbered messages to the module's entry and checks the answers together with the globals
// they change. In the statically linked copy MaxRegions, HostMenuBar and ModuleInstance are shared
// by the whole process, so the menu and instance tests leave a null or the saved handle behind.
// MaxRegionsTest points the ini path at an unwritten file in TearDown, which keeps its cases from
// reaching later tests. LoadedModuleTest repeats the main checks on the module loaded from its
// path, which has its own instance and descriptor.
class MaxRegionsTest : public ::testing::Test {
 protected:
  void TearDown() override { tsyhost::SetIniPath(dir_.path() + "/absent.ini"); }
  tsytest::TempDir dir_;
};

struct IniCase {
  const char* contents;  // nullptr: no file at all
  uint32_t expected;
};

// The limit is kept within 10 to 8192, and 500 is used when the file, the section or the key is
// missing. The text -1 read as unsigned is 4294967295, so it ends at the upper limit and not at
// 10.
TEST_F(MaxRegionsTest, ReadAsUnsignedAndClamped) {
  const IniCase cases[] = {
      {nullptr, 500},
      {"[Tessaly]\n", 500},
      {"[Other]\nMaxRegions=20\n", 500},
      {"[Tessaly]\nMaxRegions=5\n", 10},
      {"[Tessaly]\nMaxRegions=9\n", 10},
      {"[Tessaly]\nMaxRegions=10\n", 10},
      {"[Tessaly]\nMaxRegions=777\n", 777},
      {"[Tessaly]\nMaxRegions=8191\n", 8191},
      {"[Tessaly]\nMaxRegions=8192\n", 8192},
      {"[Tessaly]\nMaxRegions=100000\n", 8192},
      {"[Tessaly]\nMaxRegions=-1\n", 8192},
  };
  int n = 0;
  for (const IniCase& c : cases) {
    // A new name for each case keeps it from reading the file of the one before, and in the null
    // case it names a file that was never written.
    const std::string name = "case" + std::to_string(n++) + ".ini";
    const std::string path = c.contents != nullptr ? dir_.Write(name, c.contents) : dir_.path() + "/" + name;
    tsyhost::SetIniPath(path);
    // 1 lies below the smallest value the message may store, so a call that left MaxRegions alone
    // would fail in every case.
    MaxRegions = 1;
    EXPECT_EQ(TessalyPlugIn(3, 0, 0, 0), 0);
    EXPECT_EQ(MaxRegions, c.expected) << (c.contents != nullptr ? c.contents : "no file");
  }
}

TEST(EntryTest, UnknownMessagesAnswerMinusOne) {
  // The list takes in 2, 8, 99 and 101, the neighbours of the messages 3 to 7 and 100 that the
  // other tests find answered.
  for (uint32_t message : {0u, 1u, 2u, 8u, 9u, 50u, 99u, 101u, 102u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(TessalyPlugIn(message, 0, 0, 0), -1) << message;
  }
}

TEST(EntryTest, MenuTearDownBeforeSetUpDoesNothing) {
  HostMenuBar = nullptr;
  EXPECT_EQ(TessalyPlugIn(5, 0, 0, 0), 0);
  EXPECT_EQ(TessalyPlugIn(7, 0, 0, 0), 0);
  EXPECT_EQ(HostMenuBar, nullptr);
}

// The two sides declare the record separately, and the entry gets the host's. A shifted field
// would make it take other bytes for the window handle.
static_assert(offsetof(HostWindowRecord, mainWindow) == offsetof(tsyhost::HostWindowRecordLayout, mainWindow));

TEST(EntryTest, MenuSetUpTakesTheMainWindowsMenuBar) {
  HostMenuBar = nullptr;
  const HMENU menu = GetMenu(tsyhost::HostMainWindow());
  ASSERT_NE(menu, nullptr);
  for (uint32_t message : {4u, 6u}) {
    // Cleared in each round, or message 6 could pass on the handle that message 4 stored.
    HostMenuBar = nullptr;
    EXPECT_EQ(TessalyPlugIn(message, reinterpret_cast<uintptr_t>(tsyhost::HostMenuRecord()), 0, 0), 0);
    EXPECT_EQ(HostMenuBar, menu);
  }
  EXPECT_EQ(TessalyPlugIn(5, 0, 0, 0), 0);
  EXPECT_EQ(HostMenuBar, menu);
  HostMenuBar = nullptr;
}

TEST(EntryTest, MenuSetUpWithoutRecordKeepsTheMenuBar) {
  // An invented handle that is merely compared. It differs from null, so a set-up that cleared the
  // handle for want of a record would be noticed.
  const auto kept = reinterpret_cast<HMENU>(0x1234);
  HostMenuBar = kept;
  EXPECT_EQ(TessalyPlugIn(4, 0, 0, 0), 0);
  EXPECT_EQ(TessalyPlugIn(6, 0, 0, 0), 0);
  EXPECT_EQ(HostMenuBar, kept);
  // Tear-down keeps the stored handle too.
  EXPECT_EQ(TessalyPlugIn(5, 0, 0, 0), 0);
  EXPECT_EQ(HostMenuBar, kept);
  HostMenuBar = nullptr;
}

TEST(EntryTest, DescriptorIsStableAndHoldsItsWords) {
  const intptr_t first = TessalyPlugIn(100, 0, 0, 0);
  // Different arguments must yield the same address, as the descriptor is one static object and
  // not built for each call.
  EXPECT_EQ(TessalyPlugIn(100, 7, 8, 9), first);
  const auto* descriptor = reinterpret_cast<const PlugInDescriptor*>(first);
  ASSERT_EQ(descriptor, &ModuleDescriptor);
  EXPECT_EQ(descriptor->size, sizeof(PlugInDescriptor));
  EXPECT_EQ(descriptor->reserved4, 0u);
  EXPECT_EQ(descriptor->version, 0x0400004Au);
  EXPECT_EQ(descriptor->version2, 0x0400004Au);
  EXPECT_EQ(descriptor->reserved20, 0u);
  EXPECT_EQ(descriptor->reserved24, 0u);
  EXPECT_EQ(descriptor->constant10, 10u);
  EXPECT_EQ(descriptor->reserved32, 0u);
  EXPECT_EQ(descriptor->word36, 5u);
  EXPECT_EQ(descriptor->effectCount, 20u);
  EXPECT_EQ(descriptor->effects, EffectTable);
}

TEST(EntryTest, InstanceIsTheModuleThatHoldsTheEntry) {
  HMODULE expected = nullptr;
  // The entry's own address identifies the module that contains it. The second flag leaves the
  // reference count alone, so no FreeLibrary is due.
  ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<const char*>(&TessalyPlugIn), &expected));
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(ModuleInstance, expected);

  // Detach clears it; thread notifications change nothing.
  const HINSTANCE saved = ModuleInstance;
  EXPECT_TRUE(DllMain(saved, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllMain(saved, DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(ModuleInstance, saved);
  // Detach comes before attach so that the last call restores ModuleInstance, which resource
  // lookups in other tests pass on.
  EXPECT_TRUE(DllMain(saved, DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(ModuleInstance, nullptr);
  EXPECT_TRUE(DllMain(saved, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(ModuleInstance, saved);
}

// The module as the host loads it: its own entry, descriptor and resources.
class LoadedModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tsyhost::LoadModule(TSY_MODULE_PATH, &module_, &error)) << error;
  }
  // Googletest calls this even when the ASSERT in SetUp fails, so FreeModule also meets a module_
  // that was not loaded.
  void TearDown() override { tsyhost::FreeModule(&module_); }
  tsyhost::LoadedModule module_;
};

TEST_F(LoadedModuleTest, AnswersAsTheStaticCopy) {
  ASSERT_NE(module_.entry, nullptr);
  ASSERT_NE(module_.instance, nullptr);
  // A different instance here, and a different descriptor address below, show that the calls did
  // not end up in the static copy.
  EXPECT_NE(module_.instance, ModuleInstance);
  EXPECT_EQ(module_.entry(42, 0, 0, 0), -1);
  const auto* descriptor = reinterpret_cast<const PlugInDescriptor*>(module_.entry(100, 0, 0, 0));
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(module_.entry(100, 0, 0, 0), reinterpret_cast<intptr_t>(descriptor));
  EXPECT_NE(descriptor, &ModuleDescriptor);
  EXPECT_EQ(descriptor->size, sizeof(PlugInDescriptor));
  EXPECT_EQ(descriptor->word36, 5u);
  // ASSERT, because the loop below indexes effects up to row 19.
  ASSERT_EQ(descriptor->effectCount, 20u);
  for (uint32_t row = 0; row < 20; ++row) {
    EXPECT_STREQ(descriptor->effects[row].text, EffectTable[row].text) << row;
    EXPECT_EQ(descriptor->effects[row].ordinal, EffectTable[row].ordinal) << row;
  }
  EXPECT_EQ(tsyhost::LoadModuleString(module_.instance, 5), "Tessaly Cool Effects");
}

}  // namespace
