// The spectral pitch engine: steady tones shifted with the length kept, the
// peak restored, silence, one channel of two, cancelling, and undo through
// Pitch Shift's spectral modes.
#include "effects/pitch/spectral_pitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "effects/pitch/pitch_shift/pitch_shift.h"
#include "frame/host/tsykrn32.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"
#include "tests/support/sample_difference.h"

namespace {

using tsytest::MakeDocument;
using tsytest::ReadAll;

std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, uint32_t rate, double hz, double amplitude) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      v[f * channels + c] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * f / rate)));
    }
  }
  return v;
}

// From the rising zero crossings of one channel over frames [first, last).
double MeasureFrequency(const std::vector<int16_t>& v, uint32_t channels, uint32_t channel, size_t first, size_t last,
                        uint32_t rate) {
  double firstCrossing = -1.0, lastCrossing = -1.0;
  int crossings = 0;
  for (size_t f = first + 1; f < last; ++f) {
    const double a = v[(f - 1) * channels + channel], b = v[f * channels + channel];
    if (a < 0.0 && b >= 0.0) {
      const double at = static_cast<double>(f - 1) + (-a) / (b - a);
      if (firstCrossing < 0.0) firstCrossing = at;
      lastCrossing = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(rate) / (lastCrossing - firstCrossing);
}

int Peak(const std::vector<int16_t>& v, uint32_t channels, uint32_t channel) {
  int peak = 0;
  for (size_t i = channel; i < v.size(); i += channels) peak = std::max(peak, std::abs(static_cast<int>(v[i])));
  return peak;
}

// 1.05946309436^s, or 0.9438743126810656^-s, by multiplication.
double Factor(int semitones) {
  double f = 1.0;
  for (int i = 0; i < std::abs(semitones); ++i) f *= semitones > 0 ? 1.05946309436 : 0.9438743126810656;
  return f;
}

class SpectralPitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tsyhost::CancelAfterUpdates(0);
    tsyhost::SetPresetRequest(tsyhost::PresetRequest{});
  }
  void TearDown() override {
    tsyhost::CancelAfterUpdates(0);
    tsyhost::SetPresetRequest(tsyhost::PresetRequest{});
  }
};

constexpr SpectralParams kC01 = {512, 512, 128, 128, 1.0, 25};
constexpr SpectralParams kC02 = {128, 256, 64, 64, 1.0, 100};
constexpr SpectralParams kC01Fast = {1024, 1024, 128, 128, 1.0, 10};
constexpr SpectralParams kC02Fast = {256, 256, 64, 64, 1.0, 40};

// The plans of threads the engine is checked with: all on the calling
// thread first, then by the cores, each kind alone, two kinds, and the
// most of each.
constexpr SpectralThreads kThreadPlans[] = {{0, 0, 0}, kSpectralThreadsByCores, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                            {0, 2, 1}, {2, 1, 0}, {2, 0, 3}, {4, 2, 4}};

std::string PlanName(SpectralThreads threads) {
  return "analysers " + std::to_string(threads.analysers) + " trackers " + std::to_string(threads.trackers) +
         " banks " + std::to_string(threads.banks);
}

