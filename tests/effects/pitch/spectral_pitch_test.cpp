// The spectral pitch engine: steady tones shifted with the length kept, the
// peak restored, silence, one channel of two, cancelling, and undo through
// Pitch Shift's spectral modes.
#include "effects/pitch/spectral_pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/pitch/pitch_shift/pitch_shift.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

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
