// The resampling engine on sounds of the host stand-in: lengths, values,
// alignment, the list-fix record, undo, cancels, the FIR pass and the
// anti-alias filter's physical effect.
#include "effects/pitch/resampling_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using tsyhost::Document;

std::unique_ptr<Document> MakeSound(uint32_t rate, uint32_t channels, const std::vector<int16_t>& samples) {
  return tsytest::MakeDocument(samples, channels, rate);
}

std::vector<int16_t> Samples(Document& doc) { return tsytest::ReadAll(doc); }

// A ramp-like signal whose neighbours differ by odd amounts, so that
// midpoints fall on halves.
std::vector<int16_t> Pattern(uint32_t samples) {
  std::vector<int16_t> v(samples);
  for (uint32_t n = 0; n < samples; ++n) v[n] = static_cast<int16_t>(static_cast<int32_t>((n * 37) % 2001) - 1000);
  return v;
}

std::vector<int16_t> Tone(uint32_t rate, double frequency, double amplitude, uint32_t frames) {
  std::vector<int16_t> v(frames);
  for (uint32_t n = 0; n < frames; ++n) {
    v[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * n / rate)));
  }
  return v;
}

// Linear interpolation at source position p of one channel, rounded with
// halves away from zero, as the conversion stores it.
int16_t Interpolated(const std::vector<int16_t>& x, uint32_t channels, uint32_t channel, double p) {
  const auto i = static_cast<size_t>(p);
  const double a = x[i * channels + channel];
  const double b = (p > static_cast<double>(i)) ? x[(i + 1) * channels + channel] : a;
  return static_cast<int16_t>(std::round(a + (p - i) * (b - a)));
}

// Amplitude of the component at frequency in samples [first, last), with a
// Hann window.
double AmplitudeAt(const std::vector<int16_t>& x, uint32_t rate, double frequency, size_t first, size_t last) {
  std::complex<double> sum = 0.0;
  double weights = 0.0;
  const size_t n = last - first;
  for (size_t k = 0; k < n; ++k) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * k / (n - 1));
    sum += w * static_cast<double>(x[first + k]) * std::polar(1.0, -2.0 * M_PI * frequency * k / rate);
    weights += w;
  }
  return 2.0 * std::abs(sum) / weights;
}

double Rms(const std::vector<int16_t>& x, size_t first, size_t last) {
  double sum = 0.0;
  for (size_t k = first; k < last; ++k) sum += static_cast<double>(x[k]) * x[k];
  return std::sqrt(sum / static_cast<double>(last - first));
}

// Frequency from the rising zero crossings, interpolated between samples.
double ZeroCrossingFrequency(const std::vector<int16_t>& x, uint32_t rate, size_t first, size_t last) {
  double firstCrossing = -1.0;
  double lastCrossing = 0.0;
  int32_t crossings = 0;
  for (size_t k = first; k + 1 < last; ++k) {
    if (x[k] < 0 && x[k + 1] >= 0) {
      const double t = k + static_cast<double>(-x[k]) / (x[k + 1] - x[k]);
      if (firstCrossing < 0.0) {
        firstCrossing = t;
      } else {
        ++crossings;
        lastCrossing = t;
      }
    }
  }
  return crossings * rate / (lastCrossing - firstCrossing);
}

class ResamplingEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tsyhost::CancelAfterUpdates(0);
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
    tsyhost::SetMessageSink([this](const std::string& text, uint32_t) { messages_.push_back(text); });
    ModuleListFix = kUntouched;
  }
  void TearDown() override {
    tsyhost::CancelAfterUpdates(0);
    tsyhost::SetMessageSink(nullptr);
  }

  static int32_t Run(Document& doc, uint32_t newRate, uint32_t start, uint32_t length, bool antiAlias = false,
                     bool rateOnly = false) {
    const ResampleParams params{newRate, antiAlias ? 1 : 0, rateOnly ? 1 : 0};
    ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
    const int32_t result = ResampleRange(doc.sound(), &params, start, length, "Resample");
    ProgressUnprepare(&ModuleProgress);
    return result;
  }

  static constexpr ListFixRecord kUntouched = {77, 77, 77, 77, 77.0, 77};
  std::vector<std::string> messages_;
};

TEST_F(ResamplingEngineTest, SameRateDoesNothing) {
  const std::vector<int16_t> input = Pattern(500);
  for (bool rateOnly : {false, true}) {
    auto doc = MakeSound(44100, 1, input);
    EXPECT_EQ(Run(*doc, 44100, 0, 500, true, rateOnly), 0);
    EXPECT_EQ(doc->sampleRate(), 44100u);
    EXPECT_EQ(Samples(*doc), input);
    EXPECT_EQ(doc->UndoCount(), 0u);
  }
  EXPECT_EQ(ModuleListFix.mode, 77);
}

