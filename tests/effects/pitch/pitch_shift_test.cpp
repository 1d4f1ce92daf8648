// Pitch Shift: the factor, validation, the mode list, the two ways of
// shifting measured on steady tones, the both-channels question, undo, the
// list fix and result flags, and dialog 14 with its read-outs.
#include "effects/pitch/pitch_shift/pitch_shift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::kUntouchedFlags;

// The id and the format string repeat what PresetsAreListedAndCaptured expects from the effect,
// and the seven %d stand for the seven 32-bit fields of the parameter block.
constexpr tsytest::DialogUnderTest kDialog = {14, "Pitch Shift", PitchShiftDlgProc, 2013, "%d %d %d %d %d %d %d"};
using tsytest::Enabled;
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using Params = PitchShiftParams;
using tsytest::MakeDocument;
using tsytest::ReadAll;

// The factor worked out by repeated multiplication, apart from the code's
// powers: s semitones of 1.05946309436 (0.9438743126810656 downwards), then
// whole tenths of a cent as (1.0005946309436^0.1)^c.
double ExpectedFactor(int32_t semitones, int32_t cents) {
  double f = 1.0;
  // The downward constant is the reciprocal of the upward one, so the loop multiplies in both
  // directions and only the sign of the shift picks the constant.
  for (int32_t i = 0; i < std::abs(semitones); ++i) f *= semitones >= 0 ? 1.05946309436 : 0.9438743126810656;
  // Cents are whole tenths of a cent, so 55 means 5.5 cents and 1000 means 100 cents. The tenth
  // root of one cent step lets the loop below count in integers.
  const double tenth = std::exp(std::log(1.0005946309436) / 10.0);
  for (int32_t i = 0; i < std::abs(cents); ++i) f = cents >= 0 ? f * tenth : f / tenth;
  return f;
}

// Interleaved 16-bit samples with the same sine in every channel, starting at zero in frame 0.
// Because the channels are equal on input, any later difference between them comes from the
// effect.
std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, uint32_t rate, double hz, double amplitude = 12000.0) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      v[f * channels + c] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * f / rate)));
    }
  }
  return v;
}

// The frequency of one channel of frames [first, last) from its rising zero
// crossings, each placed by linear interpolation.
double MeasureFrequency(const std::vector<int16_t>& v, uint32_t channels, uint32_t channel, size_t first, size_t last,
                        uint32_t rate) {
  // Minus one marks "no crossing yet"; a real position can't be negative because the search starts
  // at frame 0 or later.
  double firstCrossing = -1.0, lastCrossing = -1.0;
  int crossings = 0;
  // Each step looks at the frame before it, so the scan begins one past first and never reads
  // outside the given range.
  for (size_t f = first + 1; f < last; ++f) {
    const double a = v[(f - 1) * channels + channel], b = v[f * channels + channel];
    // The strict test on one side and the loose one on the other count a sample of exactly zero
    // once. They also make b - a positive, so the division below can't be by zero.
    if (a < 0.0 && b >= 0.0) {
      // The crossing lies at the fraction -a / (b - a) of the way between the two frames: a = -30
      // and b = 10 place it 0.75 after frame f - 1.
      const double at = static_cast<double>(f - 1) + (-a) / (b - a);
      if (firstCrossing < 0.0) firstCrossing = at;
      lastCrossing = at;
      ++crossings;
    }
  }
  // One crossing gives no period to measure. The 0.0 returned instead lies far from the tones
  // expected here, so the caller's comparison fails.
  if (crossings < 2) return 0.0;
  // n crossings enclose n - 1 periods. Eleven crossings spread over 1000 frames at 44,100 Hz give
  // 10 * 44100 / 1000 = 441 Hz.
  return (crossings - 1) * static_cast<double>(rate) / (lastCrossing - firstCrossing);
}

// Builds a request that sets the fields by name. The argument order is not that of the parameter
// block: here mode comes before antiAlias, while the block holds antiAlias, spare, mode. The spare
// field isn't set, and captured blocks show it as 123.
tsyhost::PresetRequest Sets(int32_t semitones, int32_t cents, int32_t preserve, int32_t mode = 0, int32_t antiAlias = 0,
                            int32_t blend = 0) {
  tsyhost::PresetRequest request;
  request.sets = {{"semitones", std::to_string(semitones)},
                  {"cents", std::to_string(cents)},
                  {"preserveDuration", std::to_string(preserve)},
                  {"antiAlias", std::to_string(antiAlias)},
                  {"mode", std::to_string(mode)},
                  {"blendEdges", std::to_string(blend)}};
  return request;
}

