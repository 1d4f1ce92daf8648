// Vibrato against its stated arithmetic: the read position t starts at the
// first frame and moves by 1 + D sin(phi) a frame, each output frame is the
// source interpolated at t and rounded as (value + 0.5) truncated; the
// unprocessed end is cut (trim) or joined by linear fades.
#include "effects/modulation/vibrato/vibrato.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/effects/modulation/signals.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::MakeDocument;
using tsytest::ReadAll;

constexpr double kTwoPi = 6.28318530718;

// The read positions of the frames written, from the first frame of the range.
struct Walk {
  std::vector<double> positions;
  uint32_t end;  // first frame without processed material
};

Walk WalkReadPosition(uint32_t sampleRate, const VibratoParams& p, uint32_t first, uint32_t frames) {
  Walk walk;
  const uint32_t last = first + frames - 1;
  const double step = kTwoPi / (sampleRate / (p.rate * 0.1));
  double t = first;
  double phase = 0.0;
  uint32_t write = first;
  while (t < last && write <= last) {
    walk.positions.push_back(t);
    phase += step;
    t += 1.0 + p.depth * 0.001 * std::sin(phase);
    ++write;
  }
  walk.end = std::min(static_cast<uint32_t>(t), write);
  return walk;
}

int16_t Interpolated(const std::vector<int16_t>& input, uint32_t channels, uint32_t channel, double t) {
  const auto k = static_cast<size_t>(t);
  const double s0 = input[k * channels + channel];
  const double s1 = input[(k + 1) * channels + channel];
  return static_cast<int16_t>(std::trunc(s0 + (t - k) * (s1 - s0) + 0.5));
}

// The processed frames of the walk written over a copy of the input.
std::vector<int16_t> Processed(const std::vector<int16_t>& input, uint32_t channels, int32_t channelSelect,
                               uint32_t first, const Walk& walk) {
  std::vector<int16_t> out = input;
  for (size_t i = 0; i < walk.positions.size(); ++i) {
    const size_t frame = first + i;
    for (uint32_t c = 0; c < channels; ++c) {
      if (channelSelect == 2 || static_cast<uint32_t>(channelSelect) == c) {
        out[frame * channels + c] = Interpolated(input, channels, c, walk.positions[i]);
      }
    }
  }
  return out;
}

int32_t Process(tsyhost::Document& document, const VibratoParams& p, uint32_t first, uint32_t frames,
                int32_t channelSelect) {
  document.SetChannelSelect(channelSelect);
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = RunVibrato(document.sound(), &p, first, frames, "Vibrato");
  ProgressUnprepare(&ModuleProgress);
  return result;
}

// A rising ramp of 100 per frame shows the read position in every output
// sample (positive, where adding 0.5 and truncating rounds to nearest).
std::vector<int16_t> Ramp100(uint32_t frames) {
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(100 * i + 100);
  return samples;
}

// "1,000 Hz FM" at 4,000 Hz: four frames a period, phi = pi/2, pi, 3 pi/2, ...
// The speed 1 + sin(phi) is 2, 1, 0, 1: the read position moves by 2, 1, 0
// and 1 and stands still at every trough.
TEST(VibratoTest, ReadPositionStandsStillAtTheTroughs) {
  const std::vector<int16_t> input = Ramp100(200);
  auto document = MakeDocument(input, 1, 4000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, {10000, 1000, 0}, 0, 200, 0), 0);
  const std::vector<int16_t> out = ReadAll(*document);
  for (int m = 0; m < 40; ++m) {
    SCOPED_TRACE(m);
    const int32_t base = 400 * m + 100;
    EXPECT_EQ(out[4 * m], base);
    EXPECT_EQ(out[4 * m + 1], base + 200);
    EXPECT_EQ(out[4 * m + 2], base + 300);
    EXPECT_EQ(out[4 * m + 3], base + 300);
  }
}

