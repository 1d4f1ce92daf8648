// Multi-Band Dynamics: validation, presets, the band compressor on tones in
// and out of a band, stereo sync, apply to all, undo, the threshold
// measurement and the dialog paths that hold state of their own.
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "effects/dynamics/multi_band_dynamics/band_graph.h"
#include "frame/host/tsyusr32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/effects/dynamics/dynamics_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

constexpr tsytest::DialogUnderTest kDialog = {kMultiBandDialogId, kMultiBandName, MultiBandDlgProc, 0,
                                              kMultiBandFormat};
using tsytest::Position;
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using dynamics_test::Channel;
using dynamics_test::Interleave;
using dynamics_test::MakeSound;
using dynamics_test::Samples;

constexpr double kPi = 3.14159265358979323846;
// The detectors remove at most 25 dB of their band.
const double kDetectorCut = std::pow(10.0, -25.0 / 20.0);

MultiBandParams Defaults() { return kMultiBandPresets[0].values; }

std::vector<int16_t> Tone(double hz, double amplitude, uint32_t rate, uint32_t frames) {
  std::vector<int16_t> out(frames);
  for (uint32_t n = 0; n < frames; ++n)
    out[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * n / rate)));
  return out;
}

int32_t PeakOf(const std::vector<int16_t>& s, size_t from, size_t to) {
  int32_t peak = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int32_t>(s[i])));
  return peak;
}

int32_t RunBands(tsyhost::Document& doc, const MultiBandParams& params) {
  MultiBandParams p = params;
  EXPECT_EQ(ValidateMultiBand(nullptr, &p), 1);
  return RunMultiBand(doc.sound(), &p, 0, doc.length(), kMultiBandName);
}

// One band-notch band at 1 kHz, one octave wide, 1 ms attack.
MultiBandParams OneBand(int32_t threshold, int32_t amount) {
  MultiBandParams p = Defaults();
  p.band[0] = {0, 1000, 10, threshold, amount, 10, 1000, BAND_NOTCH};
  return p;
}

TEST(MultiBandValidate, ClampsEveryField) {
  MultiBandParams p{};
  p.bands = 9;
  p.outputGain = -400;
  p.syncStereo = 3;
  p.applyToAll = -1;
  for (BandParams& b : p.band) b = {300, 20, 1, -900, 5, -3, 30000, 5};
  EXPECT_EQ(ValidateMultiBand(nullptr, &p), 1);
  EXPECT_EQ(p.bands, 4);
  EXPECT_EQ(p.outputGain, -250);
  EXPECT_EQ(p.syncStereo, 1);
  EXPECT_EQ(p.applyToAll, 0);
  for (const BandParams& b : p.band) {
    EXPECT_EQ(b.gain, 250);
    EXPECT_EQ(b.frequency, 50);
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.threshold, -600);
    EXPECT_EQ(b.amount, 10);
    EXPECT_EQ(b.attack, 0);
    EXPECT_EQ(b.release, 20000);
    EXPECT_EQ(b.type, 2);
  }
  for (BandParams& b : p.band) b = {-300, 20000, 40, 10, 600, 6000, -1, -1};
  p.bands = 0;
  ValidateMultiBand(nullptr, &p);
  EXPECT_EQ(p.bands, 1);
  EXPECT_EQ(p.band[3].gain, -250);
  EXPECT_EQ(p.band[3].frequency, 15000);
  EXPECT_EQ(p.band[3].width, 30);
  EXPECT_EQ(p.band[3].threshold, 0);
  EXPECT_EQ(p.band[3].amount, 500);
  EXPECT_EQ(p.band[3].attack, 5000);
  EXPECT_EQ(p.band[3].release, 0);
  EXPECT_EQ(p.band[3].type, 0);
}