// ---- The factor, validation and the tables ----

TEST(PitchShiftTest, FactorFromSemitonesAndCents) {
  struct Case {
    int32_t semitones, cents;
    double about;  // the rounded value the user sees
  };
  // The last case combines both parts: 1.05946309436^3 = 1.18921 times 1.0005946309436^5.5 =
  // 1.00328 gives 1.19310.
  for (const Case c : {Case{0, 0, 1.0}, Case{12, 0, 2.0}, Case{-12, 0, 0.5}, Case{7, 0, 1.4983}, Case{-7, 0, 0.66742},
                       Case{0, 1000, 1.06125}, Case{1, -1000, 0.99831}, Case{50, 0, 17.959}, Case{-50, -1000, 0.052468},
                       Case{3, 55, 1.19310}}) {
    const Params block = {c.semitones, c.cents, 0, 0, 123, 0, 0};
    const double f = PitchShiftFactor(&block);
    // Both tolerances are scaled by the expected size, as the factors run from about 0.05 to 18.
    // The first compares two full-precision calculations; the second only has to match a figure
    // rounded to about five digits.
    EXPECT_NEAR(f, ExpectedFactor(c.semitones, c.cents), 1e-12 * f) << c.semitones << " " << c.cents;
    EXPECT_NEAR(f, c.about, 1e-4 * c.about) << c.semitones << " " << c.cents;
  }
  // Cent steps of 1.0005946309436, not 2^(1/1200): 100 cents are more than a semitone.
  const Params hundred = {0, 1000, 0, 0, 123, 0, 0};
  // One semitone is 1.05946, while 1000 tenths of a cent come to 1.06125, so the two ways of
  // asking for "a semitone" are not interchangeable.
  const Params semitone = {1, 0, 0, 0, 123, 0, 0};
  EXPECT_GT(PitchShiftFactor(&hundred), PitchShiftFactor(&semitone));
}

// With preserveDuration non-zero the semitones are held to -12..12, otherwise to -50..50; the
// cents are held to -1000..1000 in both cases. Thus 30 semitones become 12 in the first row and
// stay 30 in the third.
TEST(PitchShiftTest, ValidationClampsByPreserveDuration) {
  struct Case {
    Params in, out;
  };
  const Case cases[] = {
      {{30, 0, 1, 0, 123, 0, 0}, {12, 0, 1, 0, 123, 0, 0}},
      {{-13, -1001, 1, 1, 5, 24, 1}, {-12, -1000, 1, 1, 5, 24, 1}},
      {{30, 1000, 0, 0, 123, 0, 0}, {30, 1000, 0, 0, 123, 0, 0}},
      {{51, 1001, 0, 0, 123, 0, 0}, {50, 1000, 0, 0, 123, 0, 0}},
      {{-51, -5000, 0, 0, 123, 0, 0}, {-50, -1000, 0, 0, 123, 0, 0}},
      // Only the two shift fields are clamped; the others travel as they are.
      {{12, 0, 7, -3, -9, 99, 4}, {12, 0, 7, -3, -9, 99, 4}},
      {{-12, 0, 0, 0, 0, -1, 0}, {-12, 0, 0, 0, 0, -1, 0}},
  };
  for (const Case& c : cases) {
    Params p = c.in;
    // The result is 1 even when a value had to be clamped, so a caller can't learn from it that
    // the block was changed. The first argument may be null.
    EXPECT_EQ(ValidatePitchShift(nullptr, &p), 1);
    EXPECT_EQ(p.semitones, c.out.semitones);
    EXPECT_EQ(p.cents, c.out.cents);
    EXPECT_EQ(p.preserveDuration, c.out.preserveDuration);
    EXPECT_EQ(p.antiAlias, c.out.antiAlias);
    EXPECT_EQ(p.spare, c.out.spare);
    EXPECT_EQ(p.mode, c.out.mode);
    EXPECT_EQ(p.blendEdges, c.out.blendEdges);
  }
}