TEST_F(ResamplingEngineTest, RateOnlyRelabelsAndUndoes) {
  const std::vector<int16_t> input = Pattern(2 * 300);
  auto doc = MakeSound(44100, 2, input);
  ASSERT_EQ(Run(*doc, 22050, 0, 300, true, true), 0);
  EXPECT_EQ(doc->sampleRate(), 22050u);
  EXPECT_EQ(doc->length(), 300u);
  EXPECT_EQ(Samples(*doc), input);
  EXPECT_EQ(ModuleListFix.mode, 77);
  ASSERT_EQ(doc->UndoCount(), 1u);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(doc->sampleRate(), 44100u);
  EXPECT_EQ(Samples(*doc), input);
}

// Doubling: A = trunc((2 - 1) x 1000). Output frame k of the range comes
// from source position (k - 1) / 2; frame 0 would come from -1/2 and takes
// the range's first frame.
TEST_F(ResamplingEngineTest, DoublingAddsTheRangeLength) {
  const std::vector<int16_t> input = Pattern(1500);
  auto doc = MakeSound(22050, 1, input);
  ASSERT_EQ(Run(*doc, 44100, 200, 1000), 0);
  ASSERT_EQ(doc->length(), 2500u);
  EXPECT_EQ(doc->sampleRate(), 22050u);
  const std::vector<int16_t> out = Samples(*doc);
  for (uint32_t f = 0; f < 200; ++f) ASSERT_EQ(out[f], input[f]) << f;
  for (uint32_t f = 1200; f < 1500; ++f) ASSERT_EQ(out[f + 1000], input[f]) << f;
  const std::vector<int16_t> range(input.begin() + 200, input.begin() + 1200);
  EXPECT_EQ(out[200], input[200]);
  for (uint32_t k = 1; k < 2000; ++k) ASSERT_EQ(out[200 + k], Interpolated(range, 1, 0, (k - 1) / 2.0)) << k;

  EXPECT_EQ(ModuleListFix.mode, 2);
  EXPECT_EQ(ModuleListFix.start, 200u);
  EXPECT_EQ(ModuleListFix.count, 1000u);
  EXPECT_EQ(ModuleListFix.shift, 1000);
  EXPECT_DOUBLE_EQ(ModuleListFix.ratio, 2.0);

  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(doc->sampleRate(), 22050u);
  EXPECT_EQ(Samples(*doc), input);
}

// 44,100 to 48,000 Hz, stereo: step r = 0.91875, A = trunc(0.088435 L).
// Output frame k (from the range's start) has source position
// (L - 1) - (L + A - 1 - k) r; where that lies before the range the frame
// repeats the range's first frame.
TEST_F(ResamplingEngineTest, GrowingIsAlignedAtTheEndAndPaddedAtTheStart) {
  // 0.088435 x 690 = 61.02: the truncation leaves the output one step
  // short of the range's first frame.
  const uint32_t total = 900;
  const uint32_t start = 100;
  const uint32_t length = 690;
  const std::vector<int16_t> input = Pattern(2 * total);
  auto doc = MakeSound(44100, 2, input);
  ASSERT_EQ(Run(*doc, 48000, start, length), 0);
  const uint32_t added = static_cast<uint32_t>((48000.0 / 44100.0 - 1.0) * length);
  ASSERT_EQ(added, 61u);
  ASSERT_EQ(doc->length(), total + added);
  const std::vector<int16_t> out = Samples(*doc);
  const std::vector<int16_t> range(input.begin() + 2 * start, input.begin() + 2 * (start + length));
  const double r = 44100.0 / 48000.0;
  uint32_t padded = 0;
  for (uint32_t k = 0; k < length + added; ++k) {
    const double p = (length - 1.0) - (length + added - 1.0 - k) * r;
    for (uint32_t ch = 0; ch < 2; ++ch) {
      const int16_t expected = p < 0.0 ? range[ch] : Interpolated(range, 2, ch, p);
      ASSERT_EQ(out[2 * (start + k) + ch], expected) << k << " " << ch;
    }
    if (p < 0.0) ++padded;
  }
  EXPECT_GT(padded, 0u);
  for (uint32_t f = start + length; f < total; ++f) {
    ASSERT_EQ(out[2 * (f + added)], input[2 * f]);
    ASSERT_EQ(out[2 * (f + added) + 1], input[2 * f + 1]);
  }
  EXPECT_EQ(ModuleListFix.shift, static_cast<int32_t>(added));
  EXPECT_DOUBLE_EQ(ModuleListFix.ratio, static_cast<double>(length + added) / length);

  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), input);
}

// A range that ends at the sound's last frame: the frame after it does not
// exist and must not matter.
TEST_F(ResamplingEngineTest, GrowingTheWholeSound) {
  const std::vector<int16_t> input = Pattern(300);
  auto doc = MakeSound(8000, 1, input);
  ASSERT_EQ(Run(*doc, 24000, 0, 300), 0);
  ASSERT_EQ(doc->length(), 900u);
  const std::vector<int16_t> out = Samples(*doc);
  // r = 1/3: output k from position (k - 2) / 3; frames 0 and 1 padded.
  EXPECT_EQ(out[0], input[0]);
  EXPECT_EQ(out[1], input[0]);
  for (uint32_t k = 2; k < 900; ++k) ASSERT_EQ(out[k], Interpolated(input, 1, 0, (k - 2) / 3.0)) << k;
  EXPECT_EQ(out[899], input[299]);
}

