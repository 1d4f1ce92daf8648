// Amplitude Modulation against an independent computation of its formulas:
// period N = trunc(rate / (frequency x 0.1)), sine m = gDry + gMod sin(2 pi k / N),
// square levels flipping every N/2 frames, products limited to +-32767 and
// truncated toward zero.
#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using Params = AmplitudeModulationParams;
using tsytest::MakeDocument;
using tsytest::ReadAll;

constexpr int32_t kSine = 103;
constexpr int32_t kSquare = 104;

// Linear gain of a level in hundredths of a dB; -8000 is silence.
double Gain(int32_t level) { return level <= -8000 ? 0.0 : std::pow(10.0, level / 2000.0); }

int16_t Product(int16_t sample, double gain) {
  const double value = std::clamp(sample * gain, -32767.0, 32767.0);
  return static_cast<int16_t>(std::trunc(value));
}

struct Span {
  uint32_t rate;
  uint32_t channels;
  int32_t channelSelect;
  uint32_t first;
  uint32_t frames;
};

// The expected samples, computed frame by frame from the frame's index
// within the range rather than with a running counter.
std::vector<int16_t> Expected(const std::vector<int16_t>& input, const Span& run, const Params& p) {
  std::vector<int16_t> out = input;
  const auto period = static_cast<uint32_t>(std::trunc(run.rate / (p.frequency * 0.1)));
  if (period < 2) return out;
  const double step = 6.28318530718 / period;
  const double gMod = Gain(p.modulatedLevel);
  const double gDry = Gain(p.dryLevel);
  const uint32_t c = run.channelSelect == 1 ? 1 : 0;
  const uint32_t half = period / 2;
  for (uint32_t i = 0; i < run.frames; ++i) {
    const size_t at = static_cast<size_t>(run.first + i) * run.channels;
    double first = 0.0;
    double second = 0.0;
    if (p.shape == kSine) {
      first = std::sin((i % period) * step) * gMod + gDry;
      second = p.outOfPhase == 1 ? std::cos(((i + 1) % period) * step) * gMod + gDry : first;
    } else if (p.shape == kSquare) {
      const bool high = ((i + 1) / half) % 2 == 0;
      first = high ? gDry + gMod : gDry;
      second = p.outOfPhase == 1 ? (high ? gDry : gDry + gMod) : first;
    } else {
      return out;
    }
    out[at + c] = Product(input[at + c], first);
    if (run.channelSelect == 2) out[at + 1] = Product(input[at + 1], second);
  }
  return out;
}

void ExpectSamples(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, int tolerance = 0) {
  ASSERT_EQ(actual.size(), expected.size());
  int shown = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance && shown++ < 10) {
      ADD_FAILURE() << "sample " << i << ": " << actual[i] << " expected " << expected[i];
    }
  }
}

// Runs the processing routine as the entry procedure does, between the
// progress preparation and its removal.
int32_t Process(tsyhost::Document& document, Params p, const Span& run) {
  document.SetChannelSelect(run.channelSelect);
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = RunAmplitudeModulation(document.sound(), &p, run.first, run.frames);
  ProgressUnprepare(&ModuleProgress);
  return result;
}

struct ProcessCase {
  const char* name;
  Params params;
  Span run;
  int16_t left;  // constant input, or 0 for a ramp
  int16_t right;
};