// The index is the zero-based row, not the number in the label: 0 to 18 are the A rows, 19 to 22
// the B rows, 23 and 24 the C rows. Stored blocks hold this index, so inserting or reordering rows
// would change what they mean.
TEST(PitchShiftTest, ModeListAndRows) {
  EXPECT_STREQ(PitchShiftModeName(0), "A01. Music 1 (minimum flange, may echo)");
  EXPECT_STREQ(PitchShiftModeName(12), "A13. Solo instruments 4");
  EXPECT_STREQ(PitchShiftModeName(18), "A19. Drums (tiny echo)");
  EXPECT_STREQ(PitchShiftModeName(20), "B02. Lower pitch");
  EXPECT_STREQ(PitchShiftModeName(21), "B03. Raise pitch");
  EXPECT_STREQ(PitchShiftModeName(22), "B05. Speech");
  EXPECT_STREQ(PitchShiftModeName(23), "C01. Tessaly 3.0 1");
  EXPECT_STREQ(PitchShiftModeName(24), "C02. Tessaly 3.0 2");
  // 25 is the first index past the end and matches the 25 entries the dialog test counts in the
  // combo box. Both ends of the range give null, not an empty name.
  EXPECT_EQ(PitchShiftModeName(25), nullptr);
  EXPECT_EQ(PitchShiftModeName(-1), nullptr);
  for (const StretchMode& row : PitchShiftModeTable) EXPECT_EQ(row.params.lengthMode, 113) << row.name;
  // Rows that differ from Time Compress/Expand's: A11's and A17's search steps.
  EXPECT_EQ(PitchShiftModeTable[10].params.searchStep, 2);
  EXPECT_EQ(PitchShiftModeTable[16].params.searchStep, 1);
  // "B05. Speech" is the fourth B row.
  const StretchParams& speech = PitchShiftModeTable[22].params;
  EXPECT_EQ(speech.segmentMs, 50);
  EXPECT_EQ(speech.fadeMs, 70);
  EXPECT_EQ(PitchShiftModeTable[7].params.spare8, -200);
}

TEST(PitchShiftTest, SpectralSizesByRate) {
  struct Case {
    int32_t mode;
    uint32_t rate;
    PitchShiftSpectralRow row;
  };
  // The change of row sits between 30,000 and 30,001 Hz, with 30,000 still belonging to the lower
  // group. The mode and the rate together choose the sizes.
  const Case cases[] = {
      {23, 22050, {512, 512, 128, 128, 25}},   {24, 22050, {128, 256, 64, 64, 100}},
      {23, 30000, {512, 512, 128, 128, 25}},   {23, 30001, {1024, 1024, 128, 128, 10}},
      {23, 44100, {1024, 1024, 128, 128, 10}}, {24, 44100, {256, 256, 64, 64, 40}},
  };
  for (const Case& c : cases) {
    const PitchShiftSpectralRow row = PitchShiftSpectralSizes(c.mode, c.rate);
    EXPECT_EQ(row.fftSize, c.row.fftSize) << c.mode << " " << c.rate;
    EXPECT_EQ(row.windowSize, c.row.windowSize);
    EXPECT_EQ(row.analysisHop, c.row.analysisHop);
    EXPECT_EQ(row.synthesisHop, c.row.synthesisHop);
    EXPECT_EQ(row.threshold, c.row.threshold);
  }
}

// ---- The processing ----

class PitchShiftRunTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