// 1 Hz at 8,000 Hz over 1000 frames: depth 1.2 % leaves 4 frames after the
// processed end, which stay as they are; 1.5 % leaves 5, which are faded.
TEST(VibratoTest, FourFrameTailIsLeftAlone) {
  const std::vector<int16_t> input = tsytest::Ramp(1020, 2, 613);
  const VibratoParams p = {10, 12, 0};
  const Walk walk = WalkReadPosition(8000, p, 0, 1000);
  ASSERT_EQ(999 - walk.end, 4u);
  for (int32_t trim : {0, 1}) {
    SCOPED_TRACE(trim);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, {10, 12, trim}, 0, 1000, 2), 0);
    EXPECT_EQ(document->length(), 1020u);
    EXPECT_EQ(ReadAll(*document), Processed(input, 2, 2, 0, walk));
  }
}

// Five frames after the processed end: fade out over the millisecond before
// it and fade in over what follows, up to the end of the selection; frame
// end itself is silenced by both.
TEST(VibratoTest, FadesJoinTheSeam) {
  const std::vector<int16_t> input = tsytest::Ramp(1020, 2, 613);
  const VibratoParams p = {10, 15, 0};
  const Walk walk = WalkReadPosition(8000, p, 0, 1000);
  ASSERT_EQ(walk.end, 994u);
  for (int32_t channelSelect : {0, 1, 2}) {
    SCOPED_TRACE(channelSelect);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, p, 0, 1000, channelSelect), 0);
    std::vector<int16_t> expected = Processed(input, 2, channelSelect, 0, walk);
    auto fade = [&](uint32_t from, uint32_t to, bool in) {
      const int64_t n = to - from;
      for (int64_t k = 0; k <= n; ++k) {
        for (uint32_t c = 0; c < 2; ++c) {
          if (channelSelect != 2 && static_cast<uint32_t>(channelSelect) != c) continue;
          int16_t& sample = expected[(from + k) * 2 + c];
          sample = static_cast<int16_t>(sample * (in ? k : n - k) / n);
        }
      }
    };
    fade(986, 994, false);  // 8 frames at 8,000 Hz
    fade(994, 999, true);   // held to the end of the selection
    const std::vector<int16_t> out = ReadAll(*document);
    EXPECT_EQ(out, expected);
    if (channelSelect != 1) {
      EXPECT_EQ(out[994 * 2], 0);
    }
    if (channelSelect != 0) {
      EXPECT_EQ(out[994 * 2 + 1], 0);
    }
  }
}

// With trim the unprocessed frames end .. last are cut from both channels;
// the undo entry records the cut and gives the file back exactly.
TEST(VibratoTest, TrimCutsTheEndAndUndoRestoresIt) {
  const std::vector<int16_t> input = tsytest::Ramp(1020, 2, 613);
  const VibratoParams p = {10, 15, 1};
  const Walk walk = WalkReadPosition(8000, p, 0, 1000);
  ASSERT_EQ(walk.end, 994u);
  for (int32_t channelSelect : {2, 0}) {
    SCOPED_TRACE(channelSelect);
    auto document = MakeDocument(input, 2, 8000);
    ASSERT_NE(document, nullptr);
    tsyhost::ClearProgressPhases();
    ASSERT_EQ(Process(*document, p, 0, 1000, channelSelect), 0);
    ASSERT_EQ(document->length(), 1014u);
    const auto phases = tsyhost::ProgressPhases();
    EXPECT_NE(std::find(phases.begin(), phases.end(), std::pair<std::string, uint32_t>{"Vibrato", 1000}), phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), std::pair<std::string, uint32_t>{"Cutting", 100}), phases.end());
    std::vector<int16_t> expected = Processed(input, 2, channelSelect, 0, walk);
    expected.erase(expected.begin() + 994 * 2, expected.begin() + 1000 * 2);
    EXPECT_EQ(ReadAll(*document), expected);

    ASSERT_EQ(document->UndoCount(), 1u);
    EXPECT_EQ(document->UndoText(0), "Vibrato");
    const std::vector<UndoRecord> records = document->UndoRecords(0);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.back().kind, 9u);
    EXPECT_EQ(records.back().start, 994u * 2);
    EXPECT_EQ(records.back().count, 6u * 2);
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(document->length(), 1020u);
    EXPECT_EQ(ReadAll(*document), input);
  }
}