TEST(MultiBandPresets, RowsInOrder) {
  ASSERT_EQ(std::size(kMultiBandPresets), 6u);
  EXPECT_EQ(kMultiBandPresets[0].name, nullptr);
  EXPECT_STREQ(kMultiBandPresets[1].name, "Reset");
  EXPECT_STREQ(kMultiBandPresets[2].name, "Anti-DTMF talk-off");
  EXPECT_STREQ(kMultiBandPresets[5].name, "Reduce loud plosives");
  const MultiBandParams& dtmf = kMultiBandPresets[2].values;
  EXPECT_EQ(dtmf.bands, 4);
  EXPECT_EQ(dtmf.band[3].frequency, 1633);
  EXPECT_EQ(dtmf.band[3].width, 7);
  EXPECT_EQ(dtmf.band[3].threshold, -250);
  EXPECT_EQ(dtmf.band[3].amount, 300);
  const MultiBandParams& both = kMultiBandPresets[3].values;
  EXPECT_EQ(both.band[0].type, BAND_LOW_SHELF);
  EXPECT_EQ(both.band[1].gain, 20);
  EXPECT_EQ(both.band[2].frequency, 4000);  // the defaults
  EXPECT_EQ(kMultiBandPresets[4].values.band[0].threshold, -300);
  EXPECT_EQ(kMultiBandPresets[0].values.band[3].frequency, 10000);
}

// Ratio 1:1 and no gain: the detected content is taken away times zero and
// the 0 dB band filter is the identity, so every sample comes back.
TEST(MultiBandRun, DefaultsLeaveTheSoundAlone) {
  const std::vector<int16_t> in = tsytest::Ramp(3000, 2, 997);
  auto doc = MakeSound(44100, 2, in);
  MultiBandParams p = Defaults();
  p.bands = 4;
  p.band[0].type = BAND_LOW_SHELF;
  p.band[2].type = BAND_HIGH_SHELF;
  EXPECT_EQ(RunBands(*doc, p), 0);
  EXPECT_EQ(Samples(*doc), in);
  EXPECT_EQ(doc->sound()->resultFlags, 0u);  // only the entry procedure sets them
}

// 50:1 on a loud centred tone: the target falls below 0.5 and is muted, so
// the band's content goes but for the 25 dB the detector leaves.
TEST(MultiBandRun, FiftyToOneMutesTheBand) {
  const uint32_t rate = 44100;
  auto doc = MakeSound(rate, 1, Tone(1000, 10000, rate, rate / 2));
  EXPECT_EQ(RunBands(*doc, OneBand(-200, 500)), 0);
  const std::vector<int16_t> out = Samples(*doc);
  EXPECT_NEAR(PeakOf(out, rate / 4, rate / 2), 10000 * kDetectorCut, 10000 * kDetectorCut * 0.03 + 1);
}

// A tone two octaves and more from the band stays below the close level:
// the gain stays 1 and the tone passes untouched.
TEST(MultiBandRun, ToneOutsideTheBandPasses) {
  const uint32_t rate = 44100;
  const std::vector<int16_t> in = Tone(8000, 6000, rate, rate / 4);
  auto doc = MakeSound(rate, 1, in);
  EXPECT_EQ(RunBands(*doc, OneBand(-100, 500)), 0);  // threshold 10362
  EXPECT_EQ(Samples(*doc), in);
}

// 2:1 on a centred tone: tg = T (P / T)^(1/2) / P with the block peak P of
// the detected content (1 - 10^(-25/20)) A; the tone then comes out at
// (1 - (1 - tg) (1 - 10^(-25/20))) A.
TEST(MultiBandRun, TwoToOneOnACentredTone) {
  const uint32_t rate = 44100;
  for (double amplitude : {8000.0, 20000.0}) {
    auto doc = MakeSound(rate, 1, Tone(1000, amplitude, rate, rate / 2));
    EXPECT_EQ(RunBands(*doc, OneBand(-200, 20)), 0);
    const double t = std::pow(10.0, -200 * 0.005) * 32767.0;
    const double peak = amplitude * (1.0 - kDetectorCut);
    const double tg = t * std::pow(10.0, std::log10(peak / t) / 2.0) / peak;
    const double expected = amplitude * (1.0 - (1.0 - tg) * (1.0 - kDetectorCut));
    EXPECT_NEAR(PeakOf(Samples(*doc), rate / 4, rate / 2), expected, expected * 0.015) << amplitude;
  }
}

// A threshold of -Inf. is a level of 1.0: a quiet tone is over it.
TEST(MultiBandRun, MinusInfinityThresholdCatchesQuietContent) {
  const uint32_t rate = 22050;
  auto doc = MakeSound(rate, 1, Tone(1000, 200, rate, rate / 2));
  EXPECT_EQ(RunBands(*doc, OneBand(-600, 500)), 0);
  EXPECT_LE(PeakOf(Samples(*doc), rate / 4, rate / 2), static_cast<int32_t>(200 * kDetectorCut) + 2);
}

