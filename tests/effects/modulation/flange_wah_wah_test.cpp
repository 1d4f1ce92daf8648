// Flange/Wah-Wah: the sweep's worked-out values (span k = 2^(1/V), resonance
// Q, the band lo .. hi), the phaser and wah-wah against a model of the
// all-pass section with its coefficients taken straight from the frequency
// of each step, and the flange mode through the modulated delay line.
#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effects/modulation/modulated_delay.h"
#include "frame/host/tsykrn32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/effects/modulation/signals.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using Params = FlangeParams;
using tsytest::MakeDocument;
using tsytest::ReadAll;

// Two pi to eleven decimals, used by PhaserModel; the error of about 4e-13 is far below what the
// sample comparison can see.
constexpr double kTwoPi = 6.28318530718;

// Fills the block by position, so the argument order must stay that of the FlangeParams fields; as
// these are all 32-bit integers, swapped arguments would still compile. Rate is in tenths of a
// hertz (10 is 1 Hz), levels in tenths of a decibel (120 is +12 dB), the centre in Hz, depth and
// resonance in percent.
Params Block(int32_t rate, int32_t depth, int32_t wet, int32_t dry, int32_t mode, int32_t center, int32_t resonance) {
  return {rate, depth, wet, dry, mode, center, resonance};
}

// Compares sample by sample and reports at most ten differences, so that a broken run does not
// flood the log. A size mismatch leaves this helper at once, before any index can run past the
// shorter vector, but the calling test goes on.
void ExpectSamples(const std::vector<int16_t>& actual, const std::vector<int16_t>& expected, int tolerance = 0) {
  ASSERT_EQ(actual.size(), expected.size());
  int shown = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    // The samples are promoted to int before the subtraction, so even 32767 - (-32768) = 65535
    // does not overflow. The count comes last in the condition and therefore rises on mismatches
    // alone.
    if (std::abs(actual[i] - expected[i]) > tolerance && shown++ < 10) {
      ADD_FAILURE() << "sample " << i << ": " << actual[i] << " expected " << expected[i];
    }
  }
}

TEST(FlangeWahWahTest, SpanFromDepthAndResonanceFactor) {
  struct Case {
    int32_t depth;
    int32_t resonance;
    double span;
    double q;
  };
  const Case cases[] = {
      {50, 50, 2.0, 1.0},                                // one octave each side, Q = 1
      {100, 100, 64.0, 21.0},                            // V = 1 / 6: six octaves; 1 + 0.008 x 2500
      {1, 1, std::pow(2.0, 1.0 / 5.802), 1.0 / 20.208},  // V = 1 + 0.002 x 49^2; Q = 1 / (1 + 0.008 x 49^2)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const Params p = Block(10, c.depth, 0, -800, 2, 1000, c.resonance);
    const PhaserWahSweep sweep = FindPhaserWahSweep(&p, 44100);
    // The tolerance grows with the span, so 64.0 is held to the same relative precision as 2.0.
    EXPECT_NEAR(sweep.span, c.span, 1e-12 * c.span);
    EXPECT_NEAR(sweep.resonance, c.q, 1e-12);
  }
  // The lowest depth again, this time against a plain decimal figure: 2^(1 / 5.802) is about
  // 1.1269.
  const Params depth1 = Block(10, 1, 0, -800, 2, 1000, 50);
  EXPECT_NEAR(FindPhaserWahSweep(&depth1, 44100).span, 1.127, 5e-4);
}

// "Wah-wah 1" at 44,100 Hz sweeps from 500 Hz to 2,000 Hz; a centre above a
// quarter of the rate with a large depth is held at the Nyquist frequency.
TEST(FlangeWahWahTest, SweptBand) {
  // Depth 50 gives a span of 2, hence 1000 / 2 and 1000 x 2 Hz. The sweep stores its band as
  // fractions of the sample rate, so the checks multiply by 44,100 to get back to hertz.
  const Params wah1 = Block(10, 50, 0, -800, 2, 1000, 50);
  PhaserWahSweep sweep = FindPhaserWahSweep(&wah1, 44100);
  EXPECT_NEAR(sweep.lo * 44100, 500.0, 1e-9);
  EXPECT_NEAR(sweep.hi * 44100, 2000.0, 1e-9);

  // 5000 / 11025 is about 0.45 and the span is 64, so the upper end would be about 29 times the
  // sample rate. It is held at 0.5, a value a double represents exactly, which allows the exact
  // comparison; the lower end is still the centre divided by the full span.
  const Params high = Block(10, 100, 0, -800, 2, 5000, 50);
  sweep = FindPhaserWahSweep(&high, 11025);
  EXPECT_EQ(sweep.hi, 0.5);
  EXPECT_NEAR(sweep.lo, 5000.0 / 11025 / 64, 1e-15);
}

