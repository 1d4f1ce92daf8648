// Envelope: the clamps, the conversion of the curve, the block gains worked
// out by hand on short fixtures, the dialog (curve, labels, status line,
// waveform), the preview, undo and cancelling.
#include "effects/dynamics/envelope/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/dynamics/envelope/envelope_wave.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using tsyhost::Document;
using tsyhost::PresetRequest;

using tsytest::kUntouchedFlags;

const tsytest::DialogUnderTest kDialog = {kEnvelopeDialogId, kEnvelopeName, EnvelopeDlgProc, 2008, kEnvelopeFormat};

// +v for ten frames, -v for ten, and so on: with m = 10 (1000 Hz) the first
// block ends at the first negative frame (10), the later ones every 20
// frames (30, 50, ...).
std::vector<int16_t> Square(uint32_t frames, int16_t v) {
  std::vector<int16_t> out(frames);
  for (uint32_t f = 0; f < frames; ++f) out[f] = (f / 10) % 2 == 0 ? v : static_cast<int16_t>(-v);
  return out;
}

std::unique_ptr<Document> Mono(const std::vector<int16_t>& samples, uint32_t rate = 1000) {
  auto doc = tsytest::MakeDocument(samples, 1, rate);
  doc->sound()->resultFlags = kUntouchedFlags;
  return doc;
}

PresetRequest Curve(const std::string& points, const std::string& smooth = "0") {
  PresetRequest request;
  request.sets = {{"smooth", smooth}, {"points", points}};
  return request;
}

class EnvelopeTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

TEST_F(EnvelopeTest, ValidationClampsTheUsedPointsAndEndsTheCurveAt500) {
  EnvelopeParams block{};
  block.smooth = 7;
  block.count = 3;
  block.points[0] = {-5, -1};
  block.points[1] = {501, 101};
  block.points[2] = {100, 50};
  block.points[3] = {900, 900};  // not used: left alone
  EXPECT_EQ(ValidateEnvelope(nullptr, &block), 1);
  EXPECT_EQ(block.smooth, 7);
  EXPECT_EQ(block.points[0].position, 0);
  EXPECT_EQ(block.points[0].level, 0);
  EXPECT_EQ(block.points[1].position, 500);
  EXPECT_EQ(block.points[1].level, 100);
  EXPECT_EQ(block.points[2].position, 500);
  EXPECT_EQ(block.points[2].level, 50);
  EXPECT_EQ(block.points[3].position, 900);

  struct Case {
    uint32_t count, clamped;
  };
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{16, 16}, Case{17, 16}, Case{0xFFFFFFFF, 16}}) {
    EnvelopeParams b{};
    b.count = c.count;
    ValidateEnvelope(nullptr, &b);
    EXPECT_EQ(b.count, c.clamped) << c.count;
    EXPECT_EQ(b.points[c.clamped - 1].position, 500);
  }
}

TEST_F(EnvelopeTest, PointsAreConvertedToFramesAndSixteenBitLevels) {
  EnvelopeParams block = kEnvelopePresets[0].values;  // (0,0) (58,76) (124,14) (281,14) (500,0)
  ConvertEnvelopePoints(&block, 1000, 44100);
  const EnvelopePoint expected[] = {
      {1000, 0},
      {58 * 44100 / 500 + 1000, 76 * 32767 / 100},  // 6115, 24902
      {124 * 44100 / 500 + 1000, 14 * 32767 / 100},
      {281 * 44100 / 500 + 1000, 14 * 32767 / 100},
      {45100, 0},
  };
  EXPECT_EQ(expected[1].position, 6115);
  EXPECT_EQ(expected[1].level, 24902);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(block.points[i].position, expected[i].position) << i;
    EXPECT_EQ(block.points[i].level, expected[i].level) << i;
  }
  // A range long enough that position x frames overflows 32 bits.
  EnvelopeParams wide = kEnvelopePresets[0].values;
  ConvertEnvelopePoints(&wide, 0, 100000000);
  EXPECT_EQ(wide.points[3].position, 56200000);
}

