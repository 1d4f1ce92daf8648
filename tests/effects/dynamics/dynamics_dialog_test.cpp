// Dialogs 20 (Noise Gate) and 27 (Graphic Dynamics, the curve editor) as
// the host's preset dialog creates and drives them. A probe procedure in
// front of the effect's runs the test once the host has set the dialog up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"
#include "effects/dynamics/noise_gate/noise_gate.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::Position;
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

// Fixture for both dialogs. gtest builds a fresh instance for each test, so a changed document or
// channel selection never reaches the next one. No test reads locale_; it is there only for what
// its construction and destruction do around the test.
class DynamicsDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;
  void SetUp() override {
    // Two channels, which the stereo check box test relies on. A null document fails the assertion
    // below, and gtest then skips the test body, so the tests can dereference document_ unchecked.
    document_ = tsytest::MakeDocument(tsytest::Ramp(800, 2), 2, 8000);
    ASSERT_NE(document_, nullptr);
  }
  std::unique_ptr<tsyhost::Document> document_;
};

// ---------------------------------------------------------------------------
// Noise Gate

TEST_F(DynamicsDialogTest, NoiseGateShowsReadsAndLoadsPresets) {
  NoiseGateParams live = kNoiseGatePresets[0].values;
  ASSERT_TRUE(RunProbe({20, "Noise Gate", NoiseGateDlgProc, 0, "%d %d %d"}, *document_, &live, [](HWND dialog) {
    // The initialiser order is threshold, release, attack: 1500 turns up in edit 202 and track bar
    // 102, 300 in edit 203 and track bar 103.
    NoiseGateParams p{-380, 1500, 300};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    char level[128];
    // The expected text comes from the same formatter, so this checks the value and the formatting
    // arguments, not the exact wording.
    EXPECT_EQ(Text(dialog, 204), TsFormatdBPercent(level, -380, 2, 1, -800));
    EXPECT_EQ(Position(dialog, 101), -380);
    EXPECT_EQ(Text(dialog, 202), "1,500");
    EXPECT_EQ(Position(dialog, 102), 1500);
    EXPECT_EQ(Text(dialog, 203), "300");
    EXPECT_EQ(Position(dialog, 103), 300);

    // Typed values are taken when they convert; the edit is shown again.
    SetDlgItemText(dialog, 202, "750");
    SetDlgItemText(dialog, 203, "x7");
    NoiseGateParams read{0, 0, 0};
    // 0xFFFF reads the controls back. The smaller values used below pick a row of the preset table
    // instead.
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.threshold, -380);
    EXPECT_EQ(read.release, 750);
    EXPECT_EQ(read.attack, 1);  // "x7" does not convert: the block's 0, then validation's 1
    // The edit shows the 0 from before validation, while the block already holds the clamped 1.
    // The text and the block can therefore differ after a failed conversion.
    EXPECT_EQ(Text(dialog, 203), "0");

    // Presets 0 to 5; 6 is past the table.
    for (uint32_t k = 0; k < 6; ++k) {
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, k, &read), 1);
      EXPECT_EQ(read.threshold, kNoiseGatePresets[k].values.threshold);
      EXPECT_EQ(read.release, kNoiseGatePresets[k].values.release);
      EXPECT_EQ(read.attack, kNoiseGatePresets[k].values.attack);
    }
    // The loop ended on row 5, so this is the name left behind by the last load.
    EXPECT_STREQ(DialogBlock(dialog)->presetName, "Noise gate 2");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 6, &read), 0);

    // Ranges from WM_INITDIALOG.
    SendDlgItemMessage(dialog, 101, HCM_SETPOS, 1, -900);
    EXPECT_EQ(Position(dialog, 101), -800);
    SendDlgItemMessage(dialog, 102, HCM_SETPOS, 1, 5000);
    EXPECT_EQ(Position(dialog, 102), 2000);
    SendDlgItemMessage(dialog, 103, HCM_SETPOS, 1, 0);
    EXPECT_EQ(Position(dialog, 103), 1);
  }));
}