// The tables of "Wah-wah 1": 2000 steps of (hi - lo) / 2000 from 500 Hz,
// a1 = 2 e^(-pi f / Q) cos(2 pi f), a2 = e^(-2 pi f / Q).
TEST(FlangeWahWahTest, CoefficientTables) {
  const Params wah2 = Block(10, 50, 0, -800, 2, 1000, 80);  // Q = 1 + 0.008 x 900 = 8.2
  const PhaserWahSweep sweep = FindPhaserWahSweep(&wah2, 44100);
  std::vector<double> a1(2000);
  std::vector<double> a2(2000);
  FillPhaserWahTables(sweep, 2000, a1.data(), a2.data());
  const double q = 8.2;
  // The first two entries, one near the middle and the last. The steps divide the band by 2000,
  // not 1999, so entry 1999 lies at 500 + 1999 x 0.75 = 1999.25 Hz, one step short of the upper
  // end.
  for (int j : {0, 1, 999, 1999}) {
    SCOPED_TRACE(j);
    const double f = (500.0 + j * 1500.0 / 2000) / 44100;
    EXPECT_NEAR(a1[j], 2.0 * std::exp(-M_PI * f / q) * std::cos(2.0 * M_PI * f), 1e-10);
    EXPECT_NEAR(a2[j], std::exp(-2.0 * M_PI * f / q), 1e-10);
  }
}