// A 441 Hz tone raised an octave and lowered a fifth, with the duration
// kept (the splice engine, modes 0 and 7; the fold engine, modes 19, 20, 22)
// and without (the resampling engine).
TEST_F(PitchShiftRunTest, SteadyToneHasTheShiftedFrequency) {
  // At these values one period of the input is exactly 100 frames, and the sound holds 220.5
  // periods, enough to measure after the edges are cut away.
  constexpr uint32_t kRate = 44100, kFrames = 22050;
  constexpr double kHz = 441.0;
  const std::vector<int16_t> input = Tone(kFrames, 1, kRate, kHz);
  struct Case {
    int32_t semitones;
    int32_t preserve;
    int32_t mode;
  };
  for (const Case c : {Case{12, 1, 0}, Case{-7, 1, 0}, Case{12, 1, 7}, Case{3, 1, 19}, Case{-7, 1, 22}, Case{12, 1, 20},
                       Case{12, 0, 0}, Case{-7, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.semitones) + " preserve " + std::to_string(c.preserve) + " mode " +
                 std::to_string(c.mode));
    auto document = MakeDocument(input, 1, kRate);
    // The flags start from a marker value, so the checks after the command can tell flags it wrote
    // from flags it never touched.
    document->sound()->resultFlags = kUntouchedFlags;
    tsytest::MessageCapture messages;
    ASSERT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(c.semitones, 0, c.preserve, c.mode)), 0);
    EXPECT_TRUE(messages.messages().empty());
    const double f = ExpectedFactor(c.semitones, 0);
    const std::vector<int16_t> out = ReadAll(*document);
    EXPECT_EQ(document->sampleRate(), kRate);
    if (c.preserve != 0) {
      EXPECT_EQ(document->length(), kFrames);
    } else {
      // Resampled to trunc(44100 / f) Hz and played at 44,100: L x trunc(44100 / f) / 44100 frames.
      const double expected = kFrames * std::trunc(kRate / f) / kRate;
      EXPECT_NEAR(static_cast<double>(document->length()), expected, 2.0);
    }
    // Away from the edges, where splices and filters settle.
    const size_t margin = out.size() / 8;
    const double measured = MeasureFrequency(out, 1, 0, margin, out.size() - margin, kRate);
    // One percent is well below the step of about six percent between neighbouring semitones, so a
    // shift that is off by a whole semitone fails.
    EXPECT_NEAR(measured, kHz * f, kHz * f * 0.01);
    EXPECT_EQ(document->sound()->resultFlags & 7u, 7u);
    EXPECT_NE(document->sound()->resultFlags, kUntouchedFlags);
    EXPECT_EQ(document->UndoText(document->UndoCount() - 1), "Pitch Shift");

    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(document->length(), kFrames);
    // Undo has to bring back the samples exactly, not merely the length, in the resampling cases
    // as well as those that keep the duration.
    EXPECT_EQ(ReadAll(*document), input);
  }
}

TEST_F(PitchShiftRunTest, ResamplingMovesWhatFollowsTheSelection) {
  constexpr uint32_t kRate = 44100;
  const std::vector<int16_t> input = Tone(30000, 2, kRate, 300.0);
  auto document = MakeDocument(input, 2, kRate);
  // Both ends of a selection are inclusive, so this covers 21999 - 2000 + 1 = 20,000 frames and
  // the first frame behind it is 22000.
  document->Select(2000, 21999);
  document->regions().push_back({25000, 26000, "after"});
  document->regions().push_back({100, 900, "before"});
  document->sound()->resultFlags = 0;
  ASSERT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(12, 0, 0)), 0);
  // About half as long: the 20,000 selected frames become about 10,000.
  const int64_t removed = 30000 - static_cast<int64_t>(document->length());
  EXPECT_NEAR(static_cast<double>(removed), 10000.0, 3.0);
  ASSERT_EQ(document->regions().size(), 2u);
  // The region behind the selection moves by the frames removed, about 25000 to 15000, and keeps
  // its width. The region before the selection must not move, although it was added second.
  EXPECT_EQ(static_cast<int64_t>(document->regions()[0].first), 25000 - removed);
  EXPECT_EQ(static_cast<int64_t>(document->regions()[0].last), 26000 - removed);
  EXPECT_EQ(document->regions()[1].first, 100u);
  EXPECT_EQ(document->regions()[1].last, 900u);
  EXPECT_EQ(document->sound()->resultFlags & 7u, 7u);
  // Beyond the three low bits at least one more must be set when the regions were moved.
  // NoListFixWhenTheHostAsks expects exactly 7 for the run in which they were not.
  EXPECT_NE(document->sound()->resultFlags & ~7u, 0u);
  // The frames after the selection are the old ones, moved.
  const std::vector<int16_t> out = ReadAll(*document);
  // Compares the left sample of all 8,000 frames from 22000 to the end with its place in the
  // shortened sound.
  for (uint32_t f = 0; f < 8000; ++f) ASSERT_EQ(out[(22000 - removed + f) * 2], input[(22000 + f) * 2]) << f;

  std::string error;
  ASSERT_TRUE(document->Undo(&error)) << error;
  EXPECT_EQ(ReadAll(*document), input);
  // Undo must restore the region positions too, not just the samples.
  EXPECT_EQ(document->regions()[0].first, 25000u);
}