TEST_F(DynamicsDialogTest, NoiseGateFaderStepsAndPreview) {
  NoiseGateParams live = kNoiseGatePresets[0].values;
  // live is captured by reference because the dialog writes track bar moves straight into the
  // block it was given. The checks below read that block, not the controls.
  ASSERT_TRUE(RunProbe({20, "Noise Gate", NoiseGateDlgProc, 0, "%d %d %d"}, *document_, &live, [&live](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live), 1);
    tsyhost::ScrollControl(GetDlgItem(dialog, 101), SB_PAGEUP);
    // A page step is 10 units. The absolute value leaves the direction open: from -200, either
    // -190 or -210 passes.
    EXPECT_EQ(std::abs(live.threshold + 200), 10);
    tsyhost::ScrollControl(GetDlgItem(dialog, 101), SB_LINEDOWN);
    // The line step must go against the page step: -190 to -191 or -210 to -209, both 9 away from
    // the start. A step in the same direction would give 11.
    EXPECT_EQ(std::abs(live.threshold + 200), 9);
    char level[128];
    EXPECT_EQ(Text(dialog, 204), TsFormatdBPercent(level, live.threshold, 2, 1, -800));
  }));

  // The preview runs the gate on the host's copy of the selection.
  auto doc = tsytest::MakeDocument(tsytest::Ramp(4000, 1), 1, 8000);
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preview = true;
  // The request has to be in place before RunPresetDialog, which takes no argument for it.
  tsyhost::SetPresetRequest(request);
  NoiseGateParams p = kNoiseGatePresets[0].values;
  RunPresetDialog(doc->sound(), 20, "Noise Gate", NoiseGateDlgProc, 2011, "%d %d %d", &p, sizeof(p),
                  kDialogFlagPreview);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
}

// ---------------------------------------------------------------------------
// Graphic Dynamics

std::vector<POINT> CurveOf(HWND dialog) {
  // The array size and the 16 passed with the message must agree. It is also the largest point
  // count that validation allows.
  CurvePoint points[16];
  const auto n = SendDlgItemMessage(dialog, 221, HCM_ENVGETPOINTS, 16, reinterpret_cast<LPARAM>(points));
  std::vector<POINT> out;
  for (LRESULT i = 0; i < n; ++i) out.push_back({points[i].input, points[i].output});
  return out;
}

// Pairs compare with == and print readably when a gtest expectation fails, so curves from the
// control and from the block are both brought to this form.
std::vector<std::pair<int32_t, int32_t>> Pairs(const std::vector<POINT>& points) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const POINT& p : points) out.emplace_back(p.x, p.y);
  return out;
}

// Only the first pointCount entries count; whatever the remaining slots hold is left out of the
// comparison.
std::vector<std::pair<int32_t, int32_t>> Pairs(const GraphicDynamicsParams& p) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t i = 0; i < p.pointCount; ++i) out.emplace_back(p.points[i].input, p.points[i].output);
  return out;
}

using PointList = std::vector<std::pair<int32_t, int32_t>>;

std::string ThresholdText(int32_t threshold) {
  char text[128];
  // The text becomes a std::string before the local buffer goes out of scope.
  return TsFormatdBPercentEx(text, threshold, 2, 1, 0, 1);
}

// Adds the block that the curve editor works on. Every Probe call hands live_ to the dialog by
// address, so a test that captures this can watch edits arrive in it, or change it while the
// dialog is open.
class GraphicDynamicsDialogTest : public DynamicsDialogTest {
 protected:
  bool Probe(std::function<void(HWND)> probe) {
    return RunProbe({27, "Graphic Dynamics", GraphicDynamicsDlgProc, 0, kGraphicDynamicsFormat}, *document_, &live_,
                    std::move(probe));
  }
  // Starts as preset 0, whose knee is at -240. The reset button gives -210, so the two curves can
  // be told apart.
  GraphicDynamicsParams live_ = kGraphicDynamicsPresets[0].values;
};