// A plain reading of the engine's steps for a mono sound processed whole,
// slow and step by step: the Hann window (times the sinc when it is longer
// than the transform, then scaled to a sum of 2); per frame of D samples
// the input shifted in with its end marker, the windowed frame folded onto
// N points, the host's transform, each bin's amplitude and frequency from
// its phase change, the oscillator bank adding I samples at P times each
// frequency, I samples shifted out (written once t + Nw / 2 + D is not
// negative, let go before that); then the rescale to the input peak.
//
// The fold starts at index t + Nw / 2 modulo N, not at t (the time of the
// frame's first sample): from t, when Nw = N the bins of one steady partial
// would seed their oscillators half a cycle apart, and at a factor of 1 a
// steady tone would cancel itself by some 40 dB, leaving the aliases that
// the bins two or more away from it estimate at its frequency +/- R / D.
std::vector<int16_t> ReferenceSpectral(const std::vector<int16_t>& x, const SpectralParams& sp, double rate) {
  const double twoPi = 6.28318530718;
  const double pi = 3.14159265356;
  const int n = sp.fftSize, nw = sp.windowSize, d = sp.analysisHop, hop = sp.synthesisHop;
  const int n2 = n / 2;
  const double factor = sp.pitchFactor;
  const int64_t count = static_cast<int64_t>(x.size());

  std::vector<double> window(nw);
  for (int i = 0; i < nw; ++i) window[i] = 0.5 - 0.5 * tsymath::Cos(twoPi * i / (nw - 1));
  if (nw > n) {
    for (int i = 0; i < nw; ++i) {
      const double at = i - (nw - 1) / 2.0;
      if (at != 0.0) window[i] = window[i] * (n * tsymath::Sin(pi * at / n) / (pi * at));
    }
  }
  double sum = 0.0;
  for (int i = 0; i < nw; ++i) sum = sum + window[i];
  for (int i = 0; i < nw; ++i) window[i] = window[i] * (2.0 / sum);

  std::vector<double> input(nw, 0.0), transform(n, 0.0), amplitude(n2 + 1, 0.0), frequency(n2 + 1, 0.0);
  std::vector<double> output(nw, 0.0), lastAmplitude(n + 1, 0.0), oscPhase(n + 1, 0.0), lastPhase(n2 + 1, 0.0);
  std::vector<float> table(8192);
  for (int i = 0; i < 8192; ++i) table[i] = static_cast<float>(n2 * tsymath::Cos(i * twoPi / 8192));
  const int oscillators = factor > 1.0 ? static_cast<int>(std::trunc(n2 / factor)) : n2;
  const double incrementScale = factor / rate * 8192;
  const double incrementLimit = rate * 0.5 - 1.0;
  void* fft = TsSig_PrepareFFT(0, n, 0);

  std::vector<int16_t> out = x;
  int inputPeak = 0, outputPeak = 0;
  int64_t inFrame = 0, outFrame = 0, t = -nw;
  int marker = -1;  // none
  bool exhausted = false;
  while (!exhausted) {
    t = t + d;
    if (marker < 0) marker = nw;
    for (int i = 0; i < nw - d; ++i) input[i] = input[i + d];
    for (int place = nw - d; marker == nw && place < nw; ++place) {
      if (inFrame < count) {
        input[place] = x[inFrame];
        inputPeak = std::max(inputPeak, std::abs(static_cast<int>(x[inFrame])));
      }
      inFrame = inFrame + 1;
      if (inFrame > count) marker = place;
    }
    if (marker < nw) {
      for (int place = marker; place < nw; ++place) input[place] = 0.0;
      marker = marker - d;
    }
    if (marker <= 0) exhausted = true;

    for (int i = 0; i < n; ++i) transform[i] = 0.0;
    int64_t at = t + nw / 2;
    while (at < 0) at = at + n;
    at = at % n;
    for (int i = 0; i < nw; ++i) {
      transform[at] = transform[at] + input[i] * window[i];
      at = at + 1 == n ? 0 : at + 1;
    }
    TsSig_FFT(fft, transform.data(), n, 1.0);

    for (int k = 0; k <= n2; ++k) {
      const double re = k == n2 ? transform[1] : transform[2 * k];
      const double im = k == 0 || k == n2 ? 0.0 : transform[2 * k + 1];
      amplitude[k] = tsymath::Hypot(re, im);
      double change = 0.0;
      if (amplitude[k] != 0.0) {
        const double phase = -tsymath::Atan2(im, re);
        change = phase - lastPhase[k];
        lastPhase[k] = phase;
        while (change > pi) change = change - twoPi;
        while (change < -pi) change = change + twoPi;
      }
      frequency[k] = change * rate / (d * twoPi) + k * rate / (2 * n2);
    }

    for (int k = 0; k < oscillators; ++k) {
      double level = amplitude[k];
      double increment = frequency[k] * incrementScale;
      if (increment > incrementLimit) {
        increment = incrementLimit;
        level = 0.0;
      }
      if (level < sp.threshold / 1000.0) level = 0.0;
      double a = lastAmplitude[k];
      const double step = (level - a) / hop;
      double position = oscPhase[k];
      if (position < 0.0) position = 0.0;
      if (position >= 8192.0) position = 8191.0;
      if (!(a == 0.0 && step == 0.0)) {
        for (int i = 0; i < hop; ++i) {
          const int index = std::clamp(static_cast<int>(std::trunc(position)), 0, 8191);
          output[i] = output[i] + a * table[index];
          position = position + increment;
          while (position >= 8192.0) position = position - 8192.0;
          while (position < 0.0) position = position + 8192.0;
          a = a + step;
        }
      }
      lastAmplitude[k] = level;
      oscPhase[k] = std::min(position, 8191.0);
    }

    if (t + nw / 2 + d >= 0) {
      for (int i = 0; i < hop && i < nw && outFrame < count; ++i) {
        const double v = std::clamp(std::trunc(output[i]), -32768.0, 32767.0);
        out[outFrame] = static_cast<int16_t>(v);
        outputPeak = std::max(outputPeak, std::abs(static_cast<int>(v)));
        outFrame = outFrame + 1;
      }
    }
    for (int i = 0; i < nw; ++i) output[i] = i + hop < nw ? output[i + hop] : 0.0;
  }
  TsSig_UnprepareFFT(fft);

  if (outputPeak == 0) return out;
  const auto gain = static_cast<int64_t>(std::trunc(static_cast<double>(inputPeak) / outputPeak * 1000.0));
  for (int16_t& v : out) v = static_cast<int16_t>(std::clamp<int64_t>(int64_t{v} * gain / 1000, -32768, 32767));
  return out;
}