// Without smoothing each block's peak becomes the curve's level at the
// block's end: (0,0) (250,100) (500,0) over 71 frames is (0,0) (35,32767)
// (71,0); blocks end at 11, 31, 51 and 71.
TEST_F(EnvelopeTest, UnsmoothedBlocksTakeTheCurveLevelAtTheirEnd) {
  auto doc = Mono(Square(71, 1000));
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:0,250:100,500:0")), 0);
  EXPECT_EQ(doc->sound()->resultFlags, tsytest::kRewriteFlags);
  const int32_t targets[] = {
      10298,  // trunc(11 / 35 x 32767)
      29022,  // trunc(31 / 35 x 32767)
      18204,  // 32767 + trunc(16 / 36 x -32767)
      0,      // 32767 + trunc(36 / 36 x -32767)
  };
  const uint32_t ends[] = {11, 31, 51, 71};
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  const std::vector<int16_t> in = Square(71, 1000);
  uint32_t block = 0;
  for (uint32_t f = 0; f < 71; ++f) {
    if (f >= ends[block]) ++block;
    const int32_t expected = in[f] > 0 ? targets[block] : -targets[block];
    ASSERT_EQ(out[f], expected) << "frame " << f;
  }
}

// Blocks without a crossing end at 1000 samples: 1000, 2000, 2500 of a
// 2500-frame swell to 74 % (24247).
TEST_F(EnvelopeTest, BlocksEndAfterAThousandSamples) {
  auto doc = Mono(tsytest::Constant(2500, 1, 1000));
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:0,500:74")), 0);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (uint32_t f = 0; f < 2500; ++f) {
    const int32_t expected = f < 1000 ? 9698 : (f < 2000 ? 19397 : 24247);  // trunc(e / 2500 x 24247)
    ASSERT_EQ(out[f], expected) << f;
  }
}

// At 200 kHz 10 ms is 2000 samples, more than 1000: every block is exactly
// 2000 samples long, zero crossings or not (ends 2000, 4000, 5000).
TEST_F(EnvelopeTest, HighRatesMakeEveryBlockTheMinimumLength) {
  const std::vector<int16_t> in = Square(5000, 1000);
  auto doc = Mono(in, 200000);
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:0,500:100")), 0);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (uint32_t f = 0; f < 5000; ++f) {
    const int32_t target = f < 2000 ? 13106 : (f < 4000 ? 26213 : 32767);  // trunc(e / 5000 x 32767)
    ASSERT_EQ(out[f], in[f] > 0 ? target : -target) << f;
  }
}

// With smoothing at 1000 Hz: m = 10, a = trunc((1 - 0.1^0.1) x 10000) =
// 2056, b = 7944; g = T a / 10000 + g b / 10000, output s g / p.
TEST_F(EnvelopeTest, SmoothedGainGlidesTowardTheTarget) {
  auto doc = Mono(tsytest::Constant(40, 1, 1000));
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:0,500:74", "1")), 0);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  EXPECT_EQ(out[0], 4985);  // 24247 x 2056 / 10000
  EXPECT_EQ(out[1], 8945);  // 4985 + 4985 x 7944 / 10000
  int64_t g = 0;
  for (uint32_t f = 0; f < 40; ++f) {
    g = int64_t{24247} * 2056 / 10000 + g * 7944 / 10000;
    ASSERT_EQ(out[f], g) << f;
  }
}

// s x g / p truncates toward zero: -700 x 32767 / 900 = -25485.4 gives
// -25485. Frames 0 to 10 (the first negative one ends it) form a block of
// peak 900, frames 11 to 19 one of peak 700.
TEST_F(EnvelopeTest, ScaledSamplesTruncateTowardZero) {
  std::vector<int16_t> in(20, -700);
  for (int f = 0; f < 10; ++f) in[f] = 900;
  auto doc = Mono(in);
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:100,500:100")), 0);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (int f = 0; f < 10; ++f) EXPECT_EQ(out[f], 32767) << f;
  EXPECT_EQ(out[10], -25485);
  for (int f = 11; f < 20; ++f) EXPECT_EQ(out[f], -32767) << f;
}

TEST_F(EnvelopeTest, QuietBlocksAreRaisedTo300AtMost) {
  auto doc = Mono(tsytest::Constant(50, 1, 100));
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:100,500:100")), 0);
  for (int16_t s : tsytest::ReadAll(*doc)) ASSERT_EQ(s, 300);  // 100 x 300 / 100
}

TEST_F(EnvelopeTest, SilenceStaysAndTheZeroPresetSilences) {
  auto silent = Mono(tsytest::Constant(300, 1, 0));
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *silent, tsytest::AcceptPreset("Swell up")), 0);
  for (int16_t s : tsytest::ReadAll(*silent)) ASSERT_EQ(s, 0);

  auto loud = Mono(Square(300, 20000));
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *loud, tsytest::AcceptPreset("Reset points to 0 %")), 0);
  for (int16_t s : tsytest::ReadAll(*loud)) ASSERT_EQ(s, 0);
}