// Without undo the cut still happens, and no cut record is written.
// After the cut, what followed it moves back by the frames cut, and the
// host's answer joins the result flags; the undo gives everything back.
TEST(VibratoTest, TrimMovesTheRegionsAfterTheCut) {
  const std::vector<int16_t> input = tsytest::Ramp(1020, 1, 613);
  for (uint8_t flags : {uint8_t{0}, uint8_t{0x80}}) {
    SCOPED_TRACE(flags);
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    document->Select(0, 999);
    document->sound()->flags = flags;
    document->regions() = {{100, 200, "kept"}, {990, 1002, "across"}, {1005, 1015, "after"}};
    document->sound()->resultFlags = 0;
    tsyhost::PresetRequest request = tsytest::AcceptPreset("");
    request.sets = {{"rate", "10"}, {"depth", "15"}, {"trim", "1"}};
    ASSERT_EQ(tsytest::RunCommand(VibratoProc, *document, request), 0);
    ASSERT_EQ(document->length(), 1014u);
    const std::vector<tsyhost::Region>& regions = document->regions();
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].first, 100u);
    EXPECT_EQ(regions[0].last, 200u);
    if (flags == 0) {
      // Frames 994 to 999 were cut.
      EXPECT_EQ(regions[1].first, 990u);
      EXPECT_EQ(regions[1].last, 996u);
      EXPECT_EQ(regions[2].first, 999u);
      EXPECT_EQ(regions[2].last, 1009u);
      EXPECT_EQ(document->sound()->resultFlags & 7u, 7u);
      EXPECT_NE(document->sound()->resultFlags & ~7u, 0u);
    } else {
      // Bit 7: the lists are the host's to fix.
      EXPECT_EQ(regions[2].first, 1005u);
      EXPECT_EQ(document->sound()->resultFlags, 7u);
    }
    std::string error;
    ASSERT_TRUE(document->Undo(&error)) << error;
    EXPECT_EQ(document->length(), 1020u);
    EXPECT_EQ(ReadAll(*document), input);
    ASSERT_EQ(document->regions().size(), 3u);
    EXPECT_EQ(document->regions()[2].first, 1005u);
    EXPECT_EQ(document->regions()[2].last, 1015u);
  }
}

TEST(VibratoTest, TrimWithoutUndoWritesNoRecord) {
  const std::vector<int16_t> input = tsytest::Ramp(1020, 1, 613);
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  document->SetUndoAnswers(1, 0);
  ASSERT_EQ(Process(*document, {10, 15, 1}, 0, 1000, 0), 0);
  EXPECT_EQ(document->length(), 1014u);
  EXPECT_EQ(document->UndoCount(), 0u);
}

TEST(VibratoTest, SelectionInsideTheSound) {
  const std::vector<int16_t> input = tsytest::Ramp(3000, 2, 157);
  const VibratoParams p = {40, 5, 0};
  const Walk walk = WalkReadPosition(8000, p, 500, 2000);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(Process(*document, p, 500, 2000, 1), 0);
  std::vector<int16_t> expected = Processed(input, 2, 1, 500, walk);
  if (static_cast<int64_t>(2499) - 4 > walk.end) {
    // 4 Hz at 0.5 %: the seam fades on the right channel only.
    const uint32_t m = 8;
    for (const auto& [from, to, in] : {std::tuple{std::max(walk.end - m, 500u), walk.end, false},
                                       std::tuple{walk.end, std::min(walk.end + m, 2499u), true}}) {
      const int64_t n = to - from;
      for (int64_t k = 0; k <= n; ++k) {
        int16_t& sample = expected[(from + k) * 2 + 1];
        sample = static_cast<int16_t>(sample * (in ? k : n - k) / n);
      }
    }
  }
  EXPECT_EQ(ReadAll(*document), expected);
}

