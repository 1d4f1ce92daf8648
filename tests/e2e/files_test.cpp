// What tsyfx does with the files it is pointed at: outputs, the preset store
// and the graph picture written through symbolic links to their targets,
// targets that are not regular files refused without being touched,
// inputs and stores that are FIFOs or devices refused without blocking.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Exit statuses the refusals must match exactly, so a test cannot pass on some other failure: 2
// for an unusable command line such as an empty file name, 3 for a path that leads to the wrong
// kind of file.
constexpr int kUsage = 2;
constexpr int kFile = 3;
// A run that blocks on a FIFO is killed after this long and counts as a hang.
constexpr int kHangSeconds = 20;

// Each test gets a workspace with a valid in.wav, plants links, FIFOs, sockets or directories in
// it, and runs tsyfx under a time limit. It then looks at the exit status and message, at what
// kind of file each name still is, and often at whether temporary files stayed behind.
class FilesTest : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    // The runs that succeed are checked by finding these 4000 frames again in the output.
    WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, RampStereo(4000));
  }
  // Goes through TsyfxAll with a list of one, because the time limit is a field of Launch; front()
  // is that single run's result.
  Result Run(const std::vector<std::string>& args) const {
    Launch launch;
    launch.args = args;
    launch.timeoutSeconds = kHangSeconds;
    return TsyfxAll({launch}).front();
  }
  // mkfifo fails if the name already exists, so a name can be made only once per workspace. A
  // failed ASSERT here returns from the helper only; the test itself goes on.
  void MakeFifo(const std::string& name) const { ASSERT_EQ(mkfifo(Path(name).c_str(), 0644), 0); }
  // A listening Unix socket's file (the socket is closed; the file stays).
  void MakeSocket(const std::string& name) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = Path(name);
    // sun_path is a short fixed array. Requiring strictly less leaves room for the terminating
    // null, so a workspace with a very long path fails here instead of binding a truncated name.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    // It is bind that creates the socket's file.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
  }
  // Does not follow links: a link reports symlink even when it dangles or is part of a loop, which
  // lets the tests tell a kept link from one replaced by a regular file.
  fs::file_type Type(const std::string& name) const { return fs::symlink_status(Path(name)).type(); }
  // Files whose names show a temporary file of an unfinished write.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    // Descends into real subdirectories, so a temporary file made beside a link's target, as in
    // sub, is found too.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tsy-") != std::string::npos || name.find(".tsyfx-") != std::string::npos) {
        names.push_back(name);
      }
    }
    return names;
  }
};

