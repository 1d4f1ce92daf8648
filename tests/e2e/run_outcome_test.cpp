// How a run ends when something outside the command gets in its way: temp
// space that runs out, signals, and a Ctrl-C in the last moments. In every
// case either the command is done and the output written, or the sound is
// given up, nothing is written and nothing is left in the temp dir.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFailed = 4;
constexpr int kCancelled = 5;

constexpr char kNoTempSpace[] = "tsyfx: You do not have enough temporary disk space to complete the operation.\n";
constexpr char kShrinkError[] = "tsyfx: An error has occured while reducing the size of the temporary file.\n";

using RunOutcomeTest = Workspace;

// The temp-space message, whatever the command answers after it, fails the
// run: undone, nothing written. The fold modes of Time Compress/Expand and
// Pitch Bend answer 0 after the message.
TEST_F(RunOutcomeTest, TempSpaceThatRunsOutFailsTheRun) {
  WriteSound(Path("in.wav"), 22050, 2, kWav16, RampStereo(22050));
  struct Case {
    std::vector<std::string> args;
    const char* failAt;  // the insert or cut that finds the disk full
    const char* message;
  };
  const Case cases[] = {
      {{"time-compress-expand", "--set", "stretchMode=19", "--set", "finalLength=15000"}, "1", kNoTempSpace},
      {{"time-compress-expand", "--set", "stretchMode=23", "--set", "finalLength=30000"}, "1", kNoTempSpace},
      {{"pitch-bend", "--set", "points=0:100,500:0"}, "1", kNoTempSpace},
      {{"pitch-bend", "--set", "points=0:100,500:0"}, "2", kShrinkError},
      {{"time-compress-expand", "--set", "stretchMode=0", "--set", "finalLength=20000"}, "1", kNoTempSpace},
      {{"time-compress-expand", "--set", "stretchMode=0", "--set", "finalLength=5000"}, "1", kShrinkError},
      {{"resample", "--set", "newRate=44100"}, "1", kNoTempSpace},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"in.wav", "-o", "out.wav", "--yes"});
    const Result r = Tsyfx(args, {std::string("TSYFX_FAIL_TEMP_SPACE_AFTER=") + c.failAt});
    const std::string label = c.args[0] + " " + c.args[2] + " at " + c.failAt;
    EXPECT_EQ(r.status, kFailed) << label << "\n" << r.err;
    EXPECT_EQ(r.err.find(c.message), 0u) << label << "\n" << r.err;
    EXPECT_NE(r.err.find(": stopped for lack of temporary disk space; nothing was written"), std::string::npos)
        << label << "\n"
        << r.err;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"}) << label;
    EXPECT_TRUE(TempFiles().empty()) << label;
  }
  // Without the hook the same runs succeed.
  const Result fine = Tsyfx({"run", "time-compress-expand", "--set", "stretchMode=19", "--set", "finalLength=15000",
                             "in.wav", "-o", "out.wav", "--yes", "--quiet"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_GT(ReadSound(Path("out.wav")).frames(), 33000u);  // about 1.5 x 22,050
}

// The same for memory: the low-memory message fails the run, also where the
// module answers 0 after it (Pitch Bend).
TEST_F(RunOutcomeTest, MemoryThatRunsOutFailsTheRun) {
  WriteSound(Path("in.wav"), 22050, 2, kWav16, RampStereo(22050));
  struct Case {
    std::vector<std::string> args;
    const char* failAt;  // the allocation of the run that fails
  };
  const Case cases[] = {
      {{"pitch-bend", "--set", "points=0:100,500:0"}, "1"},
      {{"time-compress-expand", "--set", "stretchMode=19", "--set", "finalLength=15000"}, "2"},
      {{"pitch-shift", "--set", "mode=19", "--set", "semitones=5", "--set", "preserveDuration=1"}, "2"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"in.wav", "-o", "out.wav", "--yes"});
    const Result r = Tsyfx(args, {std::string("TSYFX_FAIL_ALLOC_AFTER=") + c.failAt});
    const std::string label = c.args[0] + " at " + c.failAt;
    EXPECT_EQ(r.status, kFailed) << label << "\n" << r.err;
    EXPECT_EQ(r.err.find("tsyfx: There is not enough memory to complete the operation.\n"), 0u)
        << label << "\n"
        << r.err;
    EXPECT_NE(r.err.find(": stopped for lack of memory; nothing was written"), std::string::npos) << label << "\n"
                                                                                                  << r.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"}) << label;
    EXPECT_TRUE(TempFiles().empty()) << label;
  }
}