// Only the chosen channel of a stereo sound; both when both are chosen, and
// the part of the sound outside the selection is left alone.
TEST_F(EnvelopeTest, ChannelChoiceAndSelection) {
  std::vector<int16_t> stereo;
  for (int16_t s : Square(71, 1000)) {
    stereo.push_back(s);
    stereo.push_back(s);
  }
  stereo.insert(stereo.end(), {1234, -1234, 555, 555});  // two frames after the selection
  for (int32_t choice : {0, 1, 2}) {
    auto doc = tsytest::MakeDocument(stereo, 2, 1000);
    doc->Select(0, 70);
    doc->SetChannelSelect(choice);
    ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:0,250:100,500:0")), 0);
    const std::vector<int16_t> out = tsytest::ReadAll(*doc);
    EXPECT_EQ(out[0], choice == 1 ? 1000 : 10298) << choice;
    EXPECT_EQ(out[1], choice == 0 ? 1000 : 10298) << choice;
    EXPECT_EQ(out[2 * 40], choice == 1 ? 1000 : 18204) << choice;
    EXPECT_EQ(out[2 * 40 + 1], choice == 0 ? 1000 : 18204) << choice;
    EXPECT_EQ(std::vector<int16_t>(out.end() - 4, out.end()), std::vector<int16_t>({1234, -1234, 555, 555}));
  }
}

TEST_F(EnvelopeTest, UndoGivesBackTheInputAndACancelledUndoChangesNothing) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 2);
  auto doc = tsytest::MakeDocument(input, 2, 44100);
  doc->Select(100, 2099);
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, tsytest::AcceptPreset("Percussive")), 0);
  EXPECT_NE(tsytest::ReadAll(*doc), input);
  ASSERT_EQ(doc->UndoCount(), 1u);
  EXPECT_EQ(doc->UndoText(0), "Envelope");
  const std::vector<UndoRecord> records = doc->UndoRecords(0);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, 2u);
  EXPECT_EQ(records.back().start, 200u);
  EXPECT_EQ(records.back().count, 4000u);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(tsytest::ReadAll(*doc), input);

  doc->sound()->resultFlags = kUntouchedFlags;
  EXPECT_EQ(tsytest::ReadAll(*doc), input);
  tsytest::ExpectDeclinedUndoChangesNothing(
      *doc, [&] { return tsytest::RunCommand(EnvelopeProc, *doc, tsytest::AcceptPreset("Percussive")); });
  EXPECT_EQ(doc->sound()->resultFlags, kUntouchedFlags);
}

// A report comes after every eleventh block; a cancel there answers 1 and
// leaves the blocks written before it.
TEST_F(EnvelopeTest, CancelAnswersOneAndKeepsTheBlocksWritten) {
  auto doc = Mono(tsytest::Constant(30000, 1, 1000));  // 30 blocks of 1000
  tsyhost::CancelAfterUpdates(1);
  EXPECT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, Curve("0:50,500:50")), 1);
  EXPECT_EQ(doc->sound()->resultFlags, tsytest::kRewriteFlags);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  // Blocks 0 to 10 were written (50 % = 16383), the 12th was not.
  EXPECT_EQ(out[10999], 16383);
  EXPECT_EQ(out[11000], 1000);
}

TEST_F(EnvelopeTest, DialogShowsReadsAndResetsTheCurve) {
  auto doc = Mono(Square(1000, 1000));
  EnvelopeParams live = kEnvelopePresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *doc, &live, [&](HWND dialog) {
    EnvelopeParams block = kEnvelopePresets[2].values;  // Reset points to 0 %
    block.smooth = 0;
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &block), 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 101), 0u);
    EnvelopePoint shown[16] = {};
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_ENVGETPOINTS, 16, reinterpret_cast<LPARAM>(shown)), 2);
    EXPECT_EQ(shown[1].position, 500);

    // The user draws a curve; OK reads it back and validates it.
    ASSERT_TRUE(tsyhost::EditEnvelope(GetDlgItem(dialog, 100), {{0, 10}, {200, 90}, {400, 30}}));
    EnvelopeParams read{};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.count, 3u);
    EXPECT_EQ(read.points[1].position, 200);
    EXPECT_EQ(read.points[1].level, 90);
    EXPECT_EQ(read.points[2].position, 500);  // the last point ends the curve

    // Reset Envelope: the default points, the smooth flag of the live block stays.
    live.smooth = 0;
    tsytest::Click(kDialog, dialog, 102);
    EXPECT_EQ(live.count, 5u);
    EXPECT_EQ(live.points[1].position, 58);
    EXPECT_EQ(live.smooth, 0);
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_ENVGETPOINTS, 16, reinterpret_cast<LPARAM>(shown)), 5);

    // Presets 0 to 4, nothing past them.
    EnvelopeParams preset{};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 3, &preset), 1);
    EXPECT_EQ(preset.count, 6u);
    EXPECT_EQ(preset.points[1].level, 90);
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 5, &preset), 0);
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_ISBUSY, 0, nullptr), 0);
  }));
}