// Output gain and the rounding of the write: v = x 10^(g / 200), rounded
// half away from zero and held within 16 bits.
TEST(MultiBandRun, OutputGainRoundsAndClips) {
  const std::vector<int16_t> in = {0, 1, -1, 2, -2, 1000, -1000, 16000, -16000, 20000, -20000, 32767, -32768};
  auto doc = MakeSound(8000, 1, in);
  MultiBandParams p = Defaults();
  p.outputGain = 60;
  EXPECT_EQ(RunBands(*doc, p), 0);
  const double k = std::pow(10.0, 60 * 0.005);
  std::vector<int16_t> expected;
  for (int16_t x : in) {
    const double v = x * k;
    double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    r = std::clamp(r, -32768.0, 32767.0);
    expected.push_back(static_cast<int16_t>(r));
  }
  EXPECT_EQ(Samples(*doc), expected);
}

// Sync on: the quiet right channel takes the gain that the loud left
// channel's peak sets. Sync off: it keeps its own, and passes.
TEST(MultiBandRun, SyncSharesTheGain) {
  const uint32_t rate = 44100;
  const std::vector<int16_t> loud = Tone(1000, 12000, rate, rate / 2);
  const std::vector<int16_t> quiet = Tone(1000, 1000, rate, rate / 2);
  for (int32_t sync : {1, 0}) {
    auto doc = MakeSound(rate, 2, Interleave(loud, quiet));
    MultiBandParams p = OneBand(-200, 500);
    p.syncStereo = sync;
    EXPECT_EQ(RunBands(*doc, p), 0);
    const std::vector<int16_t> left = Channel(*doc, 0);
    const std::vector<int16_t> right = Channel(*doc, 1);
    EXPECT_NEAR(PeakOf(left, rate / 4, rate / 2), 12000 * kDetectorCut, 12000 * kDetectorCut * 0.03 + 1) << sync;
    if (sync != 0) {
      EXPECT_NEAR(PeakOf(right, rate / 4, rate / 2), 1000 * kDetectorCut, 1000 * kDetectorCut * 0.05 + 1);
    } else {
      EXPECT_EQ(right, quiet);
    }
  }
}

// A boosted low shelf raises a low tone by the gain and leaves a high tone
// nearly alone.
TEST(MultiBandRun, StaticShelfGain) {
  const uint32_t rate = 44100;
  MultiBandParams p = Defaults();
  p.band[0] = {60, 200, 10, 0, 10, 10, 1000, BAND_LOW_SHELF};
  // 10 Hz, a twentieth of the edge: the shelf's path is within 0.3 % there.
  auto low = MakeSound(rate, 1, Tone(10, 4000, rate, rate));
  EXPECT_EQ(RunBands(*low, p), 0);
  EXPECT_NEAR(PeakOf(Samples(*low), rate / 2, rate), 4000 * std::pow(10.0, 6.0 / 20.0), 4000 * 0.02);
  auto high = MakeSound(rate, 1, Tone(6000, 4000, rate, rate / 4));
  EXPECT_EQ(RunBands(*high, p), 0);
  EXPECT_NEAR(PeakOf(Samples(*high), rate / 8, rate / 4), 4000, 4000 * 0.03);
}

TEST(MultiBandRun, UndoCreationCancelled) {
  const std::vector<int16_t> in = Tone(1000, 10000, 8000, 2000);
  auto doc = MakeSound(8000, 1, in);
  MultiBandParams p = OneBand(-200, 500);
  EXPECT_EQ(Samples(*doc), in);
  tsytest::ExpectDeclinedUndoChangesNothing(
      *doc, [&] { return RunMultiBand(doc->sound(), &p, 0, doc->length(), kMultiBandName); });
}

tsyhost::PresetRequest Accept(const std::string& preset, std::vector<std::pair<std::string, std::string>> sets) {
  tsyhost::PresetRequest request = tsytest::AcceptPreset(preset);
  request.sets = std::move(sets);
  return request;
}