// The model: coefficients from the frequency of the step (lo + j s), the
// sweep position moving by N / N0 and turning at the table's ends.
std::vector<int16_t> PhaserModel(const std::vector<int16_t>& input, uint32_t channels, int32_t channelSelect,
                                 uint32_t sampleRate, const Params& p, uint32_t first, uint32_t frames) {
  // The levels become integer factors where 100000 stands for unity, which is why the mix below
  // divides by 100000. They are kept in 64 bits because +12 dB is about 398,000, and that times a
  // loud sample exceeds 32 bits.
  const int64_t wet = TsGetPercentFromdB(p.wetLevel, 3, 1, 0);
  const int64_t dry = TsGetPercentFromdB(p.dryLevel, 3, 1, 0);
  // Frames in half a sweep, with the rate in tenths of a hertz: 44100 x 10 / (10 x 2) = 22050 for
  // 1 Hz. The table has one step per frame up to 2000 steps; longer half periods share those 2000
  // steps and need interpolation.
  const int64_t halfPeriod = static_cast<int64_t>(sampleRate) * 10 / (p.rate * 2);
  const int64_t n = std::min<int64_t>(halfPeriod, 2000);
  const double fc = static_cast<double>(p.centerFrequency) / sampleRate;
  // Resonance 50 gives Q = 1, and the distance from 50 counts squared. Below 50 the factor is
  // inverted: 40 gives 1 + 0.008 x 100 = 1.8, so Q = 1 / 1.8 = 0.56.
  double q = 1 + 0.008 * (p.resonance - 50) * (p.resonance - 50);
  if (p.resonance < 50) q = 1 / q;
  // Here the inversion is on the upper side, so that more depth means a wider span: depth 70 gives
  // V = 1 / 1.8 and k = 2^1.8 = 3.48, which takes a 2000 Hz centre from about 574 Hz to 6964 Hz.
  double v = 1 + 0.002 * (p.depth - 50) * (p.depth - 50);
  if (p.depth > 50) v = 1 / v;
  const double k = std::pow(2.0, 1 / v);
  const double lo = fc / k;
  const double hi = std::min(k * fc, 0.5);
  // Computes the pair for step j directly from its frequency, with no table or running product, so
  // rounding cannot build up from step to step. Step n - 1 is the last one used and lies one step
  // below hi.
  auto coefficients = [&](int64_t j, double* a1, double* a2) {
    const double f = lo + j * (hi - lo) / n;
    *a1 = 2 * std::exp(-kTwoPi / 2 * f / q) * std::cos(kTwoPi * f);
    *a2 = std::exp(-kTwoPi * f / q);
  };

  std::vector<int16_t> out = input;
  double t = 0.0;
  // Table steps per frame: 1 when the half period fits in the table, 2000 / 22050 = 0.09 for a 1
  // Hz sweep at 44,100 Hz.
  double dt = static_cast<double>(n) / halfPeriod;
  // One filter memory per channel. The two channels share the sweep position and coefficients but
  // must not share this state, or one would leak into the other.
  double state[2][2] = {{0, 0}, {0, 0}};  // y1, y2 per channel
  for (uint32_t i = 0; i < frames; ++i) {
    const auto i0 = std::clamp<int64_t>(static_cast<int64_t>(t), 0, n - 1);
    // On the last step there is no following entry, so it is interpolated with itself.
    const int64_t i1 = std::min(i0 + 1, n - 1);
    double a1;
    double a2;
    coefficients(i0, &a1, &a2);
    // Between two steps the coefficients themselves are interpolated, not the frequency, because
    // the effect works from tables of a1 and a2. Recomputing them from an in-between frequency
    // would give slightly different samples.
    if (t != i0) {
      double b1;
      double b2;
      coefficients(i1, &b1, &b2);
      a1 += (b1 - a1) * (t - i0);
      a2 += (b2 - a2) * (t - i0);
    }
    // The position moves after this frame's coefficients were taken, so frame 0 uses step 0. At
    // either end it is set exactly onto the end before the direction flips: with 200 steps and dt
    // = 1, steps run 0 to 199 and then 198, so the end steps are not played twice in a row.
    t += dt;
    if (t >= n - 1) {
      t = n - 1;
      dt = -dt;
    } else if (t <= 0) {
      t = 0;
      dt = -dt;
    }
    for (uint32_t c = 0; c < channels; ++c) {
      // Selection 2 means both channels; 0 or 1 names the single channel to process, and the other
      // keeps its input samples.
      if (channelSelect != 2 && static_cast<uint32_t>(channelSelect) != c) continue;
      int16_t& sample = out[(first + i) * channels + c];
      const int64_t x = sample;
      double& y1 = state[c][0];
      double& y2 = state[c][1];
      // Second-order all-pass section. The state holds the inner value vv of the last two frames,
      // not the output, despite the names y1 and y2; both lines below must therefore read it
      // before it is shifted.
      const double vv = x + a1 * y1 - a2 * y2;
      const double ap = a2 * vv - a1 * y1 + y2;
      y2 = y1;
      y1 = vv;
      // The all-pass output is roughly inverted near the step's frequency. Subtracting it
      // therefore makes a peak there (wah-wah), while averaging it with the input makes a notch
      // (phaser).
      const double o = p.mode == 2 ? x - ap : (ap + x) * 0.5;
      // The filter value is cut to an integer before the wet factor is applied, and the two
      // products are divided separately, each truncating toward zero. Merging these steps would
      // shift some results by one or more.
      const int64_t result = x * dry / 100000 + static_cast<int64_t>(o) * wet / 100000;
      sample = static_cast<int16_t>(std::clamp<int64_t>(result, -32768, 32767));
    }
  }
  return out;
}

// Runs the effect over frames first to first + frames - 1; the selection end is inclusive, so
// frames must be at least 1. RunFlange gets no range of its own and works on the document's
// selection. The progress is released whatever the result, which is handed back: 0 done, 1
// cancelled, -1 failed.
int32_t Process(tsyhost::Document& document, const Params& p, uint32_t first, uint32_t frames, int32_t channelSelect) {
  document.SetChannelSelect(channelSelect);
  document.Select(first, first + frames - 1);
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = RunFlange(document.sound(), &p);
  ProgressUnprepare(&ModuleProgress);
  return result;
}

