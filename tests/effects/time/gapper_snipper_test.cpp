// Gapper/Snipper: the clamps and sizes, the pieces, gaps, cuts and faded
// edges worked out by hand on short fixtures, the lengths, undo, the
// lists, the safety refusal, cancelling, the question and the dialog's
// read-outs.
#include "effects/time/gapper_snipper/gapper_snipper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using tsyhost::Document;
using tsyhost::PresetRequest;

using tsytest::kUntouchedFlags;

const tsytest::DialogUnderTest kDialog = {kGapperSnipperDialogId, kGapperSnipperName, GapperSnipperDlgProc, 2010,
                                          kGapperSnipperFormat};

// x[f] = 1000 + f, so that every frame can be traced.
std::vector<int16_t> Traced(uint32_t frames) {
  std::vector<int16_t> v(frames);
  for (uint32_t f = 0; f < frames; ++f) v[f] = static_cast<int16_t>(1000 + f);
  return v;
}

// At 1000 Hz: frequency 1000 (100 Hz) gives P = 10; length 40 (4 ms) E = 4;
// fade 45 % F = trunc(450 x 0.01f) = 4, s = 0.25 (exact).
PresetRequest Settings(int32_t function, const std::string& fade = "45", const std::string& length = "40") {
  PresetRequest request;
  request.sets = {
      {"eventLength", length}, {"eventFrequency", "1000"}, {"function", std::to_string(function)}, {"edgeFade", fade}};
  return request;
}

// Gapper, one piece of ten forward: the fade-in zone (bottom .. bottom + 4)
// walks down 0.75, 0.5, 0.25, 0, 0; the fade-out zone (the top four) walks
// down 0.25, 0.5, 0.75, 1; the frame between is copied.
constexpr double kGapperWeights[10] = {0, 0, 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25};
// Snipper, forward: fade-in over the first four, fade-out from last - 4.
constexpr double kSnipperWeights[10] = {0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25, 0, 0};

int16_t Weighted(int16_t x, double w) { return static_cast<int16_t>(x * w); }

class GapperSnipperTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

TEST_F(GapperSnipperTest, ValidationClampsEveryField) {
  struct Case {
    GapperSnipperParams in, out;
  };
  const Case cases[] = {
      {{0, 0, 0, -1}, {1, 1, 103, 0}},
      {{10001, 10001, 105, 51}, {10000, 10000, 104, 50}},
      {{0xFFFFFFFF, 0xFFFFFFFF, 104, 50}, {10000, 10000, 104, 50}},
      {{750, 200, 103, 15}, {750, 200, 103, 15}},
  };
  for (const Case& c : cases) {
    GapperSnipperParams block = c.in;
    EXPECT_EQ(ValidateGapperSnipper(nullptr, &block), 1);
    EXPECT_EQ(block.eventLength, c.out.eventLength);
    EXPECT_EQ(block.eventFrequency, c.out.eventFrequency);
    EXPECT_EQ(block.function, c.out.function);
    EXPECT_EQ(block.edgeFade, c.out.edgeFade);
  }
}

TEST_F(GapperSnipperTest, SizesOfARun) {
  struct Case {
    uint32_t rate;
    GapperSnipperParams block;
    uint32_t piece, event, fade;
  };
  const Case cases[] = {
      {44100, {750, 200, 103, 15}, 2205, 3307, 330},  // 44100 / 20; 3307.5; 330.75
      {44100, {10, 10000, 103, 15}, 44, 44, 6},       // "Weird 1"
      {8000, {100, 400, 103, 50}, 200, 80, 99},       // 50 % of 200 with the float 0.01
      {500, {1, 10000, 104, 0}, 1, 1, 0},             // P would be 0: at least one frame
  };
  for (const Case& c : cases) {
    const GapperSnipperSizes z = GapperSnipperSizesFor(c.rate, &c.block);
    EXPECT_EQ(z.piece, c.piece) << c.rate;
    EXPECT_EQ(z.event, c.event) << c.rate;
    EXPECT_EQ(z.fade, c.fade) << c.rate;
  }
}

