/*
 * Gives test suites a loaded effect module, a synthesised sound to run it on, and the means to
 * compare the sound before and after. MakeFixture builds a document from FixtureSamples; a test
 * takes a Snapshot, runs a command while a HostScript is alive, and passes a second Snapshot to
 * Difference, which names the first mismatch as text. HostScript works through hooks in tsyhost
 * that outlive it, so its constructor installs them and its destructor resets them. Two scripts
 * should therefore not be alive together.
 */
#include "tests/sweep/sweep_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/core/report.h"
#include "frame/math.h"
#include "host/session.h"

namespace tsysweep {
namespace {

// The path lies inside a subdirectory of the temp directory that nothing here creates.
std::string AbsentFile(const char* name) {
  return (std::filesystem::temp_directory_path() / "tsysweep-absent-dir" / name).string();
}

// Rounds before limiting, halves away from zero, so 40000 becomes 32767 and the cast never sees a
// value outside 16 bits.
int16_t Clamp16(double value) {
  const long rounded = std::lround(value);
  return static_cast<int16_t>(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
}

}  // namespace

// Both paths are set before Load so that the module cannot start with the machine's own settings.
// The static local makes this happen on the first call only.
const tsyfx::Module& SweepModule() {
  static const std::unique_ptr<tsyfx::Module> module = [] {
    tsyhost::SetIniPath(AbsentFile("TESSALY32D.INI"));
    tsyhost::SetPresetStorePath(AbsentFile("tsycfx.presets"));
    return tsyfx::Module::Load(TSY_MODULE_PATH);
  }();
  return *module;
}

// Frames 0-2204 hold the tones, 2205-3307 noise, 3308-4851 the loud sine, 4852-5733 silence (no
// branch matches, so value stays 0), and the rest the quiet sine. Other code here relies on these
// positions: MakeFixture puts its "step" region at 3308 and its loop at 2205-4000.
std::vector<int16_t> FixtureSamples(uint32_t channels) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr uint32_t kNoiseFrom = 2205, kStepFrom = 3308, kSilenceFrom = 4852, kQuietFrom = 5734;
  std::vector<int16_t> samples(static_cast<size_t>(kFixtureFrames) * channels);
  uint32_t lcg = 12345;
  auto noise = [&lcg] {
    lcg = lcg * 1664525u + 1013904223u;
    return static_cast<int32_t>(lcg >> 16) - 32768;  // -32768..32767
  };
  for (uint32_t i = 0; i < kFixtureFrames; ++i) {
    const double t = static_cast<double>(i) / kFixtureRate;
    for (uint32_t c = 0; c < channels; ++c) {
      double value = 0;
      if (i < kNoiseFrom) {
        value = 6000 * tsymath::Sin(kTwoPi * (c == 0 ? 440 : 660) * t) + 2500 * tsymath::Sin(kTwoPi * 1250 * t + c);
      } else if (i < kStepFrom) {
        // The generator advances once per channel, so left and right get different noise, and the
        // left of a stereo fixture differs from the mono one. The factor scales it to about
        // -5000..5000.
        value = noise() * (5000.0 / 32768);
      } else if (i < kSilenceFrom) {
        value = 24000 * tsymath::Sin(kTwoPi * (c == 0 ? 300 : 450) * t);
      } else if (i >= kQuietFrom) {
        value = 400 * tsymath::Sin(kTwoPi * 880 * t);
      }
      // A clipped run in the loud part and a click in the quiet tail, for
      // the searches.
      if (i >= 4000 && i < 4004) value = 40000;
      if (i == 6200) value = -9000;
      samples[static_cast<size_t>(i) * channels + c] = Clamp16(value);
    }
  }
  return samples;
}

std::unique_ptr<tsyhost::Document> MakeFixture(uint32_t channels) {
  tsyhost::DocumentFormat format;
  format.sampleRate = kFixtureRate;
  format.channels = channels;
  std::string error;
  std::unique_ptr<tsyhost::Document> document = tsyhost::Document::Create(format, &error);
  // A non-fatal check, since ASSERT_ macros cannot be used in a function that returns a value;
  // callers must test for null.
  EXPECT_NE(document, nullptr) << error;
  if (document == nullptr) return nullptr;
  const std::vector<int16_t> samples = FixtureSamples(channels);
  EXPECT_TRUE(document->AppendFrames(samples.data(), kFixtureFrames, &error)) << error;
  document->regions() = {{400, 1900, "tone"}, {3308, 3308, "step"}};
  document->playlist() = {0};
  tsyhost::SampleLoop loop;
  loop.start = 2205;
  loop.end = 4000;
  document->SetLoops({loop});
  document->SelectAll();
  document->SetChannelSelect(channels == 2 ? tsyfx::kChannelBoth : tsyfx::kChannelLeft);
  // Undo data is kept, as tsyfx keeps it.
  document->SetUndoAnswers(0, 2);
  return document;
}

// Copies the data out, so the state stays valid as a reference while the document is changed or
// undone. The buffer is sized as frames times channels before ReadFrames fills it.
SoundState Snapshot(tsyhost::Document& document) {
  SoundState state;
  state.length = document.length();
  state.rate = document.sampleRate();
  state.samples.resize(static_cast<size_t>(state.length) * document.channels());
  EXPECT_TRUE(document.ReadFrames(0, state.length, state.samples.data()));
  state.regions = document.regions();
  state.playlist = document.playlist();
  state.loops = document.loops();
  return state;
}

// Difference compares regions through this text, so a field left out here is not compared. The
// fixture gives "400-1900:tone,3308-3308:step".
std::string RegionsText(const std::vector<tsyhost::Region>& regions) {
  std::string text;
  for (const tsyhost::Region& region : regions) {
    if (!text.empty()) text += ',';
    text += std::to_string(region.first) + "-" + std::to_string(region.last);
    if (!region.name.empty()) text += ":" + region.name;
  }
  return text.empty() ? "none" : text;
}

std::string LoopsText(const std::vector<tsyhost::SampleLoop>& loops) {
  std::string text;
  for (const tsyhost::SampleLoop& loop : loops) {
    if (!text.empty()) text += ',';
    text += std::to_string(loop.start) + "-" + std::to_string(loop.end) + "/" + std::to_string(loop.type) + "/" +
            std::to_string(loop.playCount);
  }
  return text.empty() ? "none" : text;
}

// Length and rate come first because a sample index means little once they differ.
std::string Difference(const SoundState& expected, const SoundState& actual) {
  if (expected.length != actual.length) {
    return "length " + std::to_string(actual.length) + ", was " + std::to_string(expected.length);
  }
  if (expected.rate != actual.rate)
    return "rate " + std::to_string(actual.rate) + ", was " + std::to_string(expected.rate);
  // The index counts interleaved samples: in stereo, 12401 is the right channel of frame 6200.
  for (size_t i = 0; i < expected.samples.size() && i < actual.samples.size(); ++i) {
    if (expected.samples[i] != actual.samples[i]) {
      return "sample " + std::to_string(i) + " is " + std::to_string(actual.samples[i]) + ", was " +
             std::to_string(expected.samples[i]);
    }
  }
  // Reached with equal lengths when the channel counts differ and the shared part matches.
  if (expected.samples.size() != actual.samples.size()) return "a different number of samples";
  const std::string regionsBefore = RegionsText(expected.regions), regionsAfter = RegionsText(actual.regions);
  if (regionsBefore != regionsAfter) return "regions " + regionsAfter + ", were " + regionsBefore;
  if (expected.playlist != actual.playlist) return "the playlist changed";
  const std::string loopsBefore = LoopsText(expected.loops), loopsAfter = LoopsText(actual.loops);
  if (loopsBefore != loopsAfter) return "loops " + loopsAfter + ", were " + loopsBefore;
  return {};
}

uint32_t Fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) {
    // The cast stops a negative char from being sign-extended into the upper 24 bits of the hash.
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

uint32_t Fnv1a(const std::vector<int16_t>& samples) {
  uint32_t hash = 2166136261u;
  for (const int16_t sample : samples) {
    const auto word = static_cast<uint16_t>(sample);
    // Low byte first, whatever the machine's byte order: -2 is 0xFFFE and is hashed as FE, then
    // FF.
    for (const uint8_t byte : {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  }
  return hash;
}

// The hooks capture this, so the object must stay in place while they are installed. Cancel points
// have to be armed after construction, as they are cleared here.
HostScript::HostScript(bool answerYes) {
  tsyhost::SetQuestionPolicy(answerYes ? tsyhost::QuestionPolicy::Yes : tsyhost::QuestionPolicy::No);
  tsyhost::SetMessageSink([this](const std::string& text, uint32_t style) { messages_.emplace_back(text, style); });
  tsyhost::SetModalDialogHandler([this](HWND dialog) {
    // The text is read first, because the OK click sent next may close the dialog.
    dialogs_.push_back(tsyfx::DialogText(dialog));
    SendMessage(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  tsyhost::SetProgressVisible(false);
  tsyhost::ClearCancel();
  tsyhost::CancelAfterUpdates(0);
  tsyhost::CancelOnceAtUpdate(0);
}

// Sets fixed defaults, not the values found at construction: questions are answered No afterwards,
// and progress stays hidden.
HostScript::~HostScript() {
  tsyhost::SetModalDialogHandler({});
  tsyhost::SetMessageSink(nullptr);
  tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
  tsyhost::ClearCancel();
  tsyhost::CancelAfterUpdates(0);
  tsyhost::CancelOnceAtUpdate(0);
}

// Creates its own HostScript, so call it when no other is alive. An empty list means the fixture
// could not be made, whereas the single empty name still lets a loop over the presets run the
// command once.
std::vector<std::string> BuiltinPresets(const tsyfx::Command& command) {
  const std::unique_ptr<tsyhost::Document> document = MakeFixture(1);
  if (document == nullptr) return {};
  HostScript script;
  const tsyhost::PresetOutcome outcome = tsyfx::ListPresets(command, *document);
  if (!outcome.opened) return {""};
  return outcome.builtinPresets;
}

}  // namespace tsysweep