// Halving keeps source positions 0, 2, 4, ... below L - 2: ceil((L - 2) / 2)
// frames, and none for one or two frames.
TEST_F(ResamplingEngineTest, HalvingLengths) {
  struct Case {
    uint32_t length, kept;
  };
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{6, 2}, Case{1000, 499}}) {
    const uint32_t before = 10;
    const uint32_t after = 7;
    const std::vector<int16_t> input = Pattern(before + c.length + after);
    auto doc = MakeSound(44100, 1, input);
    ModuleListFix = kUntouched;
    ASSERT_EQ(Run(*doc, 22050, before, c.length), 0) << c.length;
    ASSERT_EQ(doc->length(), before + c.kept + after) << c.length;
    const std::vector<int16_t> out = Samples(*doc);
    for (uint32_t f = 0; f < before; ++f) ASSERT_EQ(out[f], input[f]);
    for (uint32_t k = 0; k < c.kept; ++k) ASSERT_EQ(out[before + k], input[before + 2 * k]) << c.length << " " << k;
    for (uint32_t f = 0; f < after; ++f) ASSERT_EQ(out[before + c.kept + f], input[before + c.length + f]);
    EXPECT_EQ(ModuleListFix.mode, 2);
    EXPECT_EQ(ModuleListFix.start, before);
    EXPECT_EQ(ModuleListFix.count, c.length);
    EXPECT_EQ(ModuleListFix.shift, static_cast<int32_t>(c.length - c.kept));
    EXPECT_DOUBLE_EQ(ModuleListFix.ratio, static_cast<double>(c.kept) / c.length);
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(Samples(*doc), input) << c.length;
    EXPECT_EQ(doc->sampleRate(), 44100u);
  }
}

// 48,000 to 44,100 Hz: output k from source position k x 1.088435 while
// that lies below L - 2.
TEST_F(ResamplingEngineTest, ShrinkingIsAlignedAtTheStart) {
  const uint32_t length = 500;
  const std::vector<int16_t> input = Pattern(2 * (length + 20));
  auto doc = MakeSound(48000, 2, input);
  ASSERT_EQ(Run(*doc, 44100, 20, length), 0);
  const double r = 48000.0 / 44100.0;
  uint32_t kept = 0;
  while (kept * r < length - 2.0) ++kept;
  ASSERT_EQ(doc->length(), 20 + kept);
  const std::vector<int16_t> out = Samples(*doc);
  const std::vector<int16_t> range(input.begin() + 40, input.end());
  for (uint32_t k = 0; k < kept; ++k) {
    for (uint32_t ch = 0; ch < 2; ++ch) ASSERT_EQ(out[2 * (20 + k) + ch], Interpolated(range, 2, ch, k * r)) << k;
  }
}

TEST_F(ResamplingEngineTest, ConversionRoundsHalvesAwayFromZeroAndLimits) {
  struct Case {
    double value;
    int16_t stored;
  };
  const Case cases[] = {{0.0, 0},           {0.49, 0},        {0.5, 1},     {1.5, 2},           {2.5, 3},
                        {-0.49, 0},         {-0.5, -1},       {-1.5, -2},   {-2.5, -3},         {32766.5, 32767},
                        {32767.4, 32767},   {32767.6, 32767}, {1e9, 32767}, {-32767.5, -32768}, {-32768.4, -32768},
                        {-32768.6, -32768}, {-1e9, -32768}};
  for (const Case& c : cases) EXPECT_EQ(ToSample16(c.value), c.stored) << c.value;
  EXPECT_EQ(ToSample16(std::nan("")), 0);
}

TEST_F(ResamplingEngineTest, NoListFixWhenTheHostAsksForNone) {
  auto doc = MakeSound(44100, 1, Pattern(400));
  doc->sound()->flags = 0x80;
  ASSERT_EQ(Run(*doc, 22050, 0, 400), 0);
  EXPECT_EQ(doc->length(), 199u);
  EXPECT_EQ(ModuleListFix.mode, 77);
  doc->sound()->sampleRate = 22050;
  ASSERT_EQ(Run(*doc, 44100, 0, 199), 0);
  EXPECT_EQ(doc->length(), 398u);
  EXPECT_EQ(ModuleListFix.mode, 77);
}

TEST_F(ResamplingEngineTest, UndoCancelledChangesNothing) {
  const std::vector<int16_t> input = Pattern(400);
  for (uint32_t rate : {22050u, 88200u}) {
    for (bool rateOnly : {false, true}) {
      auto doc = MakeSound(44100, 1, input);
      EXPECT_EQ(Samples(*doc), input);
      tsytest::ExpectDeclinedUndoChangesNothing(
          *doc, [&] { return Run(*doc, rate, 0, 400, false, rateOnly); }, 2);
      EXPECT_EQ(doc->sampleRate(), 44100u);
    }
  }
  EXPECT_EQ(ModuleListFix.mode, 77);
}

