// Reverb: comb lengths and gains, pre-delay, early reflections, filters and
// the decay time, on impulses worked out from the stated arithmetic.
#include "effects/delay/reverb/reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "frame/dsp.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "host/session.h"
#include "tests/effects/delay/delay_fixture.h"
#include "tests/support/module_support.h"

namespace {

using delaytest::Channel;
using delaytest::Impulse;
using delaytest::MakeSound;
using delaytest::Samples;

// "Concert hall", as listed: ten combs.
constexpr double kConcertHall[10] = {53.703, 67.624, 41.051, 72.937, 84.262, 49.613, 45.85, 57.837, 62.5, 78.724};
constexpr int kConcertHallMode = 2;

// Reverb only, no early reflections, no dry signal, no filters, no
// pre-delay.
ReverbParams CombsOnly(int32_t mode, int32_t decay) {
  ReverbParams p{};
  p.reverbLevel = 0;
  p.dryLevel = -800;
  p.earlyLevel = -800;
  p.preDelay = 0;
  p.highCut = 0;
  p.highCutFrequency = 10000;
  p.lowCut = 0;
  p.lowCutFrequency = 20;
  p.decay = decay;
  p.reverbMode = mode;
  p.earlyStyle = 3;
  return p;
}

int32_t Process(tsyhost::Document& doc, const ReverbParams& p) {
  SoundData* s = doc.sound();
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = RunReverb(s, &p, s->selStart, s->selEnd - s->selStart + 1, kReverbName);
  ProgressUnprepare(&ModuleProgress);
  return result;
}

struct CombSpec {
  int32_t length;
  double gain;
};

// Impulse response of parallel undamped feedback combs fed once with
// amplitude at frame 0: comb i adds amplitude * g^k at frame k * L.
std::vector<int16_t> CombResponse(const std::vector<CombSpec>& combs, int frames, int shift, double amplitude) {
  std::vector<double> y(frames, 0.0);
  for (const CombSpec& c : combs) {
    double v = amplitude;
    for (int n = c.length; n + shift < frames; n += c.length) {
      v *= c.gain;
      y[n + shift] += v;
    }
  }
  std::vector<int16_t> out(frames);
  for (int n = 0; n < frames; ++n) out[n] = static_cast<int16_t>(std::round(y[n]));
  return out;
}

std::vector<CombSpec> ConcertHallCombs(uint32_t rate, double decaySeconds) {
  std::vector<CombSpec> combs;
  for (double ms : kConcertHall) {
    const double d = ms / 1000;
    combs.push_back({static_cast<int32_t>(rate * d + 0.5), std::pow(10.0, -3.0 * d / decaySeconds)});
  }
  return combs;
}

TEST(ReverbCombs, LengthsAndGainsFollowTheModeAndTheDecay) {
  // 44.1 kHz: L = R * d + 0.5 truncated; gain 0.1^(3 d / T).
  const int32_t lengths[10] = {2368, 2982, 1810, 3217, 3716, 2188, 2022, 2551, 2756, 3472};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(CombLength(44100, kConcertHall[i] / 1000), lengths[i]) << i;
    EXPECT_EQ(kReverbModes[kConcertHallMode].combDelays[i], kConcertHall[i]);
  }
  EXPECT_EQ(kReverbModes[kConcertHallMode].combs, 10);
  EXPECT_NEAR(CombGain(0.053703, 3.0), 0.88368401684744, 1e-12);
  // A comb whose delay equals a third of the decay falls by 20 dB per trip.
  EXPECT_NEAR(CombGain(1.0, 3.0), 0.1, 1e-15);
  // The 3.9-second comb of "Medium hall 2".
  EXPECT_EQ(kReverbModes[6].combDelays[6], 3901.707);
  EXPECT_EQ(CombLength(44100, 3.901707), 172065);
  EXPECT_EQ(CombLength(48000, 3.901707), 187282);
  EXPECT_NEAR(CombGain(3.901707, 3.0), 0.000125398690, 1e-12);
}