TEST_F(GraphicDynamicsDialogTest, InitSetsUpTheCurveAndTheTrackbars) {
  ASSERT_TRUE(Probe([](HWND dialog) {
    const HWND curve = GetDlgItem(dialog, 221);
    // Both start at 0, so the 1 and the first 120 expected below can only come from the lookup.
    WPARAM w = 0;
    LPARAM l = 0;
    // An ASSERT inside the lambda leaves only the lambda; the code after the probe still runs.
    ASSERT_TRUE(tsyhost::EnvelopeMessage(curve, 0x619, &w, &l));
    EXPECT_EQ(w, 1u);
    ASSERT_TRUE(tsyhost::EnvelopeMessage(curve, 0x61C, &w, &l));
    EXPECT_EQ(l, 120);
    ASSERT_TRUE(tsyhost::EnvelopeMessage(curve, 0x61D, &w, &l));
    EXPECT_EQ(l, 120);
    // The user's edits are held within -84 .. 0 dB on both axes.
    ASSERT_TRUE(tsyhost::EditEnvelope(curve, {{-900, -900}, {-300, 50}, {10, -100}}));
    EXPECT_EQ(Pairs(CurveOf(dialog)), (PointList{{-840, -840}, {-300, 0}, {0, -100}}));

    SendDlgItemMessage(dialog, 224, HCM_SETPOS, 1, 0);
    // The threshold stops at -1, a tenth of a decibel short of 0, so some input range remains
    // above the knee for the ratio to act on.
    EXPECT_EQ(Position(dialog, 224), -1);
    SendDlgItemMessage(dialog, 224, HCM_SETPOS, 1, -900);
    EXPECT_EQ(Position(dialog, 224), -800);
    SendDlgItemMessage(dialog, 225, HCM_SETPOS, 1, 5);
    // The track bar begins at 10, that is 1.0:1, although a curve can read lower, down to 1.
    // ResetGraphAndTheCurvesRatioTexts covers such a curve.
    EXPECT_EQ(Position(dialog, 225), 10);
    SendDlgItemMessage(dialog, 225, HCM_SETPOS, 1, 600);
    EXPECT_EQ(Position(dialog, 225), 500);
    SendDlgItemMessage(dialog, 110, HCM_SETPOS, 1, 300);
    // The upper ends here and for track bar 106 equal the limits ValidateGraphicDynamics applies
    // to output gain and release, 250 and 20000.
    EXPECT_EQ(Position(dialog, 110), 250);
    SendDlgItemMessage(dialog, 106, HCM_SETPOS, 1, 30000);
    EXPECT_EQ(Position(dialog, 106), 20000);
    SendDlgItemMessage(dialog, 107, HCM_SETPOS, 1, 6000);
    EXPECT_EQ(Position(dialog, 107), 5000);

    const auto timers = tsyhost::LiveTimers(dialog);
    // FireTimers in the status line test depends on this timer being alive.
    EXPECT_NE(std::find(timers.begin(), timers.end(), UINT_PTR{100}), timers.end());
  }));
}