TEST(AmplitudeModulationTest, MatchesTheFormulas) {
  const ProcessCase cases[] = {
      // Ring modulation: 100 Hz at 8,000 Hz is 80 frames a period.
      {"ring mono", {1000, 0, -8000, 0, kSine}, {8000, 1, 0, 0, 400}, 20000, 0},
      // Both levels at 0 dB: the modulator runs 0 to 2 and the products hit the limits.
      {"limits stereo", {1000, 0, 0, 0, kSine}, {8000, 2, 2, 0, 400}, 30000, -30000},
      // Square with N = 3: half is 1, the level flips on every frame.
      {"square N=3", {10000, 0, -8000, 0, kSquare}, {3000, 1, 0, 0, 60}, 1000, 0},
      // Square with N = 10: the first high stretch is 4 frames, then 5 each.
      {"square N=10 pan", {1000, 0, -8000, 1, kSquare}, {1000, 2, 2, 0, 100}, 1000, -1000},
      // Only the right channel: the left-channel formula, outOfPhase ignored.
      {"right only", {700, 0, -8000, 1, kSine}, {8000, 2, 1, 0, 500}, 0, 0},
      {"left only", {700, 0, -8000, 1, kSine}, {8000, 2, 0, 0, 500}, 0, 0},
      // Out of phase on both channels: the right takes the cosine of the advanced index.
      {"pan sine", {1000, 0, -8000, 1, kSine}, {8000, 2, 2, 0, 400}, 0, 0},
      // Part of the sound: the modulator starts at the first selected frame.
      {"inner range", {1000, 0, -8000, 0, kSine}, {8000, 2, 2, 137, 300}, 0, 0},
      // A period longer than the selection.
      {"long period", {10, 0, -8000, 1, kSine}, {8000, 2, 2, 0, 500}, 0, 0},
      // Odd period, dry level kept.
      {"odd period", {3000, 0, 0, 0, kSquare}, {44100, 1, 0, 0, 2000}, 12000, 0},
      // Ranges over several of the host's sample windows (64 Ki stereo
      // frames each), starting inside one, with clipped products.
      {"windows stereo pan", {4410, 0, 0, 1, kSine}, {44100, 2, 2, 1001, 200003}, 0, 0},
      {"windows right only", {4410, 0, 0, 0, kSine}, {44100, 2, 1, 70001, 140000}, 0, 0},
      {"windows mono square", {170, 0, -8000, 1, kSquare}, {44100, 1, 0, 3, 300000}, 0, 0},
  };
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t frames = c.run.first + c.run.frames + 50;
    std::vector<int16_t> input = tsytest::Ramp(frames, c.run.channels, 211);
    if (c.left != 0) {
      for (size_t i = 0; i < input.size(); ++i) input[i] = i % c.run.channels == 0 ? c.left : c.right;
    }
    auto document = MakeDocument(input, c.run.channels, c.run.rate);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, c.params, c.run), 0);
    ExpectSamples(ReadAll(*document), Expected(input, c.run, c.params));
  }
}

TEST(AmplitudeModulationTest, TremoloLevelsWithinOneStep) {
  // Levels between the exact ones: the host's percentage has three decimals,
  // so a product may differ from the exact gain by one step.
  const Params tremolo = {50, -911, -374, 1, kSine};
  const Span run = {8000, 2, 2, 0, 6000};
  const std::vector<int16_t> input = tsytest::Ramp(6000, 2, 331);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, tremolo, run), 0);
  ExpectSamples(ReadAll(*document), Expected(input, run, tremolo), 1);
}

TEST(AmplitudeModulationTest, SameResultWithoutMemoryForTheTable) {
  // The period's sine values are kept in a table when memory allows; they
  // are the same values as computed frame by frame.
  const Params pan = {30, 0, -8000, 1, kSine};
  const Span run = {8000, 2, 2, 0, 4000};
  const std::vector<int16_t> input = tsytest::Ramp(4000, 2, 19);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  tsyhost::FailGlobalAllocAfter(1);
  const int32_t result = Process(*document, pan, run);
  tsyhost::FailGlobalAllocAfter(0);
  ASSERT_EQ(result, 0);
  ExpectSamples(ReadAll(*document), Expected(input, run, pan));
}

TEST(AmplitudeModulationTest, RingModulatorIsSilentAtTheZeroCrossings) {
  const std::vector<int16_t> input = tsytest::Constant(160, 1, 20000);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, {1000, 0, -8000, 0, kSine}, {8000, 1, 0, 0, 160}), 0);
  const std::vector<int16_t> out = ReadAll(*document);
  for (uint32_t crossing : {0u, 40u, 80u, 120u}) EXPECT_EQ(out[crossing], 0) << crossing;
  EXPECT_EQ(out[20], 20000);
  EXPECT_EQ(out[60], -20000);
}