// With bit 7 of the host flags set, the sound still changes length but the regions keep their old
// positions. An octave down turns the 5,000 selected frames into about 10,000.
TEST_F(PitchShiftRunTest, NoListFixWhenTheHostAsks) {
  auto document = MakeDocument(Tone(10000, 2, 22050, 200.0), 2, 22050);
  document->Select(0, 4999);
  document->SetChannelSelect(0);
  document->regions().push_back({7000, 8000, "after"});
  document->sound()->flags = 0x80;
  document->sound()->resultFlags = 0;
  // Bit 7 also drops the both-channels question.
  tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
  ASSERT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(-12, 0, 0)), 0);
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_GT(document->length(), 10000u);
  EXPECT_EQ(document->regions()[0].first, 7000u);
  EXPECT_EQ(document->sound()->resultFlags, 7u);
}

TEST_F(PitchShiftRunTest, OneChannelOfAStereoSound) {
  const std::vector<int16_t> input = Tone(8000, 2, 22050, 250.0);
  const std::string question = "The Pitch Shift function will affect both channels.\n\nDo you wish to continue?";
  {
    // Resampling changes both channels: No leaves everything alone.
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
    auto document = MakeDocument(input, 2, 22050);
    document->SetChannelSelect(1);
    document->sound()->resultFlags = kUntouchedFlags;
    // A refusal returns -1 and leaves no undo step, yet the flags end as 7 in place of the marker.
    // NoShiftDoesNothing differs here: it leaves the marker standing.
    EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(5, 0, 0)), -1);
    EXPECT_EQ(ReadAll(*document), input);
    EXPECT_EQ(document->UndoCount(), 0u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, question);
    EXPECT_EQ(messages.messages()[0].second, 36u);
    EXPECT_EQ(document->sound()->resultFlags, 7u);
  }
  {
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::Yes);
    auto document = MakeDocument(input, 2, 22050);
    document->SetChannelSelect(0);
    EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(5, 0, 0)), 0);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_LT(document->length(), 8000u);
    // Both channels carry the raised tone.
    const std::vector<int16_t> out = ReadAll(*document);
    const size_t frames = out.size() / 2;
    for (uint32_t c = 0; c < 2; ++c) {
      // Five semitones up is a factor of 1.3348, so 250 Hz becomes about 333.7 Hz. The first and
      // last 200 frames are left out of the measurement.
      EXPECT_NEAR(MeasureFrequency(out, 2, c, 200, frames - 200, 22050), 250.0 * ExpectedFactor(5, 0), 3.0);
    }
  }
  {
    // Keeping the duration: no question, and only the chosen channel changes.
    tsytest::MessageCapture messages(tsyhost::QuestionPolicy::No);
    auto document = MakeDocument(input, 2, 22050);
    document->SetChannelSelect(0);
    EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(5, 0, 1)), 0);
    EXPECT_TRUE(messages.messages().empty());
    const std::vector<int16_t> out = ReadAll(*document);
    ASSERT_EQ(out.size(), input.size());
    bool leftChanged = false;
    for (size_t f = 0; f < 8000; ++f) {
      ASSERT_EQ(out[2 * f + 1], input[2 * f + 1]) << f;
      // Gathered over the whole sound, since single samples may happen to equal the old ones. The
      // right channel, by contrast, has to match in every frame.
      leftChanged = leftChanged || out[2 * f] != input[2 * f];
    }
    EXPECT_TRUE(leftChanged);
  }
}

// A shift of zero returns 0, as a completed command does, but before any effect shows: no question
// although one channel of a stereo sound is selected, no undo step and no write to the flags,
// whichever way the duration is handled.
TEST_F(PitchShiftRunTest, NoShiftDoesNothing) {
  const std::vector<int16_t> input = Tone(4000, 2, 22050, 250.0);
  auto document = MakeDocument(input, 2, 22050);
  document->SetChannelSelect(1);
  document->sound()->resultFlags = kUntouchedFlags;
  tsytest::MessageCapture messages;
  EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(0, 0, 0)), 0);
  EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(0, 0, 1)), 0);
  EXPECT_EQ(ReadAll(*document), input);
  EXPECT_EQ(document->UndoCount(), 0u);
  EXPECT_EQ(document->sound()->resultFlags, kUntouchedFlags);
  EXPECT_TRUE(messages.messages().empty());
}

