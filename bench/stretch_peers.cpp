/*
 * Times command-line time stretchers as child processes, file to file, at a few fixed output
 * lengths. Registration looks up each program and builds its whole argument list, so a row's
 * callback has only to spawn, wait and time. The global context supplies the audio length and host
 * pass time from which the counters are worked out after the last iteration.
 */
#include "bench/stretch_peers.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct StretchPeers {
  std::string input;
  std::string dir;
  uint32_t audioSeconds = 0;
  // Read when a row finishes, not at registration, so the pointed-to double must stay valid until
  // the benchmarks have run.
  const double* hostPassSeconds = nullptr;
};
StretchPeers g_stretch;

// The final lengths measured, in percent, with the words each tool takes.
struct PeerLength {
  const char* name;
  const char* soxTempo;        // speed factor: 1 / final length
  const char* rubberbandTime;  // duration factor
};
// The two factors of a row must stay reciprocal, or the tools would make different lengths: 1 /
// 0.85 = 1.176470588. They are strings because they go straight onto the command line.
constexpr PeerLength kLengths[] = {
    {"85%", "1.176470588", "0.85"},
    {"120%", "0.833333333", "1.2"},
};

// Gives the full path that Run needs, or an empty string, which drops that tool's rows.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// True only if the child started, was waited for and exited by itself with status 0.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) >= 0 &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PeerPass(benchmark::State& state, const std::vector<std::string>& args) {
  // Starts from zero on every call, as the library may call a row several times while choosing its
  // iteration count.
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Run(args)) {
      state.SkipWithError("the peer failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // Guards the division below when no iteration ran.
  if (state.iterations() == 0) return;
  const double perPass = total / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(g_stretch.audioSeconds / perPass);
  if (*g_stretch.hostPassSeconds > 0) {
    state.counters["vs_host_pass"] = benchmark::Counter(perPass / *g_stretch.hostPassSeconds);
  }
}

void RegisterPeer(const std::string& name, std::vector<std::string> args) {
  // The callback keeps its own copy of the arguments, which outlives the registration call.
  benchmark::RegisterBenchmark(name.c_str(), [args](benchmark::State& state) { PeerPass(state, args); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterStretchPeers(const std::string& input, const std::string& dir, uint32_t audioSeconds,
                          const double* hostPassSeconds) {
  g_stretch = {input, dir, audioSeconds, hostPassSeconds};
  const std::string sox = FindProgram("sox");
  const std::string rubberband = FindProgram("rubberband");
  for (const PeerLength& length : kLengths) {
    // Named by duration factor, as in peer-0.85.wav; both tools write to it, each pass replacing
    // the last result.
    const std::string output = dir + "/peer-" + std::string(length.rubberbandTime) + ".wav";
    if (!sox.empty())
      RegisterPeer(std::string("Peer/sox-tempo/") + length.name, {sox, "-q", input, output, "tempo", length.soxTempo});
    // The tool's default engine (R2, "faster").
    if (!rubberband.empty()) {
      RegisterPeer(std::string("Peer/rubberband/") + length.name,
                   {rubberband, "-q", "-t", length.rubberbandTime, input, output});
    }
  }
  if (sox.empty()) std::fprintf(stderr, "tsy_bench: sox not found, its tempo rows are skipped\n");
  if (rubberband.empty()) std::fprintf(stderr, "tsy_bench: rubberband not found, its rows are skipped\n");
}
