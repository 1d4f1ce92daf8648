// Shared parts of the suites that run every command of the loaded module:
// the module loaded once (as tsyfx loads it), one small deterministic
// fixture sound, a snapshot of everything a command can change, and the
// host's answers while a command runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/effect_run.h"
#include "app/core/module.h"
#include "host/document.h"

namespace tsysweep {

// The module of this build, loaded once; the INI file and the user preset
// store point at absent files, so no setting of the machine reaches a run.
const tsyfx::Module& SweepModule();

// The fixture: 0.3 s at 22,050 Hz (its sines are the module's own, frame/math.h,
// so the fixture is the same on every build). Two tones, noise from a fixed linear
// congruential generator, a step up in level with a clipped run, silence
// and a quiet tail with a click; the right channel of a stereo fixture differs from the left. Two regions,
// a playlist entry and a sampler loop, all selected, both channels chosen.
constexpr uint32_t kFixtureRate = 22050;
constexpr uint32_t kFixtureFrames = 6615;
std::vector<int16_t> FixtureSamples(uint32_t channels);
std::unique_ptr<tsyhost::Document> MakeFixture(uint32_t channels);

// Everything of a sound a command may change.
struct SoundState {
  std::vector<int16_t> samples;  // interleaved
  uint32_t length = 0;
  uint32_t rate = 0;
  std::vector<tsyhost::Region> regions;
  std::vector<uint32_t> playlist;
  std::vector<tsyhost::SampleLoop> loops;
};
SoundState Snapshot(tsyhost::Document& document);
// Empty when equal, else what differs first.
std::string Difference(const SoundState& expected, const SoundState& actual);
std::string RegionsText(const std::vector<tsyhost::Region>& regions);
std::string LoopsText(const std::vector<tsyhost::SampleLoop>& loops);

// FNV-1a (32 bits) over the bytes of text, or of the samples as 16-bit
// little-endian words.
uint32_t Fnv1a(const std::string& text);
uint32_t Fnv1a(const std::vector<int16_t>& samples);

// While alive: Yes/No questions answered Yes (or as given), message boxes
// and the texts of the report dialogs the command opens recorded (the
// dialogs closed with OK), the cancel hooks cleared.
class HostScript {
 public:
  explicit HostScript(bool answerYes = true);
  ~HostScript();
  HostScript(const HostScript&) = delete;
  HostScript& operator=(const HostScript&) = delete;
  const std::vector<std::pair<std::string, uint32_t>>& messages() const { return messages_; }
  const std::vector<std::string>& dialogs() const { return dialogs_; }

 private:
  std::vector<std::pair<std::string, uint32_t>> messages_;
  std::vector<std::string> dialogs_;
};

// The built-in presets of a command as its dialog lists them (index 0 is
// the defaults row); one empty name for a command without parameters.
std::vector<std::string> BuiltinPresets(const tsyfx::Command& command);

}  // namespace tsysweep