// The spectral modes run their engine: the length kept, no message, one
// undo step.
TEST_F(PitchShiftRunTest, SpectralModesRunTheirEngine) {
  const std::vector<int16_t> input = Tone(4000, 1, 22050, 250.0);
  for (int32_t mode : {23, 24}) {
    auto document = MakeDocument(input, 1, 22050);
    tsytest::MessageCapture messages;
    EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, Sets(3, 0, 1, mode)), 0);
    EXPECT_EQ(document->length(), 4000u);
    // The kept length alone would also fit a command that did nothing, so the samples must differ
    // as well.
    EXPECT_NE(ReadAll(*document), input);
    EXPECT_EQ(document->UndoCount(), 1u);
    EXPECT_TRUE(messages.messages().empty());
  }
}

// A mode from a stored record outside the list runs as mode 0.
TEST_F(PitchShiftRunTest, ModeOutsideTheListRunsTheFirstMode) {
  const std::vector<int16_t> input = Tone(6000, 1, 22050, 250.0);
  auto first = MakeDocument(input, 1, 22050);
  auto outside = MakeDocument(input, 1, 22050);
  ASSERT_EQ(tsytest::RunCommand(PitchShiftProc, *first, Sets(4, 0, 1, 0)), 0);
  ASSERT_EQ(tsytest::RunCommand(PitchShiftProc, *outside, Sets(4, 0, 1, 77)), 0);
  EXPECT_EQ(ReadAll(*outside), ReadAll(*first));
  // Rules out that the two results agree merely because neither run changed anything.
  EXPECT_NE(ReadAll(*first), input);
}

TEST_F(PitchShiftRunTest, PresetsAreListedAndCaptured) {
  auto document = MakeDocument(Tone(1000, 1, 22050, 250.0), 1, 22050);
  tsyhost::PresetRequest request;
  const tsyhost::PresetOutcome listed = tsytest::ListPresets(PitchShiftProc, *document);
  EXPECT_EQ(listed.effectName, "Pitch Shift");
  EXPECT_EQ(listed.format, "%d %d %d %d %d %d %d");
  EXPECT_EQ(listed.dialogId, 14u);
  ASSERT_EQ(listed.builtinPresets.size(), 5u);
  EXPECT_EQ(listed.builtinPresets[1], "Fifth up");
  EXPECT_EQ(listed.builtinPresets[4], "Third down");
  for (const auto& [preset, semitones] : {std::pair{"0", 0}, std::pair{"2", -7}, std::pair{"3", 4}}) {
    request = tsytest::AcceptPreset(preset);
    request.action = tsyhost::PresetRequest::Action::Capture;
    // A capture ends with -1 because the sound isn't processed, so the result code can't tell it
    // from a failure. The empty error text does that.
    EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, request), -1);
    EXPECT_EQ(tsyhost::LastPresetOutcome().error, "");
    // The block is compared as unsigned 32-bit words in field order, so negative shifts appear in
    // two's complement: -7 is 4294967289.
    EXPECT_EQ(tsyhost::LastPresetOutcome().block,
              (std::vector<uint32_t>{static_cast<uint32_t>(semitones), 0, 0, 0, 123, 0, 0}));
  }
  // Fields through the dialog and back, the typed cents truncated to tenths.
  request = Sets(-3, -255, 1, 9, 0, 1);
  request.action = tsyhost::PresetRequest::Action::Capture;
  EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().block,
            (std::vector<uint32_t>{static_cast<uint32_t>(-3), static_cast<uint32_t>(-255), 1, 0, 123, 9, 1}));
}

TEST_F(PitchShiftRunTest, PreviewLeavesTheSoundAlone) {
  const std::vector<int16_t> input = Tone(6000, 1, 22050, 250.0);
  auto document = MakeDocument(input, 1, 22050);
  // Covers both ways of shifting, since each has to work on something other than the document
  // itself. The -1 belongs to the capture; the preview reports its own success through
  // previewResult.
  for (int32_t preserve : {0, 1}) {
    tsyhost::PresetRequest request = Sets(4, 0, preserve);
    request.action = tsyhost::PresetRequest::Action::Capture;
    request.preview = true;
    EXPECT_EQ(tsytest::RunCommand(PitchShiftProc, *document, request), -1);
    EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
    EXPECT_EQ(ReadAll(*document), input);
    EXPECT_EQ(document->UndoCount(), 0u);
  }
}

// ---- Dialog 14 ----

class PitchShiftDialogTest : public ::testing::Test {
 protected:
  tsytest::SavedLocale locale_;