// The entry procedure: the preset through the host's dialog, result flags
// 263, one undo step that gives back every sample.
TEST(MultiBandProcTest, RunsAPresetAndUndoes) {
  const uint32_t rate = 8000;
  std::vector<int16_t> in = Tone(1336, 12000, rate, 4000);
  auto doc = MakeSound(rate, 1, in);
  EXPECT_EQ(tsytest::RunCommand(MultiBandProc, *doc, Accept("Anti-DTMF talk-off", {})), 0);
  EXPECT_EQ(doc->sound()->resultFlags, tsytest::kRewriteFlags);
  EXPECT_NE(Samples(*doc), in);
  ASSERT_EQ(doc->UndoCount(), 1u);
  EXPECT_EQ(doc->UndoText(0), "Multi-band Dynamics");
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), in);
}

// Apply to all reaches past the selection; without it only the selection
// changes.
TEST(MultiBandProcTest, ApplyToAllTakesTheWholeSound) {
  const std::vector<int16_t> in = tsytest::Constant(1000, 1, 1000);
  for (const char* all : {"1", "0"}) {
    auto doc = MakeSound(8000, 1, in);
    doc->Select(200, 299);
    EXPECT_EQ(tsytest::RunCommand(MultiBandProc, *doc, Accept("", {{"outputGain", "-60"}, {"applyToAll", all}})), 0);
    const std::vector<int16_t> out = Samples(*doc);
    const int16_t lowered = static_cast<int16_t>(std::trunc(1000 * std::pow(10.0, -0.3) + 0.5));
    EXPECT_EQ(out[250], lowered);
    EXPECT_EQ(out[0], all[0] == '1' ? lowered : 1000) << all;
    EXPECT_EQ(out[999], all[0] == '1' ? lowered : 1000) << all;
    EXPECT_EQ(out[199], all[0] == '1' ? lowered : 1000) << all;
    EXPECT_EQ(out[300], all[0] == '1' ? lowered : 1000) << all;
  }
}

// The preview runs on the preview sound's range, the whole sound when
// "Apply to all" is set; the edited sound changes only on OK.
TEST(MultiBandProcTest, PreviewRunsBeforeTheCommand) {
  const std::vector<int16_t> in = tsytest::Constant(1000, 1, 1000);
  auto doc = MakeSound(8000, 1, in);
  doc->Select(500, 599);
  tsyhost::PresetRequest request = Accept("", {{"outputGain", "-60"}, {"applyToAll", "1"}});
  request.preview = true;
  EXPECT_EQ(tsytest::RunCommand(MultiBandProc, *doc, request), 0);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(doc->UndoCount(), 1u);
}

// The measured threshold: trunc(200 log10(max / 32768)) - 60, -600 on
// silence. A constant through the low-shelf detector (unity at DC)
// settles at itself.
TEST(MultiBandMeasure, ThresholdFromThePeak) {
  MultiBandParams p = Defaults();
  p.band[1].type = BAND_LOW_SHELF;
  auto silent = MakeSound(8000, 1, tsytest::Constant(4000, 1, 0));
  EXPECT_EQ(MeasureBandThreshold(silent->sound(), &p, 1, "Getting threshold"), 0);
  EXPECT_EQ(p.band[1].threshold, -600);

  auto doc = MakeSound(8000, 1, tsytest::Constant(8000, 1, 16384));
  EXPECT_EQ(MeasureBandThreshold(doc->sound(), &p, 1, "Getting threshold"), 0);
  const double peak = 16384;
  EXPECT_EQ(p.band[1].threshold, static_cast<int32_t>(200 * std::log10(peak / 32768.0)) - 60);
  EXPECT_EQ(p.band[0].threshold, 0);  // the other bands keep theirs
}

