// Running tsyfx as a user does, in a private directory with its own preset
// store, INI file and temp dir, and making and reading sound files with
// libsndfile.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Result {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Frames of a sound file as 16-bit samples, interleaved.
struct Sound {
  int rate = 0;
  int channels = 0;
  int format = 0;  // libsndfile major | subtype
  std::vector<int16_t> samples;
  size_t frames() const { return channels ? samples.size() / channels : 0; }
  int16_t at(size_t frame, int channel) const { return samples[frame * channels + channel]; }
};

// A tsyfx started in the background: its process and the read ends of its
// standard output and standard error (-1 where they go elsewhere).
struct Process {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  bool timed = false;  // killed at deadline, then its status is -1 (a hang)
  bool killed = false;
  std::chrono::steady_clock::time_point deadline;
};

// A test's own working directory: tsyfx runs there with TSY_PRESETS,
// TSY_INI and TMPDIR pointing inside it.
class Workspace : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs tsyfx with args; extra environment entries "NAME=VALUE" are added.
  // Standard input is /dev/null, or the file stdinPath.
  Result Tsyfx(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& stdinPath = {}) const;
  // How a run is started, beyond its arguments.
  struct Launch {
    std::vector<std::string> args;
    std::vector<std::string> env;     // extra "NAME=VALUE" entries
    std::string input = "/dev/null";  // standard input
    int timeoutSeconds = 0;           // when set, the process is then killed; its status is -1 (a hang)
  };
  // Starts every launch at once and waits for all of them.
  std::vector<Result> TsyfxAll(const std::vector<Launch>& launches) const;
  // Starts tsyfx as Tsyfx does and returns at once. Standard input is the
  // launch's, or terminal when it is not -1 (then standard error goes
  // there too).
  Process Start(const Launch& launch, int terminal = -1) const;
  Process Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                int terminal = -1) const;
  // Reads the processes' output to its end and waits for them; rawStatus
  // gets the raw wait statuses.
  static Result Finish(Process process, int* rawStatus = nullptr);
  static std::vector<Result> FinishAll(std::vector<Process> processes, std::vector<int>* rawStatus = nullptr);
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Names of the files in the workspace directory (not in tmp/).
  std::vector<std::string> Files() const;
  // Names of the files in the temp dir that tsyfx uses.
  std::vector<std::string> TempFiles() const;

  std::string dir_;
};

// Writes samples (interleaved) to path; format is major | subtype.
void WriteSound(const std::string& path, int rate, int channels, int format, const std::vector<int16_t>& samples);
// What a WAV fixture carries beside its samples: sampler loops (forward,
// start to end as libsndfile counts them: end is one past the loop's last
// frame) in an instrument chunk with the given base note, and cue points
// at frames (no names, no lengths).
struct WavLoop {
  uint32_t start, end;
};
struct WavMarkers {
  std::vector<WavLoop> loops = {};
  std::vector<uint32_t> cues = {};
  int baseNote = 60;
};
// A 16-bit WAV file of the samples (interleaved) with the markers, written
// by libsndfile.
void WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples,
              const WavMarkers& markers);
Sound ReadSound(const std::string& path);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A stereo sound whose left channel is left and right channel right on every frame.
std::vector<int16_t> ConstantStereo(size_t frames, int16_t left, int16_t right);
// A stereo sound with a different value on every sample (a slow ramp per channel).
std::vector<int16_t> RampStereo(size_t frames);

// Lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// Splits a line at runs of two or more spaces (the column gaps of tsyfx's tables).
std::vector<std::string> Columns(const std::string& line);

}  // namespace e2e