// Long runs cross the blocks of 1001 frames between progress reports, and
// the quick cache's window and the sample window, many times: every frame
// before the seam is the walk's.
TEST(VibratoTest, LongRunsMatchTheWalk) {
  struct Case {
    VibratoParams p;
    uint32_t channels;
    int32_t channelSelect;
    uint32_t rate;
  };
  const Case cases[] = {
      {{40, 5, 0}, 2, 2, 44100},        // 4 Hz vibrato
      {{10000, 1000, 0}, 2, 1, 44100},  // 1,000 Hz FM, the read position standing still at the troughs
      {{2000, 600, 0}, 1, 0, 22050},    // 200 Hz FM
      {{8, 10, 0}, 2, 0, 48000},        // slow detune
  };
  constexpr uint32_t kFrames = 200000;
  constexpr uint32_t kFirst = 1500;
  constexpr uint32_t kCount = kFrames - 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.rate);
    const std::vector<int16_t> input = modtest::Tones(kFrames, c.channels, 0.013, 0.0007);
    const Walk walk = WalkReadPosition(c.rate, c.p, kFirst, kCount);
    auto document = MakeDocument(input, c.channels, c.rate);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(Process(*document, c.p, kFirst, kCount, c.channelSelect), 0);
    const std::vector<int16_t> expected = Processed(input, c.channels, c.channelSelect, kFirst, walk);
    const std::vector<int16_t> out = ReadAll(*document);
    // The fade before the seam starts a millisecond before it.
    const size_t compared = static_cast<size_t>(walk.end - c.rate / 1000 - 1) * c.channels;
    ASSERT_GT(compared, static_cast<size_t>(150000) * c.channels);
    size_t differing = 0;
    for (size_t i = 0; i < compared; ++i) differing += out[i] != expected[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST(VibratoTest, FadeRangeFactors) {
  const std::vector<int16_t> input = tsytest::Constant(20, 2, -1001);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  FadeRange(document->sound(), 2, 6, kFadeOut, 0);
  FadeRange(document->sound(), 10, 14, kFadeIn, 2);
  FadeRange(document->sound(), 16, 16, kFadeIn, 2);  // n = 0: nothing
  FlushBuffer(document->sound());
  const std::vector<int16_t> out = ReadAll(*document);
  const int16_t fadeOut[] = {-1001, -750, -500, -250, 0};
  const int16_t fadeIn[] = {0, -250, -500, -750, -1001};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(out[(2 + k) * 2], fadeOut[k]) << k;
    EXPECT_EQ(out[(2 + k) * 2 + 1], -1001) << k;
    EXPECT_EQ(out[(10 + k) * 2], fadeIn[k]) << k;
    EXPECT_EQ(out[(10 + k) * 2 + 1], fadeIn[k]) << k;
  }
  EXPECT_EQ(out[16 * 2], -1001);
}

TEST(VibratoTest, CancelAndUndoRefused) {
  const std::vector<int16_t> input = tsytest::Ramp(5000, 1, 41);
  {
    auto document = MakeDocument(input, 1, 8000);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(ReadAll(*document), input);
    tsytest::ExpectDeclinedUndoChangesNothing(*document, [&] { return Process(*document, {40, 5, 1}, 0, 5000, 0); });
  }
  // The first report comes at once, the second 1001 frames later: a cancel
  // there keeps frames 0 to 1000 and cuts nothing.
  auto document = MakeDocument(input, 1, 8000);
  ASSERT_NE(document, nullptr);
  // Without undo no other progress report comes before the routine's own.
  document->SetUndoAnswers(1, 0);
  const int32_t result = tsytest::RunCancelledAfter(2, [&] { return Process(*document, {40, 5, 1}, 0, 5000, 0); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(document->length(), 5000u);
  Walk walk = WalkReadPosition(8000, {40, 5, 1}, 0, 5000);
  walk.positions.resize(1001);
  EXPECT_EQ(ReadAll(*document), Processed(input, 1, 0, 0, walk));
}

TEST(VibratoTest, ValidationClamps) {
  struct Case {
    VibratoParams in;
    VibratoParams out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 0}},
      {{10001, 1001, 7}, {10000, 1000, 7}},
      {{-5, -5, -1}, {1, 1, -1}},
      {{40, 5, 1}, {40, 5, 1}},
  };
  for (const Case& c : cases) {
    VibratoParams p = c.in;
    EXPECT_EQ(ValidateVibrato(nullptr, &p), 1);
    EXPECT_EQ(p.rate, c.out.rate);
    EXPECT_EQ(p.depth, c.out.depth);
    EXPECT_EQ(p.trim, c.out.trim);
  }
}