// Polls ready every millisecond for at most a few seconds.
bool WaitUntil(const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A pseudo-terminal for tsyfx's standard input and error, so that it asks
// its questions there and waits for the answer.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    CloseSlave();
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int slave() const { return slave_; }
  // The parent's copy is closed once the child has its own.
  void CloseSlave() {
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
  // Reads what the program writes until text has appeared; false when it
  // did not within a few seconds.
  bool ReadUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void Type(const std::string& text) const {
    EXPECT_EQ(write(master_, text.data(), text.size()), ssize_t(text.size()));
  }
  const std::string& seen() const { return seen_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string seen_;
};

class SignalTest : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    // 20 s of stereo: the spectral pitch shift works on it for a good part
    // of a second after its undo step is made.
    WriteSound(Path("in.wav"), 44100, 2, kWav16, RampStereo(20 * 44100));
  }

  static std::vector<std::string> SlowRun(const std::string& output) {
    return {"run",   "pitch-shift", "in.wav", "-o",          output,  "--quiet",
            "--set", "mode=24",     "--set",  "semitones=5", "--set", "preserveDuration=1"};
  }
  // A run that asks whether both channels may change and waits for the answer.
  static std::vector<std::string> AskingRun(const std::string& output) {
    return {"run",   "time-compress-expand", "in.wav", "-o", output, "--quiet", "--channel", "left",
            "--set", "finalLength=12000"};
  }

  // Undo directories in the temp dir that hold an undo entry: the command
  // has made its undo step and is at work.
  size_t UndoDirsWithAnEntry() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/tmp")) {
      if (!entry.is_directory()) continue;
      for (const auto& file : std::filesystem::directory_iterator(entry.path())) {
        if (file.path().filename().string().rfind("entry-", 0) == 0) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
};

// SIGTERM and SIGHUP cancel a run as Ctrl-C does: undone, nothing written,
// the temp dir empty, status 5.
TEST_F(SignalTest, TerminateHangUpAndInterruptCancelTheRun) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const Process run = Start(SlowRun("out.wav"));
    ASSERT_TRUE(WaitUntil([this] { return UndoDirsWithAnEntry() > 0; })) << signal;
    kill(run.pid, signal);
    int status = 0;
    const Result r = Finish(run, &status);
    EXPECT_TRUE(WIFEXITED(status)) << signal << " " << status;
    EXPECT_EQ(r.status, kCancelled) << signal << "\n" << r.err;
    EXPECT_NE(r.err.find("tsyfx: cancelling"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pitch-shift: cancelled; nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"}) << signal;
    EXPECT_TRUE(TempFiles().empty()) << signal;
  }
}

// A signal while the output is being written removes its temp file.
TEST_F(SignalTest, SignalDuringTheSaveLeavesNoTempOutput) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    // Ogg Vorbis takes its time to encode.
    const Process run = Start({"run", "amplitude-modulation", "in.wav", "-o", "out.ogg", "--quiet"});
    ASSERT_TRUE(WaitUntil([this] {
      for (const std::string& name : Files()) {
        if (name.rfind(".out.ogg.", 0) == 0) return true;
      }
      return false;
    })) << signal;
    kill(run.pid, signal);
    const Result r = Finish(run);
    EXPECT_EQ(r.status, kCancelled) << signal << "\n" << r.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"}) << signal;
    EXPECT_TRUE(TempFiles().empty()) << signal;
  }
}