TEST(ReverbCombs, ImpulseResponseIsTheSumOfTheCombs) {
  const int frames = 12000;
  auto doc = MakeSound(44100, 1, Impulse(frames, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, CombsOnly(kConcertHallMode, 30)), 0);
  const std::vector<int16_t> expected = CombResponse(ConcertHallCombs(44100, 3.0), frames, 0, 10000);
  EXPECT_EQ(Samples(*doc), expected);
  EXPECT_EQ(expected[1810], 9098);  // the shortest comb, 41.051 ms
}

TEST(ReverbCombs, StereoGivesTheFirstTwoCombsRightChannelTwins) {
  // Both channels carry the impulse, so the combs' mid input is 10000.
  // Left: the ten combs; right: combs 2 to 9 and the twins of 0 and 1,
  // 0.93 and 1.06 times as long.
  const int frames = 8000;
  auto doc = MakeSound(44100, 2, Impulse(frames, 2, 0, 10000));
  ASSERT_EQ(Process(*doc, CombsOnly(kConcertHallMode, 30)), 0);
  std::vector<CombSpec> left = ConcertHallCombs(44100, 3.0);
  std::vector<CombSpec> right(left.begin() + 2, left.end());
  for (int i = 0; i < 2; ++i) {
    const double d = kConcertHall[i] * (i == 0 ? 0.93 : 1.06) / 1000;
    right.push_back({static_cast<int32_t>(44100 * d + 0.5), std::pow(10.0, -d)});
  }
  EXPECT_EQ(right[8].length, 2203);
  EXPECT_EQ(right[9].length, 3161);
  const std::vector<int16_t> out = Samples(*doc);
  EXPECT_EQ(Channel(out, 2, 0), CombResponse(left, frames, 0, 10000));
  EXPECT_EQ(Channel(out, 2, 1), CombResponse(right, frames, 0, 10000));
}

