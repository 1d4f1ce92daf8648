// Fuzz target: the user preset store's reader, through the public functions
// only. The input is the store file: its presets are listed for a few
// commands (and for every section named in the first lines), and each one
// listed is loaded with the command's format. The first two lines are also
// handed straight to ParsePresetValues as a format and a value text. Then a
// preset is saved into the store (the command and name chosen by the last
// byte).
//
// Checked besides the sanitizers: a listed preset can be found by its name;
// values loaded with a format whose conversions are separated are written
// and read back unchanged; a parse reads no more words than asked; a saved
// preset is listed and loads back, and the other presets are listed and
// load as before.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/delay/reverb/reverb_params.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation_params.h"
#include "effects/pitch/resample/resample_params.h"
#include "effects/time/gapper_snipper/gapper_snipper_params.h"
#include "host/session.h"
#include "host/ui/preset_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tsyfuzz::Check;

struct Effect {
  std::string name;
  std::string format;
  size_t words;
};

// Commands whose formats differ in kind: separated conversions, run
// together ones, length letters, a leading space.
const std::vector<Effect>& KnownEffects() {
  static const std::vector<Effect> effects = {
      {kAmplitudeModulationName, kAmplitudeModulationFormat, sizeof(AmplitudeModulationParams) / 4},
      {kReverbName, kReverbFormat, sizeof(ReverbParams) / 4},
      {kGraphicDynamicsName, kGraphicDynamicsFormat, sizeof(GraphicDynamicsParams) / 4},
      {kGapperSnipperName, kGapperSnipperFormat, sizeof(GapperSnipperParams) / 4},
      {kResampleName, kResampleFormat, sizeof(ResampleParams) / 4},
  };
  return effects;
}

// Bounds that keep one input fast.
constexpr size_t kMaxSections = 4;
constexpr size_t kMaxPresetsLoaded = 8;
constexpr size_t kMaxDirectWords = 64;

// "[name]" lines of the first part of the text: sections that the fuzzer
// made up, listed with the first known format.
std::vector<std::string> SectionNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < text.size() && names.size() < kMaxSections) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t open = line.find('[');
    const size_t close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      names.push_back(line.substr(open + 1, close - open - 1));
    }
    start = end + 1;
  }
  return names;
}

void CheckRoundTrip(const Effect& effect, const std::vector<uint32_t>& values) {
  std::string text, error;
  if (!tsyhost::FormatPresetValues(effect.format, values.data(), values.size(), &text, &error)) return;
  std::vector<uint32_t> again;
  Check(tsyhost::ParsePresetValues(effect.format, text, values.size(), &again, &error),
        "a preset written by the store does not read back", text + ": " + error);
  Check(again == values, "a preset reads back with other values", text);
}

// One listed preset: its name and, when it loads, its values.
struct Loaded {
  std::string name;
  bool loads = false;
  std::vector<uint32_t> values;
  bool operator==(const Loaded&) const = default;
};

std::vector<Loaded> LoadEffect(const Effect& effect) {
  std::vector<Loaded> presets;
  const std::vector<std::string> names = tsyhost::ListUserPresets(effect.name);
  for (size_t i = 0; i < names.size() && i < kMaxPresetsLoaded; ++i) {
    Loaded preset{names[i], false, {}};
    std::string error;
    preset.loads = tsyhost::LoadUserPreset(effect.name, names[i], effect.format, effect.words, &preset.values, &error);
    if (preset.loads) {
      Check(preset.values.size() <= effect.words, "a preset loaded more words than the block has", names[i]);
      CheckRoundTrip(effect, preset.values);
    } else {
      Check(error.rfind("no user preset", 0) != 0, "a listed preset cannot be found", names[i]);
    }
    presets.push_back(preset);
  }
  return presets;
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Saves a preset of the first known command into the store and checks that
// it loads back and that every other preset is listed and loads as before.
void SaveIntoStore(const std::vector<std::vector<Loaded>>& before, uint8_t choice) {
  const Effect& effect = KnownEffects()[choice % KnownEffects().size()];
  const std::string name = choice & 0x80 ? "Fuzz preset" : "fuzz PRESET";
  std::vector<uint32_t> block(effect.words);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint32_t>(i * 7 + choice);
  std::string error;
  if (!tsyhost::SaveUserPreset(effect.name, name, effect.format, block, &error)) return;  // e.g. an unreadable store
  for (size_t e = 0; e < KnownEffects().size(); ++e) {
    const std::vector<Loaded> after = LoadEffect(KnownEffects()[e]);
    if (before[e].size() >= kMaxPresetsLoaded || after.size() >= kMaxPresetsLoaded) continue;  // lists cut short
    std::vector<Loaded> expected;
    for (const Loaded& preset : before[e]) {
      if (&KnownEffects()[e] != &effect || !SameName(preset.name, name)) expected.push_back(preset);
    }
    std::vector<Loaded> kept;
    bool found = false;
    for (const Loaded& preset : after) {
      if (&KnownEffects()[e] == &effect && SameName(preset.name, name)) {
        found = found || preset.name == name;
        continue;
      }
      kept.push_back(preset);
    }
    Check(kept == expected, "saving a preset changed the other presets", KnownEffects()[e].name);
    if (&KnownEffects()[e] == &effect) {
      Check(found, "a saved preset is not listed", name);
      std::vector<uint32_t> values;
      Check(tsyhost::LoadUserPreset(effect.name, name, effect.format, effect.words, &values, &error),
            "a saved preset does not load", error);
      // The store keeps the words that the format has conversions for.
      Check(!values.empty() && values.size() <= block.size() && std::equal(values.begin(), values.end(), block.begin()),
            "a saved preset loads other values", name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsyhost::SetPresetStorePath(tsyfuzz::WriteTempFile("fuzz.presets", data, size));
  std::vector<std::vector<Loaded>> before;
  for (const Effect& effect : KnownEffects()) before.push_back(LoadEffect(effect));

  tsyfuzz::Input input(data, size);
  const std::string firstLine = input.Until('\n');
  const std::string secondLine = input.Until('\n');
  for (const std::string& name : SectionNames(std::string(reinterpret_cast<const char*>(data), size))) {
    LoadEffect({name, KnownEffects().front().format, KnownEffects().front().words});
  }

  // The first line as a format, the second as the values.
  const size_t words = firstLine.size() % kMaxDirectWords;
  std::vector<uint32_t> values;
  std::string error;
  if (tsyhost::ParsePresetValues(firstLine, secondLine, words, &values, &error)) {
    Check(values.size() <= words, "ParsePresetValues read more words than asked", firstLine);
  }

  SaveIntoStore(before, size > 0 ? data[size - 1] : 0);
  return 0;
}