TEST_F(GraphicDynamicsDialogTest, SetParamsShowsTheCurveAndItsReadings) {
  ASSERT_TRUE(Probe([](HWND dialog) {
    GraphicDynamicsParams p = kGraphicDynamicsPresets[7].values;  // 2:1 above -18 dB
    // Times are stored in tenths: 20000 is shown as 2000.0 and 15 as 1.5.
    p.release = 20000;
    p.attack = 15;
    p.outputGain = -35;
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    EXPECT_EQ(Pairs(CurveOf(dialog)), (PointList{{-840, -840}, {-180, -180}, {0, -90}}));
    EXPECT_EQ(Text(dialog, 227), ThresholdText(-180));
    EXPECT_EQ(Position(dialog, 224), -180);
    EXPECT_EQ(Text(dialog, 228), "2.0:1");
    EXPECT_EQ(Position(dialog, 225), 20);
    EXPECT_EQ(EditorThreshold(), -180);
    // Above the knee the output rises 90 while the input rises 180, so the ratio is 10 x 180 / 90
    // = 20, shown as 2.0:1.
    EXPECT_EQ(EditorRatio(), 20);
    EXPECT_EQ(Text(dialog, 206), "2000.0");
    EXPECT_EQ(Text(dialog, 207), "1.5");
    char level[128];
    EXPECT_EQ(Text(dialog, 210), TsFormatdBPercent(level, -35, 2, 1, 0));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 226), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 229), BST_CHECKED);

    // The maximiser's first input of -100 dB is pinned to -84 dB before it
    // is shown.
    GraphicDynamicsParams m = kGraphicDynamicsPresets[6].values;
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &m), 1);
    EXPECT_EQ(Pairs(CurveOf(dialog)), (PointList{{-840, -840}, {-120, -120}, {0, -120}}));
    // The output does not rise at all between -120 and 0, which reads as the infinite ratio.
    EXPECT_EQ(Text(dialog, 228), "Inf.:1");

    // GETPARAMS reads the controls back, the curve from the envelope.
    ASSERT_TRUE(tsyhost::EditEnvelope(GetDlgItem(dialog, 221), {{-840, -840}, {-300, -290}, {-100, -150}, {0, -120}}));
    SetDlgItemText(dialog, 206, "12.34");
    GraphicDynamicsParams read{};
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(Pairs(read), (PointList{{-840, -840}, {-300, -290}, {-100, -150}, {0, -120}}));
    // 12.34 is 123.4 tenths and the fraction is dropped. The value would be the same with
    // rounding, so this does not tell the two apart.
    EXPECT_EQ(read.release, 123);
    // Attack and both switches still come from the maximiser, the last block sent to the dialog,
    // not from the compressor before it.
    EXPECT_EQ(read.attack, 50);
    EXPECT_EQ(read.autoGain, 1);
    EXPECT_EQ(read.syncStereo, 0);

    // Eleven presets.
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 10, &read), 1);
    EXPECT_STREQ(DialogBlock(dialog)->presetName, "Soft noise gate below -36 dB");
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 11, &read), 0);
  }));
}

TEST_F(GraphicDynamicsDialogTest, ResetGraphAndTheCurvesRatioTexts) {
  ASSERT_TRUE(Probe([this](HWND dialog) {
    // Assigning live_ changes only the block; the message that follows brings the controls into
    // line with it.
    live_ = kGraphicDynamicsPresets[4].values;  // the -6 dB limiter
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(Text(dialog, 228), "Inf.:1");

    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, 222)));
    // The block and the envelope control are compared separately, since an edit has to reach both.
    EXPECT_EQ(Pairs(live_), (PointList{{-840, -840}, {-210, -210}, {0, 0}}));
    EXPECT_EQ(Pairs(CurveOf(dialog)), (PointList{{-840, -840}, {-210, -210}, {0, 0}}));
    EXPECT_EQ(EditorThreshold(), -210);
    EXPECT_EQ(EditorRatio(), 10);
    EXPECT_EQ(Text(dialog, 227), ThresholdText(-210));
    EXPECT_EQ(Text(dialog, 228), "1.0:1");

    // A curve that rises faster than the diagonal above its knee.
    ASSERT_TRUE(tsyhost::EditEnvelope(GetDlgItem(dialog, 221), {{-840, -840}, {-200, -400}, {0, 0}}));
    EXPECT_EQ(Pairs(live_), (PointList{{-840, -840}, {-200, -400}, {0, 0}}));
    EXPECT_EQ(EditorRatio(), 5);
    EXPECT_EQ(Text(dialog, 228), "--");
  }));
}