TEST_F(FilesTest, OutputThroughSymbolicLinksReachesTheTarget) {
  // out.wav -> link2 -> sub/target.wav (relative links, resolved from each link's directory).
  fs::create_directory(Path("sub"));
  WriteBytes(Path("sub/target.wav"), "old contents");
  // Under the common umask 022 a newly created file would get 0644, so 0640 can only survive if
  // the run carries the old mode over.
  ASSERT_EQ(chmod(Path("sub/target.wav").c_str(), 0640), 0);
  fs::create_symlink("sub/target.wav", Path("link2"));
  fs::create_symlink("link2", Path("out.wav"));
  const Result r = Run({"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Type("out.wav"), fs::file_type::symlink);
  EXPECT_EQ(Type("link2"), fs::file_type::symlink);
  // read_symlink returns the stored text, which shows that the link was not rewritten to a
  // resolved path.
  EXPECT_EQ(fs::read_symlink(Path("out.wav")), "link2");
  EXPECT_EQ(Type("sub/target.wav"), fs::file_type::regular);
  EXPECT_EQ(ReadSound(Path("sub/target.wav")).frames(), 4000u);
  // The file it replaced kept its permissions.
  EXPECT_EQ(fs::status(Path("sub/target.wav")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FilesTest, ADanglingLinkCreatesItsTarget) {
  // made.wav does not exist yet, so following out.wav finds no file; the name to create has to
  // come from the link's own text.
  fs::create_symlink(Path("made.wav"), Path("out.wav"));  // absolute
  const Result r = Run({"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Type("out.wav"), fs::file_type::symlink);
  EXPECT_EQ(ReadSound(Path("made.wav")).frames(), 4000u);
}

TEST_F(FilesTest, OutputsThatAreNotRegularFilesAreRefusedUntouched) {
  MakeFifo("fifo.wav");
  MakeSocket("socket.wav");
  fs::create_directory(Path("dir.wav"));
  fs::create_symlink("fifo.wav", Path("to-fifo.wav"));
  // The two links point at each other, so resolving either one never reaches a file.
  fs::create_symlink("loop-b.wav", Path("loop-a.wav"));
  fs::create_symlink("loop-a.wav", Path("loop-b.wav"));
  // The type is that of the name itself, while the message describes what the name leads to:
  // to-fifo.wav must stay a symlink although the error speaks of a FIFO.
  const struct {
    const char* output;
    fs::file_type type;
    const char* says;
  } cases[] = {
      {"fifo.wav", fs::file_type::fifo, "a FIFO"},
      {"socket.wav", fs::file_type::socket, "a socket"},
      {"dir.wav", fs::file_type::directory, "a directory"},
      {"to-fifo.wav", fs::file_type::symlink, "a FIFO"},
      {"loop-a.wav", fs::file_type::symlink, "symbolic links"},
  };
  for (const auto& c : cases) {
    const Result r = Run({"run", "amplitude-modulation", "in.wav", "-o", c.output});
    EXPECT_EQ(r.status, kFile) << c.output << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Type(c.output), c.type) << c.output;
  }
  // Checked again after the loop, since the to-fifo.wav case could have replaced the FIFO through
  // its link.
  EXPECT_EQ(Type("fifo.wav"), fs::file_type::fifo);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FilesTest, GraphPictureFollowsTheSameRules) {
  WriteBytes(Path("real.png"), "old");
  fs::create_symlink("real.png", Path("graph.png"));
  Result r = Run({"params", "multi-tap-delay", "--graph", "graph.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Type("graph.png"), fs::file_type::symlink);
  // A PNG starts with the byte 0x89 followed by these three letters, hence the offset of 1; the
  // old contents would give "ld".
  EXPECT_EQ(ReadBytes(Path("real.png")).substr(1, 3), "PNG");

  MakeFifo("fifo.png");
  r = Run({"params", "multi-tap-delay", "--graph", "fifo.png"});
  EXPECT_EQ(r.status, kFile) << r.err;
  EXPECT_NE(r.err.find("a FIFO"), std::string::npos) << r.err;
  EXPECT_EQ(Type("fifo.png"), fs::file_type::fifo);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FilesTest, InputsThatAreNotRegularFilesAreRefusedWithoutBlocking) {
  MakeFifo("fifo.wav");
  fs::create_directory(Path("dir.wav"));
  // /dev/zero never ends and /dev/null ends at once, so the expected message shows a refusal by
  // file type, not by trying to read a sound.
  for (const std::string input : {"fifo.wav", "dir.wav", "/dev/zero", "/dev/null"}) {
    for (const char* command : {"run", "params"}) {
      const Result r = Run({command, "statistics", input});
      EXPECT_EQ(r.status, kFile) << command << " " << input << ": " << r.err;
      EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
  }
}

TEST_F(FilesTest, StandardInputStillReadsASound) {
  // Built by hand because Run has no way to set the input.
  Launch launch;
  launch.args = {"run", "amplitude-modulation", "-", "-o", "out.wav", "--quiet"};
  launch.input = Path("in.wav");
  launch.timeoutSeconds = kHangSeconds;
  const Result r = TsyfxAll({launch}).front();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("out.wav")).frames(), 4000u);
}

TEST_F(FilesTest, PresetStoresThatAreNotRegularFilesAreRefusedWithoutBlocking) {
  MakeFifo("fifo.presets");
  fs::create_directory(Path("dir.presets"));
  for (const std::string& store : {Path("fifo.presets"), Path("dir.presets"), std::string("/dev/zero")}) {
    // Covers listing, saving, and loading a preset from both params and run, so reading and
    // writing the store are both tried.
    const std::vector<std::vector<std::string>> cases = {
        {"presets", "amplitude-modulation"},
        {"presets", "amplitude-modulation", "--save", "Mine"},
        {"params", "amplitude-modulation", "--preset", "Mine"},
        {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--preset", "Mine"},
    };
    for (auto args : cases) {
      // The option goes before the command: {"presets", ...} becomes {"--preset-store", store,
      // "presets", ...}.
      args.insert(args.begin(), {"--preset-store", store});
      const Result r = Run(args);
      EXPECT_EQ(r.status, kFile) << args[3] << " with " << store << ": " << r.err;
      EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    // Nothing was made beside it either (no lock file in /dev).
    EXPECT_FALSE(fs::exists(store + ".lock")) << store;
  }
  EXPECT_EQ(Type("fifo.presets"), fs::file_type::fifo);
  EXPECT_EQ(Type("dir.presets"), fs::file_type::directory);
  EXPECT_FALSE(fs::exists(Path("out.wav")));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(FilesTest, PresetStoreThroughASymbolicLink) {
  fs::create_directory(Path("config"));
  // The target does not exist at first, so the first save has to create it through the link; the
  // second has to keep "Mine" while adding "Other".
  fs::create_symlink("config/real.presets", Path("link.presets"));
  Result r = Run({"--preset-store", "link.presets", "presets", "amplitude-modulation", "--save", "Mine"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Run({"--preset-store", "link.presets", "presets", "amplitude-modulation", "--save", "Other"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Type("link.presets"), fs::file_type::symlink);
  const std::string stored = ReadBytes(Path("config/real.presets"));
  EXPECT_NE(stored.find("Mine="), std::string::npos) << stored;
  EXPECT_NE(stored.find("Other="), std::string::npos) << stored;
  r = Run({"--preset-store", "link.presets", "params", "amplitude-modulation", "--preset", "Mine"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(FilesTest, AnIniFileThatIsAFifoIsNotWaitedFor) {
  MakeFifo("TESSALY32D.INI");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes. Unlike a preset
  // store, an unusable INI file does not fail the run.
  const Result r =
      Run({"--ini", "TESSALY32D.INI", "run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;  // the host's settings keep their defaults
  EXPECT_EQ(Type("TESSALY32D.INI"), fs::file_type::fifo);
}

TEST_F(FilesTest, EmptyFileNamesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"run", "amplitude-modulation", "in.wav", "-o", ""},
      {"run", "amplitude-modulation", "in.wav", "--output", ""},
      {"--preset-store", "", "presets", "amplitude-modulation"},
  };
  for (const auto& args : cases) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, kUsage) << r.err;
  }
  // Nothing was written under the default name.
  EXPECT_FALSE(fs::exists(Path("in.amplitude-modulation.wav")));
}

}  // namespace
}  // namespace e2e