// 30 frames = three pieces, each after a gap of 4: 42 frames.
TEST_F(GapperSnipperTest, GapperInsertsAGapBeforeEveryPiece) {
  const std::vector<int16_t> input = Traced(30);
  auto doc = tsytest::MakeDocument(input, 1, 1000);
  doc->sound()->resultFlags = kUntouchedFlags;
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionGapper)), 0);
  EXPECT_EQ(doc->sound()->resultFlags & 7u, 7u);
  ASSERT_EQ(doc->length(), 42u);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (uint32_t piece = 0; piece < 3; ++piece) {
    const uint32_t at = piece * 14;
    for (uint32_t k = 0; k < 4; ++k) ASSERT_EQ(out[at + k], 0) << piece << " gap " << k;
    for (uint32_t k = 0; k < 10; ++k) {
      ASSERT_EQ(out[at + 4 + k], Weighted(input[piece * 10 + k], kGapperWeights[k])) << piece << " frame " << k;
    }
  }
}

// 25 frames: G = 2 x 4 = 8. The partial piece at the start (frames 0 to
// 4) has no gap before it and only its top four frames fade out.
TEST_F(GapperSnipperTest, GapperPartialPieceAtTheStartHasNoGap) {
  const std::vector<int16_t> input = Traced(25);
  auto doc = tsytest::MakeDocument(input, 1, 1000);
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionGapper)), 0);
  ASSERT_EQ(doc->length(), 33u);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  const double partial[5] = {1, 1, 0.75, 0.5, 0.25};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(out[k], Weighted(input[k], partial[k])) << k;
  for (uint32_t piece = 0; piece < 2; ++piece) {
    const uint32_t at = 5 + piece * 14;
    for (uint32_t k = 0; k < 4; ++k) ASSERT_EQ(out[at + k], 0);
    for (uint32_t k = 0; k < 10; ++k) {
      ASSERT_EQ(out[at + 4 + k], Weighted(input[5 + piece * 10 + k], kGapperWeights[k])) << piece << " " << k;
    }
  }
}

// 30 frames: pieces 0-9 and 14-23 whole, then 28-29 (both in the fade-in
// zone); 8 frames are cut.
TEST_F(GapperSnipperTest, SnipperCutsAStretchAfterEveryPiece) {
  const std::vector<int16_t> input = Traced(30);
  auto doc = tsytest::MakeDocument(input, 1, 1000);
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionSnipper)), 0);
  ASSERT_EQ(doc->length(), 22u);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  for (uint32_t k = 0; k < 10; ++k) {
    ASSERT_EQ(out[k], Weighted(input[k], kSnipperWeights[k])) << k;
    ASSERT_EQ(out[10 + k], Weighted(input[14 + k], kSnipperWeights[k])) << k;
  }
  EXPECT_EQ(out[20], Weighted(input[28], 0.25));
  EXPECT_EQ(out[21], Weighted(input[29], 0.5));
}

TEST_F(GapperSnipperTest, WithoutFadeEveryPieceIsCopiedUnchanged) {
  const std::vector<int16_t> input = Traced(30);
  auto gapped = tsytest::MakeDocument(input, 1, 1000);
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *gapped, Settings(kFunctionGapper, "0")), 0);
  const std::vector<int16_t> g = tsytest::ReadAll(*gapped);
  ASSERT_EQ(g.size(), 42u);
  for (uint32_t f = 0; f < 42; ++f) {
    const uint32_t k = f % 14;
    ASSERT_EQ(g[f], k < 4 ? 0 : input[f / 14 * 10 + k - 4]) << f;
  }
  auto snipped = tsytest::MakeDocument(input, 1, 1000);
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *snipped, Settings(kFunctionSnipper, "0")), 0);
  const std::vector<int16_t> s = tsytest::ReadAll(*snipped);
  const std::vector<int16_t> expected = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1014,
                                         1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1028, 1029};
  EXPECT_EQ(s, expected);
}