  // Makes a mono sound with an inclusive selection starting at frame 50: 10,000 selected frames
  // run from 50 to 10049. The length read-out must follow the selection, not the whole sound.
  // selected has to be at least 1, or the end would fall before the start.
  std::unique_ptr<tsyhost::Document> Sound(uint32_t selected, int32_t timeFormat = 0) {
    auto document = MakeDocument(tsytest::Constant(selected + 100, 1, 0), 1, 44100);
    document->Select(50, 50 + selected - 1);
    document->sound()->timeFormat = timeFormat;
    return document;
  }

  // The block the dialog works on while it is open: clicks and scrolling write straight into it.
  // Each test gets a fresh fixture, so it starts with no shift.
  Params live_ = {0, 0, 0, 0, 123, 0, 0};
};

TEST_F(PitchShiftDialogTest, ReadOutsShowTheRatioAndTheFinalLength) {
  // The second locale swaps the decimal and thousands signs, so a read-out with a fixed point or
  // comma fails in one of the two passes.
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    tsyhost::SetLocale(locale);
    const std::string d(1, locale.decimal);
    const std::string t(1, locale.thousands);
    auto document = Sound(10000);
    ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
      EXPECT_EQ(SendDlgItemMessage(dialog, 200, CB_GETCOUNT, 0, 0), 25);
      // An octave up, resampled: f = 1.05946309436^12 = 2.0000000009..., trunc(10000 / f) = 4999.
      Params p = {12, 0, 0, 1, 123, 3, 0};
      EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
      EXPECT_EQ(Text(dialog, 100), "12");
      EXPECT_EQ(Text(dialog, 102), "0" + d + "0");
      EXPECT_EQ(Text(dialog, 120), "02" + d + "0000");
      EXPECT_EQ(Text(dialog, 121), "4" + t + "999");
      EXPECT_EQ(SendDlgItemMessage(dialog, 101, HCM_GETPOS, 0, 0), 12);
      EXPECT_EQ(SendDlgItemMessage(dialog, 200, CB_GETCURSEL, 0, 0), 3);
      EXPECT_EQ(IsDlgButtonChecked(dialog, 111), BST_CHECKED);
      // Without preserved duration the anti-alias box is available and the mode list and edge
      // blending are greyed; the second block of parameters below reverses this.
      EXPECT_TRUE(Enabled(dialog, 111));
      EXPECT_FALSE(Enabled(dialog, 200));
      EXPECT_FALSE(Enabled(dialog, 201));
      EXPECT_FALSE(Enabled(dialog, 1022));

      // A fifth down and 2.5 cents less, duration kept: the length stays.
      Params q = {-7, -25, 1, 0, 123, 5, 1};
      EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &q), 1);
      EXPECT_EQ(Text(dialog, 102), "-2" + d + "5");
      EXPECT_EQ(SendDlgItemMessage(dialog, 103, HCM_GETPOS, 0, 0), -25);
      // 0.9438743126810656^7 / 1.0005946309436^2.5 = 0.666429... shown as 00.6664.
      EXPECT_EQ(Text(dialog, 120), "00" + d + "6664");
      EXPECT_EQ(Text(dialog, 121), "10" + t + "000");
      EXPECT_FALSE(Enabled(dialog, 111));
      EXPECT_TRUE(Enabled(dialog, 200));
      EXPECT_TRUE(Enabled(dialog, 1022));
      EXPECT_EQ(IsDlgButtonChecked(dialog, 1022), BST_CHECKED);

      // Starting from an all-zero block makes sure the values read back come from the dialog's
      // controls.
      Params read = {};
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
      EXPECT_EQ(read.semitones, -7);
      EXPECT_EQ(read.cents, -25);
      EXPECT_EQ(read.preserveDuration, 1);
      EXPECT_EQ(read.mode, 5);
      EXPECT_EQ(read.blendEdges, 1);
    }));
  }
}

TEST_F(PitchShiftDialogTest, LengthInTheSoundsTimeFormat) {
  tsyhost::SetLocale({'.', ',', ';'});
  // Two seconds at 44.1 kHz, a fifth down without keeping the length:
  // trunc(88200 / 0.667420...) = 132150 frames, 2.99660 s, shown to the
  // nearest millisecond.
  auto document = Sound(88200, 2);
  ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
    Params p = {-7, 0, 0, 0, 123, 0, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    // The same control that shows a grouped frame count for time format 0 shows seconds for format
    // 2.
    EXPECT_EQ(Text(dialog, 121), "2.997");
  }));
}