// A 441 Hz tone at 22,050 Hz: up an octave and down five semitones with the
// sizes of both modes, the length kept, the peak back at the input's.
TEST_F(SpectralPitchTest, SteadyToneShiftedWithTheLengthKept) {
  constexpr uint32_t kRate = 22050, kFrames = 11025;
  constexpr double kHz = 441.0;
  const std::vector<int16_t> input = Tone(kFrames, 1, kRate, kHz, 10000.0);
  struct Case {
    SpectralParams params;
    int semitones;
  };
  for (const Case& c : {Case{kC01, 12}, Case{kC01, -5}, Case{kC02, 12}, Case{kC02, -5}, Case{kC01, 0}}) {
    SCOPED_TRACE("N " + std::to_string(c.params.fftSize) + " semitones " + std::to_string(c.semitones));
    auto document = MakeDocument(input, 1, kRate);
    SpectralParams params = c.params;
    params.pitchFactor = Factor(c.semitones);
    ASSERT_EQ(SpectralPitchShift(document->sound(), &params, 0, kFrames), 0);
    EXPECT_EQ(document->length(), kFrames);
    const std::vector<int16_t> out = ReadAll(*document);
    const size_t margin = out.size() / 8;
    const double expected = kHz * params.pitchFactor;
    EXPECT_NEAR(MeasureFrequency(out, 1, 0, margin, out.size() - margin, kRate), expected, expected * 0.02);
    // Rescaled by trunc(in / out x 1000) thousandths: the peak comes back at
    // the input's less at most out / 1000 (out at most 32767) and a truncation.
    EXPECT_LE(Peak(out, 1, 0), Peak(input, 1, 0));
    EXPECT_GE(Peak(out, 1, 0), Peak(input, 1, 0) - 34);
  }
}

