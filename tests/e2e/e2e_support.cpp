/*
 * Runs the tsyfx program as a child process for tests and supplies the sound fixtures and text
 * parsing they need. Each run goes through Start, which forks with a filtered environment inside
 * the test's own directory, and then through FinishAll, which drains the pipes and reaps the
 * children. The single-run forms are thin wrappers over these two. SetUp must have made the
 * directory first, since the child changes into it and its preset, INI and temp paths point there.
 * The remaining functions write and read sound files through libsndfile and split printed tables
 * into lines and columns.
 */
#include "tests/e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

void Workspace::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "tsyfx-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern becomes the real path. dir_ is set only
  // after it succeeds; otherwise it stays empty and TearDown removes nothing.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  fs::create_directory(dir_ + "/tmp");
}

void Workspace::TearDown() {
  // With an error_code, a failed removal is ignored instead of throwing out of the teardown.
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

Result Workspace::Tsyfx(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                        const std::string& stdinPath) const {
  Launch launch;
  launch.args = args;
  launch.env = extraEnv;
  if (!stdinPath.empty()) launch.input = stdinPath;
  return TsyfxAll({launch}).front();
}

std::vector<Result> Workspace::TsyfxAll(const std::vector<Launch>& launches) const {
  std::vector<Process> processes;
  // All launches are started before any is waited for, so they run side by side; the results keep
  // the order of the launches.
  for (const Launch& launch : launches) processes.push_back(Start(launch));
  return FinishAll(std::move(processes));
}

Process Workspace::Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                         int terminal) const {
  Launch launch;
  launch.args = args;
  launch.env = extraEnv;
  return Start(launch, terminal);
}

