/*
 * Times outside sample-rate converters as benchmark rows, every pass going from the input file to
 * a WAV file. Registration fills one global context, and the row callbacks read it later, when the
 * benchmarks run. SoX rows start a child process for each pass, while libsamplerate rows call a
 * function pointer inside this process. Both kinds go through one timing template, which reports
 * wall time by hand and then sets the counters.
 */
#include "bench/resample_peers.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; it hands the child this process's environment.
extern char** environ;

namespace {

// libsamplerate's SRC_DATA and src_simple, as its 0.2 series lays them out;
// the library is opened at run time so that the build does not need it.
struct SrcData {
  // Field order and types must match the library's binary layout: the call goes through a pointer
  // from dlsym, so no compiler check catches a difference.
  const float* dataIn;
  float* dataOut;
  long inputFrames;
  long outputFrames;
  long inputFramesUsed;
  // Set by the call: the frames produced, which is how many get written to the output file.
  long outputFramesGen;
  int endOfInput;
  // Output rate over input rate, so 44100 to 22050 Hz is 0.5.
  double srcRatio;
};
using SrcSimpleFn = int (*)(SrcData* data, int converter, int channels);
constexpr int kSrcSincFastest = 2;
constexpr int kSrcLinear = 4;

struct PeerContext {
  std::string input;
  std::string dir;
  uint32_t audioSeconds = 0;
  // Kept as a pointer and read only when a row finishes, so a value stored after registration
  // still counts. The double must outlive the benchmark run.
  const double* hostPassSeconds = nullptr;
  std::string sox;
  SrcSimpleFn srcSimple = nullptr;
};
PeerContext g_peers;

// Returns the first executable match in PATH order, or an empty string if there is none.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With <=, a trailing colon still yields a last, empty entry: for "/bin:" start reaches 5, the
  // size, and substr gives "".
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry means the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// With 600 s of audio and 2 s per pass, x_realtime is 300; against a host pass of 0.5 s,
// vs_host_pass is 4. The second counter is left out while the host time is zero.
void SetCounters(benchmark::State& state, double secondsPerPass) {
  state.counters["x_realtime"] = benchmark::Counter(g_peers.audioSeconds / secondsPerPass);
  if (*g_peers.hostPassSeconds > 0) {
    state.counters["vs_host_pass"] = benchmark::Counter(secondsPerPass / *g_peers.hostPassSeconds);
  }
}

// Runs pass once per iteration; a false result ends the row with an error and no counters. Rows
// using it must be registered with UseManualTime, or the times set here are not the ones reported.
template <typename Pass>
void Timed(benchmark::State& state, Pass pass) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!pass()) {
      state.SkipWithError("the peer failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (state.iterations()) SetCounters(state, total / static_cast<double>(state.iterations()));
}

// Takes the arguments by value because argv needs writable char pointers. The first must be a
// path, since posix_spawn does not search PATH.
bool Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  // The order matters: pid is valid only after a successful spawn, and status only after the wait.
  // A child ended by a signal counts as failed.
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) >= 0 &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SoxRate(benchmark::State& state, int rate) {
  const std::string output = g_peers.dir + "/sox-" + std::to_string(rate) + ".wav";
  Timed(state, [&] { return Spawn({g_peers.sox, "-q", g_peers.input, "-r", std::to_string(rate), output, "rate"}); });
}

// No effect is named, so this row shows what process start, reading and writing cost without the
// rate conversion.
void SoxCopy(benchmark::State& state) {
  const std::string output = g_peers.dir + "/sox-copy.wav";
  Timed(state, [&] { return Spawn({g_peers.sox, "-q", g_peers.input, output}); });
}

// Read, convert in one call, write 16-bit: the job of `sndfile-resample`.
bool LibsamplerateFile(int converter, int rate, const std::string& output) {
  SF_INFO info{};
  SNDFILE* in = sf_open(g_peers.input.c_str(), SFM_READ, &info);
  if (!in) return false;
  std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t read = sf_readf_float(in, samples.data(), info.frames);
  sf_close(in);
  if (read != info.frames) return false;
  const double ratio = static_cast<double>(rate) / info.samplerate;
  // The product is truncated, so 16 spare frames leave room for rounding: 44100 frames at ratio
  // 0.5 get space for 22066.
  std::vector<float> converted((static_cast<size_t>(info.frames * ratio) + 16) * info.channels);
  // Frame counts here are per channel, not samples. The 1 is endOfInput, as the whole file goes in
  // at once.
  SrcData data{samples.data(),
               converted.data(),
               static_cast<long>(info.frames),
               static_cast<long>(converted.size() / info.channels),
               0,
               0,
               1,
               ratio};
  if (g_peers.srcSimple(&data, converter, info.channels) != 0) return false;
  SF_INFO outInfo{};
  outInfo.samplerate = rate;
  outInfo.channels = info.channels;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(output.c_str(), SFM_WRITE, &outInfo);
  if (!out) return false;
  // Writes only the frames produced, not the spare room at the end of the buffer.
  const sf_count_t written = sf_writef_float(out, converted.data(), data.outputFramesGen);
  sf_close(out);
  return written == data.outputFramesGen;
}

void Libsamplerate(benchmark::State& state, int converter, int rate) {
  const std::string output = g_peers.dir + "/src-" + std::to_string(converter) + "-" + std::to_string(rate) + ".wav";
  Timed(state, [&] { return LibsamplerateFile(converter, rate, output); });
}

void Register(const std::string& name, void (*fn)(benchmark::State&, int, int), int a, int b) {
  // Captures by value, because the callback runs after this function has returned.
  benchmark::RegisterBenchmark(name.c_str(), [fn, a, b](benchmark::State& state) { fn(state, a, b); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterResamplePeers(const std::string& input, const std::string& dir, uint32_t audioSeconds,
                           const double* hostPassSeconds) {
  g_peers.input = input;
  g_peers.dir = dir;
  g_peers.audioSeconds = audioSeconds;
  g_peers.hostPassSeconds = hostPassSeconds;
  g_peers.sox = FindOnPath("sox");
  if (!g_peers.sox.empty()) {
    benchmark::RegisterBenchmark("Peer/sox-copy", SoxCopy)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int rate : {22050, 48000}) {
      Register(
          "Peer/sox-rate/" + std::to_string(rate), [](benchmark::State& s, int r, int) { SoxRate(s, r); }, rate, 0);
    }
  } else {
    std::fprintf(stderr, "tsy_bench: sox not found, its rows are skipped\n");
  }
  // The handle is never closed, since srcSimple points into the library for the rest of the run.
  void* library = dlopen("libsamplerate.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library) g_peers.srcSimple = reinterpret_cast<SrcSimpleFn>(dlsym(library, "src_simple"));
  // Tests the function rather than the handle, so an absent library and an absent symbol both skip
  // the rows.
  if (g_peers.srcSimple) {
    for (int rate : {22050, 48000}) {
      Register(
          "Peer/libsamplerate-linear/" + std::to_string(rate),
          [](benchmark::State& s, int c, int r) { Libsamplerate(s, c, r); }, kSrcLinear, rate);
      Register(
          "Peer/libsamplerate-sinc-fastest/" + std::to_string(rate),
          [](benchmark::State& s, int c, int r) { Libsamplerate(s, c, r); }, kSrcSincFastest, rate);
    }
  } else {
    std::fprintf(stderr, "tsy_bench: libsamplerate.so.0 not found, its rows are skipped\n");
  }
}