const tsytest::DialogUnderTest kDialog = {19, "Vibrato", VibratoDlgProc, 2015, "%d %d %d"};

struct Preset {
  const char* name;
  VibratoParams values;
};
const Preset kPresets[] = {
    {"", {40, 5, 0}},
    {"4 Hz vibrato", {40, 5, 0}},
    {"Fast vibrato", {100, 40, 0}},
    {"200 Hz FM", {2000, 600, 0}},
    {"1,000 Hz FM", {10000, 1000, 0}},
    {"Slow detune", {8, 10, 0}},
};

std::vector<uint32_t> Words(const VibratoParams& p) {
  return {static_cast<uint32_t>(p.rate), static_cast<uint32_t>(p.depth), static_cast<uint32_t>(p.trim)};
}

TEST(VibratoTest, PresetsAreListedAndRoundTrip) {
  auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
  ASSERT_NE(document, nullptr);
  const tsyhost::PresetOutcome outcome = tsytest::ListPresets(VibratoProc, *document);
  EXPECT_EQ(outcome.effectName, "Vibrato");
  EXPECT_EQ(outcome.format, "%d %d %d");
  EXPECT_EQ(outcome.dialogId, 19u);
  ASSERT_EQ(outcome.builtinPresets.size(), std::size(kPresets));
  for (size_t i = 1; i < std::size(kPresets); ++i) EXPECT_EQ(outcome.builtinPresets[i], kPresets[i].name);

  tsytest::ExpectPresetsRoundTripTheDialog(VibratoProc, *document, std::size(kPresets),
                                           [](size_t i) { return Words(kPresets[i].values); });
}

TEST(VibratoTest, DialogShowsReadsAndScrolls) {
  const tsyhost::Locale saved = tsyhost::GetLocale();
  auto document = MakeDocument(tsytest::Ramp(300, 2), 2, 8000);
  ASSERT_NE(document, nullptr);
  VibratoParams live = kPresets[0].values;
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    tsyhost::SetLocale(locale);
    const std::string d(1, locale.decimal);
    const std::string t(1, locale.thousands);
    ASSERT_TRUE(tsytest::RunProbe(kDialog, *document, &live, [&](HWND dialog) {
      VibratoParams shown = {10000, 5, 1};
      EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &shown), 1);
      EXPECT_EQ(tsytest::Text(dialog, 200), "1" + t + "000" + d + "0");
      EXPECT_EQ(tsytest::Position(dialog, 100), 10000);
      EXPECT_EQ(tsytest::Text(dialog, 201), "0" + d + "5 %");
      EXPECT_EQ(tsytest::Position(dialog, 101), 5);
      EXPECT_EQ(IsDlgButtonChecked(dialog, 202), BST_CHECKED);

      VibratoParams read = {};
      EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
      EXPECT_EQ(Words(read), Words(shown));
      SetDlgItemText(dialog, 200, ("4" + d + "56").c_str());
      CheckDlgButton(dialog, 202, BST_UNCHECKED);
      EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
      EXPECT_EQ(read.rate, 45);
      EXPECT_EQ(read.trim, 0);
      EXPECT_EQ(tsytest::Text(dialog, 200), "4" + d + "5");

      // The depth trackbar moves by lines only: its page step is 0.
      live = {40, 500, 0};
      EXPECT_EQ(tsytest::Send(kDialog, dialog, PDM_SETPARAMS, 0, &live), 1);
      EXPECT_EQ(tsytest::Scroll(kDialog, dialog, WM_HSCROLL, SB_PAGEUP, 101), 1);
      EXPECT_EQ(live.depth, 500);
      EXPECT_EQ(tsytest::Scroll(kDialog, dialog, WM_HSCROLL, SB_LINEDOWN, 101), 1);
      EXPECT_EQ(std::abs(live.depth - 500), 1);
      EXPECT_EQ(tsytest::Text(dialog, 201),
                std::to_string(live.depth / 10) + d + std::to_string(live.depth % 10) + " %");
      // The rate spinner: line 1, page 10.
      EXPECT_EQ(tsytest::Scroll(kDialog, dialog, WM_VSCROLL, SB_PAGEUP, 100), 1);
      EXPECT_EQ(std::abs(live.rate - 40), 10);
      SetDlgItemText(dialog, 200, ("234" + d + "5").c_str());
      EXPECT_EQ(tsytest::Scroll(kDialog, dialog, WM_VSCROLL, SB_ENDSCROLL, 100), 1);
      EXPECT_EQ(live.rate, 2345);
      for (int id : {100, 101}) {
        SendDlgItemMessage(dialog, id, HCM_SETPOS, 1, 20000);
        EXPECT_EQ(tsytest::Position(dialog, id), id == 100 ? 10000 : 1000);
        SendDlgItemMessage(dialog, id, HCM_SETPOS, 1, -5);
        EXPECT_EQ(tsytest::Position(dialog, id), 1);
      }
    }));
  }
  tsyhost::SetLocale(saved);
}