TEST_F(ResamplingEngineTest, GoesOnWithoutUndoWhenDeclined) {
  auto doc = MakeSound(44100, 1, Pattern(400));
  doc->SetUndoAnswers(1, 0);
  EXPECT_EQ(Run(*doc, 22050, 0, 400), 0);
  EXPECT_EQ(doc->length(), 199u);
  doc->sound()->sampleRate = 22050;
  EXPECT_EQ(Run(*doc, 44100, 0, 199), 0);
  EXPECT_EQ(doc->length(), 398u);
  EXPECT_EQ(doc->UndoCount(), 0u);
}

// The conversion reports at its first output frame and every 1001 (2001
// when growing) after it; a cancel leaves whole stretches between reports
// written, which the undo gives back.
TEST_F(ResamplingEngineTest, CancelInTheConversionAnswersOne) {
  {
    const std::vector<int16_t> input = Pattern(20000);
    auto doc = MakeSound(44100, 1, input);
    // One report goes to saving the undo data, the next two to the
    // conversion.
    EXPECT_EQ(tsytest::RunCancelledAfter(3, [&] { return Run(*doc, 22050, 0, 20000); }), 1);
    // Nothing was cut: output frame k holds x[2k] up to a report, then the
    // frames are as they were.
    ASSERT_EQ(doc->length(), 20000u);
    const std::vector<int16_t> out = Samples(*doc);
    uint32_t written = 1;
    while (written < 20000 && out[written] == input[2 * written]) ++written;
    EXPECT_EQ(written % 1001, 0u);
    EXPECT_GE(written, 1001u);
    for (uint32_t f = written; f < 20000; ++f) ASSERT_EQ(out[f], input[f]) << f;
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(Samples(*doc), input);
  }
  {
    // Long enough that the reports of the undo data and of the insert are
    // behind the 150th.
    const std::vector<int16_t> input = Pattern(200000);
    auto doc = MakeSound(22050, 1, input);
    EXPECT_EQ(tsytest::RunCancelledAfter(150, [&] { return Run(*doc, 44100, 0, 200000); }), 1);
    ASSERT_EQ(doc->length(), 400000u);
    const std::vector<int16_t> out = Samples(*doc);
    // The last frames, from the end backwards, come from (k - 1) / 2.
    uint32_t written = 0;
    while (written < 400000 && out[399999 - written] == Interpolated(input, 1, 0, (399998.0 - written) / 2.0)) {
      ++written;
    }
    EXPECT_GE(written, 2001u);
    EXPECT_LT(written, 400000u);
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(Samples(*doc), input);
    EXPECT_EQ(doc->sampleRate(), 22050u);
  }
}

// y[t] = sum c[m] x[t - 1 - m], with frames before the range as 0; the
// channels are filtered apart.
TEST_F(ResamplingEngineTest, FirIsCausalAndDelayedByOneFrame) {
  std::vector<int16_t> input(2 * 20, 20000);
  for (uint32_t f = 5; f < 20; ++f) input[2 * f] = input[2 * f + 1] = 0;
  input[2 * 8] = 10001;        // left impulse
  input[2 * 10 + 1] = -10001;  // right impulse
  auto doc = MakeSound(44100, 2, input);
  const double c[3] = {0.5, 0.25, 0.125};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  ASSERT_EQ(ApplyFir(doc->sound(), c, 3, 5, 12, "Anti-Alias Filtering"), 0);
  ProgressUnprepare(&ModuleProgress);
  const std::vector<int16_t> out = Samples(*doc);
  std::vector<int16_t> expected = input;
  for (uint32_t f = 5; f < 17; ++f) expected[2 * f] = expected[2 * f + 1] = 0;
  expected[2 * 9] = 5001;  // 5000.5 away from zero
  expected[2 * 10] = 2500;
  expected[2 * 11] = 1250;  // 1250.125
  expected[2 * 11 + 1] = -5001;
  expected[2 * 12 + 1] = -2500;
  expected[2 * 13 + 1] = -1250;
  EXPECT_EQ(out, expected);
}

TEST_F(ResamplingEngineTest, FilterAttenuatesAliasesWhenShrinking) {
  const std::vector<int16_t> input = Tone(44100, 15000.0, 20000.0, 22050);
  const double inputRms = Rms(input, 0, input.size());

  auto filtered = MakeSound(44100, 1, input);
  ASSERT_EQ(Run(*filtered, 22050, 0, 22050, true), 0);
  const std::vector<int16_t> out = Samples(*filtered);
  ASSERT_EQ(out.size(), 11024u);
  // Past the filter's start-up, at least 55 dB down.
  EXPECT_LT(20.0 * std::log10(Rms(out, 100, out.size()) / inputRms), -55.0);

  auto plain = MakeSound(44100, 1, input);
  ASSERT_EQ(Run(*plain, 22050, 0, 22050, false), 0);
  const std::vector<int16_t> aliased = Samples(*plain);
  // 15,000 Hz folds to 22,050 - 15,000 = 7,050 Hz at nearly full size.
  EXPECT_NEAR(AmplitudeAt(aliased, 22050, 7050.0, 0, aliased.size()), 20000.0, 200.0);
}