TEST_F(PitchShiftDialogTest, PreserveDurationNarrowsTheSemitones) {
  tsyhost::SetLocale({'.', ',', ';'});
  auto document = Sound(1000);
  live_ = {30, 0, 0, 0, 123, 0, 0};
  ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live_), 1);
    EXPECT_EQ(Text(dialog, 202), "Se&mitones to shift pitch by (-50 to 50):");
    // Ticking the box has to update everything at once: the clamp from 30 to 12, the semitone
    // text, the range in the label and which controls are enabled.
    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, 110)));
    EXPECT_EQ(live_.preserveDuration, 1);
    EXPECT_EQ(live_.semitones, 12);
    EXPECT_EQ(Text(dialog, 100), "12");
    EXPECT_EQ(Text(dialog, 202), "Se&mitones to shift pitch by (-12 to 12):");
    EXPECT_TRUE(Enabled(dialog, 200));
    EXPECT_FALSE(Enabled(dialog, 111));
    // One step up from 12 must stay at 12, which shows that the spinner took over the narrower
    // range along with the label.
    tsyhost::ScrollControl(GetDlgItem(dialog, 101), SB_LINEUP);
    EXPECT_EQ(live_.semitones, 12);
    ASSERT_TRUE(tsyhost::SelectComboItem(GetDlgItem(dialog, 200), 17));
    EXPECT_EQ(live_.mode, 17);

    // Clear again: the value stays, the spinner reaches 50.
    ASSERT_TRUE(tsyhost::ClickButton(GetDlgItem(dialog, 110)));
    EXPECT_EQ(live_.preserveDuration, 0);
    EXPECT_EQ(live_.semitones, 12);
    EXPECT_EQ(Text(dialog, 202), "Se&mitones to shift pitch by (-50 to 50):");
    tsyhost::ScrollControl(GetDlgItem(dialog, 101), SB_LINEUP);
    EXPECT_EQ(live_.semitones, 13);
    EXPECT_EQ(Text(dialog, 100), "13");
    // SB_TOP jumps to the upper end of the range, here 50.
    tsyhost::ScrollControl(GetDlgItem(dialog, 101), SB_TOP);
    EXPECT_EQ(live_.semitones, 50);
    EXPECT_TRUE(Enabled(dialog, 111));
    EXPECT_FALSE(Enabled(dialog, 200));
  }));
}

TEST_F(PitchShiftDialogTest, TypedCentsAreTruncatedToTenths) {
  tsyhost::SetLocale({'.', ',', ';'});
  auto document = Sound(1000);
  ASSERT_TRUE(RunProbe(kDialog, *document, &live_, [&](HWND dialog) {
    struct Case {
      const char* typed;
      int32_t cents;
    };
    Params p = {0, 0, 0, 0, 123, 0, 0};
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    // Truncation goes towards zero, so -12.34 gives -123 and not -124. Typing 250 would be 2500
    // tenths and is clamped to 1000. p is carried from case to case, so "abc" begins with the 1000
    // that "250" left.
    for (const Case c :
         {Case{"12.34", 123}, Case{"-12.34", -123}, Case{"100.0", 1000}, Case{"250", 1000}, Case{"abc", 1000}}) {
      SetDlgItemText(dialog, 102, c.typed);
      EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &p), 1);
      EXPECT_EQ(p.cents, c.cents) << c.typed;
    }
    // 100 cents alone: 1.0005946309436^100 = 1.06125.
    EXPECT_EQ(Send(dialog, PDM_SETPARAMS, 0, &p), 1);
    EXPECT_EQ(Text(dialog, 120), "01.0612");
    // Typed semitones are taken on the spinner's end code and the read-out follows.
    SetDlgItemText(dialog, 100, "-12");
    tsyhost::ScrollControl(GetDlgItem(dialog, 101), SB_ENDSCROLL);
    EXPECT_EQ(live_.semitones, -12);
    // The cents are still 100 from above and must go back to zero first, or the read-out would
    // show the octave and the cents together.
    SetDlgItemText(dialog, 102, "0");
    tsyhost::ScrollControl(GetDlgItem(dialog, 103), SB_ENDSCROLL);
    // The factor for -12 lies a hair below one half. The expected text needs it rounded to four
    // decimals; cutting off its digits would give 00.4999.
    EXPECT_EQ(Text(dialog, 120), "00.5000");
  }));
}

}  // namespace