TEST(ReverbPreDelay, ZeroUsesTheCombSumAtOnceTenMsDelaysBy440Frames) {
  EXPECT_EQ(PreDelayLength(44100, 0), 1);
  EXPECT_EQ(PreDelayLength(44100, 10), 441);
  EXPECT_EQ(PreDelayLength(48000, 200), 9600);
  const int frames = 6000;
  ReverbParams p = CombsOnly(kConcertHallMode, 30);
  p.preDelay = 10;
  auto doc = MakeSound(44100, 1, Impulse(frames, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  EXPECT_EQ(Samples(*doc), CombResponse(ConcertHallCombs(44100, 3.0), frames, 440, 10000));
}

TEST(ReverbEarly, DelaysAndPanSharesOfAStyle) {
  // "Mode 4 (16 ms)": 16.011, 30.058, 55.013 ms plus 0.051, 0.151, 0.078;
  // gains 79, -80, 40 %; pans 64, -100, -26 %.
  ReverbSetup setup;
  ReverbParams p = CombsOnly(0, 30);
  p.earlyStyle = 3;
  BuildReverbSetup(&p, &setup);
  const EarlyTaps mono = ComputeEarlyTaps(&setup, 44100, false);
  EXPECT_EQ(mono.delay[0], 708);   // 16.062 * 44.1 = 708.33
  EXPECT_EQ(mono.delay[1], 1332);  // 30.209 * 44.1 = 1332.22
  EXPECT_EQ(mono.delay[2], 2429);  // 55.091 * 44.1 = 2429.51
  EXPECT_EQ(mono.gainL[0], 79);
  EXPECT_EQ(mono.gainL[1], -80);
  EXPECT_EQ(mono.gainL[2], 40);
  const EarlyTaps stereo = ComputeEarlyTaps(&setup, 44100, true);
  // Left (1 - (p + 100) / 200) * gain, right gain * (p + 100) / 200,
  // each truncated.
  EXPECT_EQ(stereo.gainL[0], 14);  // 0.18 * 79 = 14.22
  EXPECT_EQ(stereo.gainR[0], 64);  // 79 * 0.82 = 64.78
  EXPECT_EQ(stereo.gainL[1], -80);
  EXPECT_EQ(stereo.gainR[1], 0);
  EXPECT_EQ(stereo.gainL[2], 25);  // 0.63 * 40 = 25.2
  EXPECT_EQ(stereo.gainR[2], 14);  // 40 * 0.37 = 14.8
}

TEST(ReverbEarly, SwapsPutTheLongestReflectionLast) {
  ReverbSetup setup;
  ReverbParams p = CombsOnly(0, 30);
  BuildReverbSetup(&p, &setup);
  struct Case {
    double delays[3];
    int32_t expected[3];
    int32_t gains[3];
  };
  // At 1000 Hz the offsets truncate away. Gains 1, 2, 3 follow their
  // reflections through the swaps.
  const Case cases[] = {
      {{30, 20, 10}, {20, 10, 30}, {2, 3, 1}}, {{10, 30, 20}, {10, 20, 30}, {1, 3, 2}},
      {{20, 10, 30}, {10, 20, 30}, {2, 1, 3}}, {{30, 10, 20}, {10, 20, 30}, {2, 3, 1}},
      {{10, 20, 30}, {10, 20, 30}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      setup.earlyDelays[k] = c.delays[k];
      setup.earlyGains[k] = k + 1;
      setup.earlyPans[k] = 0;
    }
    const EarlyTaps t = ComputeEarlyTaps(&setup, 1000, false);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(t.delay[k], c.expected[k]) << c.delays[0] << " " << c.delays[1] << " " << c.delays[2];
      EXPECT_EQ(t.gainL[k], c.gains[k]);
    }
  }
}

TEST(ReverbEarly, PanMinus100ReachesOnlyTheLeftOutput) {
  // Early reflections only, impulse on the left channel: the history is
  // the sum of both channels, 10000 at frame 0; gEarly = 1 % per percent.
  ReverbParams p = CombsOnly(kConcertHallMode, 30);
  p.reverbLevel = -800;
  p.earlyLevel = 0;
  p.earlyStyle = 3;
  const int frames = 3000;
  auto doc = MakeSound(44100, 2, Impulse(frames, 2, 0, 10000, false));
  ASSERT_EQ(Process(*doc, p), 0);
  const std::vector<int16_t> out = Samples(*doc);
  std::vector<int16_t> left(frames, 0), right(frames, 0);
  left[708] = 1400;
  right[708] = 6400;
  left[1332] = -8000;  // pan -100: all of it on the left
  right[1332] = 0;
  left[2429] = 2500;
  right[2429] = 1400;
  EXPECT_EQ(Channel(out, 2, 0), left);
  EXPECT_EQ(Channel(out, 2, 1), right);
}

TEST(ReverbEarly, OneChannelUsesTheStyleGainsAndTheDrySignal) {
  ReverbParams p = CombsOnly(kConcertHallMode, 30);
  p.reverbLevel = -800;
  p.earlyLevel = 0;
  p.dryLevel = 0;
  p.earlyStyle = 3;
  auto doc = MakeSound(44100, 1, Impulse(3000, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  std::vector<int16_t> expected(3000, 0);
  expected[0] = 10000;
  expected[708] = 7900;
  expected[1332] = -8000;
  expected[2429] = 4000;
  EXPECT_EQ(Samples(*doc), expected);
}

TEST(ReverbFilters, HighCutFiltersTheCombInput) {
  // a = e^(-4 pi f / R) for 10000 Hz at 44.1 kHz; the first spike of the
  // shortest comb (1810 frames, gain 0.1^0.041051) is b * 10000 * g, the
  // next frame a * b * 10000 * g.
  const double a = std::exp(-4 * M_PI * 10000 / 44100);
  const double b = 1 - a;
  const double g = std::pow(0.1, 0.041051);
  ReverbParams p = CombsOnly(kConcertHallMode, 30);
  p.highCut = 1;
  p.highCutFrequency = 10000;
  auto doc = MakeSound(44100, 1, Impulse(1900, 1, 0, 10000));
  ASSERT_EQ(Process(*doc, p), 0);
  const std::vector<int16_t> out = Samples(*doc);
  for (int n = 0; n < 1810; ++n) ASSERT_EQ(out[n], 0) << n;
  EXPECT_EQ(out[1810], static_cast<int16_t>(std::round(b * 10000 * g)));
  EXPECT_EQ(out[1811], static_cast<int16_t>(std::round(a * b * 10000 * g)));
  EXPECT_EQ(out[1812], static_cast<int16_t>(std::round(a * a * b * 10000 * g)));
}

TEST(ReverbFilters, BassResonatorPassesLowFrequenciesAtUnityGain) {
  for (double f : {0.0004, 0.001, 0.01, 0.2}) {
    const BassResonator r = DesignBassResonator(f, 0.1);
    EXPECT_NEAR(r.gain / (1 - r.c1 + r.c2), 1.0, 1e-12) << f;
    EXPECT_NEAR(r.c2, std::exp(-2 * M_PI * f / 0.1), 1e-9) << f;
  }
  // The frequency is held within 0.0004 .. 0.49.
  const BassResonator low = DesignBassResonator(0.00001, 0.1);
  const BassResonator floor = DesignBassResonator(0.0004, 0.1);
  EXPECT_EQ(low.c1, floor.c1);
  EXPECT_EQ(low.c2, floor.c2);
  const BassResonator high = DesignBassResonator(0.9, 0.1);
  const BassResonator ceiling = DesignBassResonator(0.49, 0.1);
  EXPECT_EQ(high.c1, ceiling.c1);
}

TEST(ReverbFilters, BassCutRemovesLowFrequenciesAndKeepsHighOnes) {
  // The cut subtracts the resonator from the signal. With the 20 Hz
  // setting at 44.1 kHz: more than 15 dB down at 5 Hz, within 0.5 dB at
  // 1 kHz.
  double f = 20.0 / 44100 * 0.45454545454545453;
  const BassResonator r = DesignBassResonator(f, 0.1);
  auto level = [&](double hz) {
    double y1 = 0, y2 = 0, energy = 0;
    const int n = 88200;
    for (int i = 0; i < n; ++i) {
      const double u = std::sin(2 * M_PI * hz * i / 44100);
      const double y = r.gain * u - r.c2 * y2 + r.c1 * y1;
      y2 = y1;
      y1 = y;
      if (i >= n / 2) energy += (u - y) * (u - y);
    }
    return 10 * std::log10(energy / (n / 2) / 0.5);
  };
  EXPECT_LT(level(5), -15.0);
  EXPECT_NEAR(level(1000), 0.0, 0.5);
}

TEST(ReverbFilters, BassCutLetsADirectCurrentTailDie) {
  std::vector<int16_t> dc(8000, 10000);
  ReverbParams p = CombsOnly(kConcertHallMode, 5);
  auto plain = MakeSound(8000, 1, dc);
  ASSERT_EQ(Process(*plain, p), 0);
  const std::vector<int16_t> built = Samples(*plain);
  EXPECT_EQ(built[7999], 32767);  // the combs pile up the constant input
  p.lowCut = 1;
  p.lowCutFrequency = 10;
  auto cut = MakeSound(8000, 1, dc);
  ASSERT_EQ(Process(*cut, p), 0);
  const std::vector<int16_t> out = Samples(*cut);
  for (int n = 7000; n < 8000; ++n) ASSERT_LT(std::abs(out[n]), 100) << n;
}

TEST(ReverbDecay, AnImpulseFallsBy60DbInTheDecayTime) {
  // Decay 1.0 s at 44.1 kHz. The backward-integrated energy of the
  // impulse response falls at a steady rate; the time it takes from -5 to
  // -35 dB, doubled, is the time for 60 dB.
  const uint32_t rate = 44100;
  const int frames = static_cast<int>(rate * 1.25);
  auto doc = MakeSound(rate, 1, Impulse(frames, 1, 0, 20000));
  ASSERT_EQ(Process(*doc, CombsOnly(kConcertHallMode, 10)), 0);
  const std::vector<int16_t> out = Samples(*doc);
  std::vector<double> tail(frames + 1, 0.0);
  for (int n = frames - 1; n >= 0; --n) tail[n] = tail[n + 1] + double(out[n]) * out[n];
  auto reach = [&](double db) {
    int n = 0;
    while (n < frames && 10 * std::log10(tail[n] / tail[0]) > db) ++n;
    return double(n) / rate;
  };
  const double t60 = 2 * (reach(-35) - reach(-5));
  EXPECT_NEAR(t60, 1.0, 0.05);
}

TEST(ReverbRun, DryOnlyGivesBackEveryFrameAcrossTheSampleWindow) {
  // 70,000 stereo frames are more than the host's sample window holds, so
  // some blocks of frames lie across its edge. With only the dry signal at
  // 0 dB every sample must come back as it was; one channel of a stereo
  // sound leaves the other alone.
  const uint32_t frames = 70000;
  const std::vector<int16_t> input = tsytest::Ramp(frames, 2, 7);
  ReverbParams p = CombsOnly(kConcertHallMode, 30);
  p.reverbLevel = -800;
  p.dryLevel = 0;
  auto both = MakeSound(44100, 2, input);
  ASSERT_EQ(Process(*both, p), 0);
  EXPECT_EQ(Samples(*both), input);
  // A selection from an odd frame on puts the edge inside a block.
  both->Select(1001, frames - 2);
  ASSERT_EQ(Process(*both, p), 0);
  EXPECT_EQ(Samples(*both), input);

  // The right channel with early reflections: the left stays, the right
  // gets 79 % of itself 708 frames later (style "Mode 4", one channel).
  p.earlyLevel = 0;
  p.dryLevel = -800;
  std::vector<int16_t> impulses(static_cast<size_t>(frames) * 2, 0);
  for (uint32_t f = 0; f < frames; ++f) impulses[f * 2] = static_cast<int16_t>(f % 1000);
  impulses[65000 * 2 + 1] = 10000;
  auto right = MakeSound(44100, 2, impulses, 1);
  ASSERT_EQ(Process(*right, p), 0);
  const std::vector<int16_t> out = Samples(*right);
  EXPECT_EQ(Channel(out, 2, 0), Channel(impulses, 2, 0));
  std::vector<int16_t> expected(frames, 0);
  expected[65000 + 708] = 7900;
  expected[65000 + 1332] = -8000;
  expected[65000 + 2429] = 4000;
  EXPECT_EQ(Channel(out, 2, 1), expected);
}

TEST(ReverbModes, MediumHall2RunsAt44And48Kilohertz) {
  for (uint32_t rate : {44100u, 48000u}) {
    ReverbParams p = kReverbPresets[0].values;
    p.reverbMode = 6;
    std::vector<int16_t> in(static_cast<size_t>(rate / 5) * 2);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 7919) % 16000 - 8000);
    auto doc = MakeSound(rate, 2, in);
    EXPECT_EQ(Process(*doc, p), 0) << rate;
    EXPECT_NE(Samples(*doc), in);
  }
}

TEST(ReverbRun, UndoRestoresTheInputCancelAndMemoryFailures) {
  std::vector<int16_t> in(4000);
  for (int n = 0; n < 4000; ++n) in[n] = static_cast<int16_t>((n * 131) % 3000 - 1500);
  const ReverbParams p = kReverbPresets[1].values;  // "Bright hall"
  auto doc = MakeSound(22050, 1, in);
  ASSERT_EQ(Process(*doc, p), 0);
  EXPECT_NE(Samples(*doc), in);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), in);

  // No memory for the rings (first block) or the working arrays (second):
  // nothing changes, no undo is made.
  const size_t undoCount = doc->UndoCount();
  for (uint32_t failing : {1u, 2u}) {
    tsyhost::FailGlobalAllocAfter(failing);
    EXPECT_EQ(Process(*doc, p), -1) << failing;
    tsyhost::FailGlobalAllocAfter(0);
    EXPECT_EQ(Samples(*doc), in);
    EXPECT_EQ(doc->UndoCount(), undoCount);
  }

  EXPECT_EQ(Samples(*doc), in);
  tsytest::ExpectDeclinedUndoChangesNothing(*doc, [&] { return Process(*doc, p); });

  // Cancel at the second progress report, after frames 0 .. 1001 (no
  // undo this time, so that only the processing reports progress).
  doc->SetUndoAnswers(1, 0);
  EXPECT_EQ(tsytest::RunCancelledAfter(2, [&] { return Process(*doc, p); }), 1);
  const std::vector<int16_t> out = Samples(*doc);
  EXPECT_NE(std::vector<int16_t>(out.begin(), out.begin() + 1002), std::vector<int16_t>(in.begin(), in.begin() + 1002));
  EXPECT_EQ(std::vector<int16_t>(out.begin() + 1002, out.end()), std::vector<int16_t>(in.begin() + 1002, in.end()));
}