Process Workspace::Start(const Launch& launch, int terminal) const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The test decides these; nothing from the calling shell leaks in.
    if (entry.rfind("TSY_PRESETS=", 0) == 0 || entry.rfind("TSY_INI=", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 ||
        entry.rfind("TSYFX_", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("TSY_PRESETS=" + dir_ + "/presets");
  env.push_back("TSY_INI=" + dir_ + "/TESSALY32D.INI");
  env.push_back("TMPDIR=" + dir_ + "/tmp");
  // Added after the filter above, so a TSYFX_ entry that a test passes does reach the child.
  for (const auto& e : launch.env) env.push_back(e);
  std::vector<std::string> argvStrings{TSYFX_PATH};
  argvStrings.insert(argvStrings.end(), launch.args.begin(), launch.args.end());
  // The pointer arrays borrow the strings' buffers, so both string vectors must be complete first:
  // a later push_back could move the strings and leave dangling pointers. Building everything
  // before fork also leaves the child only plain system calls to make.
  std::vector<char*> argv;
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  Process process;
  int outPipe[2], errPipe[2] = {-1, -1};
  // With a terminal there is no error pipe, and errPipe stays -1 so that the later closes and
  // FinishAll skip it. If a pipe can't be made, the returned pid of -1 makes FinishAll report
  // status -1.
  if (pipe(outPipe) != 0 || (terminal < 0 && pipe(errPipe) != 0)) return process;
  const pid_t pid = fork();
  if (pid == 0) {
    // A child that can't get as far as running tsyfx leaves with 127, which the test sees as the
    // exit status. _exit skips the exit handlers and stream buffers copied from the test process.
    if (chdir(dir_.c_str()) != 0) _exit(127);
    const int input = terminal >= 0 ? terminal : open(launch.input.c_str(), O_RDONLY);
    if (input < 0) _exit(127);
    dup2(input, 0);
    dup2(outPipe[1], 1);
    dup2(terminal >= 0 ? terminal : errPipe[1], 2);
    close(outPipe[0]);
    if (errPipe[0] >= 0) close(errPipe[0]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read would never report the end of the output. Doing
  // it before the next Start also keeps later children from inheriting them.
  close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  process.pid = pid;
  process.out = outPipe[0];
  process.err = errPipe[0];
  process.timed = launch.timeoutSeconds > 0;
  process.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeoutSeconds);
  return process;
}

Result Workspace::Finish(Process process, int* rawStatus) {
  std::vector<int> raw;
  Result result = FinishAll({process}, &raw).front();
  if (rawStatus != nullptr) *rawStatus = raw.front();
  return result;
}

// Takes over the processes: it closes their pipes and reaps their pids, so each Process may be
// finished only once. Reading all streams in one poll loop keeps a child from blocking on a full
// pipe while another is being read.
std::vector<Result> Workspace::FinishAll(std::vector<Process> processes, std::vector<int>* rawStatus) {
  std::vector<Result> results(processes.size());
  for (;;) {
    std::vector<pollfd> fds;
    // The pointers reach into processes, which is not resized here, so they stay valid for the
    // round.
    std::vector<std::pair<size_t, int*>> owners;  // process, its stream
    for (size_t k = 0; k < processes.size(); ++k) {
      for (int* fd : {&processes[k].out, &processes[k].err}) {
        if (*fd < 0) continue;
        fds.push_back({*fd, POLLIN, 0});
        owners.emplace_back(k, fd);
      }
    }
    if (fds.empty()) break;
    const auto now = std::chrono::steady_clock::now();
    for (auto& process : processes) {
      // A process that hangs past its time is killed; its pipes then close.
      if (process.pid > 0 && !process.killed && process.timed && now >= process.deadline) {
        kill(process.pid, SIGKILL);
        process.killed = true;
      }
    }
    // The 100 ms timeout wakes the loop even when no child writes, so that deadlines are still
    // checked.
    if (poll(fds.data(), fds.size(), 100) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t j = 0; j < fds.size(); ++j) {
      if (!(fds[j].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const auto [k, fd] = owners[j];
      char buffer[4096];
      const ssize_t n = read(fds[j].fd, buffer, sizeof buffer);
      if (n > 0) {
        (fd == &processes[k].out ? results[k].out : results[k].err).append(buffer, static_cast<size_t>(n));
      } else {
        // A read of 0 or an error ends this stream; the -1 keeps it out of the next round, and the
        // loop stops when no stream is left.
        close(fds[j].fd);
        *fd = -1;
      }
    }
  }
  if (rawStatus != nullptr) rawStatus->assign(processes.size(), -1);
  for (size_t k = 0; k < processes.size(); ++k) {
    if (processes[k].pid <= 0) continue;
    int status = 0;
    waitpid(processes[k].pid, &status, 0);
    if (rawStatus != nullptr) (*rawStatus)[k] = status;
    // A signal death or a kill at the deadline gives -1, even if the process managed to exit just
    // before the kill.
    results[k].status = WIFEXITED(status) && !processes[k].killed ? WEXITSTATUS(status) : -1;
  }
  return results;
}

std::vector<std::string> Workspace::Files() const {
  // Directory order is unspecified, so callers can't rely on the order of the names.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  return names;
}

std::vector<std::string> Workspace::TempFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ + "/tmp")) names.push_back(entry.path().filename().string());
  return names;
}

void WriteSound(const std::string& path, int rate, int channels, int format, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // sf_write_short counts single samples, not frames: 200 stereo frames are 400 items.
  EXPECT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
            static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

void WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples,
              const WavMarkers& markers) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!markers.loops.empty()) {
    SF_INSTRUMENT instrument{};
    ASSERT_LE(markers.loops.size(), std::size(instrument.loops));
    instrument.basenote = static_cast<char>(markers.baseNote);
    instrument.gain = 1;
    instrument.velocity_lo = 1;
    instrument.velocity_hi = 127;
    instrument.key_hi = 127;
    instrument.loop_count = static_cast<int>(markers.loops.size());
    for (size_t i = 0; i < markers.loops.size(); ++i) {
      instrument.loops[i] = {SF_LOOP_FORWARD, markers.loops[i].start, markers.loops[i].end, 0};
    }
    ASSERT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
  }
  if (!markers.cues.empty()) {
    // make_unique zeroes the whole structure, so the unused cue points are blank.
    auto points = std::make_unique<SF_CUES>();
    ASSERT_LE(markers.cues.size(), std::size(points->cue_points));
    points->cue_count = static_cast<uint32_t>(markers.cues.size());
    for (size_t i = 0; i < markers.cues.size(); ++i) {
      const uint32_t frame = markers.cues[i];
      // Ids count from 1, and the frame is given both as position and as sample offset: a first
      // cue at frame 500 becomes id 1 with 500 in both.
      points->cue_points[i] = {static_cast<int32_t>(i + 1), frame, 0x61746164, 0, 0, frame, ""};  // "data"
    }
    ASSERT_EQ(sf_command(file, SFC_SET_CUE, points.get(), sizeof(SF_CUES)), SF_TRUE);
  }
  EXPECT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
            static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

Sound ReadSound(const std::string& path) {
  Sound sound;
  // libsndfile expects a zeroed format when opening for reading and fills in the rest from the
  // file.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return sound;
  }
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.format = info.format;
  sound.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  EXPECT_EQ(sf_readf_short(file, sound.samples.data(), info.frames), info.frames);
  sf_close(file);
  return sound;
}

// A file that can't be opened gives an empty string, not a failure.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<int16_t> ConstantStereo(size_t frames, int16_t left, int16_t right) {
  std::vector<int16_t> samples(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    samples[2 * f] = left;
    samples[2 * f + 1] = right;
  }
  return samples;
}

std::vector<int16_t> RampStereo(size_t frames) {
  std::vector<int16_t> samples(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    // Left climbs from -10000 to 9999 and restarts every 20000 frames; right falls from 12000 to
    // -11999 and restarts every 24000. At frame 20000 left is back at -10000 while right is at
    // -8000.
    samples[2 * f] = static_cast<int16_t>(static_cast<int>(f % 20000) - 10000);
    samples[2 * f + 1] = static_cast<int16_t>(12000 - static_cast<int>(f % 24000));
  }
  return samples;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  size_t i = line.find_first_not_of(' ');
  while (i != std::string::npos && i < line.size()) {
    // A single space stays inside a column: "  10  Soft noise gate" gives "10" and "Soft noise
    // gate". A gap at the end of the line adds no empty column, and a blank line gives none at
    // all.
    size_t gap = line.find("  ", i);
    if (gap == std::string::npos) {
      columns.push_back(line.substr(i));
      break;
    }
    columns.push_back(line.substr(i, gap - i));
    i = line.find_first_not_of(' ', gap);
  }
  return columns;
}

}  // namespace e2e