// The second Ctrl-C quits at once, but removes the sound's files first.
TEST_F(SignalTest, SecondInterruptCleansUpBeforeItQuits) {
  Terminal terminal;
  ASSERT_GE(terminal.slave(), 0);
  const Process run = Start(AskingRun("out.wav"), {}, terminal.slave());
  terminal.CloseSlave();
  ASSERT_TRUE(terminal.ReadUntil("[y/N]")) << terminal.seen();
  EXPECT_FALSE(TempFiles().empty());  // the sound is loaded: its temp file and undo directory
  kill(run.pid, SIGINT);
  ASSERT_TRUE(terminal.ReadUntil("press Ctrl-C again to quit")) << terminal.seen();
  kill(run.pid, SIGINT);
  int status = 0;
  Finish(run, &status);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"});
  EXPECT_TRUE(TempFiles().empty());
}

// A killed run cannot clean up; the next tsyfx removes what it left, and
// only that: the files of a run still going stay.
TEST_F(SignalTest, WhatAKilledRunLeftGoesAtTheNextStart) {
  const Process victim = Start(SlowRun("victim.wav"));
  ASSERT_TRUE(WaitUntil([this] { return UndoDirsWithAnEntry() > 0; }));
  kill(victim.pid, SIGKILL);
  int status = 0;
  Finish(victim, &status);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(TempFiles().size(), 2u);  // the temp file and the undo directory with its entry

  Terminal terminal;
  ASSERT_GE(terminal.slave(), 0);
  const Process live = Start(AskingRun("live.wav"), {}, terminal.slave());
  terminal.CloseSlave();
  ASSERT_TRUE(terminal.ReadUntil("[y/N]")) << terminal.seen();
  // The live run's start removed the killed run's files; another start
  // leaves the live run's own.
  const Result list = Tsyfx({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> left = TempFiles();
  EXPECT_EQ(left.size(), 2u);
  for (const std::string& name : left) {
    EXPECT_NE(name.find("-" + std::to_string(live.pid) + "-"), std::string::npos) << name;
  }

  terminal.Type("y\n");
  const Result r = Finish(live);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(ReadSound(Path("live.wav")).frames(), 20u * 44100);
  EXPECT_TRUE(TempFiles().empty());
}

// A Ctrl-C in the last moment: before the run starts to finish it cancels
// (status 5, nothing written); after it, it is ignored without a word.
TEST_F(RunOutcomeTest, InterruptInTheLastMomentEitherCancelsOrIsIgnored) {
  WriteSound(Path("in.wav"), 22050, 2, kWav16, RampStereo(22050));
  struct Case {
    std::vector<std::string> args;
    const char* at;
    int status;
    std::vector<std::string> files;
  };
  const std::vector<std::string> normalize{"run", "normalize", "in.wav", "-o", "out.wav", "--quiet"};
  const std::vector<std::string> statistics{"run", "statistics", "in.wav"};
  const Case cases[] = {
      {normalize, "before-finish", kCancelled, {"in.wav"}},
      {normalize, "after-finish", 0, {"in.wav", "out.wav"}},
      {statistics, "before-finish", kCancelled, {"in.wav"}},
      {statistics, "after-finish", 0, {"in.wav"}},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    std::filesystem::remove(Path("out.wav"), ec);
    const Result r = Tsyfx(c.args, {std::string("TSYFX_INTERRUPT_AT=") + c.at});
    const std::string label = c.args[1] + " " + c.at;
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.err;
    const bool noted = r.err.find("cancelling") != std::string::npos;
    EXPECT_EQ(noted, c.status == kCancelled) << label << "\n" << r.err;
    std::vector<std::string> files = Files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files) << label;
    EXPECT_TRUE(TempFiles().empty()) << label;
  }
}

}  // namespace
}  // namespace e2e