// A range shorter than one piece: no gap, but the fade still applies.
TEST_F(GapperSnipperTest, GapperShortRangeKeepsItsLengthButFades) {
  const std::vector<int16_t> input = Traced(8);
  auto doc = tsytest::MakeDocument(input, 1, 1000);
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionGapper)), 0);
  ASSERT_EQ(doc->length(), 8u);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  // From the top (7) down the fade-out zone takes 7 .. 4 (0.25 .. 1); the
  // piece's nominal bottom is 7 - 9 = -2, so the fade-in zone is f <= 2.
  const double weights[8] = {0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25};
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(out[k], Weighted(input[k], weights[k])) << k;
}

TEST_F(GapperSnipperTest, Weird1DoublesARangeOf100000Frames) {
  auto doc = tsytest::MakeDocument(tsytest::Constant(100000, 1, 500), 1, 44100);
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, tsytest::AcceptPreset("Weird 1")), 0);
  EXPECT_EQ(doc->length(), 199968u);  // + 2272 x 44
}

TEST_F(GapperSnipperTest, StereoUndoAndListsFollowTheLength) {
  const std::vector<int16_t> input = tsytest::Ramp(60, 2);
  for (int32_t function : {kFunctionGapper, kFunctionSnipper}) {
    auto doc = tsytest::MakeDocument(input, 2, 1000);
    doc->Select(10, 39);
    doc->regions().push_back({50, 55, "after"});
    doc->regions().push_back({2, 5, "before"});
    ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(function)), 0) << function;
    const bool gapper = function == kFunctionGapper;
    ASSERT_EQ(doc->length(), gapper ? 72u : 52u);
    EXPECT_EQ(doc->regions()[0].first, gapper ? 62u : 42u);
    EXPECT_EQ(doc->regions()[0].last, gapper ? 67u : 47u);
    EXPECT_EQ(doc->regions()[1].first, 2u);
    EXPECT_NE(doc->sound()->resultFlags & 0x40u, 0u);  // the regions changed
    EXPECT_EQ(doc->sound()->resultFlags & 7u, 7u);
    // Both channels take the same pieces; frames outside the range stay.
    const std::vector<int16_t> out = tsytest::ReadAll(*doc);
    for (uint32_t f = 0; f < 10; ++f) ASSERT_EQ(out[2 * f + 1], input[2 * f + 1]);
    const uint32_t tail = gapper ? 72 - 20 : 52 - 20;
    for (uint32_t f = 0; f < 20; ++f) ASSERT_EQ(out[2 * (tail + f)], input[2 * (40 + f)]);
    EXPECT_EQ(out[2 * 10], gapper ? 0 : Weighted(input[2 * 10], 0.25));
    EXPECT_EQ(out[2 * 10 + 1], gapper ? 0 : Weighted(input[2 * 10 + 1], 0.25));

    ASSERT_EQ(doc->UndoCount(), 1u);
    EXPECT_EQ(doc->UndoText(0), "Gapper/Snipper");
    const std::vector<UndoRecord> records = doc->UndoRecords(0);
    ASSERT_FALSE(records.empty());
    const UndoRecord& last = records.back();
    if (gapper) {
      EXPECT_EQ(last.kind, 4u);
      EXPECT_EQ(last.start, 40u);
      EXPECT_EQ(last.count, 12u);
    } else {
      EXPECT_EQ(last.kind, 9u);
      EXPECT_EQ(last.start, 32u * 2);
      EXPECT_EQ(last.count, 8u * 2);
    }
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(doc->length(), 60u);
    EXPECT_EQ(tsytest::ReadAll(*doc), input);
    EXPECT_EQ(doc->regions()[0].first, 50u);
  }
}