// The engine against the reference, sample for sample, on short fixtures:
// a steady tone and a mix of tones, up and down, with the sizes of both
// modes at both rates; with N = 1024, a square wave around zero at a
// factor of 400, whose one oscillator (bin 0) steps by about 12,800 table
// places a sample, and a 250 Hz tone at a factor of 200, which bin 1 sees
// at times below 0 Hz (the tone is more than R / 2D away from the bin), so
// that its oscillator steps backwards. Every form of the oscillator bank that the processor runs gives
// the same samples, with each plan of threads (kThreadPlans).
TEST_F(SpectralPitchTest, FollowsTheStatedStepsSampleForSample) {
  struct Case {
    SpectralParams params;
    uint32_t rate;
    double factor;
    int signal;  // 0 tone, 1 mixed, 2 square, 3 low tone
  };
  std::vector<Case> cases;
  const struct {
    SpectralParams params;
    uint32_t rate;
    int semitones;
  } shifts[] = {
      {kC01, 22050, 5},     {kC01, 22050, -7},     {kC02, 22050, 5},     {kC02, 22050, 12},
      {kC01Fast, 44100, 5}, {kC01Fast, 44100, -3}, {kC02Fast, 44100, 5}, {kC02Fast, 44100, 0},
  };
  for (const auto& shift : shifts) {
    for (const int signal : {0, 1}) cases.push_back({shift.params, shift.rate, Factor(shift.semitones), signal});
  }
  cases.push_back({kC01Fast, 44100, 400.0, 2});
  cases.push_back({kC01Fast, 44100, 200.0, 3});
  for (const SpectralThreads threads : kThreadPlans) {
    ChooseSpectralThreads(threads);
    for (const SpectralBankForm form :
         {SpectralBankForm::kEight, SpectralBankForm::kFour, SpectralBankForm::kPlain, SpectralBankForm::kWidest}) {
      if (!ChooseSpectralBankForm(form)) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(PlanName(threads) + " form " + std::to_string(static_cast<int>(form)) + " N " +
                     std::to_string(c.params.fftSize) + " rate " + std::to_string(c.rate) + " factor " +
                     std::to_string(c.factor) + " signal " + std::to_string(c.signal));
        constexpr uint32_t kFrames = 3000;
        std::vector<int16_t> input = Tone(kFrames, 1, c.rate, 440.0, 10000.0);
        if (c.signal == 1) {
          const std::vector<int16_t> second = Tone(kFrames, 1, c.rate, 1234.5, 6000.0);
          const std::vector<int16_t> third = Tone(kFrames, 1, c.rate, 3100.0, 4000.0);
          for (uint32_t f = 0; f < kFrames; ++f) input[f] = static_cast<int16_t>(input[f] + second[f] + third[f]);
        }
        if (c.signal == 2) {
          for (uint32_t f = 0; f < kFrames; ++f) input[f] = (f / 300) % 2 ? -8000 : 8000;
        }
        if (c.signal == 3) input = Tone(kFrames, 1, c.rate, 250.0, 10000.0);
        SpectralParams params = c.params;
        params.pitchFactor = c.factor;
        const std::vector<int16_t> expected = ReferenceSpectral(input, params, c.rate);
        auto document = MakeDocument(input, 1, c.rate);
        ASSERT_EQ(SpectralPitchShift(document->sound(), &params, 0, kFrames), 0);
        EXPECT_EQ(tsytest::SampleDifference(ReadAll(*document), expected), "");
      }
    }
  }
  ChooseSpectralThreads(kSpectralThreadsByCores);
  ChooseSpectralBankForm(SpectralBankForm::kWidest);
}

