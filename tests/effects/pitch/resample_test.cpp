// Resample as the host runs it: the preset dialog, the whole-file question,
// the new rate, the lists, the result flags and undo.
#include "effects/pitch/resample/resample.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using tsyhost::Document;
using tsyhost::PresetRequest;

using tsytest::kUntouchedFlags;

// Stamps the result flags with a marker value, so a test can tell a command that wrote its flags
// from one that returned without touching them.
std::unique_ptr<Document> MakeSound(uint32_t rate, uint32_t channels, uint32_t frames) {
  auto doc = tsytest::MakeDocument(tsytest::Ramp(frames, channels), channels, rate);
  doc->sound()->resultFlags = kUntouchedFlags;
  return doc;
}

std::vector<int16_t> Samples(Document& doc) { return tsytest::ReadAll(doc); }

// Queues the answers the preset dialog will give, as text keyed by field name. The defaults ask
// for a real conversion with the filter on. The request is held by the session, not the document,
// so it must be set before ResampleProc runs.
void Request(const std::string& newRate, const std::string& antiAlias = "1", const std::string& rateOnly = "0",
             bool preview = false) {
  PresetRequest request;
  request.sets = {{"newRate", newRate}, {"antiAlias", antiAlias}, {"rateOnly", rateOnly}};
  request.preview = preview;
  tsyhost::SetPresetRequest(request);
}

class ResampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings belong to the session and outlive a test, so each test starts from known
    // values. With the policy at No, an unexpected question makes the command return -1 instead of
    // passing unnoticed.
    tsyhost::CancelAfterUpdates(0);
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
    tsyhost::SetMessageSink([this](const std::string& text, uint32_t style) {
      messages_.push_back(text);
      styles_.push_back(style);
    });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture and must be removed before the fixture is
    // destroyed.
    tsyhost::SetMessageSink(nullptr);
    tsyhost::SetPresetRequest(PresetRequest{});
  }

  // Filled together with styles_, so the same index in both lists describes one message.
  std::vector<std::string> messages_;
  std::vector<uint32_t> styles_;
};

TEST_F(ResampleTest, ValidationClampsTheRateOnly) {
  struct Case {
    uint32_t rate, clamped;
  };
  // Values on and beside both limits. 0xFFFFFFFF must end at 60000; a signed comparison would read
  // it as -1 and give 2000.
  for (const Case c : {Case{0, 2000}, Case{1999, 2000}, Case{2000, 2000}, Case{44100, 44100}, Case{60000, 60000},
                       Case{60001, 60000}, Case{0xFFFFFFFF, 60000}}) {
    // 5 and -3 are neither 0 nor 1, so they would show if validation normalised the two switches
    // as well.
    ResampleParams block{c.rate, 5, -3};
    EXPECT_EQ(ValidateResample(nullptr, &block), 1);
    EXPECT_EQ(block.newRate, c.clamped);
    EXPECT_EQ(block.antiAlias, 5);
    EXPECT_EQ(block.rateOnly, -3);
  }
}