TEST_F(GapperSnipperTest, GrowthOf21TimesIsRefused) {
  tsytest::MessageCapture messages;
  const std::vector<int16_t> input = tsytest::Constant(4400, 1, 700);
  auto doc = tsytest::MakeDocument(input, 1, 44100);
  doc->sound()->resultFlags = kUntouchedFlags;
  PresetRequest request;
  request.sets = {{"eventLength", "10000"}, {"eventFrequency", "10000"}, {"function", "103"}};
  // P = 44, E = 44100: G = 100 x 44100, (G + 4400) / 4400 = 1003.
  EXPECT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, request), 1);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].first,
            "For your safety, we're not going to let you increase your sample length by 100300%!");
  EXPECT_EQ(messages.messages()[0].second, 64u);
  EXPECT_EQ(doc->length(), 4400u);
  EXPECT_EQ(tsytest::ReadAll(*doc), input);
  EXPECT_EQ(doc->UndoCount(), 0u);
  EXPECT_EQ(doc->sound()->resultFlags, 7u);
}

TEST_F(GapperSnipperTest, OneChannelOfAStereoSoundAsksFirst) {
  const std::vector<int16_t> input = tsytest::Ramp(40, 2);
  {
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
    auto doc = tsytest::MakeDocument(input, 2, 1000);
    doc->SetChannelSelect(0);
    EXPECT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionGapper)), -1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first,
              "The Gapper/Snipper function will affect both channels.\n\nDo you wish to continue?");
    EXPECT_EQ(messages.messages()[0].second, 36u);
    EXPECT_EQ(tsytest::ReadAll(*doc), input);
  }
  tsytest::MessageCapture messages(tsyhost::QuestionPolicy::Yes);
  auto doc = tsytest::MakeDocument(input, 2, 1000);
  doc->SetChannelSelect(1);
  EXPECT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionGapper)), 0);
  EXPECT_EQ(doc->length(), 56u);
  const std::vector<int16_t> out = tsytest::ReadAll(*doc);
  EXPECT_EQ(out[0], 0);  // both channels gapped
  EXPECT_EQ(out[1], 0);
}

// The undo and the insert report progress too: the first report that the
// pieces make is found by cancelling later and later. What was written
// stays, -20 comes back, and the undo gives the input back.
TEST_F(GapperSnipperTest, CancelAnswersMinus20AndUndoRestores) {
  const std::vector<int16_t> input = Traced(3000);
  for (int32_t function : {kFunctionGapper, kFunctionSnipper}) {
    bool cancelledInPieces = false;
    for (uint32_t n = 1; n <= 200 && !cancelledInPieces; ++n) {
      auto doc = tsytest::MakeDocument(input, 1, 1000);
      tsyhost::CancelAfterUpdates(n);
      const int32_t result = tsytest::RunCommand(GapperSnipperProc, *doc, Settings(function));
      tsyhost::CancelAfterUpdates(0);
      if (result != -20 || doc->UndoCount() != 1) continue;
      const std::vector<int16_t> out = tsytest::ReadAll(*doc);
      if (function == kFunctionGapper) {
        if (doc->length() != 3000u + 300u * 4u) continue;
        // Written from the end down: the last piece is in place, the first is not yet.
        EXPECT_EQ(out.back(), Weighted(input.back(), 0.25));
      } else {
        if (out == input) continue;
        EXPECT_EQ(doc->length(), 3000u);  // nothing cut
        EXPECT_EQ(out[0], Weighted(input[0], 0.25));
      }
      cancelledInPieces = true;
      std::string error;
      ASSERT_TRUE(doc->Undo(&error)) << error;
      EXPECT_EQ(doc->length(), 3000u);
      EXPECT_EQ(tsytest::ReadAll(*doc), input) << function;
    }
    EXPECT_TRUE(cancelledInPieces) << function;
  }

  auto doc = tsytest::MakeDocument(input, 1, 1000);
  doc->sound()->resultFlags = kUntouchedFlags;
  EXPECT_EQ(tsytest::ReadAll(*doc), input);
  tsytest::ExpectDeclinedUndoChangesNothing(
      *doc, [&] { return tsytest::RunCommand(GapperSnipperProc, *doc, Settings(kFunctionGapper)); });
  EXPECT_EQ(doc->sound()->resultFlags, kUntouchedFlags);
}

