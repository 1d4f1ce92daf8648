// Throughput of the host and of the module's commands on a ten-minute
// stereo 44.1 kHz 16-bit file, made once per run in a temp dir:
//   HostPass         every sample read and written back through ReadSample
//                    and WriteSample: the cheapest pass the host allows;
//   Effect/<slug>    the command run in-process through the loaded module
//                    (descriptor, EffectProc, preset dialog told to accept),
//                    without undo, and WithUndo/<slug> with undo data saved;
//   Tsyfx/<slug>     the whole `tsyfx run <slug>` on the file: load, run, save.
// Counters: x_realtime is audio seconds processed per second of wall time;
// vs_host_pass is an effect pass's time over the host pass's.
//
// A command joins the benchmark with one row in kCases.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/effect_run.h"
#include "app/core/error.h"
#include "app/core/module.h"
#include "app/core/sound_file.h"
#include "bench/resample_peers.h"
#include "bench/stretch_peers.h"
#include "frame/protocol.h"
#include "host/session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct BenchCase {
  const char* slug;
  const char* preset;                                     // built-in name or index; empty: defaults
  std::vector<std::pair<std::string, std::string>> sets;  // field, value
  const char* label = nullptr;                            // names one of several rows of a command
  bool changesSound = false;  // the run changes length or rate: the sound is reloaded after each pass
};

// One row per command measured.
const BenchCase kCases[] = {
    {"amplitude-modulation", "440 Hz AM", {}},
    {"noise-gate", "", {}},
    {"graphic-dynamics", "2:1 compression starting at -18 dB", {}},
    {"multi-band-dynamics", "Anti-DTMF talk-off", {}},
    {"chorus", "Chorus 1", {}},
    {"flange-wah-wah", "", {}},
    {"flange-wah-wah", "Wah-wah 1", {}, "wah-wah"},
    {"vibrato", "", {}},
    {"envelope", "Percussive", {}},
    {"gapper-snipper", "", {}, nullptr, true},
    {"statistics", "", {}},
    {"find", "Find largest peak (maximum value)", {}},
    {"auto-region", "Drum beats", {}, nullptr, true},  // reloaded: a second pass would find its regions
    {"auto-trim-crop", "Phrase concatenator 1", {}, nullptr, true},
    {"pitch-bend", "Whammy bar", {}, nullptr, true},
    {"resample", "", {{"newRate", "22050"}, {"antiAlias", "1"}}, "22050", true},
    {"resample", "", {{"newRate", "22050"}, {"antiAlias", "0"}}, "22050-unfiltered", true},
    {"resample", "", {{"newRate", "48000"}, {"antiAlias", "1"}}, "48000", true},
    {"resample", "", {{"newRate", "48000"}, {"antiAlias", "0"}}, "48000-unfiltered", true},
    {"multi-tap-delay", "Small hall 1", {}},
    {"reverb", "", {}},
    {"reverb", "", {{"reverbMode", "6"}}, "medium-hall-2"},
    {"time-compress-expand", "", {{"finalLength", "8500"}, {"stretchMode", "2"}}, "A03-85%", true},
    {"time-compress-expand", "", {{"finalLength", "12000"}, {"stretchMode", "9"}}, "A10-120%", true},
    {"pitch-shift", "Fifth up", {{"preserveDuration", "1"}}, "fifth-up-A01"},
    {"pitch-shift", "Fifth up", {{"preserveDuration", "1"}, {"mode", "23"}}, "fifth-up-C01"},
    {"pitch-shift", "Fifth up", {{"preserveDuration", "1"}, {"mode", "24"}}, "fifth-up-C02"},
    {"time-compress-expand", "", {{"finalLength", "8500"}, {"stretchMode", "24"}}, "C01-85%", true},
    {"time-compress-expand", "", {{"finalLength", "8500"}, {"stretchMode", "19"}}, "B01-85%", true},
    {"normalize", "Normalize RMS to -16 dB (music)", {}},
};

constexpr uint32_t kRate = 44100;
constexpr uint32_t kSeconds = 600;
constexpr uint32_t kFrames = kRate * kSeconds;