TEST(AmplitudeModulationTest, SquareStretches) {
  // N = 10, dry silent: high frames pass unchanged, low frames are silent.
  const std::vector<int16_t> input = tsytest::Constant(40, 1, 1000);
  auto document = MakeDocument(input, 1, 1000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, {1000, 0, -8000, 0, kSquare}, {1000, 1, 0, 0, 40}), 0);
  const std::vector<int16_t> out = ReadAll(*document);
  std::string pattern;
  for (int16_t v : out) pattern += v == 1000 ? 'H' : (v == 0 ? 'L' : '?');
  EXPECT_EQ(pattern, "HHHHLLLLLHHHHHLLLLLHHHHHLLLLLHHHHHLLLLLH");
}

TEST(AmplitudeModulationTest, OutOfPhaseHasNoEffectOnMono) {
  // Even with both channels chosen, a mono sound has only channel 0.
  const std::vector<int16_t> input = tsytest::Ramp(900, 1, 97);
  std::vector<int16_t> results[2];
  for (uint32_t outOfPhase : {0u, 1u}) {
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, {1000, 0, -8000, outOfPhase, kSine}, {8000, 1, 2, 0, 900}), 0);
    results[outOfPhase] = ReadAll(*document);
  }
  EXPECT_EQ(results[0], results[1]);
  ExpectSamples(results[0], Expected(input, {8000, 1, 0, 0, 900}, {1000, 0, -8000, 0, kSine}));

  // A right-channel choice on a mono sound is the one channel too.
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, {1000, 0, -8000, 1, kSine}, {8000, 1, 1, 0, 900}), 0);
  EXPECT_EQ(ReadAll(*document), results[0]);
}

TEST(AmplitudeModulationTest, ShortPeriodLeavesTheSamplesAfterTheUndo) {
  // 5,000.0 Hz at 8,000 Hz: a period of 1.6 frames.
  const std::vector<int16_t> input = tsytest::Ramp(500, 2, 53);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, {50000, 0, -8000, 0, kSine}, {8000, 2, 2, 10, 400}), 0);
  EXPECT_EQ(ReadAll(*document), input);
  ASSERT_EQ(document->UndoCount(), 1u);
  const std::vector<UndoRecord> records = document->UndoRecords(0);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, 2u);
  EXPECT_EQ(records.back().start, 20u);
  EXPECT_EQ(records.back().count, 800u);
  EXPECT_EQ(document->UndoText(0), "Amplitude Modulation");
}

TEST(AmplitudeModulationTest, CancelStopsAtTheFirstReport) {
  const std::vector<int16_t> input = tsytest::Ramp(5000, 1, 13);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  const int32_t result = tsytest::RunCancelledAfter(1, [&] {
    return Process(*document, {1000, 0, -8000, 0, kSine}, {8000, 1, 0, 0, 5000});
  });
  EXPECT_EQ(result, -1);
  // Frames 0 to 999 were written before the first report; the rest is as it was.
  const std::vector<int16_t> out = ReadAll(*document);
  std::vector<int16_t> expected = Expected(input, {8000, 1, 0, 0, 1000}, {1000, 0, -8000, 0, kSine});
  ExpectSamples(out, expected);
}

struct ClampCase {
  Params in;
  Params out;
};

TEST(AmplitudeModulationTest, ValidationClampsInOrder) {
  const ClampCase cases[] = {
      {{0, 0, 0, 0, 103}, {1, 0, 0, 0, 103}},
      {{50001, 1, 50, 1, 104}, {50000, 0, 0, 1, 104}},
      {{0xFFFFFFFFu, -8001, -8000, 7, 102}, {50000, -8000, -8000, 7, 103}},
      {{50000, -8000, -20000, 0xFFFFFFFFu, 105}, {50000, -8000, -8000, 0xFFFFFFFFu, 104}},
      {{123, -796, -194, 0, -1}, {123, -796, -194, 0, 103}},
  };
  for (const ClampCase& c : cases) {
    Params p = c.in;
    EXPECT_EQ(ValidateAmplitudeModulation(nullptr, &p), 1);
    EXPECT_EQ(p.frequency, c.out.frequency);
    EXPECT_EQ(p.modulatedLevel, c.out.modulatedLevel);
    EXPECT_EQ(p.dryLevel, c.out.dryLevel);
    EXPECT_EQ(p.outOfPhase, c.out.outOfPhase);
    EXPECT_EQ(p.shape, c.out.shape);
  }
}