std::string Position(Document& doc, uint32_t frame) {
  char text[64] = {};
  TsFormatStatusStringEx(doc.sound(), text, frame, -1, 0, 0);
  std::string s = text;
  return s.substr(s.find_first_not_of(' '));
}

TEST_F(EnvelopeTest, TimeLabelsAndStatusLine) {
  auto doc = Mono(Square(2000, 1000), 44100);
  doc->Select(1000, 1999);
  EnvelopeParams live = kEnvelopePresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *doc, &live, [&](HWND dialog) {
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &live), 1);
    // The end fits the label: positions at 0, 25, 50, 75 and 100 % of the selection.
    const uint32_t positions[] = {1000, 1250, 1500, 1750, 1999};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tsytest::Text(dialog, 104 + i), Position(*doc, positions[i])) << i;

    const HWND curve = GetDlgItem(dialog, 100);
    struct Case {
      int x, y;
      std::string level;
      uint32_t position;
    };
    const Case cases[] = {
        {250, 50, "50.0 % (-6.0 dB)", 1500},  // log10(0.5) x 200 = -60.2
        {0, 0, "0.0 % (-Inf. dB)", 1000},
        {500, 100, "100.0 % (0.0 dB)", 2000},  // trunc(1000 x 1.0 + 1000 + 0.5)
        {100, 90, "90.0 % (-0.9 dB)", 1200},   // log10(0.9) x 200 = -9.15
    };
    for (const Case& c : cases) {
      ASSERT_TRUE(tsyhost::PointEnvelope(curve, c.x, c.y));
      EXPECT_EQ(tsytest::Text(dialog, 103), c.level + " at " + Position(*doc, c.position)) << c.x << "," << c.y;
    }
    // The pointer is still over the curve: the timer keeps the text...
    tsyhost::FireTimers(dialog);
    EXPECT_FALSE(tsytest::Text(dialog, 103).empty());
    // ... and empties it once the pointer has gone.
    tsyhost::SetPointerPosition({-5000, -5000});
    tsyhost::FireTimers(dialog);
    EXPECT_EQ(tsytest::Text(dialog, 103), "");
  }));
}

TEST_F(EnvelopeTest, WaveformIsDrawnForShortSelectionsOnly) {
  auto stereo = tsytest::MakeDocument(tsytest::Ramp(5000, 2), 2, 44100);
  stereo->sound()->graphChannel = 0;
  EnvelopeParams live = kEnvelopePresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *stereo, &live, [&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessage(dialog, kWaveComboId, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessage(dialog, kWaveComboId, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kWaveComboId)));
    // Drawn: "Show wave" checked and greyed.
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 1u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kWaveCheckId)));
    // Another channel is not drawn yet; back to the drawn one it is again.
    ASSERT_TRUE(tsyhost::SelectComboItem(GetDlgItem(dialog, kWaveComboId), 2));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 0u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kWaveCheckId)));
    ASSERT_TRUE(tsyhost::SelectComboItem(GetDlgItem(dialog, kWaveComboId), 0));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 1u);
  }));

  auto mono = Mono(tsytest::Constant(300002, 1, 1000), 44100);
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *mono, &live, [&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessage(dialog, kWaveComboId, CB_GETCOUNT, 0, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kWaveComboId)));
    // Over 300000 frames: nothing drawn until the user asks.
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 0u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kWaveCheckId)));
    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, kWaveCheckId)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kWaveCheckId), 1u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kWaveCheckId)));
  }));
}

// The preview processes the preview sound with the curve cut at its end and
// gives the block back unchanged.
TEST_F(EnvelopeTest, PreviewRunsOnTheExcerptAndKeepsTheBlock) {
  auto doc = Mono(Square(71, 1000));
  PresetRequest request = Curve("0:0,250:100,500:0");
  request.preview = true;
  ASSERT_EQ(tsytest::RunCommand(EnvelopeProc, *doc, request), 0);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  const std::vector<uint32_t>& block = tsyhost::LastPresetOutcome().block;
  ASSERT_EQ(block.size(), 34u);
  EXPECT_EQ(block[1], 3u);
  EXPECT_EQ(block[4], 250u);
  EXPECT_EQ(block[5], 100u);
  // The edited sound took the same curve as without a preview.
  EXPECT_EQ(tsytest::ReadAll(*doc)[0], 10298);
  EXPECT_EQ(tsytest::ReadAll(*doc)[40], 18204);
}

}  // namespace