// The preview runs on the host's copy; the edited sound then takes the
// same run as without it.
TEST_F(GapperSnipperTest, PreviewRunsOnTheCopy) {
  const std::vector<int16_t> input = Traced(30);
  auto doc = tsytest::MakeDocument(input, 1, 1000);
  PresetRequest request = Settings(kFunctionSnipper, "0");
  request.preview = true;
  ASSERT_EQ(tsytest::RunCommand(GapperSnipperProc, *doc, request), 0);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  ASSERT_EQ(doc->length(), 22u);
  EXPECT_EQ(tsytest::ReadAll(*doc)[10], 1014);
  ASSERT_EQ(doc->UndoCount(), 1u);
}

TEST_F(GapperSnipperTest, DialogShowsTheFinalLength) {
  auto doc = tsytest::MakeDocument(tsytest::Constant(100000, 1, 0), 1, 44100);
  GapperSnipperParams live = kGapperSnipperPresets[0].values;
  ASSERT_TRUE(tsytest::RunProbe(kDialog, *doc, &live, [&](HWND dialog) {
    GapperSnipperParams weird = kGapperSnipperPresets[2].values;
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &weird), 1);
    EXPECT_EQ(tsytest::Text(dialog, 102), "199 %");  // 199968 / 100000
    char expected[64] = {};
    TsFormatStatusStringEx(doc->sound(), expected, 199968, -1, 0, 1);
    EXPECT_EQ(tsytest::Text(dialog, 101), expected);
    EXPECT_EQ(tsytest::Text(dialog, 200), "0.0010");
    EXPECT_EQ(tsytest::Text(dialog, 201), "1,000.0");
    EXPECT_EQ(tsytest::Text(dialog, 108), "15 %");

    // The Snipper keeps P / (E + P) = 2205 / 5512 of the default settings.
    GapperSnipperParams snip = {750, 200, kFunctionSnipper, 15};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &snip), 1);
    EXPECT_EQ(tsytest::Text(dialog, 102), "40 %");
    TsFormatStatusStringEx(doc->sound(), expected, 40003, -1, 0, 1);  // trunc(100000 x 0.400036...)
    EXPECT_EQ(tsytest::Text(dialog, 101), expected);

    // Typing and reading back; the radio buttons switch the function.
    ASSERT_TRUE(tsyhost::TypeText(GetDlgItem(dialog, 200), "0.25"));
    ASSERT_TRUE(tsyhost::TypeText(GetDlgItem(dialog, 201), "12.5"));
    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, 103)));
    GapperSnipperParams read{};
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.eventLength, 2500u);
    EXPECT_EQ(read.eventFrequency, 125u);
    EXPECT_EQ(read.function, kFunctionGapper);
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 9, &read), 0);
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 8, &read), 1);
    EXPECT_EQ(read.eventFrequency, 3500u);

    // The live block as the dialog shows it now.
    EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &live), 1);
    EXPECT_EQ(tsytest::Text(dialog, 102), "248 %");  // 100000 / 2205 x 3307 + 100000
    // Switching the function shows the length the other one leaves.
    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, 104)));
    EXPECT_EQ(live.function, kFunctionSnipper);
    EXPECT_EQ(tsytest::Text(dialog, 102), "40 %");
    // The scroll steps: the fade trackbar by 1 and 5, the frequency spinner by 1.
    tsyhost::ScrollControl(GetDlgItem(dialog, 202), SB_LINEDOWN);
    EXPECT_EQ(live.edgeFade, 16);
    EXPECT_EQ(tsytest::Text(dialog, 108), "16 %");
    tsyhost::ScrollControl(GetDlgItem(dialog, 202), SB_PAGEDOWN);
    EXPECT_EQ(live.edgeFade, 21);
    const uint32_t frequency = live.eventFrequency;
    tsyhost::ScrollControl(GetDlgItem(dialog, 107), SB_LINEUP);
    EXPECT_EQ(live.eventFrequency, frequency + 1);
  }));
}

}  // namespace