// Each move starts from the curve the previous one left, so the steps cannot be reordered without
// new expected values.
TEST_F(GraphicDynamicsDialogTest, RatioAndThresholdTrackbarsReshapeTheCurve) {
  ASSERT_TRUE(Probe([this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, 222)));

    // Ratio 2.0:1: the last output drops to -10.5 dB.
    tsyhost::ScrollControl(GetDlgItem(dialog, 225), SB_THUMBPOSITION, 20);
    // The knee stays put. Above it 21 dB of input now yields 10.5 dB of output: -210 + 105 = -105.
    EXPECT_EQ(Pairs(live_), (PointList{{-840, -840}, {-210, -210}, {0, -105}}));
    EXPECT_EQ(Pairs(CurveOf(dialog)), Pairs(live_));
    EXPECT_EQ(Text(dialog, 228), "2.0:1");

    // Threshold to -30 dB: the knee moves, the 2:1 slope above it stays.
    tsyhost::ScrollControl(GetDlgItem(dialog, 224), SB_THUMBPOSITION, -300);
    // From the new knee, 30 dB of input yields 15 dB of output: -300 + 150 = -150.
    EXPECT_EQ(Pairs(live_), (PointList{{-840, -840}, {-300, -300}, {0, -150}}));
    EXPECT_EQ(Pairs(CurveOf(dialog)), Pairs(live_));
    EXPECT_EQ(EditorThreshold(), -300);
    EXPECT_EQ(Text(dialog, 227), ThresholdText(-300));
    EXPECT_EQ(Text(dialog, 228), "2.0:1");

    // Ratio at the top: a hard limit at the knee's output.
    tsyhost::ScrollControl(GetDlgItem(dialog, 225), SB_THUMBPOSITION, 500);
    EXPECT_EQ(Pairs(live_), (PointList{{-840, -840}, {-300, -300}, {0, -300}}));
    EXPECT_EQ(Text(dialog, 228), "Inf.:1");

    // A line step of the threshold: one tenth of a dB.
    tsyhost::ScrollControl(GetDlgItem(dialog, 224), SB_LINEUP);
    // Either direction passes, -299 or -301.
    EXPECT_EQ(std::abs(EditorThreshold() + 300), 1);
  }));
}

TEST_F(GraphicDynamicsDialogTest, StatusLineTellsTheGainUnderThePointer) {
  ASSERT_TRUE(Probe([this](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(Text(dialog, 223), "");
    ASSERT_TRUE(tsyhost::PointEnvelope(GetDlgItem(dialog, 221), -120, -180));
    char gain[64], x[64], y[64];
    // The gain is output minus input: -180 - -120 = -60, or -6 dB. All three numbers are formatted
    // with the same arguments.
    TsFormatdBPercentEx(gain, -60, 2, 1, -840, 5);
    TsFormatdBPercentEx(x, -120, 2, 1, -840, 5);
    TsFormatdBPercentEx(y, -180, 2, 1, -840, 5);
    const std::string expected = std::string("Gain of ") + gain + " dB at " + x + "; " + y + " dB";
    EXPECT_EQ(Text(dialog, 223), expected);

    // The timer keeps the text while the pointer is over the graph and
    // clears it once it has left.
    tsyhost::FireTimers(dialog);
    EXPECT_EQ(Text(dialog, 223), expected);
    // A position this far out misses the graph wherever the window happens to be.
    tsyhost::SetPointerPosition({-100000, -100000});
    tsyhost::FireTimers(dialog);
    EXPECT_EQ(Text(dialog, 223), "");
  }));
}