TEST(ReverbValidate, ClampsEveryFieldAndRaisesTheMediumRoomEarlyLevel) {
  ReverbParams p{1, -801, -900, 201, 2, 99, -1, 5001, 4, 19, -1};
  EXPECT_EQ(ValidateReverb(nullptr, &p), 1);
  const ReverbParams low{0, -800, -800, 200, 1, 100, 0, 5000, 5, 18, 0};
  EXPECT_EQ(std::memcmp(&p, &low, sizeof p), 0);
  ReverbParams q{-2000, 5, 5, -1, -1, 15001, 3, 9, 51, -1, 10};
  ValidateReverb(nullptr, &q);
  const ReverbParams high{-800, 0, 0, 0, 0, 15000, 1, 10, 50, 0, 9};
  EXPECT_EQ(std::memcmp(&q, &high, sizeof q), 0);

  ASSERT_EQ(std::size(kReverbPresets), 12u);
  EXPECT_STREQ(kReverbPresets[11].name, "Medium room");
  ReverbParams room = kReverbPresets[11].values;
  EXPECT_EQ(room.earlyLevel, -900);
  ValidateReverb(nullptr, &room);
  EXPECT_EQ(room.earlyLevel, -800);
}

TEST(ReverbTables, ModesStylesAndDefaults) {
  EXPECT_STREQ(kReverbModes[0].name, "Rich hall");
  EXPECT_STREQ(kReverbModes[18].name, "Metal tank");
  EXPECT_EQ(kReverbModes[1].combs, 8);
  EXPECT_EQ(kReverbModes[7].combs, 9);
  EXPECT_STREQ(kEarlyStyles[9].name, "Mode 10 (16 ms, pan left)");
  EXPECT_EQ(kEarlyStyles[9].pans[1], -90);
  const ReverbParams defaults{-240, 0, -200, 50, 1, 10000, 1, 20, 30, 0, 3};
  EXPECT_EQ(kReverbPresets[0].name, nullptr);
  EXPECT_EQ(std::memcmp(&kReverbPresets[0].values, &defaults, sizeof defaults), 0);
}


