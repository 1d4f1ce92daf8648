// The file rules of host/files.h on the Win32 file API
// (win32/host/files.cpp): whole-file writes through a temp file beside the
// target, reads of disk files only, targets that are no disk file refused,
// and one file under two names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/host/win32.h"
#include "host/files.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own, made before it and removed after it, so the list of
// names there shows whether a write left anything behind. Tests put files in with plain streams,
// run the tsyhost calls on them, and read contents and names back without those calls. A writer
// goes through Begin, Write and Commit in that order: the target changes at Commit, and a writer
// destroyed before that leaves it as it was.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof base, base), 0u);
    // The process id keeps two runs at once apart, the test name two tests of one run.
    // GetTempPathA's path already ends in a backslash.
    dir_ = std::string(base) + "tsy-files-" + std::to_string(GetCurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a file still held open cannot end the
    // teardown in an exception.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  // The iterator promises no order, so a whole list is compared only where one name is expected.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Put(const std::string& path, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the bytes are on file before
    // the next call looks.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string dir_;
};

TEST_F(HostFilesTest, ACommittedWriteReplacesTheFileWholeAndLeavesNoTempFile) {
  Put(Path("out.wav"), "the old contents, longer than the new");
  tsyhost::AtomicWrite file;
  std::string error;
  ASSERT_TRUE(file.Begin(Path("out.wav"), &error)) << error;
  // The temp file lies beside the target, under a hidden name of its own.
  ASSERT_EQ(Names().size(), 2u);
  // Three letters and four line-end bytes make 7; text mode would put a CR before each of the
  // three LFs and make 10.
  const std::string bytes("new\n\x0a\r\n", 7);  // written as they are, no line-end translation
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(Contents(Path("out.wav")), "the old contents, longer than the new");
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(Contents(Path("out.wav")), bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.wav"});
}

TEST_F(HostFilesTest, AWriteNotCommittedLeavesTheTargetAndRemovesItsTempFile) {
  Put(Path("kept.wav"), "kept");
  {
    // The inner scope ends the writer without a Commit, so its destructor has run before the
    // checks below.
    tsyhost::AtomicWrite file;
    std::string error;
    ASSERT_TRUE(file.Begin(Path("kept.wav"), &error)) << error;
    ASSERT_TRUE(file.Write("half", 4, &error)) << error;
  }
  EXPECT_EQ(Contents(Path("kept.wav")), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.wav"});
  // A new file: nothing is left when the write is given up.
  {
    tsyhost::AtomicWrite file;
    std::string error;
    ASSERT_TRUE(file.Begin(Path("new.wav"), &error)) << error;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.wav"});
}

TEST_F(HostFilesTest, TargetsThatAreNoFileOnADiskAreRefused) {
  fs::create_directory(Path("folder"));
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {"NUL", "a character device"},
      {Path("folder"), "a directory"},
      {"\\\\.\\pipe\\tsy-no-such-pipe", "a device"},
      {"//./COM1", "a device"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(tsyhost::CheckWriteTarget(c.path, nullptr, &error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
    tsyhost::AtomicWrite file;
    EXPECT_FALSE(file.Begin(c.path, &error)) << c.path;
  }
  // A refused Begin must not have made a temp file beside "folder" either.
  EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

TEST_F(HostFilesTest, OnlyFilesOnADiskAreRead) {
  // The literal is split because a hex escape takes in every hex digit after it, and "c" is one.
  Put(Path("in.txt"), std::string("a\r\nb\x1a" "c", 6));  // no text mode: CR LF and ^Z stay
  std::string contents, error;
  // Starts as true, so the check for false shows that the call sets it.
  bool missing = true;
  ASSERT_TRUE(tsyhost::ReadRegularFile(Path("in.txt"), &contents, &error, &missing)) << error;
  EXPECT_EQ(contents, std::string("a\r\nb\x1a" "c", 6));
  EXPECT_FALSE(missing);
  fs::create_directory(Path("folder"));
  for (const std::string& path : {std::string("NUL"), Path("folder"), std::string("\\\\.\\pipe\\tsy-no-such-pipe")}) {
    EXPECT_FALSE(tsyhost::ReadRegularFile(path, &contents, &error, &missing)) << path;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << path << ": " << error;
    EXPECT_FALSE(missing) << path;
  }
  EXPECT_FALSE(tsyhost::ReadRegularFile(Path("gone.txt"), &contents, &error, &missing));
  EXPECT_TRUE(missing);
}

TEST_F(HostFilesTest, OneFileUnderTwoNamesIsTheSameFile) {
  Put(Path("a.wav"), "a");
  Put(Path("b.wav"), "a");
  std::string forward = Path("a.wav");
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  EXPECT_TRUE(tsyhost::SameFile(Path("a.wav"), forward));
  EXPECT_TRUE(tsyhost::SameFile(Path("a.wav"), dir_ + "\\.\\a.wav"));
  EXPECT_FALSE(tsyhost::SameFile(Path("a.wav"), Path("b.wav")));  // equal contents, two files
  EXPECT_FALSE(tsyhost::SameFile(Path("a.wav"), Path("missing.wav")));
  // Equal names are not enough: NUL is no disk file.
  EXPECT_FALSE(tsyhost::SameFile("NUL", "NUL"));
}

}  // namespace