TEST_F(ResampleTest, HalvingStoresTheNewRateAndMovesRegions) {
  auto doc = MakeSound(44100, 2, 4000);
  doc->regions().push_back({1000, 1999, "middle"});
  Request("22050");
  ASSERT_EQ(ResampleProc(doc->sound()), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(doc->sampleRate(), 22050u);
  EXPECT_EQ(doc->length(), 1999u);  // ceil((4000 - 2) / 2)
  EXPECT_EQ(doc->sound()->resultFlags & 7u, 7u);
  EXPECT_NE(doc->sound()->resultFlags, kUntouchedFlags);
  ASSERT_EQ(doc->regions().size(), 1u);
  // Positions scale with the rate: 1000 becomes 500 and 1999 becomes about 999.5, hence the
  // tolerance of one frame.
  EXPECT_NEAR(doc->regions()[0].first, 500.0, 1.0);
  EXPECT_NEAR(doc->regions()[0].last, 1000.0, 1.0);
}

TEST_F(ResampleTest, UndoGivesBackRateSamplesAndRegions) {
  auto doc = MakeSound(22050, 1, 3000);
  doc->regions().push_back({100, 2000, "r"});
  const std::vector<int16_t> input = Samples(*doc);
  Request("48000");
  ASSERT_EQ(ResampleProc(doc->sound()), 0);
  EXPECT_EQ(doc->sampleRate(), 48000u);
  // The added part is truncated: 1.17687 x 3000 = 3530.6 gives 3530 more frames, 6530 in all.
  EXPECT_EQ(doc->length(), 3000u + static_cast<uint32_t>((48000.0 / 22050.0 - 1.0) * 3000));
  std::string error;
  // A single undo step has to bring back the rate, the samples and the regions together.
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(doc->sampleRate(), 22050u);
  EXPECT_EQ(Samples(*doc), input);
  ASSERT_EQ(doc->regions().size(), 1u);
  EXPECT_EQ(doc->regions()[0].first, 100u);
  EXPECT_EQ(doc->regions()[0].last, 2000u);
}

TEST_F(ResampleTest, RateOnlyKeepsSamplesAndRegions) {
  auto doc = MakeSound(44100, 1, 2000);
  doc->regions().push_back({100, 900, "r"});
  const std::vector<int16_t> input = Samples(*doc);
  // The filter is requested too, but rateOnly takes precedence: the samples must come back
  // identical.
  Request("32000", "1", "1");
  ASSERT_EQ(ResampleProc(doc->sound()), 0);
  EXPECT_EQ(doc->sampleRate(), 32000u);
  EXPECT_EQ(Samples(*doc), input);
  EXPECT_EQ(doc->regions()[0].first, 100u);
  EXPECT_EQ(doc->regions()[0].last, 900u);
  EXPECT_EQ(doc->sound()->resultFlags, 7u);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(doc->sampleRate(), 44100u);
}

TEST_F(ResampleTest, SameRateReturnsAtOnceWithoutFlags) {
  auto doc = MakeSound(44100, 1, 1000);
  Request("44100");
  // The answer is 0, as for a finished run, so only the untouched flags and the empty undo list
  // show that nothing was done.
  EXPECT_EQ(ResampleProc(doc->sound()), 0);
  EXPECT_EQ(doc->sound()->resultFlags, kUntouchedFlags);
  EXPECT_EQ(doc->UndoCount(), 0u);
}

// Part of a mono file, or one channel of a stereo one: the question comes
// first, and No leaves everything as it was.
TEST_F(ResampleTest, PartialSelectionAsksFirst) {
  struct Case {
    uint32_t channels;
    uint32_t first, last;
    int32_t channelSelect;
  };
  // The two middle cases select every frame but only one channel (0 or 1). The last selects both
  // channels (2) but starts at frame 5, so either kind of restriction must raise the question.
  for (const Case c : {Case{1, 10, 500, 0}, Case{2, 0, 999, 0}, Case{2, 0, 999, 1}, Case{2, 5, 999, 2}}) {
    auto doc = MakeSound(44100, c.channels, 1000);
    doc->Select(c.first, c.last);
    doc->SetChannelSelect(c.channelSelect);
    const std::vector<int16_t> input = Samples(*doc);
    // The lists and the policy carry over from the previous case, which ended with Yes, so both
    // are reset here.
    messages_.clear();
    styles_.clear();
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
    Request("22050");
    EXPECT_EQ(ResampleProc(doc->sound()), -1);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "The Resample function will affect all sample data regardless of the current selection.\n\n"
              "Do you wish to continue?");
    EXPECT_EQ(styles_[0], 36u);
    EXPECT_EQ(Samples(*doc), input);
    EXPECT_EQ(doc->sampleRate(), 44100u);
    EXPECT_EQ(doc->sound()->resultFlags, kUntouchedFlags);

    // Yes converts the whole file, whatever the selection.
    tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::Yes);
    // The same document is used again, which works because the refusal left it unchanged.
    // ceil((1000 - 2) / 2) gives the 499 frames expected below.
    Request("22050", "0");
    EXPECT_EQ(ResampleProc(doc->sound()), 0);
    EXPECT_EQ(doc->length(), 499u);
    EXPECT_EQ(doc->sampleRate(), 22050u);
  }
}