TEST_F(GraphicDynamicsDialogTest, PreviewRunsOnTheHostsCopy) {
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preset = "Compressor/Gate";
  request.preview = true;
  tsyhost::SetPresetRequest(request);
  const auto before = tsytest::ReadAll(*document_);
  RunPresetDialog(document_->sound(), 27, "Graphic Dynamics", GraphicDynamicsDlgProc, 2007, kGraphicDynamicsFormat,
                  &live_, sizeof(live_), kDialogFlagPreview);
  // Compared first so that a failure prints the host's own message.
  EXPECT_EQ(tsyhost::LastPresetOutcome().error, "");
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  // The preview works on a copy: the edited sound is as it was.
  EXPECT_EQ(tsytest::ReadAll(*document_), before);
}

TEST_F(GraphicDynamicsDialogTest, SyncStereoNeedsBothChannels) {
  ASSERT_TRUE(Probe([this](HWND dialog) {
    // Called directly, so the message goes to the effect's procedure without passing through the
    // probe or the host.
    GraphicDynamicsDlgProc(dialog, PDM_SELCHANGED, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 229)));
    document_->SetChannelSelect(1);
    // The message has to be sent again after the selection changes, because the box is brought up
    // to date while it is handled.
    GraphicDynamicsDlgProc(dialog, PDM_SELCHANGED, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 229)));
  }));
}

}  // namespace

namespace {

// The entry procedures: the run protocol with each command's values.
TEST(DynamicsEntry, ResultFlagsAndCancels) {
  for (EffectProcFn proc : {EffectProcFn{NoiseGateProc}, EffectProcFn{GraphicDynamicsProc}}) {
    auto doc = tsytest::MakeDocument(tsytest::Ramp(2000, 2), 2, 8000);
    // Cleared so that the flags checked below must come from this run.
    doc->sound()->resultFlags = 0;
    EXPECT_EQ(tsytest::RunCommand(proc, *doc, tsytest::AcceptPreset("")), 0);
    EXPECT_EQ(doc->sound()->resultFlags, tsytest::kRewriteFlags);
    EXPECT_EQ(doc->UndoCount(), 1u);

    // Cancelled in the dialog: -1, nothing changed.
    const auto before = tsytest::ReadAll(*doc);
    tsyhost::PresetRequest cancel;
    cancel.action = tsyhost::PresetRequest::Action::Cancel;
    // A marker: finding 5 again later shows that a cancelled command left the field alone.
    doc->sound()->resultFlags = 5;
    EXPECT_EQ(tsytest::RunCommand(proc, *doc, cancel), -1);
    EXPECT_EQ(doc->sound()->resultFlags, 5u);

    // Cancelled at undo: -21 and resultFlags left alone.
    EXPECT_EQ(tsytest::ReadAll(*doc), before);
    tsytest::ExpectDeclinedUndoChangesNothing(
        *doc, [&] { return tsytest::RunCommand(proc, *doc, tsytest::AcceptPreset("")); });
    EXPECT_EQ(doc->sound()->resultFlags, 5u);
  }
  // Each opens its own dialog with its name and preset format.
  auto doc = tsytest::MakeDocument(tsytest::Ramp(100, 1), 1, 8000);
  tsyhost::PresetRequest capture;
  capture.action = tsyhost::PresetRequest::Action::Capture;
  EXPECT_EQ(tsytest::RunCommand(GraphicDynamicsProc, *doc, capture), -1);
  // The outcome describes the most recent dialog, so these checks have to come before the second
  // command runs.
  EXPECT_EQ(tsyhost::LastPresetOutcome().dialogId, 27u);
  EXPECT_EQ(tsyhost::LastPresetOutcome().format, kGraphicDynamicsFormat);
  EXPECT_EQ(tsyhost::LastPresetOutcome().effectName, "Graphic Dynamics");
  EXPECT_EQ(tsytest::RunCommand(NoiseGateProc, *doc, capture), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().dialogId, 20u);
  EXPECT_EQ(tsyhost::LastPresetOutcome().format, "%d %d %d");
  EXPECT_EQ(tsyhost::LastPresetOutcome().effectName, "Noise Gate");
}

}  // namespace