TEST(FlangeWahWahTest, PhaserAndWahWahMatchTheModel) {
  struct Case {
    const char* name;
    Params params;
    uint32_t sampleRate;
    uint32_t channels;
    int32_t channelSelect;
    uint32_t first;
    uint32_t frames;
  };
  const Case cases[] = {
      // 20 Hz at 8,000 Hz: N0 = N = 200, a step a frame, several turns.
      {"wah fast turns", Block(200, 50, 0, -800, 2, 1000, 50), 8000, 1, 0, 0, 1500},
      // "Wah-wah 1": N0 = 22050, N = 2000, interpolated steps.
      {"wah-wah 1 stereo", Block(10, 50, 0, -800, 2, 1000, 50), 44100, 2, 2, 0, 3000},
      // 10 Hz at 48,000 Hz: N0 = 2400 > 2000, a turn after 2399 frames.
      {"phaser turn", Block(100, 70, -30, -20, 1, 2000, 40), 48000, 2, 2, 100, 5000},
      {"phaser right", Block(45, 50, 0, -800, 1, 1000, 50), 22050, 2, 1, 0, 2000},
      {"wah left, resonant", Block(2, 50, 0, -150, 2, 500, 100), 11025, 2, 0, 17, 2000},
      // Both levels at +12 dB: products beyond 32 bits, held to the 16-bit range.
      {"loud", Block(50, 30, 120, 120, 1, 3000, 90), 44100, 1, 0, 0, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sound is 30 frames longer than the range, and one case also starts at frame 100 and one
    // at 17. The model copies its input, so frames outside the range are compared with their old
    // values as well.
    const std::vector<int16_t> input = tsytest::Ramp(c.first + c.frames + 30, c.channels, 2711);
    auto document = MakeDocument(input, c.channels, c.sampleRate);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, c.params, c.first, c.frames, c.channelSelect), 0);
    const std::vector<int16_t> expected =
        PhaserModel(input, c.channels, c.channelSelect, c.sampleRate, c.params, c.first, c.frames);
    // One unit of slack: a tiny difference in the floating-point coefficients can push a value
    // across an integer, and truncation then turns it into a whole step.
    ExpectSamples(ReadAll(*document), expected, 1);
  }
}

// A loud constant at +12 dB wet and dry: the mix clips at full scale instead
// of wrapping around in 32 bits.
TEST(FlangeWahWahTest, FullGainClipsInsteadOfWrapping) {
  // The dry part alone is 30000 x 3.98, about 119,000, so full scale is expected from the first
  // frame on. As an integer product with the scaled level it is about 1.2e10, well past 32 bits.
  const std::vector<int16_t> input = tsytest::Constant(500, 1, 30000);
  auto document = MakeDocument(input, 1, 44100);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, Block(50, 50, 120, 120, 1, 1000, 50), 0, 500, 0), 0);
  EXPECT_EQ(ReadAll(*document), tsytest::Constant(500, 1, 32767));
}

// Flange with the dry output at -Inf.: only the delayed signal, 1.0 ms
// (10 frames at 10,000 Hz, no sweep at 1 %), with 50 % feedback.
TEST(FlangeWahWahTest, FlangeIsTheDelayLine) {
  // The impulse itself disappears because the dry level is off. The echoes are 10000, 5000, 2500,
  // 1250 and 625 times the line's wet gain of 0.9, and the last one, 562.5, is truncated to 562.
  std::vector<int16_t> input(60, 0);
  input[0] = 10000;
  auto document = MakeDocument(input, 1, 10000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, Block(50, 1, 0, -800, 0, 500, 50), 0, 60, 0), 0);
  std::vector<int16_t> expected(60, 0);
  expected[10] = 9000;
  expected[20] = 4500;
  expected[30] = 2250;
  expected[40] = 1125;
  expected[50] = 562;
  EXPECT_EQ(ReadAll(*document), expected);
  EXPECT_EQ(document->UndoText(0), "Flange");

  // The same as the delay line run with the block the dispatcher builds.
  const std::vector<int16_t> ramp = modtest::StereoRamps(3000, 97, 41);
  // In flange mode the resonance value serves as the feedback, here 50 %, and the centre frequency
  // has no counterpart in the delay block.
  const Params p = Block(37, 60, -20, -35, 0, 500, 50);
  auto flanged = MakeDocument(ramp, 2, 44100);
  auto delayed = MakeDocument(ramp, 2, 44100);
  ASSERT_NE(flanged, nullptr);
  ASSERT_NE(delayed, nullptr);
  ASSERT_EQ(Process(*flanged, p, 0, 3000, 2), 0);
  // In field order: delay 1.0 ms, then rate, depth, wet and dry level from the block above,
  // feedback 50, no input gain, low-pass off with its frequency at 5000, one voice, no inversion.
  // The comparison below is exact, so a change to any value the dispatcher passes on must be made
  // here too.
  const ChorusParams chorus = {10, 37, 60, -20, -35, 50, 0, 0, 5000, 1, 0};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  ASSERT_EQ(RunModulatedDelay(delayed->sound(), &chorus, 0, 3000, "Flange"), 0);
  ProgressUnprepare(&ModuleProgress);
  EXPECT_EQ(ReadAll(*flanged), ReadAll(*delayed));
}