// Both channels: channel 1 is rectified before its filter. A 1 kHz tone
// rectified has no 1 kHz left, so it hardly registers in the 1 kHz band;
// the same tone on channel 0 sets the threshold at its peak less 6 dB.
TEST(MultiBandMeasure, SecondChannelIsRectifiedFirst) {
  const uint32_t rate = 44100;
  const std::vector<int16_t> tone = Tone(1000, 16000, rate, rate / 4);
  const std::vector<int16_t> silence(tone.size(), 0);
  MultiBandParams p = OneBand(0, 10);
  auto left = MakeSound(rate, 2, Interleave(tone, silence));
  EXPECT_EQ(MeasureBandThreshold(left->sound(), &p, 0, "Getting threshold"), 0);
  const int32_t expected = static_cast<int32_t>(200 * std::log10(16000 * (1.0 - kDetectorCut) / 32768.0)) - 60;
  EXPECT_NEAR(p.band[0].threshold, expected, 1);
  auto right = MakeSound(rate, 2, Interleave(silence, tone));
  EXPECT_EQ(MeasureBandThreshold(right->sound(), &p, 0, "Getting threshold"), 0);
  EXPECT_LT(p.band[0].threshold, expected - 60);
}

TEST(MultiBandGraph, AxisAndDepth) {
  EXPECT_EQ(BandGraphX(20), 0);
  EXPECT_EQ(BandGraphX(40), 99);  // ln 2 x 144.269504 = 99.99999...
  EXPECT_EQ(BandGraphX(20480), 999);
  EXPECT_EQ(BandGraphX(0.5), 0);
  BandParams b{0, 1000, 10, -300, 20, 10, 1000, BAND_NOTCH};
  EXPECT_EQ(BandGraphDepth(&b), -150);  // 2:1 halves the level over the threshold
  b.amount = 10;
  EXPECT_EQ(BandGraphDepth(&b), 0);
  b.amount = 500;
  EXPECT_EQ(BandGraphDepth(&b), -294);
}

// ---- The dialog, as the host's preset dialog drives it ----

void Click(HWND dialog, int id) {
  CheckRadioButton(dialog, 1010, 1013, id);
  MultiBandDlgProc(dialog, WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void ScrollTo(HWND dialog, int id, UINT message, int position) {
  MultiBandDlgProc(dialog, message, MAKELONG(SB_THUMBPOSITION, position),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class MultiBandDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;
  void SetUp() override {
    document_ = MakeSound(8000, 1, tsytest::Constant(800, 1, 0));
    live_ = kMultiBandPresets[2].values;  // four bands
    for (int i = 0; i < 4; ++i) live_.band[i].threshold = -100 * (i + 1);
  }
  std::unique_ptr<tsyhost::Document> document_;
  MultiBandParams live_{};
};

// Picking a band shows its fields; lowering the band count below it moves
// the current band to the last one left.
TEST_F(MultiBandDialogTest, CurrentBandFollowsTheCount) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(Position(dialog, 101), -100);
    Click(dialog, 1013);
    EXPECT_EQ(Position(dialog, 101), -400);
    EXPECT_EQ(Text(dialog, 114), "1,633");
    ScrollTo(dialog, 104, WM_HSCROLL, 2);
    EXPECT_EQ(live_.bands, 2);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1011), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), BST_UNCHECKED);
    EXPECT_EQ(Position(dialog, 101), -200);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1012)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1013)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1011)));
    // A scroll of the threshold now changes band 2 only.
    ScrollTo(dialog, 101, WM_VSCROLL, static_cast<uint16_t>(-50));
    EXPECT_EQ(live_.band[1].threshold, -50);
    EXPECT_EQ(live_.band[3].threshold, -400);
  }));
}

// Reading the controls into another block starts from the dialog's copy of
// the bands, so the bands not shown are kept too.
TEST_F(MultiBandDialogTest, GetParamsKeepsEveryBand) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    Click(dialog, 1011);
    ScrollTo(dialog, 111, WM_HSCROLL, 45);
    EXPECT_EQ(Text(dialog, 210), "4.5:1");
    MultiBandParams other{};
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &other), 1);
    EXPECT_EQ(other.bands, 4);
    EXPECT_EQ(other.band[1].amount, 45);
    EXPECT_EQ(other.band[0].threshold, -100);
    EXPECT_EQ(other.band[3].frequency, 1633);
    EXPECT_EQ(other.band[2].width, 7);
  }));
}

TEST_F(MultiBandDialogTest, TypeSetsLabelAndWidth) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(Text(dialog, 118), "Center (H&z):");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 113)));
    SendDlgItemMessage(dialog, 300, CB_SETCURSEL, 2, 0);
    MultiBandDlgProc(dialog, WM_COMMAND, MAKELONG(300, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 300)));
    EXPECT_EQ(live_.band[0].type, BAND_HIGH_SHELF);
    EXPECT_EQ(Text(dialog, 118), "Above (H&z):");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 113)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 214)));
  }));
}