// The run's block loops against the per-frame arithmetic written out
// plainly, frame by frame, on sounds that reach every awkward place: rings
// shorter than a block (8 kHz), many ring wraps, the sample window's edge
// inside a block, a selection from an odd frame, outputs that clip and
// early reflections on exact halves. The set-up values come from the
// module's own helpers; the processing is written again here.
namespace reference {

// The comb outputs s[first .. last - 1] of a frame added as the run adds
// them: in groups of up to eight (seven as four and three); in a group the
// even and the odd members summed apart, then the two sums, an odd member
// out last; the group totals added to 0 in order.
double CombSum(const std::vector<double>& s, int first, int last) {
  double acc = 0.0;
  for (int i = first; i < last;) {
    const int n = last - i >= 8 ? 8 : (last - i == 7 ? 4 : last - i);
    double even = 0.0, odd = 0.0;
    for (int k = 0; k + 1 < n; k += 2) {
      even += s[i + k];
      odd += s[i + k + 1];
    }
    double total = even + odd;
    if (n % 2 == 1) total += s[i + n - 1];
    acc += total;
    i += n;
  }
  return acc;
}

int16_t RoundHalfAway(double v) { return static_cast<int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)); }

double Level(int32_t level) { return level <= -800 ? 0.0 : tsymath::Pow(10.0, level * 0.005); }