// Linear interpolation from 22,050 to 44,100 Hz leaves an image of an
// 8,000 Hz tone at 14,050 Hz; the filter at the new rate removes it.
TEST_F(ResamplingEngineTest, FilterRemovesImagesWhenGrowing) {
  const std::vector<int16_t> input = Tone(22050, 8000.0, 20000.0, 11025);
  auto plain = MakeSound(22050, 1, input);
  ASSERT_EQ(Run(*plain, 44100, 0, 11025, false), 0);
  const std::vector<int16_t> imaged = Samples(*plain);
  ASSERT_EQ(imaged.size(), 22050u);
  EXPECT_GT(AmplitudeAt(imaged, 44100, 14050.0, 0, imaged.size()), 1000.0);

  auto filtered = MakeSound(22050, 1, input);
  ASSERT_EQ(Run(*filtered, 44100, 0, 11025, true), 0);
  EXPECT_EQ(filtered->sampleRate(), 22050u);
  const std::vector<int16_t> out = Samples(*filtered);
  const double tone = AmplitudeAt(out, 44100, 8000.0, 100, out.size());
  EXPECT_GT(tone, 0.5 * 20000.0);
  EXPECT_LT(20.0 * std::log10(AmplitudeAt(out, 44100, 14050.0, 100, out.size()) / 20000.0), -55.0);
}

// 44,100 to 48,000 Hz: no filter can be designed (see the design's tests),
// so the result is the unfiltered one.
TEST_F(ResamplingEngineTest, FailedDesignLeavesTheRangeUnfiltered) {
  const std::vector<int16_t> input = Tone(44100, 3000.0, 12000.0, 4000);
  auto plain = MakeSound(44100, 1, input);
  ASSERT_EQ(Run(*plain, 48000, 0, 4000, false), 0);
  auto filtered = MakeSound(44100, 1, input);
  ASSERT_EQ(Run(*filtered, 48000, 0, 4000, true), 0);
  EXPECT_EQ(Samples(*filtered), Samples(*plain));
  EXPECT_EQ(filtered->sampleRate(), 44100u);
}

TEST_F(ResamplingEngineTest, RoundTripKeepsTheFrequency) {
  const std::vector<int16_t> input = Tone(44100, 1000.0, 16000.0, 22050);
  auto doc = MakeSound(44100, 1, input);
  ASSERT_EQ(Run(*doc, 22050, 0, 22050, true), 0);
  doc->sound()->sampleRate = 22050;
  ASSERT_EQ(doc->length(), 11024u);
  EXPECT_NEAR(ZeroCrossingFrequency(Samples(*doc), 22050, 200, 10800), 1000.0, 1.0);
  ASSERT_EQ(Run(*doc, 44100, 0, 11024, true), 0);
  doc->sound()->sampleRate = 44100;
  ASSERT_EQ(doc->length(), 22048u);
  const std::vector<int16_t> out = Samples(*doc);
  EXPECT_NEAR(ZeroCrossingFrequency(out, 44100, 400, 21600), 1000.0, 1.0);
  EXPECT_GT(AmplitudeAt(out, 44100, 1000.0, 400, 21600), 0.9 * 16000.0);
}

}  // namespace

namespace {

// Noise from a fixed generator: every value, sign and size, so that the
// sums meet every rounding.
std::vector<int16_t> Noise(uint32_t samples, uint32_t seed) {
  std::vector<int16_t> v(samples);
  for (uint32_t n = 0; n < samples; ++n) {
    seed = seed * 1664525u + 1013904223u;
    v[n] = static_cast<int16_t>(seed >> 16);
  }
  return v;
}

// The FIR pass written plainly, frame by frame and channel by channel: the
// delay line h[m] = x[t - 1 - m] (0 before start), the sum of c[m] h[m] in
// four parts taking every fourth term (for symmetric coefficients, c[m]
// (h[m] + h[n - 1 - m]) over the first half, the middle term of an odd
// length into the second part), the parts added as (0 + 1) + (2 + 3), the
// value stored with halves away from zero and limited.
std::vector<int16_t> ReferenceFir(const std::vector<int16_t>& x, uint32_t channels, const std::vector<double>& c,
                                  uint32_t start, uint32_t count) {
  const auto n = static_cast<uint32_t>(c.size());
  bool symmetric = true;
  for (uint32_t m = 0; m < n; ++m) symmetric = symmetric && c[m] == c[n - 1 - m];
  std::vector<int16_t> y = x;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    for (uint32_t t = start; t < start + count; ++t) {
      auto h = [&](uint32_t m) -> double { return t >= start + 1 + m ? x[(t - 1 - m) * channels + ch] : 0.0; };
      double s[4] = {0.0, 0.0, 0.0, 0.0};
      const uint32_t terms = symmetric ? n / 2 : n;
      const uint32_t whole = terms / 4 * 4;
      for (uint32_t m = 0; m < terms; ++m) {
        const double term = symmetric ? c[m] * (h(m) + h(n - 1 - m)) : c[m] * h(m);
        s[m < whole ? m % 4 : 0] += term;
      }
      if (symmetric && n % 2 != 0) s[1] += c[n / 2] * h(n / 2);
      const double v = (s[0] + s[1]) + (s[2] + s[3]);
      const double r = v >= 0.0 ? std::min(v + 0.5, 32767.0) : std::max(v - 0.5, -32768.0);
      y[t * channels + ch] = static_cast<int16_t>(r);
    }
  }
  return y;
}

}  // namespace