// "G&et Thresh." on a silent selection: -Inf.
TEST_F(MultiBandDialogTest, GetThresholdOnSilence) {
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    Click(dialog, 1012);
    MultiBandDlgProc(dialog, WM_COMMAND, 213, reinterpret_cast<LPARAM>(GetDlgItem(dialog, 213)));
    EXPECT_EQ(live_.band[2].threshold, -600);
    EXPECT_EQ(Position(dialog, 101), -600);
    EXPECT_EQ(live_.band[0].threshold, -100);
  }));
}

// PDM_GETRANGE: the whole sound while "Apply to all" is checked.
TEST_F(MultiBandDialogTest, RangeWidensWithApplyToAll) {
  document_->Select(100, 199);
  ASSERT_TRUE(RunProbe(kDialog, *document_, &live_, [this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    int32_t range[2] = {100, 199};
    EXPECT_EQ(Send(dialog, PDM_GETRANGE, 0, range), 1);
    EXPECT_EQ(range[0], 100);
    EXPECT_EQ(range[1], 199);
    CheckDlgButton(dialog, 108, BST_CHECKED);
    EXPECT_EQ(Send(dialog, PDM_GETRANGE, 0, range), 1);
    EXPECT_EQ(live_.applyToAll, 1);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 799);
  }));
}

}  // namespace

namespace {

// The graph painted into a 202 x 61 bitmap: the area inside the edges is
// 200 x 60 pixels from (1, 1); x units map to 1 + x 199 / 1001, depths in
// tenths of a dB to 1 + d 59 / 600.
class BandGraphPaint : public ::testing::Test {
 protected:
  static constexpr int kWidth = 202;
  static constexpr int kHeight = 61;
  tsytest::MemoryCanvas canvas_{kWidth, kHeight};
  HDC dc_ = canvas_.dc();
};

TEST_F(BandGraphPaint, ShelvesAtTheirDepths) {
  BandGraphBands bands{};
  bands.bands = 2;
  bands.current = 0;
  // Low shelf below 1 kHz (x 564, pixel 113), 2:1 from -30 dB: depth 150, row 15.
  bands.band[0] = {0, 1000, 10, -300, 20, 10, 1000, BAND_LOW_SHELF};
  // High shelf above 10 kHz (x 896, pixel 179), 50:1 from -Inf.: depth 588, row 58.
  bands.band[1] = {0, 10000, 10, -600, 500, 10, 1000, BAND_HIGH_SHELF};
  DrawBandGraph(dc_, kWidth, kHeight, nullptr, &bands, nullptr);
  const COLORREF current = TsGetUIColor(138);
  const COLORREF other = TsGetUIColor(139);
  ASSERT_NE(current, other);
  const COLORREF black = RGB(0, 0, 0);
  const COLORREF background = GetPixel(dc_, 150, 30);
  EXPECT_NE(background, current);
  EXPECT_NE(background, other);
  EXPECT_EQ(GetPixel(dc_, 0, 30), black);
  EXPECT_EQ(GetPixel(dc_, 100, 0), black);
  // The current band: its line on rows 14 and 15 up to the edge, and the
  // full-depth columns away from it.
  EXPECT_EQ(GetPixel(dc_, 50, 15), current);
  EXPECT_EQ(GetPixel(dc_, 50, 14), current);
  EXPECT_EQ(GetPixel(dc_, 20, 5), current);
  EXPECT_EQ(GetPixel(dc_, 20, 17), background);
  EXPECT_EQ(GetPixel(dc_, 113, 5), background);  // the ramp starts at 0 at the edge
  EXPECT_EQ(GetPixel(dc_, 150, 15), background);
  // The other band: its line on row 58 from the edge on; its ramp has
  // grown to 624 / 2048 of the height (row 18) at the right end.
  EXPECT_EQ(GetPixel(dc_, 190, 58), other);
  EXPECT_EQ(GetPixel(dc_, 170, 58), background);
  EXPECT_EQ(GetPixel(dc_, 199, 10), other);
  EXPECT_EQ(GetPixel(dc_, 199, 40), background);
}

}  // namespace