TEST(FlangeWahWahTest, UndoTextAndProgressTitleByMode) {
  const char* names[] = {"Flange", "Phaser", "Wah-Wah"};
  for (int32_t mode = 0; mode < 3; ++mode) {
    auto document = MakeDocument(tsytest::Ramp(400, 2, 5), 2, 8000);
    ASSERT_NE(document, nullptr);
    // Drops the phases of earlier runs, so that the last phase read below belongs to this one.
    tsyhost::ClearProgressPhases();
    ASSERT_EQ(Process(*document, Block(50, 50, 0, -60, mode, 500, 50), 10, 300, 2), 0);
    ASSERT_EQ(document->UndoCount(), 1u);
    EXPECT_EQ(document->UndoText(0), names[mode]);
    const auto phases = tsyhost::ProgressPhases();
    ASSERT_FALSE(phases.empty());
    // The last phase is the effect's own; saving the undo may report before it. Progress counts
    // frames, whatever the number of channels.
    EXPECT_EQ(phases.back(), (std::pair<std::string, uint32_t>{names[mode], 300}));
    const std::vector<UndoRecord> records = document->UndoRecords(0);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, 2u);
    // Undo records count samples, not frames: frame 10 of a stereo sound is sample 20, and 300
    // frames are 600 samples.
    EXPECT_EQ(records.back().start, 20u);
    EXPECT_EQ(records.back().count, 600u);
  }
}

TEST(FlangeWahWahTest, FailuresAndCancel) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 1, 19);
  {
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ReadAll(*document), input);
    tsytest::ExpectDeclinedUndoChangesNothing(
        *document, [&] { return Process(*document, Block(50, 50, 0, -800, 1, 1000, 50), 0, 3000, 0); });
  }
  {
    // The tables come before the undo: without memory nothing is saved or changed.
    tsytest::MessageCapture messages;
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    tsyhost::FailGlobalAllocAfter(2);
    EXPECT_EQ(Process(*document, Block(50, 50, 0, -800, 2, 1000, 50), 0, 3000, 0), -1);
    // Ends the forced failure before the document is read back, so that the checks are not
    // disturbed by it.
    tsyhost::FailGlobalAllocAfter(0);
    EXPECT_EQ(ReadAll(*document), input);
    EXPECT_EQ(document->UndoCount(), 0u);
    EXPECT_FALSE(messages.messages().empty());
  }
  // Reports at frames 1 and 1002 of the range: a cancel at the second keeps
  // frames 0 to 1001.
  const Params p = Block(50, 50, 0, -60, 1, 1000, 50);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  // Without undo no other progress report comes before the routine's own.
  document->SetUndoAnswers(1, 0);
  const int32_t result = tsytest::RunCancelledAfter(2, [&] { return Process(*document, p, 0, 3000, 0); });
  EXPECT_EQ(result, 1);
  // The model processes 1002 frames and leaves the rest of its copy as input, which is just what a
  // sound cancelled at that report must look like.
  std::vector<int16_t> expected = PhaserModel(input, 1, 0, 8000, p, 0, 1002);
  ExpectSamples(ReadAll(*document), expected, 1);
}

// The format holds one %d for each of the seven fields of the block, in the order Words uses.
const tsytest::DialogUnderTest kDialog = {18, "Flange", FlangeDlgProc, 2009, "%d %d %d %d %d %d %d"};

// The block as the unsigned words the host's preset code reports. Negative levels become their
// two's complement, so -800 is 4294966496 on both sides of a comparison.
std::vector<uint32_t> Words(const Params& p) {
  return {static_cast<uint32_t>(p.rate),     static_cast<uint32_t>(p.depth), static_cast<uint32_t>(p.wetLevel),
          static_cast<uint32_t>(p.dryLevel), static_cast<uint32_t>(p.mode),  static_cast<uint32_t>(p.centerFrequency),
          static_cast<uint32_t>(p.resonance)};
}