struct Comb {
  std::vector<double> ring;
  double gain;
  size_t pos = 0;
  double damp = 0.0;
};

// Reverb of frames first .. first + frames - 1 of the interleaved samples:
// both channels when both is set, else channel c alone.
std::vector<int16_t> Reverb(std::vector<int16_t> samples, uint32_t channels, uint32_t c, bool both, uint32_t rate,
                            ReverbParams p, uint32_t first, uint32_t frames) {
  ValidateReverb(nullptr, &p);
  ReverbSetup setup;
  BuildReverbSetup(&p, &setup);
  const double T = p.decay * 0.1;
  std::vector<Comb> combs;
  for (int i = 0; i < setup.combCount; ++i) {
    const double d = setup.combDelays[i] * 0.001;
    combs.push_back({std::vector<double>(CombLength(rate, d), 0.0), CombGain(d, T)});
  }
  const int twins = both ? std::min(2, setup.combCount) : 0;
  for (int i = 0; i < twins; ++i) {
    const double d = setup.combDelays[i] * kTwinScale[i] * 0.001;
    combs.push_back({std::vector<double>(CombLength(rate, d), 0.0), CombGain(d, T)});
  }
  const int32_t P = PreDelayLength(rate, p.preDelay);
  std::vector<double> preL(P, 0.0), preR(P, 0.0);
  size_t prePos = 0;
  const EarlyTaps taps = ComputeEarlyTaps(&setup, rate, both);
  std::vector<double> history;  // every input so far, oldest first
  const double gRev = Level(p.reverbLevel), gDry = Level(p.dryLevel), gEarly = Level(p.earlyLevel) * 0.01;
  const double a = p.highCut != 0 && static_cast<uint32_t>(p.highCutFrequency) < rate
                       ? tsymath::Exp(-dsp::kFourPi * p.highCutFrequency / rate)
                       : 0.0;
  const double b = 1.0 - a;
  BassResonator bass{};
  if (p.lowCut != 0) {
    double f = static_cast<double>(p.lowCutFrequency) / rate;
    f = f < 0.011337868480725623 ? f * 0.45454545454545453 : f * 0.30303030303030304;
    bass = DesignBassResonator(f, 0.1);
  }
  double uPrev = 0.0, y1 = 0.0, y2 = 0.0;
  std::vector<double> s(combs.size());
  for (uint32_t n = first; n < first + frames; ++n) {
    int16_t* frame = &samples[static_cast<size_t>(n) * channels];
    const double xL = both ? frame[0] : frame[c];
    const double xR = both ? frame[1] : 0.0;
    const double x = both ? (xL + xR) * 0.5 : xL;
    double u = a * uPrev + b * x;
    if (u > -0.5 && u < 0.5) u = 0.0;
    uPrev = u;
    if (p.lowCut != 0) {
      const double y = bass.gain * u - bass.c2 * y2 + bass.c1 * y1;
      y2 = y1;
      y1 = y;
      u = u - y;
    }
    for (size_t i = 0; i < combs.size(); ++i) {
      Comb& comb = combs[i];
      s[i] = comb.ring[comb.pos];
      comb.damp = comb.damp * a + s[i] * b;
      comb.ring[comb.pos] = (comb.damp + u) * comb.gain;
      if (++comb.pos == comb.ring.size()) comb.pos = 0;
    }
    const int count = setup.combCount;
    double accL, accR = 0.0;
    if (both) {
      const double shared = CombSum(s, twins, count);
      accL = shared + CombSum(s, 0, twins);
      accR = shared + CombSum(s, count, count + twins);
    } else {
      accL = CombSum(s, 0, count);
    }
    preL[prePos] = accL;
    preR[prePos] = accR;
    prePos = (prePos + 1) % P;
    const double rL = preL[prePos], rR = preR[prePos];
    auto back = [&history](int32_t e) {
      return static_cast<int64_t>(history.size()) >= e ? history[history.size() - e] : 0.0;
    };
    const double eL = back(taps.delay[2]) * taps.gainL[2] + back(taps.delay[1]) * taps.gainL[1] +
                      back(taps.delay[0]) * taps.gainL[0];
    const double eR = back(taps.delay[2]) * taps.gainR[2] + back(taps.delay[1]) * taps.gainR[1] +
                      back(taps.delay[0]) * taps.gainR[0];
    if (both) {
      frame[0] = RoundHalfAway(eL * gEarly + rL * gRev + xL * gDry);
      frame[1] = RoundHalfAway(eR * gEarly + rR * gRev + xR * gDry);
      history.push_back(xL + xR);
    } else {
      frame[c] = RoundHalfAway(eL * gEarly + rL * gRev + xL * gDry);
      history.push_back(xL);
    }
  }
  return samples;
}

}  // namespace reference