TEST_F(ResampleTest, WholeSelectionAsksNothing) {
  auto doc = MakeSound(44100, 2, 1000);
  // Channel selection 2 stands for both channels, so with all frames selected nothing is left out
  // and no question is due.
  doc->SetChannelSelect(2);
  Request("11025");
  EXPECT_EQ(ResampleProc(doc->sound()), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(doc->sampleRate(), 11025u);
}

TEST_F(ResampleTest, RatesOutsideTheRangeAreClamped) {
  for (const auto& [text, rate] : {std::pair<std::string, uint32_t>{"1000", 2000}, {"99999", 60000}}) {
    auto doc = MakeSound(44100, 1, 1000);
    // With rateOnly set, the stored rate shows the clamping directly, without a conversion.
    Request(text, "0", "1");
    EXPECT_EQ(ResampleProc(doc->sound()), 0);
    EXPECT_EQ(doc->sampleRate(), rate);
  }
}

TEST_F(ResampleTest, PreviewLeavesTheSoundAlone) {
  auto doc = MakeSound(44100, 1, 3000);
  const std::vector<int16_t> input = Samples(*doc);
  // The preview runs first and the conversion is still applied afterwards. Had the preview altered
  // the samples, the undo below would not lead back to the input.
  Request("22050", "1", "0", true);
  ASSERT_EQ(ResampleProc(doc->sound()), 0);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(doc->sampleRate(), 22050u);
  EXPECT_EQ(doc->length(), 1499u);
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  EXPECT_EQ(Samples(*doc), input);
}

// Every preset as the dialog hands it over, and the listed names.
TEST_F(ResampleTest, PresetsRoundTripThroughTheDialog) {
  // Each block holds newRate, antiAlias and rateOnly in that order. There is one block more than
  // there are names: entry 0 comes before the named presets and has the same values as entry 2.
  const std::vector<std::vector<uint32_t>> blocks = {{22050, 1, 0}, {11025, 1, 0}, {22050, 1, 0},
                                                     {32000, 1, 0}, {44100, 1, 0}, {48000, 1, 0}};
  const char* names[] = {"11,025 Hz with anti-alias filter", "22,050 Hz with anti-alias filter",
                         "32,000 Hz with anti-alias filter", "44,100 Hz with anti-alias filter",
                         "48,000 Hz with anti-alias filter"};
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto doc = MakeSound(44100, 1, 100);
    PresetRequest request;
    request.action = PresetRequest::Action::Capture;
    request.preset = std::to_string(i);
    // Capturing a preset only records what the dialog holds; the command then answers -1, as it
    // does after a refused question.
    EXPECT_EQ(tsytest::RunCommand(ResampleProc, *doc, request), -1);
    const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.block, blocks[i]) << i;
    EXPECT_EQ(outcome.dialogId, 15u);
    EXPECT_EQ(outcome.effectName, "Resample");
    EXPECT_EQ(outcome.format, "%lu %d%d");
  }
  auto doc = MakeSound(44100, 1, 100);
  PresetRequest request;
  request.action = PresetRequest::Action::ListPresets;
  EXPECT_EQ(tsytest::RunCommand(ResampleProc, *doc, request), -1);
  const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
  // Checked with ASSERT because the loop below indexes up to entry 5.
  ASSERT_EQ(outcome.builtinPresets.size(), 6u);
  // Entry 0 has no counterpart in names, so the comparison starts at 1 and is shifted by one.
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(outcome.builtinPresets[i], names[i - 1]);
}

}  // namespace