// A row of the expected preset list. Row 0 has no name and holds the starting values, which the
// dialog tests also use as their initial block.
struct Preset {
  const char* name;
  Params values;
};
// rate, depth, wetLevel, dryLevel, mode, centerFrequency, resonance
const Preset kPresets[] = {
    {"", {50, 3, -400, -60, 0, 500, 50}},
    {"Fast flange", {50, 50, -60, -60, 0, 500, 50}},
    {"Slow flange", {1, 100, -20, -30, 0, 500, 50}},
    {"1 Hz flange", {10, 85, -60, -50, 0, 500, 50}},
    {"Slow flange 2", {5, 85, -25, -25, 0, 500, 50}},
    {"Warble 1", {200, 85, -50, -50, 0, 500, 50}},
    {"Warble 2", {200, 20, -50, -50, 0, 500, 50}},
    {"Wah-wah 1", {10, 50, 0, -800, 2, 1000, 50}},
    {"Wah-wah 2", {20, 50, 0, -800, 2, 1000, 80}},
    {"Wah-wah 3", {2, 50, 0, -150, 2, 500, 100}},
    {"Wah-wah 4", {5, 70, 0, -800, 2, 3000, 50}},
    {"Wah-wah 5", {100, 50, 0, -800, 2, 2000, 50}},
    {"Phaser 1", {5, 50, 0, -800, 1, 1000, 50}},
    {"Phaser 2", {45, 50, 0, -800, 1, 1000, 50}},
    {"Phaser 3", {100, 50, 0, -800, 1, 2000, 40}},
};

TEST(FlangeWahWahTest, PresetsAreListedAndRoundTrip) {
  auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
  ASSERT_NE(document, nullptr);
  const tsyhost::PresetOutcome outcome = tsytest::ListPresets(FlangeProc, *document);
  EXPECT_EQ(outcome.effectName, "Flange");
  EXPECT_EQ(outcome.format, "%d %d %d %d %d %d %d");
  EXPECT_EQ(outcome.dialogId, 18u);
  // Must stop the test on a mismatch, since the loop below indexes the listed presets by the
  // expected count. That loop starts at 1 because row 0 is the nameless one.
  ASSERT_EQ(outcome.builtinPresets.size(), std::size(kPresets));
  for (size_t i = 1; i < std::size(kPresets); ++i) EXPECT_EQ(outcome.builtinPresets[i], kPresets[i].name);

  tsytest::ExpectPresetsRoundTripTheDialog(FlangeProc, *document, std::size(kPresets),
                                           [](size_t i) { return Words(kPresets[i].values); });
}

// The centre frequency and resonance controls are enabled only for the
// phaser and wah-wah; a click on a mode button reads and shows it at once.
TEST(FlangeWahWahTest, DialogEnablesTheFilterControlsByMode) {
  auto document = MakeDocument(tsytest::Ramp(300, 2), 2, 8000);
  ASSERT_NE(document, nullptr);
  // The block the dialog writes to while it is open. The probe watches its mode to see that a
  // click was taken over at once, without a separate request for the parameters.
  Params live = kPresets[0].values;
  const int filterControls[] = {204, 104, 1000, 105, 106, 107};
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *document, &live, [&](HWND dialog) {
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &live), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1001), BST_CHECKED);
    for (int id : filterControls) EXPECT_FALSE(tsytest::Enabled(dialog, id)) << id;

    // Click sends just the command message and does not press the button, so the radio state has
    // to be set first for the dialog to read the new mode.
    CheckRadioButton(dialog, 1001, 1003, 1003);
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 1003), 1);
    EXPECT_EQ(live.mode, 2);
    for (int id : filterControls) EXPECT_TRUE(tsytest::Enabled(dialog, id)) << id;
    CheckRadioButton(dialog, 1001, 1003, 1002);
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 1002), 1);
    EXPECT_EQ(live.mode, 1);
    for (int id : filterControls) EXPECT_TRUE(tsytest::Enabled(dialog, id)) << id;
    CheckRadioButton(dialog, 1001, 1003, 1001);
    EXPECT_EQ(tsytest::Click(kDialog, dialog, 1001), 1);
    EXPECT_EQ(live.mode, 0);
    for (int id : filterControls) EXPECT_FALSE(tsytest::Enabled(dialog, id)) << id;
  }));
}

