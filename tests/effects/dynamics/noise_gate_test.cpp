// Noise Gate: validation, presets, the engine records derived from the
// three parameters, and the gate on a signal.
#include "effects/dynamics/noise_gate/noise_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/effects/dynamics/dynamics_fixture.h"

namespace {

using dynamics_test::MakeSound;
using dynamics_test::Samples;

TEST(NoiseGateValidate, ClampsEveryField) {
  struct Case {
    NoiseGateParams in, out;
  };
  for (const Case& c : {Case{{-900, 0, 0}, {-800, 1, 1}}, Case{{10, 3000, 600}, {0, 2000, 500}},
                        Case{{-200, 100, 3}, {-200, 100, 3}}, Case{{-800, 1, 1}, {-800, 1, 1}}}) {
    NoiseGateParams p = c.in;
    EXPECT_EQ(ValidateNoiseGate(nullptr, &p), 1);
    EXPECT_EQ(p.threshold, c.out.threshold);
    EXPECT_EQ(p.release, c.out.release);
    EXPECT_EQ(p.attack, c.out.attack);
  }
}

TEST(NoiseGatePresets, RowsInOrder) {
  ASSERT_EQ(std::size(kNoiseGatePresets), 6u);
  EXPECT_EQ(kNoiseGatePresets[0].name, nullptr);
  EXPECT_EQ(kNoiseGatePresets[0].values.threshold, -200);
  EXPECT_EQ(kNoiseGatePresets[0].values.release, 100);
  EXPECT_EQ(kNoiseGatePresets[0].values.attack, 3);
  EXPECT_STREQ(kNoiseGatePresets[3].name, "Beats only");
  EXPECT_EQ(kNoiseGatePresets[3].values.threshold, -60);
  EXPECT_EQ(kNoiseGatePresets[3].values.release, 300);
  EXPECT_EQ(kNoiseGatePresets[3].values.attack, 1);
  EXPECT_STREQ(kNoiseGatePresets[5].name, "Noise gate 2");
}

TEST(NoiseGateRecords, LevelsFromThreshold) {
  struct Case {
    int32_t threshold, open, close;
  };
  // 10^(t / 200) x 32767 truncated; the close level 85 % of it, truncated.
  for (const Case& c :
       {Case{-800, 1, 0}, Case{0, 32767, 27851}, Case{-200, 3276, 2784}, Case{-60, 16422, 13958}, Case{-799, 3, 2}}) {
    NoiseGateParams p{c.threshold, 100, 3};
    GateControl control;
    GainState state;
    DeriveNoiseGateRecords(&p, 44100, &control, &state);
    EXPECT_EQ(control.openLevel, c.open) << c.threshold;
    EXPECT_EQ(control.closeLevel, c.close) << c.threshold;
  }
}

TEST(NoiseGateRecords, LengthsAndCoefficients) {
  NoiseGateParams p{-200, 100, 3};
  GateControl control;
  GainState state;
  DeriveNoiseGateRecords(&p, 44100, &control, &state);
  EXPECT_EQ(control.holdLength, 176);      // 4 ms
  EXPECT_EQ(control.attackLength, 132);    // 3 ms = 132.3 samples
  EXPECT_EQ(control.releaseLength, 4410);  // 100 ms
  EXPECT_EQ(control.minBlockLength, 882);  // 20 ms
  EXPECT_EQ(control.gateState, GATE_CLOSED);
  EXPECT_EQ(state.ratio, 1.0);
  EXPECT_EQ(state.curveThreshold, 1);
  EXPECT_EQ(state.closedGain, 0.0);
  EXPECT_EQ(state.currentGain, 0.0);
  EXPECT_EQ(state.gainCeiling, 1.0);
  EXPECT_EQ(state.outputGain, 1.0);
  // The distance to the target shrinks to a tenth over the time at 20 ms
  // blocks: (1 - c)^(t / 20) = 0.1.
  EXPECT_NEAR(std::pow(1.0 - state.releaseCoeff, 100.0 / 20.0), 0.1, 1e-12);
  EXPECT_NEAR(std::pow(1.0 - state.openingCoeff, 3.0 / 20.0), 0.1, 1e-9);
  EXPECT_NEAR(state.openCoeff, 0.95358, 1e-5);

  // 1 ms: 0.1^20 vanishes next to 1, the coefficient is exactly 1.
  p.attack = 1;
  DeriveNoiseGateRecords(&p, 44100, &control, &state);
  EXPECT_EQ(state.openingCoeff, 1.0);
  EXPECT_EQ(control.attackLength, 44);
}

// A 500 Hz tone at 8 kHz with the given amplitude per 0.1 s section.
std::vector<int16_t> Tone(const std::vector<double>& sections) {
  std::vector<int16_t> out;
  for (double amplitude : sections) {
    for (int i = 0; i < 800; ++i) {
      out.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * 500.0 * i / 8000.0 + 0.3))));
    }
  }
  return out;
}

TEST(RunNoiseGate, SilencesQuietPartsAndPassesLoudOnes) {
  // Quiet (-30 dB) 0.5 s, loud (-4 dB) 0.5 s, quiet 1 s; threshold -20 dB.
  std::vector<double> sections;
  for (int i = 0; i < 5; ++i) sections.push_back(1000.0);
  for (int i = 0; i < 5; ++i) sections.push_back(20000.0);
  for (int i = 0; i < 10; ++i) sections.push_back(1000.0);
  const auto in = Tone(sections);
  auto doc = MakeSound(8000, 1, in);
  NoiseGateParams p = kNoiseGatePresets[0].values;
  ASSERT_EQ(RunNoiseGate(doc->sound(), &p, 0, static_cast<uint32_t>(in.size())), 0);
  const auto out = Samples(*doc);

  // The gate starts closed at gain 0: the quiet lead-in is exact silence,
  // up to the block (at most 30 ms) that reaches into the loud part.
  for (size_t i = 0; i < 4000 - 240; ++i) ASSERT_EQ(out[i], 0) << i;
  // Once open, the loud part passes at unity gain (to a thousandth).
  for (size_t i = 4800; i < 8000; ++i) ASSERT_LE(std::abs(out[i] - in[i]), std::abs(in[i]) / 500 + 1) << i;
  // The gate closes after the loud part; the release then fades to silence.
  for (size_t i = 14400; i < 16000; ++i) ASSERT_EQ(out[i], 0) << i;
  // The fade is a smooth decay, never louder than the input.
  for (size_t i = 8000; i < 16000; ++i) ASSERT_LE(std::abs(out[i]), std::abs(in[i])) << i;
}

TEST(RunNoiseGate, ThresholdMinusInfinityOpensOnAnySound) {
  // Open level 1, close level 0: a single non-zero sample opens the gate and
  // only exact silence closes it, so a quiet tone passes.
  const auto in = Tone({30.0, 30.0, 30.0, 30.0, 30.0});
  auto doc = MakeSound(8000, 1, in);
  NoiseGateParams p{-800, 100, 1};
  ASSERT_EQ(RunNoiseGate(doc->sound(), &p, 0, static_cast<uint32_t>(in.size())), 0);
  const auto out = Samples(*doc);
  for (size_t i = 1600; i < in.size(); ++i) ASSERT_LE(std::abs(out[i] - in[i]), 1) << i;
}

}  // namespace