// Stereo, both channels or the right one, a range inside the sound: every
// plan of threads gives the samples of the run on the calling thread
// alone, and so does a run cancelled at an update of the main pass (every
// frame before it written, as that run had written them, and nothing
// after).
TEST_F(SpectralPitchTest, EveryPlanOfThreadsTheSameSamples) {
  constexpr uint32_t kRate = 44100, kFrames = 9000, kFirst = 700, kCount = 7300;
  std::vector<int16_t> input = Tone(kFrames, 2, kRate, 440.0, 9000.0);
  const std::vector<int16_t> second = Tone(kFrames, 2, kRate, 1234.5, 6000.0);
  for (uint32_t f = 0; f < kFrames; ++f) input[2 * f + 1] = static_cast<int16_t>(input[2 * f + 1] / 2 + second[2 * f]);
  struct Case {
    SpectralParams params;
    double factor;
    int32_t channelSelect;
    uint32_t cancelAfter;  // 0: none
  };
  const Case cases[] = {
      {kC01Fast, Factor(7), 2, 0}, {kC02Fast, Factor(-5), 2, 0}, {kC01, Factor(3), 1, 0},
      {kC01Fast, Factor(7), 2, 5}, {kC01Fast, Factor(7), 2, 40}, {kC02Fast, Factor(-5), 2, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.params.fftSize) + " channels " + std::to_string(c.channelSelect) +
                 " cancel after " + std::to_string(c.cancelAfter));
    SpectralParams params = c.params;
    params.pitchFactor = c.factor;
    std::vector<int16_t> outputs[std::size(kThreadPlans)];
    for (size_t plan = 0; plan < std::size(kThreadPlans); ++plan) {
      SCOPED_TRACE(PlanName(kThreadPlans[plan]));
      ChooseSpectralThreads(kThreadPlans[plan]);
      auto document = MakeDocument(input, 2, kRate);
      document->SetChannelSelect(c.channelSelect);
      tsyhost::CancelAfterUpdates(c.cancelAfter);
      EXPECT_EQ(SpectralPitchShift(document->sound(), &params, kFirst, kCount), c.cancelAfter == 0 ? 0 : 1);
      tsyhost::CancelAfterUpdates(0);
      outputs[plan] = ReadAll(*document);
      EXPECT_EQ(tsytest::SampleDifference(outputs[plan], outputs[0]), "");
    }
    ChooseSpectralThreads(kSpectralThreadsByCores);
    EXPECT_NE(outputs[0], input);
  }
}

// Near a factor of 1 a steady tone keeps its level after the onset with
// the sizes where Nw = N (the fold's start decides the oscillators' phases
// there; see the reference above).
TEST_F(SpectralPitchTest, NearUnisonASteadyToneKeepsItsLevel) {
  struct Case {
    SpectralParams params;
    uint32_t rate;
  };
  for (const Case& c : {Case{kC01, 22050}, Case{kC01Fast, 44100}, Case{kC02Fast, 44100}}) {
    for (const double cents : {0.0, 5.0, -5.0}) {
      for (const double hz : {220.0, 440.0, 1234.0}) {
        SCOPED_TRACE("N " + std::to_string(c.params.fftSize) + " cents " + std::to_string(cents) + " Hz " +
                     std::to_string(hz));
        const uint32_t frames = c.rate / 4;
        const std::vector<int16_t> input = Tone(frames, 1, c.rate, hz, 10000.0);
        auto document = MakeDocument(input, 1, c.rate);
        SpectralParams params = c.params;
        params.pitchFactor = std::pow(2.0, cents / 1200.0);
        ASSERT_EQ(SpectralPitchShift(document->sound(), &params, 0, frames), 0);
        const std::vector<int16_t> out = ReadAll(*document);
        int steady = 0;
        for (size_t f = frames / 3; f < frames * 2 / 3; ++f)
          steady = std::max(steady, std::abs(static_cast<int>(out[f])));
        EXPECT_GE(steady, 10000.0 * std::pow(10.0, -1.0 / 20.0));  // within 1 dB
      }
    }
  }
}