TEST(FlangeWahWahTest, DialogShowsReadsAndScrolls) {
  const tsyhost::Locale saved = tsyhost::GetLocale();
  // The expected texts "12.3" and "2,500" depend on the separators, so they are fixed here and the
  // previous locale is put back at the end.
  tsyhost::SetLocale({'.', ',', ';'});
  auto document = MakeDocument(tsytest::Ramp(300, 2), 2, 8000);
  ASSERT_NE(document, nullptr);
  Params live = kPresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *document, &live, [&](HWND dialog) {
    // No field is zero, so a field the dialog failed to write into the zeroed block further down
    // would show up as a difference.
    Params shown = {123, 45, 120, -800, 2, 2500, 67};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &shown), 1);
    EXPECT_EQ(tsytest::Text(dialog, 200), "12.3");
    EXPECT_EQ(tsytest::Position(dialog, 100), 123);
    EXPECT_EQ(tsytest::Text(dialog, 201), "45 %");
    EXPECT_EQ(tsytest::Position(dialog, 101), 45);
    EXPECT_EQ(tsytest::Text(dialog, 106), "67 %");
    EXPECT_EQ(tsytest::Position(dialog, 105), 67);
    char level[128];
    EXPECT_EQ(tsytest::Text(dialog, 202), TsFormatdBPercent(level, 120, 2, 1, -800));
    EXPECT_EQ(tsytest::Text(dialog, 203), TsFormatdBPercent(level, -800, 2, 1, -800));
    EXPECT_EQ(tsytest::Position(dialog, 102), 120);
    EXPECT_EQ(tsytest::Position(dialog, 103), -800);
    EXPECT_EQ(tsytest::Text(dialog, 204), "2,500");
    EXPECT_EQ(tsytest::Position(dialog, 104), 2500);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1003), BST_CHECKED);

    Params read = {};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(Words(read), Words(shown));
    // Typed values outside the range come back at its ends: 6000 Hz as 5000, and 0.05 Hz, half the
    // smallest unit, as 1, which is 0.1 Hz.
    SetDlgItemText(dialog, 204, "6000");
    SetDlgItemText(dialog, 200, "0.05");
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.centerFrequency, 5000);
    EXPECT_EQ(read.rate, 1);

    struct Range {
      int id;
      int32_t min;
      int32_t max;
    };
    // Sets each control 1000 beyond both ends and expects it to stop at the limit. These limits
    // are the ones ValidateFlange enforces and have to change together with them.
    for (const Range& r : {Range{100, 1, 200}, Range{101, 1, 100}, Range{102, -800, 120}, Range{103, -800, 120},
                           Range{104, 100, 5000}, Range{105, 1, 100}}) {
      SCOPED_TRACE(r.id);
      SendDlgItemMessage(dialog, r.id, HCM_SETPOS, 1, r.min - 1000);
      EXPECT_EQ(tsytest::Position(dialog, r.id), r.min);
      SendDlgItemMessage(dialog, r.id, HCM_SETPOS, 1, r.max + 1000);
      EXPECT_EQ(tsytest::Position(dialog, r.id), r.max);
    }

    // Values far enough from their limits that a page step in either direction is not cut short,
    // for example a centre of 2500 with steps of 100.
    const Params middle = {100, 50, -400, -400, 1, 2500, 50};
    struct Step {
      int id;
      UINT message;
      // A pointer to the member lets one loop check six controls against the field that each of
      // them drives.
      int32_t Params::*field;
      int32_t page;
    };
    const Step steps[] = {
        {101, WM_HSCROLL, &Params::depth, 10},    {105, WM_HSCROLL, &Params::resonance, 10},
        {100, WM_VSCROLL, &Params::rate, 10},     {104, WM_VSCROLL, &Params::centerFrequency, 100},
        {102, WM_VSCROLL, &Params::wetLevel, 10}, {103, WM_VSCROLL, &Params::dryLevel, 10},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.id);
      for (const auto& [code, step] : {std::pair{SB_PAGEUP, s.page}, std::pair{SB_LINEDOWN, 1}}) {
        // Every scroll changes the live block, so it is reset and shown again before the next
        // code; otherwise the steps would add up.
        live = middle;
        EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &live), 1);
        EXPECT_EQ(tsytest::Scroll(kDialog, dialog, s.message, code, s.id), 1);
        // Checks the size of the move, not its direction.
        EXPECT_EQ(std::abs(live.*s.field - middle.*s.field), step);
      }
    }
  }));
  tsyhost::SetLocale(saved);
}