struct Fixture {
  fs::path dir;
  std::string input;
  std::unique_ptr<tsyfx::Module> module;
  std::unique_ptr<tsyhost::Document> document;
  double hostPassSeconds = 0;  // per pass, once HostPass has run
  double readPassSeconds = 0;  // per pass, once HostReadPass has run
};
Fixture* g_fixture = nullptr;

// Ten minutes of a two-tone signal with a slow sweep, written in chunks.
void WriteLongFile(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "tsy_bench: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    std::exit(1);
  }
  constexpr uint32_t kChunk = 65536;
  std::vector<int16_t> buffer(kChunk * 2);
  for (uint32_t first = 0; first < kFrames; first += kChunk) {
    const uint32_t frames = std::min(kChunk, kFrames - first);
    for (uint32_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(first + i) / kRate;
      buffer[2 * i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 220 * t) + 4000 * std::sin(2 * M_PI * 3 * t));
      buffer[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (330 + 0.1 * t) * t));
    }
    sf_writef_short(file, buffer.data(), frames);
  }
  sf_close(file);
}

void SetCounters(benchmark::State& state, double secondsPerPass) {
  state.counters["x_realtime"] = benchmark::Counter(kSeconds / secondsPerPass);
  if (g_fixture->hostPassSeconds > 0) {
    state.counters["vs_host_pass"] = benchmark::Counter(secondsPerPass / g_fixture->hostPassSeconds);
  }
  if (g_fixture->readPassSeconds > 0) {
    state.counters["vs_read_pass"] = benchmark::Counter(secondsPerPass / g_fixture->readPassSeconds);
  }
}

template <typename Pass>
double TimedPasses(benchmark::State& state, Pass pass) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  return state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

std::string CaseName(const BenchCase& c) { return c.label ? std::string(c.slug) + "/" + c.label : c.slug; }

void HostPass(benchmark::State& state) {
  SoundData* sound = g_fixture->document->sound();
  const uint32_t channels = sound->channels;
  const uint32_t length = sound->length;
  const double perPass = TimedPasses(state, [&] {
    for (uint32_t frame = 0; frame < length; ++frame) {
      for (uint32_t channel = 0; channel < channels; ++channel) {
        WriteSample(sound, frame, channel, ReadSample(sound, frame, channel));
      }
    }
    FlushBuffer(sound);
  });
  g_fixture->hostPassSeconds = perPass;
  state.counters["x_realtime"] = benchmark::Counter(kSeconds / perPass);
}

// The read half of the plain pass: every sample through ReadSample; the
// measure for commands that only read (reports, searches).
void HostReadPass(benchmark::State& state) {
  SoundData* sound = g_fixture->document->sound();
  const uint32_t channels = sound->channels;
  const uint32_t length = sound->length;
  int64_t sum = 0;
  const double perPass = TimedPasses(state, [&] {
    for (uint32_t frame = 0; frame < length; ++frame) {
      for (uint32_t channel = 0; channel < channels; ++channel) sum += ReadSample(sound, frame, channel);
    }
  });
  benchmark::DoNotOptimize(sum);
  g_fixture->readPassSeconds = perPass;
  state.counters["x_realtime"] = benchmark::Counter(kSeconds / perPass);
}

// A fresh copy of the input, for runs that leave the sound changed.
void ReloadDocument() {
  g_fixture->document.reset();
  g_fixture->document = tsyfx::LoadSoundFile(g_fixture->input, g_fixture->dir.string()).document;
}

tsyhost::PresetRequest AcceptRequest(const BenchCase& c) {
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Accept;
  request.preset = c.preset;
  request.sets = c.sets;
  return request;
}