// The question comes only with trim on a stereo file with one channel chosen.
TEST(VibratoTest, StereoWithOneChannelAsksBeforeTrimming) {
  const std::vector<int16_t> input = tsytest::Ramp(4000, 2, 97);
  struct Case {
    uint32_t channels;
    int32_t channelSelect;
    int32_t trim;
    bool asks;
  };
  const Case cases[] = {
      {2, 0, 1, true}, {2, 1, 1, true}, {2, 2, 1, false}, {2, 0, 0, false}, {1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, select " + std::to_string(c.channelSelect));
    for (tsyhost::QuestionPolicy answer : {tsyhost::QuestionPolicy::No, tsyhost::QuestionPolicy::Yes}) {
      const std::vector<int16_t> samples = c.channels == 2 ? input : tsytest::Ramp(4000, 1, 97);
      auto document = MakeDocument(samples, c.channels, 8000);
      ASSERT_NE(document, nullptr);
      document->SetChannelSelect(c.channelSelect);
      document->sound()->resultFlags = 0;
      tsytest::MessageCapture messages(answer);
      tsyhost::PresetRequest request = tsytest::AcceptPreset("Fast vibrato");
      request.sets = {{"trim", std::to_string(c.trim)}};
      const int32_t result = tsytest::RunCommand(VibratoProc, *document, request);
      if (c.asks) {
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].first,
                  "If a cut is required, the Vibrato function will affect both channels.\n\nDo you wish to continue?");
        EXPECT_EQ(messages.messages()[0].second, 36u);
      } else {
        EXPECT_TRUE(messages.messages().empty());
      }
      if (c.asks && answer == tsyhost::QuestionPolicy::No) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(document->sound()->resultFlags, 0u);
        EXPECT_EQ(document->UndoCount(), 0u);
        EXPECT_EQ(ReadAll(*document), samples);
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(document->sound()->resultFlags, 7u);
        EXPECT_EQ(document->UndoText(0), "Vibrato");
      }
    }
  }
}

TEST(VibratoTest, PreviewRunsOnACopy) {
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeDocument(input, 2, 8000);
  ASSERT_NE(document, nullptr);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("200 Hz FM");
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preview = true;
  request.sets = {{"trim", "1"}};
  EXPECT_EQ(tsytest::RunCommand(VibratoProc, *document, request), -1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1);
  EXPECT_EQ(tsyhost::LastPresetOutcome().block, (std::vector<uint32_t>{2000, 600, 1}));
  EXPECT_EQ(ReadAll(*document), input);
  EXPECT_EQ(document->length(), 2000u);
}

}  // namespace