// The pass runs in blocks through the sound's window, several frames per
// vector: over a range that crosses the window many times, from an offset
// start, with odd and even symmetric and with unsymmetric coefficients in
// mono and stereo, every output equals the plainly written sum.
TEST_F(ResamplingEngineTest, FirMatchesThePlainSumAcrossTheWindow) {
  struct Case {
    std::vector<double> c;
  };
  std::vector<Case> cases;
  for (uint32_t n : {3u, 4u, 5u, 8u, 9u, 29u, 30u, 200u}) {
    std::vector<double> c(n);
    for (uint32_t m = 0; m < n; ++m) {
      const double w = std::sin(M_PI * (m + 1) / (n + 1));
      c[m] = 0.37 * w * w / std::sqrt(n);
      c[n - 1 - m] = c[m];
    }
    cases.push_back({c});
    std::vector<double> skew = c;
    skew[0] += 0.01;  // no longer symmetric
    cases.push_back({skew});
  }
  constexpr uint32_t kFrames = 150001;
  for (uint32_t channels : {1u, 2u}) {
    const std::vector<int16_t> input = Noise(kFrames * channels, 7 + channels);
    for (const Case& k : cases) {
      auto doc = MakeSound(44100, channels, input);
      ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
      ASSERT_EQ(ApplyFir(doc->sound(), k.c.data(), static_cast<int32_t>(k.c.size()), 77, kFrames - 80,
                         "Anti-Alias Filtering"),
                0);
      ProgressUnprepare(&ModuleProgress);
      const std::vector<int16_t> expected = ReferenceFir(input, channels, k.c, 77, kFrames - 80);
      const std::vector<int16_t> out = Samples(*doc);
      ASSERT_EQ(out.size(), expected.size());
      size_t differ = 0;
      for (size_t i = 0; i < out.size(); ++i) differ += out[i] != expected[i];
      EXPECT_EQ(differ, 0u) << channels << " channels, " << k.c.size() << " taps";
    }
  }
}

// A cancel stops the pass at a report, every 1001 frames: the frames before
// it are filtered, the rest are as they were.
TEST_F(ResamplingEngineTest, FirCancelKeepsTheFramesBeforeTheReport) {
  const std::vector<int16_t> input = Noise(2 * 100000, 3);
  const std::vector<double> c = {0.25, 0.5, 0.25};
  auto doc = MakeSound(44100, 2, input);
  tsyhost::CancelAfterUpdates(40);
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  EXPECT_EQ(ApplyFir(doc->sound(), c.data(), 3, 10, 99990, "Anti-Alias Filtering"), 1);
  ProgressUnprepare(&ModuleProgress);
  tsyhost::CancelAfterUpdates(0);
  tsyhost::ClearCancel();
  const std::vector<int16_t> filtered = ReferenceFir(input, 2, c, 10, 99990);
  const std::vector<int16_t> out = Samples(*doc);
  uint32_t done = 10;
  while (done < 100000 && out[2 * done] == filtered[2 * done] && out[2 * done + 1] == filtered[2 * done + 1]) ++done;
  EXPECT_EQ((done - 10) % 1001, 0u);
  EXPECT_GT(done, 10u + 1001u);
  for (uint32_t f = done; f < 100000; ++f) {
    ASSERT_EQ(out[2 * f], input[2 * f]) << f;
    ASSERT_EQ(out[2 * f + 1], input[2 * f + 1]) << f;
  }
}

// Halving a long stereo range walks through both windows many times: frame
// k holds the interpolation at 2k of the input, for every k.
TEST_F(ResamplingEngineTest, ShrinkingALongRangeMatchesTheInterpolation) {
  for (uint32_t channels : {1u, 2u}) {
    constexpr uint32_t kFrames = 300001;
    const std::vector<int16_t> input = Noise(kFrames * channels, 11);
    auto doc = MakeSound(44100, channels, input);
    ASSERT_EQ(Run(*doc, 29400, 0, kFrames), 0);  // step 1.5: every other frame lands halfway
    const std::vector<int16_t> out = Samples(*doc);
    const uint32_t kept = static_cast<uint32_t>(out.size() / channels);
    ASSERT_EQ(kept, static_cast<uint32_t>(std::ceil((kFrames - 2) / 1.5)));
    size_t differ = 0;
    for (uint32_t k = 0; k < kept; ++k) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        differ += out[k * channels + ch] != Interpolated(input, channels, ch, 1.5 * k);
      }
    }
    EXPECT_EQ(differ, 0u) << channels;
  }
}