// Noise in bursts of changing level, some loud enough to clip, with
// stretches of silence.
std::vector<int16_t> Bursts(uint32_t frames, uint32_t channels, uint32_t seed) {
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
  uint32_t state = seed;
  for (size_t i = 0; i < s.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const uint32_t frame = static_cast<uint32_t>(i / channels);
    const int level = (frame / 1500) % 5;  // 0 silent, 4 full scale
    const int32_t v = static_cast<int32_t>(state >> 16) - 32768;
    s[i] = static_cast<int16_t>(level == 0 ? 0 : v / (1 << (2 * (4 - level))));
  }
  return s;
}

TEST(ReverbReference, BlockLoopsGiveThePerFrameArithmetic) {
  struct Case {
    const char* what;
    uint32_t rate;
    uint32_t channels;
    int32_t select;  // channelSelect
    uint32_t frames;
    uint32_t first;  // the selection
    uint32_t last;
    ReverbParams params;
  };
  const ReverbParams defaults = kReverbPresets[0].values;
  ReverbParams early = defaults;  // early reflections only: e x 0.01 on halves
  early.reverbLevel = -800;
  early.dryLevel = -800;
  early.earlyLevel = 0;
  ReverbParams loud = defaults;  // everything at 0 dB, no filters, no pre-delay
  loud.reverbLevel = 0;
  loud.earlyLevel = 0;
  loud.preDelay = 0;
  loud.highCut = 0;
  loud.lowCut = 0;
  loud.decay = 50;
  std::vector<Case> cases = {
      {"early, mono", 44100, 1, 0, 9000, 0, 8999, early},
      {"early, stereo", 44100, 2, 2, 9000, 0, 8999, early},
      {"loud, stereo", 22050, 2, 2, 12000, 0, 11999, loud},
      {"loud, mono, 8 kHz", 8000, 1, 0, 12000, 0, 11999, loud},
      // The window's edge inside blocks, from an odd frame on.
      {"defaults, stereo, window", 48000, 2, 2, 70000, 1001, 68888, defaults},
      {"defaults, right channel, window", 44100, 2, 1, 70000, 333, 69998, defaults},
  };
  for (int mode = 0; mode < kReverbModeCount; ++mode) {
    ReverbParams p = defaults;
    p.reverbMode = mode;
    p.earlyStyle = mode % kEarlyStyleCount;
    p.preDelay = (mode * 37) % 201;
    p.reverbLevel = 0;
    cases.push_back({"mode, stereo", 44100, 2, 2, 6000, 0, 5999, p});
    cases.push_back({"mode, mono, 8 kHz", 8000, 1, 0, 5000, 7, 4999, p});
    p.highCut = mode % 2;
    p.lowCut = mode % 3 != 0;
    p.lowCutFrequency = 20 + mode * 250;
    cases.push_back({"mode, stereo, 11 kHz, filters", 11025, 2, 2, 5000, 0, 4999, p});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::vector<int16_t> input = Bursts(c.frames, c.channels, static_cast<uint32_t>(i) + 1);
    auto doc = MakeSound(c.rate, c.channels, input, c.select);
    doc->Select(c.first, c.last);
    ASSERT_EQ(Process(*doc, c.params), 0) << c.what;
    const bool both = c.channels == 2 && c.select == 2;
    const uint32_t channel = both ? 0 : static_cast<uint32_t>(c.select);
    const std::vector<int16_t> expected = reference::Reverb(input, c.channels, channel, both, c.rate, c.params,
                                                            c.first, c.last - c.first + 1);
    const std::vector<int16_t> out = Samples(*doc);
    ASSERT_EQ(out.size(), expected.size());
    size_t differ = 0, first = 0;
    for (size_t k = 0; k < out.size(); ++k) {
      if (out[k] != expected[k] && differ++ == 0) first = k;
    }
    EXPECT_EQ(differ, 0u) << c.what << ", mode " << c.params.reverbMode << ", first at sample " << first;
  }
}

}  // namespace