void EffectPass(benchmark::State& state, const BenchCase& c, bool withUndo) {
  const tsyfx::Command* command = g_fixture->module->Find(c.slug);
  if (!command) {
    state.SkipWithError("no such command");
    return;
  }
  // Without undo the pass measures the processing alone.
  auto prepare = [withUndo] {
    tsyhost::Document& document = *g_fixture->document;
    document.SelectAll();
    document.SetChannelSelect(tsyfx::kChannelBoth);
    document.SetUndoAnswers(withUndo ? 0 : 1, 0);
  };
  if (!withUndo && c.changesSound) ReloadDocument();
  prepare();
  const tsyhost::PresetRequest request = AcceptRequest(c);
  double total = 0;
  for (auto _ : state) {
    tsyhost::Document& document = *g_fixture->document;
    const auto start = std::chrono::steady_clock::now();
    try {
      tsyfx::RunEffect(*command, document, request);
    } catch (const tsyfx::Error& e) {
      state.SkipWithError(e.what());
      break;
    }
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (withUndo) {
      // Give the sound back and drop the undo data outside the timing.
      state.PauseTiming();
      tsyfx::UndoEntries(document, document.UndoCount());
      state.ResumeTiming();
    } else if (c.changesSound) {
      // A fresh sound for the next pass; the one just run is gone.
      state.PauseTiming();
      ReloadDocument();
      prepare();
      state.ResumeTiming();
    }
  }
  if (state.iterations()) SetCounters(state, total / static_cast<double>(state.iterations()));
}

void TsyfxPass(benchmark::State& state, const BenchCase& c) {
  std::string file = CaseName(c);
  for (char& ch : file) ch = ch == '/' ? '-' : ch;
  const std::string output = (g_fixture->dir / (file + ".wav")).string();
  std::vector<std::string> args{TSYFX_PATH,       "--module", TSY_MODULE_PATH, "run",     c.slug,
                                g_fixture->input, "-o",       output,          "--quiet", "--no"};
  if (*c.preset) {
    args.push_back("--preset");
    args.push_back(c.preset);
  }
  for (const auto& [field, value] : c.sets) {
    args.push_back("--set");
    args.push_back(field + "=" + value);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  bool failed = false;
  const double perPass = TimedPasses(state, [&] {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed = true;
    }
  });
  if (failed) {
    state.SkipWithError("tsyfx run failed");
    return;
  }
  SetCounters(state, perPass);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Fixture fixture;
  g_fixture = &fixture;
  std::string pattern = (fs::temp_directory_path() / "tsy-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("tsy_bench: mkdtemp");
    return 1;
  }
  fixture.dir = pattern;
  fixture.input = (fixture.dir / "ten-minutes.wav").string();
  int status = 0;
  try {
    WriteLongFile(fixture.input);
    tsyhost::SetProgressVisible(false);
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
    tsyhost::SetMessageSink(
        [](const std::string& text, uint32_t) { std::fprintf(stderr, "module: %s\n", text.c_str()); });
    tsyhost::SetPresetStorePath((fixture.dir / "bench.presets").string());
    fixture.module = tsyfx::Module::Load(TSY_MODULE_PATH);
    fixture.document = tsyfx::LoadSoundFile(fixture.input, fixture.dir.string()).document;

    benchmark::RegisterBenchmark("HostPass", HostPass)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HostReadPass", HostReadPass)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const BenchCase& c : kCases) {
      benchmark::RegisterBenchmark(("Effect/" + CaseName(c)).c_str(),
                                   [&c](benchmark::State& state) { EffectPass(state, c, false); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("WithUndo/" + CaseName(c)).c_str(),
                                   [&c](benchmark::State& state) { EffectPass(state, c, true); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Tsyfx/" + CaseName(c)).c_str(),
                                   [&c](benchmark::State& state) { TsyfxPass(state, c); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    RegisterResamplePeers(fixture.input, fixture.dir.string(), kSeconds, &fixture.hostPassSeconds);
    RegisterStretchPeers(fixture.input, fixture.dir.string(), kSeconds, &fixture.hostPassSeconds);
    benchmark::RunSpecifiedBenchmarks();
  } catch (const tsyfx::Error& e) {
    std::fprintf(stderr, "tsy_bench: %s\n", e.what());
    status = 1;
  }
  fixture.document.reset();
  fixture.module.reset();
  std::error_code ec;
  fs::remove_all(fixture.dir, ec);
  benchmark::Shutdown();
  return status;
}