namespace {

// A value stored as a 16-bit sample, written out: halves away from zero,
// limited to the 16-bit range.
int16_t Stored(double v) {
  const double r = v >= 0.0 ? std::min(v + 0.5, 32767.0) : std::max(v - 0.5, -32768.0);
  return static_cast<int16_t>(r);
}

// The conversion written plainly, frame by frame, from the input as it was
// (channels interleaved): the whole sound after the run. Shrinking: frame
// start + j from p = start + j r while p < start + length - 2, then the
// frames after the range. Growing: frame end + added - 1 - j from p = end
// - 1 - j r (the frame after the range with weight zero) while the output
// frame is not below start and p not below start; the frames left at the
// range's start repeat its first frame.
std::vector<int16_t> ReferenceConversion(const std::vector<int16_t>& x, uint32_t channels, uint32_t oldRate,
                                         uint32_t newRate, uint32_t start, uint32_t length) {
  const double r = static_cast<double>(oldRate) / newRate;
  const uint32_t frames = static_cast<uint32_t>(x.size() / channels);
  const uint32_t end = start + length;
  auto at = [&](int64_t frame, uint32_t ch) -> double { return x[frame * channels + ch]; };
  std::vector<int16_t> y(x.begin(), x.begin() + static_cast<ptrdiff_t>(start) * channels);
  if (oldRate > newRate) {
    for (uint32_t j = 0;; ++j) {
      const double p = static_cast<double>(start) + j * r;
      if (!(p < static_cast<double>(start) + length - 2.0)) break;
      const auto i = static_cast<int64_t>(p);
      for (uint32_t ch = 0; ch < channels; ++ch) y.push_back(Stored(at(i, ch) + (p - i) * (at(i + 1, ch) - at(i, ch))));
    }
  } else {
    const auto added = static_cast<uint32_t>((static_cast<double>(newRate) / oldRate - 1.0) * length);
    std::vector<int16_t> range(static_cast<size_t>(length + added) * channels);
    int64_t k = length + added - 1;  // frame of the grown range
    for (uint32_t j = 0; k >= 0; ++j, --k) {
      const double p = static_cast<double>(end) - 1.0 - j * r;
      if (p < start) break;
      const auto i = static_cast<int64_t>(p);
      for (uint32_t ch = 0; ch < channels; ++ch) {
        const double high = i + 1 < end ? at(i + 1, ch) : at(i, ch);
        range[k * channels + ch] = Stored(at(i, ch) + (p - i) * (high - at(i, ch)));
      }
    }
    for (; k >= 0; --k) {
      for (uint32_t ch = 0; ch < channels; ++ch) range[k * channels + ch] = static_cast<int16_t>(at(start, ch));
    }
    y.insert(y.end(), range.begin(), range.end());
  }
  y.insert(y.end(), x.begin() + static_cast<ptrdiff_t>(end) * channels,
           x.begin() + static_cast<ptrdiff_t>(frames) * channels);
  return y;
}

// Noise with stretches that swing between the extremes, so that the
// interpolation meets halves next to -32768 and 32767.
std::vector<int16_t> NoiseWithExtremes(uint32_t samples, uint32_t seed) {
  std::vector<int16_t> v = Noise(samples, seed);
  const int16_t extremes[] = {32767, 32766, -32768, -32767, 32767, -32768, 1, 0, -1, -2};
  for (uint32_t n = 0; n < samples; ++n) {
    if ((n / 5000) % 3 == 1) v[n] = extremes[(n + n / 7) % 10];
  }
  return v;
}

struct ConversionCase {
  uint32_t oldRate, newRate;
};

const ConversionCase kConversionCases[] = {
    {44100, 22050}, {44100, 32000}, {44100, 29400}, {48000, 44100}, {44100, 8000},
    {22050, 44100}, {44100, 48000}, {8000, 44100},  {32000, 44100},
};

}  // namespace