// The command on one channel of a stereo file: the other stays bit for bit.
TEST(FlangeWahWahTest, CommandOnOneChannel) {
  const std::vector<int16_t> input = modtest::Tones(5000, 2, 0.0091, 0.0517);
  for (const char* preset : {"Wah-wah 1", "Phaser 2", "Fast flange"}) {
    SCOPED_TRACE(preset);
    auto document = MakeDocument(input, 2, 22050);
    ASSERT_NE(document, nullptr);
    document->SetChannelSelect(1);
    document->Select(500, 4499);
    // Cleared first, so that the flags found afterwards were set by this command.
    document->sound()->resultFlags = 0;
    ASSERT_EQ(tsytest::RunCommand(FlangeProc, *document, tsytest::AcceptPreset(preset)), 0);
    EXPECT_EQ(document->sound()->resultFlags, tsytest::kRewriteFlags);
    const std::vector<int16_t> out = ReadAll(*document);
    bool changed = false;
    for (size_t i = 0; i < out.size(); ++i) {
      const size_t frame = i / 2;
      // Even indices are the left channel, which is not selected. On the right channel, frames 500
      // to 4499 may change, both ends included.
      if (i % 2 == 0 || frame < 500 || frame > 4499) {
        ASSERT_EQ(out[i], input[i]) << i;
      } else {
        // Single samples may well come out unchanged, so one difference anywhere in the range is
        // enough.
        changed = changed || out[i] != input[i];
      }
    }
    EXPECT_TRUE(changed);
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*document), input);
  }
}

// A preview in Phaser or Wah-Wah mode leaves the block as it was.
TEST(FlangeWahWahTest, PreviewLeavesTheBlock) {
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  // Rows 7, 12 and 1 are "Wah-wah 1", "Phaser 1" and "Fast flange", one per mode. The same
  // document serves for all three because a preview must leave the sound untouched.
  for (size_t row : {size_t{7}, size_t{12}, size_t{1}}) {
    tsyhost::PresetRequest request = tsytest::AcceptPreset(kPresets[row].name);
    // The request still selects the preset, but the dialog is captured rather than accepted. The
    // command then answers -1 although the preview itself succeeded with 1.
    request.action = tsyhost::PresetRequest::Action::Capture;
    request.preview = true;
    EXPECT_EQ(tsytest::RunCommand(FlangeProc, *document, request), -1);
    EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
    EXPECT_EQ(tsyhost::LastPresetOutcome().block, Words(kPresets[row].values));
    EXPECT_EQ(ReadAll(*document), input);
  }
}

TEST(FlangeWahWahTest, ValidationClamps) {
  struct Case {
    Params in;
    Params out;
  };
  // Values below the minimum, values above the maximum, and a block in range that must pass
  // unchanged.
  const Case cases[] = {
      {{0, 0, -801, -900, -1, 99, 0}, {1, 1, -800, -800, 0, 100, 1}},
      {{201, 101, 121, 500, 3, 5001, 101}, {200, 100, 120, 120, 2, 5000, 100}},
      {{50, 3, -400, -60, 0, 500, 50}, {50, 3, -400, -60, 0, 500, 50}},
  };
  for (const Case& c : cases) {
    Params p = c.in;
    // The answer is 1 even when values had to be clamped: out-of-range input is corrected in
    // place, not rejected.
    EXPECT_EQ(ValidateFlange(nullptr, &p), 1);
    EXPECT_EQ(p.rate, c.out.rate);
    EXPECT_EQ(p.depth, c.out.depth);
    EXPECT_EQ(p.wetLevel, c.out.wetLevel);
    EXPECT_EQ(p.dryLevel, c.out.dryLevel);
    EXPECT_EQ(p.mode, c.out.mode);
    EXPECT_EQ(p.centerFrequency, c.out.centerFrequency);
    EXPECT_EQ(p.resonance, c.out.resonance);
  }
}

}  // namespace
