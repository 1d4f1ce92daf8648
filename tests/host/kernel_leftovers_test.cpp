// What a sound leaves in the temp dir when its process cannot clean up: the
// paths removed on a signal exit, and the sweep that removes what killed
// processes left while it keeps the files of live ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/host/win32.h"
#include "host/document.h"
#include "tests/host/kernel_support.h"

namespace {

namespace fs = std::filesystem;
using kerneltest::MakeSound;
using kerneltest::TempDir;

void Touch(const std::string& path) { std::ofstream(path) << "left over"; }

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Leftovers, SoundFilesCarryTheProcessId) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 10);
  const std::string pid = std::to_string(getpid());
  const std::vector<std::string> names = Names(dir);
  ASSERT_EQ(names.size(), 2u);
  // "tsy-<pid>-XXXXXX.tmp" and "tsy-undo-<pid>-XXXXXX".
  EXPECT_EQ(names[0].rfind("tsy-" + pid + "-", 0), 0u) << names[0];
  EXPECT_EQ(names[0].size(), 4 + pid.size() + 1 + 6 + 4) << names[0];
  EXPECT_EQ(names[1].rfind("tsy-undo-" + pid + "-", 0), 0u) << names[1];
  EXPECT_EQ(fs::path(doc->sound()->tempFileName).filename().string(), names[0]);
}

// (On Windows, "nobody" is a process id that runs no process: 4242 and 77
// are no multiples of 4, which every Windows process id is.)
TEST(Leftovers, SweepRemovesWhatNobodyHoldsAndKeepsTheRest) {
  TempDir dir;
  auto live = MakeSound(dir, 2, 1000);
  // An insert: the rebuilt file renamed over the temp file keeps it held.
  ASSERT_EQ(InsertSpaceInTmpFile(live->sound(), 0, 20, nullptr), 0);
  UndoRecord begin{1, 0, 0};
  ASSERT_EQ(AddUndoOperation(live->sound(), &begin, 0, nullptr), 0);
  UndoRecord range{2, 0, 200};
  ASSERT_EQ(AddUndoOperation(live->sound(), &range, 0, nullptr), 0);
  const std::vector<std::string> liveNames = Names(dir);
  ASSERT_EQ(liveNames.size(), 2u);

  // What killed processes left: files of the same naming that nobody locks.
  const std::string d = dir.path() + "/";
  Touch(d + "tsy-4242-aB3dE9.tmp");
  Touch(d + "tsy-4242-aB3dE9.tmp.new");
  fs::create_directory(d + "tsy-undo-4242-Qw12Er");
  Touch(d + "tsy-undo-4242-Qw12Er/data-3.dat");
  Touch(d + "tsy-undo-4242-Qw12Er/entry-2.rec");
  Touch(d + "tsy-77-zzzzzz.tmp.new");  // a rebuild whose temp file is gone
  // Names of other forms are never touched.
  const std::vector<std::string> foreign = {"tsy-aB3dE9.tmp", "tsy-undo-Qw12Er", "tsy-kernel-test-x",
                                            "tsy-12-abc.tmp", "other.tmp",       "tsy-12-abcdef.wav"};
  for (const std::string& name : foreign) Touch(d + name);

  tsyhost::RemoveStaleTempFiles(dir.path());

  std::vector<std::string> expected = liveNames;
  expected.insert(expected.end(), foreign.begin(), foreign.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir), expected);
  // The live sound still works and undoes.
  std::string error;
  EXPECT_TRUE(live->Undo(&error)) << error;
  EXPECT_EQ(live->length(), 1010u);  // 20 samples of stereo inserted
}

TEST(Leftovers, SignalExitRemovesWhatIsKept) {
  TempDir dir;
  const std::string file = dir.path() + "/output.tmp";
  const std::string folder = dir.path() + "/undo";
  const std::string forgotten = dir.path() + "/kept-by-nobody";
  Touch(file);
  fs::create_directory(folder);
  for (int i = 0; i < 300; ++i) Touch(folder + "/data-" + std::to_string(i) + ".dat");  // more than one read
  Touch(forgotten);
  tsyhost::RemoveOnSignalExit(file);
  tsyhost::RemoveOnSignalExit(folder);
  tsyhost::RemoveOnSignalExit(forgotten);
  tsyhost::ForgetOnSignalExit(forgotten);

  tsyhost::RemoveSignalExitPaths();
  EXPECT_EQ(Names(dir), std::vector<std::string>{"kept-by-nobody"});
  tsyhost::ForgetOnSignalExit(file);
  tsyhost::ForgetOnSignalExit(folder);
}

TEST(Leftovers, AnOpenSoundIsKeptForASignalExit) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows removes no file that is held open without sharing removal";
#endif
  TempDir dir;
  auto doc = MakeSound(dir, 1, 10);
  ASSERT_EQ(InsertSpaceInTmpFile(doc->sound(), 0, 5, nullptr), 0);
  tsyhost::RemoveSignalExitPaths();
  EXPECT_EQ(dir.EntryCount(), 0u);
  doc.reset();  // its own clean-up finds nothing left to remove
  EXPECT_EQ(dir.EntryCount(), 0u);
}

#ifdef _WIN32
// The in-use lock on Windows: the temp file (also after a rebuild replaced
// it) and the undo directory cannot be removed while the sound is open.
TEST(Leftovers, AnOpenSoundsFilesCannotBeRemoved) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 10);
  ASSERT_EQ(InsertSpaceInTmpFile(doc->sound(), 0, 5, nullptr), 0);
  const std::vector<std::string> names = Names(dir);
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    const std::string path = dir.path() + "/" + name;
    EXPECT_FALSE(DeleteFileA(path.c_str()) || RemoveDirectoryA(path.c_str())) << name;
  }
  EXPECT_EQ(Names(dir), names);
  doc.reset();
  EXPECT_EQ(dir.EntryCount(), 0u);
}
#endif

}  // namespace