// The presets after validation, as the dialog hands them over.
struct PresetCase {
  const char* name;
  std::vector<uint32_t> block;
};
const PresetCase kPresets[] = {
    {"", {10, 0, 0, 0, 104}},
    {"440 Hz AM", {4400, 0, static_cast<uint32_t>(-8000), 0, 103}},
    {"Slow tremolo", {8, static_cast<uint32_t>(-796), static_cast<uint32_t>(-194), 0, 103}},
    {"Fast tremolo", {50, static_cast<uint32_t>(-911), static_cast<uint32_t>(-374), 0, 103}},
    {"3 Hz stereo pan", {30, 0, static_cast<uint32_t>(-8000), 1, 103}},
    {"1 Hz stereo pan", {10, 0, static_cast<uint32_t>(-8000), 1, 103}},
    {"2,000 Hz ring modulator", {20000, 0, static_cast<uint32_t>(-8000), 1, 103}},
};

TEST(AmplitudeModulationTest, PresetsAreListed) {
  auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
  ASSERT_NE(document, nullptr);
  const tsyhost::PresetOutcome outcome = tsytest::ListPresets(AmplitudeModulationProc, *document);
  EXPECT_TRUE(outcome.opened);
  EXPECT_EQ(outcome.effectName, "Amplitude Modulation");
  EXPECT_EQ(outcome.format, "%lu %d %d %d %d");
  EXPECT_EQ(outcome.dialogId, 16u);
  ASSERT_EQ(outcome.builtinPresets.size(), 7u);
  for (size_t i = 1; i < 7; ++i) EXPECT_EQ(outcome.builtinPresets[i], kPresets[i].name);
}

// Loading a preset shows it in the controls; OK reads the controls back.
// The block must come back unchanged, in either locale.
TEST(AmplitudeModulationTest, DialogRoundTripKeepsEveryPreset) {
  auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
  ASSERT_NE(document, nullptr);
  tsytest::ExpectPresetsRoundTripTheDialog(AmplitudeModulationProc, *document, std::size(kPresets),
                                           [](size_t i) { return kPresets[i].block; });
  EXPECT_EQ(ReadAll(*document), tsytest::Ramp(100, 2));
}

TEST(AmplitudeModulationTest, FieldValuesSetByNameReachTheRun) {
  const tsyhost::Locale saved = tsyhost::GetLocale();
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    tsyhost::SetLocale(locale);
    const std::vector<int16_t> input = tsytest::Ramp(3000, 2, 41);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    tsyhost::PresetRequest request = tsytest::AcceptPreset("440 Hz AM");
    request.sets = {{"frequency", "12345"}, {"outOfPhase", "1"}};
    document->sound()->resultFlags = 0;
    ASSERT_EQ(tsytest::RunCommand(AmplitudeModulationProc, *document, request), 0);
    EXPECT_EQ(tsyhost::LastPresetOutcome().block,
              (std::vector<uint32_t>{12345, 0, static_cast<uint32_t>(-8000), 1, 103}));
    EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
    ExpectSamples(ReadAll(*document), Expected(input, {8000, 2, 2, 0, 3000}, {12345, 0, -8000, 1, kSine}));
    // The undo gives back the input exactly.
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*document), input);
  }
  tsyhost::SetLocale(saved);
}

TEST(AmplitudeModulationTest, EntryResultsAndFlags) {
  const std::vector<int16_t> input = tsytest::Ramp(4000, 1, 7);
  {
    // Progress cancelled: -1 with the flags written.
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    document->sound()->resultFlags = 77;
    const int32_t result = tsytest::RunCancelledAfter(
        1, [&] { return tsytest::RunCommand(AmplitudeModulationProc, *document, tsytest::AcceptPreset("440 Hz AM")); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
  }
}

TEST(AmplitudeModulationTest, PreviewRunsOnACopy) {
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Slow tremolo");
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preview = true;
  EXPECT_EQ(tsytest::RunCommand(AmplitudeModulationProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(ReadAll(*document), input);
}

}  // namespace