// Both directions through many window moves, from a range that neither
// starts at 0 nor ends at the sound's end, of an odd length and of an even
// one (where the shrinking steps of 1.5 and 2 land exactly on the range's
// last position but one, which is not converted), in mono and stereo:
// every frame of the sound equals the plainly written conversion.
TEST_F(ResamplingEngineTest, ConversionMatchesThePlainWalk) {
  constexpr uint32_t kFrames = 200003;
  constexpr uint32_t kStart = 12345;
  for (uint32_t kLength : {180001u, 180002u})
    for (uint32_t channels : {1u, 2u}) {
      const std::vector<int16_t> input = NoiseWithExtremes(kFrames * channels, 5 + channels);
      for (const ConversionCase& c : kConversionCases) {
        auto doc = MakeSound(c.oldRate, channels, input);
        ASSERT_EQ(Run(*doc, c.newRate, kStart, kLength), 0);
        const std::vector<int16_t> expected =
            ReferenceConversion(input, channels, c.oldRate, c.newRate, kStart, kLength);
        const std::vector<int16_t> out = Samples(*doc);
        ASSERT_EQ(out.size(), expected.size()) << c.oldRate << " to " << c.newRate;
        size_t differ = 0;
        for (size_t i = 0; i < out.size(); ++i) differ += out[i] != expected[i];
        EXPECT_EQ(differ, 0u) << channels << " channels, " << c.oldRate << " to " << c.newRate << ", " << kLength;
      }
    }
}

// A cancel at one of the conversion's reports: the frames before it (from
// the start when shrinking, from the end when growing) are those of the
// plain walk, a whole number of report intervals of them, and the others
// are as they were.
TEST_F(ResamplingEngineTest, CancelledConversionKeepsTheFramesBeforeTheReport) {
  constexpr uint32_t kFrames = 120001;
  constexpr uint32_t kStart = 777;
  constexpr uint32_t kLength = 110001;
  const std::vector<int16_t> input = NoiseWithExtremes(2 * kFrames, 9);
  for (const ConversionCase& c : {ConversionCase{44100, 32000}, ConversionCase{44100, 48000}}) {
    const bool growing = c.newRate > c.oldRate;
    const std::vector<int16_t> converted = ReferenceConversion(input, 2, c.oldRate, c.newRate, kStart, kLength);
    for (uint32_t updates : {20u, 37u}) {
      auto doc = MakeSound(c.oldRate, 2, input);
      const uint32_t before = doc->length();
      EXPECT_EQ(tsytest::RunCancelledAfter(updates, [&] { return Run(*doc, c.newRate, kStart, kLength); }), 1);
      const std::vector<int16_t> out = Samples(*doc);
      const auto frames = static_cast<uint32_t>(out.size() / 2);
      auto same = [&](uint32_t f, const std::vector<int16_t>& v, uint32_t g) {
        return out[2 * f] == v[2 * g] && out[2 * f + 1] == v[2 * g + 1];
      };
      uint32_t written = 0;
      if (growing) {
        // The range has grown in place; its frames come from the end.
        const uint32_t last = frames - (kFrames - kStart - kLength) - 1;
        while (written < last - kStart && same(last - written, converted, last - written)) ++written;
        EXPECT_EQ(written % 2001, 0u) << updates;
        for (uint32_t f = 0; f < kStart; ++f) ASSERT_TRUE(same(f, input, f)) << f;
      } else {
        ASSERT_EQ(frames, before);  // nothing was cut
        while (written < kLength && same(kStart + written, converted, kStart + written)) ++written;
        EXPECT_EQ(written % 1001, 0u) << updates;
        for (uint32_t f = kStart + written; f < frames; ++f) ASSERT_TRUE(same(f, input, f)) << f;
      }
      EXPECT_GE(written, 1001u) << updates;
      // The cancel came before the walk's end.
      EXPECT_LT(written, converted.size() / 2 - (kFrames - kLength)) << updates;
      std::string error;
      ASSERT_TRUE(doc->Undo(&error)) << error;
      EXPECT_EQ(Samples(*doc), input);
    }
  }
}

// Coefficients whose sums leave the 16-bit range and land on halves: the
// stored values are limited and rounded exactly as the plain sum's.
TEST_F(ResamplingEngineTest, FirLimitsAndRoundsAsThePlainSum) {
  const std::vector<std::vector<double>> cases = {
      {0.5, 1.5, 0.5},
      {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
      {0.25, 0.75, 1.25, 1.25, 0.75, 0.25},
      std::vector<double>(29, 0.125),
      {0.5, 1.5, 0.25},  // not symmetric
  };
  constexpr uint32_t kFrames = 30011;
  for (uint32_t channels : {1u, 2u}) {
    const std::vector<int16_t> input = NoiseWithExtremes(kFrames * channels, 21 + channels);
    for (const std::vector<double>& c : cases) {
      auto doc = MakeSound(44100, channels, input);
      ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
      ASSERT_EQ(
          ApplyFir(doc->sound(), c.data(), static_cast<int32_t>(c.size()), 3, kFrames - 8, "Anti-Alias Filtering"), 0);
      ProgressUnprepare(&ModuleProgress);
      const std::vector<int16_t> expected = ReferenceFir(input, channels, c, 3, kFrames - 8);
      const std::vector<int16_t> out = Samples(*doc);
      size_t differ = 0;
      size_t limited = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        differ += out[i] != expected[i];
        limited += expected[i] == 32767 || expected[i] == -32768;
      }
      EXPECT_EQ(differ, 0u) << channels << " channels, " << c.size() << " taps";
      EXPECT_GT(limited, 100u);
    }
  }
}
