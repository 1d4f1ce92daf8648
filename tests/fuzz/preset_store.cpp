// Fuzz target: the user preset store's reader, through the public functions
// only. The input is the store file: its presets are listed for a few
// commands (and for every section named in the first lines), and each one
// listed is loaded with the command's format. The first two lines are also
// handed straight to ParsePresetValues as a format and a value text.
//
// Checked besides the sanitizers: a listed preset can be found by its name;
// values loaded with a format whose conversions are separated are written
// and read back unchanged; a parse reads no more words than asked.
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

// True when every conversion is followed by text before the next one, so
// that written numbers cannot run together.
bool SeparatedFormat(const std::string& format) {
  bool lastWasConversion = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || (i + 1 < format.size() && format[i + 1] == '%')) {
      if (format[i] == '%') ++i;
      lastWasConversion = false;
      continue;
    }
    if (lastWasConversion) return false;
    while (i + 1 < format.size() && std::string("-+ #0123456789lh").find(format[i + 1]) != std::string::npos) ++i;
    ++i;  // the conversion letter
    lastWasConversion = true;
  }
  return true;
}

void CheckRoundTrip(const Effect& effect, const std::vector<uint32_t>& values) {
  if (!SeparatedFormat(effect.format)) return;  // run-together numbers are not read back losslessly
  std::string text, error;
  if (!tsyhost::FormatPresetValues(effect.format, values.data(), values.size(), &text, &error)) return;
  std::vector<uint32_t> again;
  Check(tsyhost::ParsePresetValues(effect.format, text, values.size(), &again, &error),
        "a preset written by the store does not read back", text + ": " + error);
  Check(again == values, "a preset reads back with other values", text);
}

void LoadEffect(const Effect& effect) {
  const std::vector<std::string> names = tsyhost::ListUserPresets(effect.name);
  for (size_t i = 0; i < names.size() && i < kMaxPresetsLoaded; ++i) {
    std::vector<uint32_t> values;
    std::string error;
    if (tsyhost::LoadUserPreset(effect.name, names[i], effect.format, effect.words, &values, &error)) {
      Check(values.size() <= effect.words, "a preset loaded more words than the block has", names[i]);
      CheckRoundTrip(effect, values);
    } else {
      Check(error.rfind("no user preset", 0) != 0, "a listed preset cannot be found", names[i]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsyhost::SetPresetStorePath(tsyfuzz::WriteTempFile("fuzz.presets", data, size));
  for (const Effect& effect : KnownEffects()) LoadEffect(effect);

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
  return 0;
}