TEST_F(SpectralPitchTest, SilenceStaysSilence) {
  const std::vector<int16_t> input(6000, 0);
  auto document = MakeDocument(input, 1, 22050);
  SpectralParams params = kC01;
  params.pitchFactor = 2.0;
  EXPECT_EQ(SpectralPitchShift(document->sound(), &params, 0, 6000), 0);
  EXPECT_EQ(ReadAll(*document), input);
}

// Only the right channel selected: the left stays as it was, also through
// the rescale pass; the right is shifted. A range inside the sound and
// shorter than a hop writes nothing outside it.
TEST_F(SpectralPitchTest, OneChannelAndShortRangesStayInside) {
  constexpr uint32_t kRate = 22050, kFrames = 8000;
  const std::vector<int16_t> input = Tone(kFrames, 2, kRate, 300.0, 9000.0);
  auto document = MakeDocument(input, 2, kRate);
  document->SetChannelSelect(1);
  SpectralParams params = kC02;
  params.pitchFactor = 1.5;
  ASSERT_EQ(SpectralPitchShift(document->sound(), &params, 0, kFrames), 0);
  const std::vector<int16_t> out = ReadAll(*document);
  for (uint32_t f = 0; f < kFrames; ++f) ASSERT_EQ(out[2 * f], input[2 * f]) << f;
  EXPECT_NEAR(MeasureFrequency(out, 2, 1, 1000, kFrames - 1000, kRate), 450.0, 9.0);

  auto shortDocument = MakeDocument(input, 2, kRate);
  ASSERT_EQ(SpectralPitchShift(shortDocument->sound(), &params, 3000, 40), 0);
  const std::vector<int16_t> shortOut = ReadAll(*shortDocument);
  for (uint32_t f = 0; f < kFrames; ++f) {
    if (f >= 3000 && f < 3040) continue;
    ASSERT_EQ(shortOut[2 * f], input[2 * f]) << f;
    ASSERT_EQ(shortOut[2 * f + 1], input[2 * f + 1]) << f;
  }
}

TEST_F(SpectralPitchTest, CancelInTheMainPassAnswersOne) {
  const std::vector<int16_t> input = Tone(8000, 1, 22050, 300.0, 9000.0);
  auto document = MakeDocument(input, 1, 22050);
  SpectralParams params = kC01;
  params.pitchFactor = 2.0;
  tsyhost::CancelAfterUpdates(5);
  EXPECT_EQ(SpectralPitchShift(document->sound(), &params, 0, 8000), 1);
  tsyhost::CancelAfterUpdates(0);
  EXPECT_EQ(document->length(), 8000u);
  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(ReadAll(*document), input);
}

// Through Pitch Shift: both spectral modes on a stereo sound, then undo
// brings back every sample.
TEST_F(SpectralPitchTest, PitchShiftSpectralModesAndUndo) {
  constexpr uint32_t kRate = 44100, kFrames = 16000;
  const std::vector<int16_t> input = Tone(kFrames, 2, kRate, 500.0, 12000.0);
  for (int32_t mode : {23, 24}) {
    SCOPED_TRACE(mode);
    auto document = MakeDocument(input, 2, kRate);
    tsyhost::PresetRequest request;
    request.sets = {{"semitones", "-5"}, {"cents", "0"}, {"preserveDuration", "1"}, {"mode", std::to_string(mode)}};
    tsytest::MessageCapture messages;
    ASSERT_EQ(tsytest::RunCommand(PitchShiftProc, *document, request), 0);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(document->length(), kFrames);
    const std::vector<int16_t> out = ReadAll(*document);
    const double expected = 500.0 * Factor(-5);
    for (uint32_t ch = 0; ch < 2; ++ch) {
      EXPECT_NEAR(MeasureFrequency(out, 2, ch, 2000, kFrames - 2000, kRate), expected, expected * 0.02);
    }
    EXPECT_EQ(document->UndoText(document->UndoCount() - 1), "Pitch Shift");
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*document), input);
  }
}

}  // namespace
