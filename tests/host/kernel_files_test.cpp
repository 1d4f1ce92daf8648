// The rules every file the program reads or writes goes by: links written
// through to their targets, targets that are not regular files refused and
// left alone, no temporary file left behind, permissions kept, and reads
// that never block on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/files.h"
#include "tests/support/module_support.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // Writes text to path whole; answers the error, empty on success.
  static std::string WriteWhole(const std::string& path, const std::string& text) {
    tsyhost::AtomicWrite file;
    std::string error;
    if (!file.Begin(path, &error) || !file.Write(text.data(), text.size(), &error) || !file.Commit(&error)) {
      return error.empty() ? "failed" : error;
    }
    return "";
  }
  size_t Entries() const {
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      (void)entry;
      ++n;
    }
    return n;
  }
  tsytest::TempDir temp_;
  const std::string dir_ = temp_.path();
};

TEST_F(FilesTest, ALinkChainIsWrittenThroughToItsTarget) {
  fs::create_directory(Path("a"));
  fs::create_directory(Path("b"));
  Write("b/target", "old");
  fs::create_symlink("../b/target", Path("a/middle"));  // relative to the link's own directory
  fs::create_symlink(Path("a/middle"), Path("start"));
  std::string target, error;
  ASSERT_TRUE(tsyhost::ResolveWriteTarget(Path("start"), &target, &error)) << error;
  EXPECT_EQ(fs::canonical(target), fs::canonical(Path("b/target")));
  ASSERT_EQ(WriteWhole(Path("start"), "new"), "");
  EXPECT_EQ(Read("b/target"), "new");
  EXPECT_TRUE(fs::is_symlink(Path("start")));
  EXPECT_TRUE(fs::is_symlink(Path("a/middle")));
  EXPECT_EQ(Entries(), 5u);  // a, b, the target and two links: no temp file
}

TEST_F(FilesTest, TargetsThatAreNotRegularFilesAreRefusedAndKept) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_directory(Path("dir"));
  fs::create_symlink("fifo", Path("to-fifo"));
  fs::create_symlink("loop2", Path("loop1"));
  fs::create_symlink("loop1", Path("loop2"));
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"fifo", "a FIFO"},
      {"dir", "a directory"},
      {"to-fifo", "a FIFO"},
      {"loop1", "symbolic links"},
  };
  for (const auto& c : cases) {
    const std::string error = WriteWhole(Path(c.name), "data");
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    std::string target;
    EXPECT_FALSE(tsyhost::CheckWriteTarget(Path(c.name), &target, nullptr)) << c.name;
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path("fifo"))));
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_TRUE(fs::is_empty(Path("dir")));
  EXPECT_EQ(Entries(), 5u);
}

TEST_F(FilesTest, AWriteNotCommittedLeavesTheOldFileAndNoTemp) {
  Write("file", "old");
  {
    tsyhost::AtomicWrite file;
    std::string error;
    ASSERT_TRUE(file.Begin(Path("file"), &error)) << error;
    ASSERT_TRUE(file.Write("new data", 8, &error)) << error;
    EXPECT_EQ(Entries(), 2u);  // the temp file beside the target
  }
  EXPECT_EQ(Read("file"), "old");
  EXPECT_EQ(Entries(), 1u);
  // A write error met on the descriptor keeps the commit from replacing it.
  tsyhost::AtomicWrite file;
  std::string error;
  ASSERT_TRUE(file.Begin(Path("file"), &error)) << error;
  file.NoteFailure(ENOSPC);
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(error, tsyhost::FileErrorText(ENOSPC));
  EXPECT_EQ(Read("file"), "old");
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  Write("private", "old");
  ASSERT_EQ(chmod(Path("private").c_str(), 0600), 0);
  ASSERT_EQ(WriteWhole(Path("private"), "new"), "");
  struct stat st {};
  ASSERT_EQ(stat(Path("private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const mode_t mask = umask(027);
  const std::string error = WriteWhole(Path("fresh"), "new");
  umask(mask);
  ASSERT_EQ(error, "");
  ASSERT_EQ(stat(Path("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReadingRefusesWhatIsNotARegularFileWithoutBlocking) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  Write("file", "text");
  std::string contents, error;
  bool missing = true;
  ASSERT_TRUE(tsyhost::ReadRegularFile(Path("file"), &contents, &error, &missing)) << error;
  EXPECT_EQ(contents, "text");
  EXPECT_FALSE(missing);
  // A FIFO with no writer would block an open for reading for ever.
  EXPECT_FALSE(tsyhost::ReadRegularFile(Path("fifo"), &contents, &error, &missing));
  EXPECT_NE(error.find("a FIFO"), std::string::npos) << error;
  EXPECT_FALSE(missing);
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    EXPECT_LT(tsyhost::OpenRegularFile(device, &error), 0) << device;
    EXPECT_NE(error.find("character device"), std::string::npos) << error;
  }
  EXPECT_LT(tsyhost::OpenRegularFile(Path("none"), &error, &missing), 0);
  EXPECT_TRUE(missing);
}

// Reserving space is a hint: the file keeps its size and its bytes, and what
// is written afterwards lands as without it.
TEST_F(FilesTest, ReservedSpaceChangesNeitherSizeNorContent) {
  Write("a.dat", std::string(100, 'x'));
  tsyhost::AtomicWrite file;
  std::string error;
  ASSERT_TRUE(file.Begin(Path("b.dat"), &error)) << error;
  ASSERT_TRUE(file.Write("head", 4, &error)) << error;
  tsyhost::ReserveSpace(file.fd(), 1 << 20);
  struct stat info {};
  ASSERT_EQ(fstat(file.fd(), &info), 0);
  EXPECT_EQ(info.st_size, 4);
  const std::string body(3000, 'y');
  ASSERT_TRUE(file.Write(body.data(), body.size(), &error)) << error;
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(Read("b.dat"), "head" + body);
  EXPECT_EQ(Read("a.dat"), std::string(100, 'x'));
}

TEST(FileErrorText, SpaceAndSizeFailuresSayWhatHappened) {
  EXPECT_EQ(tsyhost::FileErrorText(ENOSPC), "no space left on the device");
  EXPECT_NE(tsyhost::FileErrorText(EFBIG).find("size"), std::string::npos);
  EXPECT_EQ(tsyhost::FileErrorText(ENOENT), std::strerror(ENOENT));
}

}  // namespace
