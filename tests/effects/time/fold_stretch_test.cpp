// The fold-and-unfold stretcher: its derived sizes, output lengths on small
// fixtures at 1000 Hz worked out by hand, the plain overlap-add of the
// equal-hop case, the frames around the range, undo, cancelling, the B
// modes of the dispatcher, and a steady tone keeping its frequency.
#include "effects/time/fold_stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/time/stretch_modes.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::MakeDocument;
using tsytest::ReadAll;

class FoldStretchTest : public ::testing::Test {
 protected:
  tsytest::ClearedHooks hooks_;
};

StretchParams Row(int32_t mode, int32_t ratio) {
  StretchParams p = StretchModeTable[mode].params;
  p.ratio = ratio;
  return p;
}

int32_t Stretch(tsyhost::Document& document, const StretchParams& params, uint32_t start, uint32_t length) {
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = FoldStretch(document.sound(), &params, start, length, "Stretch");
  ProgressUnprepare(&ModuleProgress);
  return result;
}

std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, uint32_t rate, double hz) {
  std::vector<int16_t> v(size_t{frames} * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      v[f * channels + c] =
          static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz * (1 + 0.25 * c) * f / rate)));
    }
  }
  return v;
}

// Frequency of one channel from its rising zero crossings.
double Frequency(const std::vector<int16_t>& v, uint32_t channels, uint32_t channel, uint32_t from, uint32_t to,
                 uint32_t rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (uint32_t i = from + 1; i < to; ++i) {
    const double a = v[(i - 1) * channels + channel];
    const double b = v[i * channels + channel];
    if (a < 0 && b >= 0) {
      const double at = i - 1 + -a / (b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

// ---- Sizes ----

TEST(FoldStretchSizesTest, WorkedExamples) {
  struct Case {
    int32_t mode;
    uint32_t rate;
    int32_t ratio;
    int64_t M, N, Ha, Hs, r, edge;
  };
  const Case cases[] = {
      // The B rows at 44,100 Hz with their own ratios.
      {19, 44100, 9000, 2293, 1147, 287, 258, 286, 882},     // Hs = R(258.3)
      {20, 44100, 7500, 3616, 1808, 452, 339, 361, 882},     // R(339)
      {21, 44100, 15000, 4096, 1367, 684, 1026, 1024, 882},  // M = R(4101.3) clamped
      {22, 44100, 10500, 882, 441, 221, 232, 110, 882},      // R(232.05)
      {23, 44100, 7600, 2205, 1103, 276, 210, 771, 882},     // R(209.76)
      // 1000 Hz: M = 82, N = 41, Ha = R(10.25), Hs = R(7.5) away from zero.
      {20, 1000, 7500, 82, 41, 10, 8, 8, 20},
      // 1000 Hz: M = 93, N = 31, Ha = R(15.5) = 16; r = trunc(50 x 93 x 0.005).
      {21, 1000, 15000, 93, 31, 16, 24, 23, 20},
      // 100 Hz: M = R(2) and N = R(1) clamped to 5, Ha = R(2.5) = 3.
      {22, 100, 10000, 5, 5, 3, 3, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FoldSizes z;
    FoldStretchSizes(Row(c.mode, c.ratio), c.rate, 1000, &z);
    EXPECT_EQ(z.window, c.M);
    EXPECT_EQ(z.fold, c.N);
    EXPECT_EQ(z.hopIn, c.Ha);
    EXPECT_EQ(z.hopOut, c.Hs);
    EXPECT_EQ(z.ramp, c.r);
    EXPECT_EQ(z.edge, c.edge);
    EXPECT_EQ(z.outFrames, 1000 * c.Hs / c.Ha);
  }
  FoldSizes z;
  StretchParams keep = Row(19, 12000);
  keep.lengthMode = kStretchKeepLength;
  FoldStretchSizes(keep, 44100, 777, &z);
  EXPECT_EQ(z.direction, kStretchKeep);
  EXPECT_EQ(z.outFrames, 777);
  FoldStretchSizes(Row(19, 9000), 44100, 10, &z);
  EXPECT_EQ(z.direction, kStretchCompress);
  FoldStretchSizes(Row(19, 11000), 44100, 10, &z);
  EXPECT_EQ(z.direction, kStretchExpand);
  FoldStretchSizes(Row(19, 10000), 44100, 10, &z);
  EXPECT_EQ(z.direction, kStretchSame);
  // Hs at most M - 1.
  FoldStretchSizes(Row(22, 40000), 1000, 10, &z);
  EXPECT_EQ(z.hopOut, z.window - 1);
  EXPECT_EQ(FoldRoundDiv(-7, 2), -4);
  EXPECT_EQ(FoldRoundDiv(7, 2), 4);
  EXPECT_EQ(FoldRoundDiv(-5, 3), -2);
}

TEST(FoldBlocksTest, FoldAndUnfoldWrapModuloTheFoldLength) {
  const double frame[6] = {1, 2, 3, 4, 5, 6};
  const double wa[6] = {1, 1, 1, 1, 1, 0.5};
  double fold[4] = {9, 9, 9, 9};
  // Phase -5 is 3: i = 0 -> 3, 1 -> 0, 2 -> 1, 3 -> 2, 4 -> 3, 5 -> 0.
  FoldFrame(frame, wa, 6, fold, 4, -5);
  EXPECT_DOUBLE_EQ(fold[0], 2 + 6 * 0.5);
  EXPECT_DOUBLE_EQ(fold[1], 3);
  EXPECT_DOUBLE_EQ(fold[2], 4);
  EXPECT_DOUBLE_EQ(fold[3], 1 + 5);
  double out[6] = {1, 0, 0, 0, 0, 0};
  const double ws[6] = {1, 2, 1, 1, 1, 1};
  UnfoldFrame(fold, 4, ws, out, 6, 1);
  const double wanted[6] = {1 + 3, 2 * 4, 6, 5, 3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(out[i], wanted[i]) << i;
}

// Folds and unfolds of frames several folds long, from every phase, equal
// the index-by-index sums: value by value the terms arrive in the order of
// the frame, whichever way the loop is laid out.
TEST(FoldBlocksTest, LongFramesFoldInTheOrderOfTheirSamples) {
  for (int64_t N : {int64_t{5}, int64_t{7}, int64_t{64}, int64_t{333}}) {
    for (int64_t M : {N, N + 3, 3 * N + 1, int64_t{1000}}) {
      std::vector<double> frame(M), wa(M), ws(M), out(M), expectedOut(M);
      for (int64_t i = 0; i < M; ++i) {
        frame[i] = std::sin(0.37 * i) * 1000.0 + i;
        wa[i] = 1.0 / (1.0 + 0.01 * i);
        ws[i] = std::cos(0.011 * i);
        out[i] = expectedOut[i] = 0.5 * i;
      }
      for (int64_t phase : {-M, -N - 1, int64_t{0}, N / 2, 2 * N + 1}) {
        std::vector<double> fold(N, 7.0), expectedFold(N, 0.0);
        int64_t p = ((phase % N) + N) % N;
        for (int64_t i = 0; i < M; ++i, p = (p + 1) % N) expectedFold[p] += frame[i] * wa[i];
        FoldFrame(frame.data(), wa.data(), M, fold.data(), N, phase);
        for (int64_t k = 0; k < N; ++k) ASSERT_EQ(fold[k], expectedFold[k]) << N << " " << M << " " << phase;
        p = ((phase % N) + N) % N;
        for (int64_t i = 0; i < M; ++i, p = (p + 1) % N) expectedOut[i] += fold[p] * ws[i];
        UnfoldFrame(fold.data(), N, ws.data(), out.data(), M, phase);
        for (int64_t i = 0; i < M; ++i) ASSERT_EQ(out[i], expectedOut[i]) << N << " " << M << " " << phase;
      }
    }
  }
}

TEST(FoldBlocksTest, InterpolationReusesTheLastDifferenceAtTheEnd) {
  const double source[3] = {0, 10, 40};
  double out[6];
  InterpolateSamples(source, 3, out, 6);
  // p = k / 2: 0, 0.5, 1, 1.5, 2, 2.5; past the block the slope 30 stays.
  const double wanted[6] = {0, 5, 10, 25, 40, 55};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(out[i], wanted[i]) << i;
}

TEST(FoldBlocksTest, WindowsWithoutFolding) {
  // M = 20, N = 40, ramps of 10: w = 0, .1 ... .9, .9 ... .1, 0; sum 9, so
  // wa = w x 2/9; ws = w x 2/9 / Q with Q = ws[0]^2 + ws[10]^2 = (.9 x 2/9)^2.
  double wa[20], ws[20];
  DesignFoldWindows(wa, ws, 20, 40, 10, 100);
  for (int i = 0; i < 20; ++i) {
    const double w = (i < 10 ? i : 19 - i) / 10.0;
    EXPECT_NEAR(wa[i], w * 2 / 9, 1e-12) << i;
    EXPECT_NEAR(ws[i], w * 2 / 9 / 0.04, 1e-9) << i;
  }
}

// ---- Whole runs ----

// The range's frames between a head and a tail that must stay as they are.
std::vector<int16_t> Framed(const std::vector<int16_t>& range, uint32_t head, uint32_t tail) {
  std::vector<int16_t> v;
  for (uint32_t i = 0; i < head; ++i) v.push_back(static_cast<int16_t>(1000 + 13 * i));
  v.insert(v.end(), range.begin(), range.end());
  for (uint32_t i = 0; i < tail; ++i) v.push_back(static_cast<int16_t>(-3000 + 71 * i));
  return v;
}

// Lengths worked out step by step. Compress (B02 at 1000 Hz, M 82, Ha 10,
// Hs 8): the frame runs dry after ceil((L + 1) / 10) reads and then loses
// Ha valid samples per step; the output starts at the step where the
// synthesis phase trunc(-82 / 10 x 8) + 8 k = -65 + 8 k is no longer
// negative (k = 9). L = 200: 28 steps, 20 written x 8 = 160 = n_out.
// L = 205: also 28 steps, so 160 frames although n_out is 164; the rest is
// cut. Expand (B03, M 93, Ha 16, Hs 24): n_out frames exactly.
TEST_F(FoldStretchTest, OutputLengthsAndTheFramesAround) {
  struct Case {
    int32_t mode, ratio;
    uint32_t length, outFrames;
  };
  const Case cases[] = {
      {20, 7500, 200, 160},
      {20, 7500, 205, 160},
      {21, 15000, 200, 300},
      {21, 15000, 20, 30},  // shorter than the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<int16_t> input = Framed(Tone(c.length, 1, 1000, 37), 50, 40);
    auto doc = MakeDocument(input, 1, 1000);
    ASSERT_EQ(Stretch(*doc, Row(c.mode, c.ratio), 50, c.length), 0);
    ASSERT_EQ(doc->length(), 50 + c.outFrames + 40);
    const std::vector<int16_t> out = ReadAll(*doc);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 50, out.begin()));
    EXPECT_TRUE(std::equal(input.end() - 40, input.end(), out.end() - 40));
    EXPECT_EQ(doc->UndoCount(), 1u);
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*doc), input);
  }
}

// Equal hops with N >= M: each frame is unfolded where it was folded, so
// the output is the input weighted by the overlap of wa x ws at hop 10:
// g(i) = (100 / 81) (w(i)^2 + w(i + 10)^2) = (i^2 + (9 - i)^2) / 81 for
// i = t mod 10, from the first frame on (the start-up steps are dropped).
TEST_F(FoldStretchTest, EqualHopsAreAPlainOverlapAdd) {
  std::vector<int16_t> range(100);
  for (int t = 0; t < 100; ++t) range[t] = static_cast<int16_t>(8100 - 170 * t);
  const std::vector<int16_t> input = Framed(range, 30, 30);
  auto doc = MakeDocument(input, 1, 1000);
  const StretchParams params{20, 10000, 40, 25, 100, kStretchChangeLength, 10, 300, 1, 0};
  ASSERT_EQ(Stretch(*doc, params, 30, 100), 0);
  ASSERT_EQ(doc->length(), 160u);
  const std::vector<int16_t> out = ReadAll(*doc);
  for (int t = 0; t < 100; ++t) {
    const int i = t % 10;
    const double wanted = range[t] * (i * i + (9 - i) * (9 - i)) / 81.0;
    EXPECT_NEAR(out[30 + t], std::trunc(wanted), 1.0) << t;
  }
  EXPECT_TRUE(std::equal(input.begin(), input.begin() + 30, out.begin()));
  EXPECT_TRUE(std::equal(input.end() - 30, input.end(), out.end() - 30));
}

// Equal hops, N >= M and ramps of one sample: w = 0, 1, ..., 1, 0 (sum 18),
// wa = w / 9 and ws = 9 w (Q = ws[10]^2 = 1/81), so the overlap at hop 10
// doubles every sample except those at t mod 10 = 0 and 9 (w[0] = w[19] =
// 0): loud input is clamped, never wrapped.
TEST_F(FoldStretchTest, LoudOutputIsClampedNotWrapped) {
  std::vector<int16_t> range;
  for (int16_t v : {10000, 20000, -20000}) range.insert(range.end(), 40, v);
  auto doc = MakeDocument(range, 1, 1000);
  const StretchParams params{20, 10000, 40, 25, 1, kStretchChangeLength, 10, 300, 1, 0};
  ASSERT_EQ(Stretch(*doc, params, 0, 120), 0);
  const std::vector<int16_t> out = ReadAll(*doc);
  ASSERT_EQ(out.size(), 120u);
  for (int t = 0; t < 120; ++t) {
    const int16_t in = range[t];
    if (t % 10 == 0 || t % 10 == 9) {
      EXPECT_NEAR(out[t], in, 1) << t;
    } else if (in == 10000) {
      EXPECT_NEAR(out[t], 20000, 1) << t;
    } else {
      EXPECT_EQ(out[t], in > 0 ? 32767 : -32768) << t;
    }
  }
}

// With blendEdges the first and last E = 20 frames (at 1000 Hz) fade from
// the unprocessed input into the processed output and back: head frame i
// of n = 20 is R(i p / n) + R((n - i) x / n), tail frame i is
// R((n - i) p / n) + R(i x / n), p the processed and x the input sample.
TEST_F(FoldStretchTest, BlendedEdgesFadeIntoTheInput) {
  std::vector<int16_t> range(100);
  for (int t = 0; t < 100; ++t) range[t] = static_cast<int16_t>(3000 - 41 * t);
  StretchParams params{20, 10000, 40, 25, 1, kStretchChangeLength, 10, 300, 1, 0};
  auto plain = MakeDocument(range, 1, 1000);
  ASSERT_EQ(Stretch(*plain, params, 0, 100), 0);
  const std::vector<int16_t> processed = ReadAll(*plain);
  ASSERT_EQ(processed.size(), 100u);
  params.blendEdges = 1;
  auto blended = MakeDocument(range, 1, 1000);
  ASSERT_EQ(Stretch(*blended, params, 0, 100), 0);
  const std::vector<int16_t> out = ReadAll(*blended);
  ASSERT_EQ(out.size(), 100u);
  auto R = [](double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); };
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(out[i], R(i * processed[i] / 20.0) + R((20 - i) * range[i] / 20.0)) << i;
    EXPECT_EQ(out[80 + i], R((20 - i) * processed[80 + i] / 20.0) + R(i * range[80 + i] / 20.0)) << i;
  }
  for (int t = 20; t < 80; ++t) EXPECT_EQ(out[t], processed[t]) << t;
}

TEST_F(FoldStretchTest, UndoRestoresExactlyAndACancelledUndoChangesNothing) {
  const std::vector<int16_t> input = Tone(6000, 2, 8000, 300);
  for (int32_t ratio : {6000, 14000}) {
    SCOPED_TRACE(ratio);
    auto doc = MakeDocument(input, 2, 8000);
    ASSERT_EQ(Stretch(*doc, Row(19, ratio), 1000, 4000), 0);
    EXPECT_NE(doc->length(), 6000u);
    ASSERT_EQ(doc->UndoCount(), 1u);
    const std::vector<int16_t> out = ReadAll(*doc);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 2000, out.begin()));
    EXPECT_TRUE(std::equal(input.end() - 2000, input.end(), out.end() - 2000));
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(ReadAll(*doc), input);
  }
  auto doc = MakeDocument(input, 2, 8000);
  EXPECT_EQ(ReadAll(*doc), input);
  tsytest::ExpectDeclinedUndoChangesNothing(*doc, [&] { return Stretch(*doc, Row(19, 8000), 0, 6000); });
}

TEST_F(FoldStretchTest, CancelAnswersOneAndUndoRestores) {
  const std::vector<int16_t> input = Tone(8000, 1, 8000, 250);
  for (int32_t ratio : {7000, 13000}) {
    SCOPED_TRACE(ratio);
    bool cancelled = false;
    for (uint32_t n = 2; n < 40 && !cancelled; ++n) {
      auto doc = MakeDocument(input, 1, 8000);
      tsyhost::CancelOnceAtUpdate(n);
      const int32_t result = Stretch(*doc, Row(19, ratio), 0, 8000);
      tsyhost::CancelOnceAtUpdate(0);
      if (result != 1) continue;
      cancelled = true;
      EXPECT_NE(ReadAll(*doc), input);
      ASSERT_EQ(doc->UndoCount(), 1u);
      std::string error;
      ASSERT_TRUE(doc->Undo(&error)) << error;
      EXPECT_EQ(ReadAll(*doc), input);
    }
    EXPECT_TRUE(cancelled);
  }
}

TEST_F(FoldStretchTest, DispatcherRunsTheBModes) {
  const std::vector<int16_t> input = Tone(5000, 1, 8000, 200);
  for (int32_t mode : {19, 23}) {
    SCOPED_TRACE(mode);
    auto viaDispatcher = MakeDocument(input, 1, 8000);
    TimeCompressExpandParams block{8000, mode, 1};
    ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
    ASSERT_EQ(RunTimeStretch(viaDispatcher->sound(), &block, 0, 5000, "T"), 0);
    ProgressUnprepare(&ModuleProgress);
    EXPECT_EQ(block.stretchMode, mode);
    auto direct = MakeDocument(input, 1, 8000);
    StretchParams row = Row(mode, 8000);
    row.blendEdges = 1;
    ASSERT_EQ(Stretch(*direct, row, 0, 5000), 0);
    EXPECT_EQ(ReadAll(*viaDispatcher), ReadAll(*direct));
    EXPECT_LT(viaDispatcher->length(), 5000u);
  }
}

// ---- Physical checks ----

TEST_F(FoldStretchTest, ToneKeepsItsFrequencyWhileTheLengthChanges) {
  constexpr uint32_t kRate = 22050;
  constexpr double kHz = 441;
  const std::vector<int16_t> input = Tone(kRate, 2, kRate, kHz);
  for (int32_t mode : {19, 20, 21, 23}) {
    for (int32_t ratio : {7000, 13000}) {
      SCOPED_TRACE(testing::Message() << ratio << " mode " << mode);
      auto doc = MakeDocument(input, 2, kRate);
      ASSERT_EQ(Stretch(*doc, Row(mode, ratio), 0, kRate), 0);
      const double wanted = kRate * ratio * 0.0001;
      EXPECT_NEAR(doc->length(), wanted, wanted * 0.03);
      const std::vector<int16_t> out = ReadAll(*doc);
      for (uint32_t c = 0; c < 2; ++c) {
        const double hz = Frequency(out, 2, c, 2000, doc->length() - 2000, kRate);
        EXPECT_NEAR(hz, kHz * (1 + 0.25 * c), kHz * 0.03) << c;
      }
    }
  }
}

TEST_F(FoldStretchTest, KeepLengthShiftsThePitchOfTheSelectedChannel) {
  constexpr uint32_t kRate = 22050;
  constexpr double kHz = 300;
  const std::vector<int16_t> input = Tone(kRate, 2, kRate, kHz);
  auto doc = MakeDocument(input, 2, kRate);
  doc->sound()->channelSelect = 1;
  StretchParams keep = Row(19, 12000);
  keep.lengthMode = kStretchKeepLength;
  FoldSizes z;
  FoldStretchSizes(keep, kRate, kRate, &z);
  ASSERT_EQ(Stretch(*doc, keep, 0, kRate), 0);
  ASSERT_EQ(doc->length(), kRate);
  const std::vector<int16_t> out = ReadAll(*doc);
  // Channel 0 is not touched; channel 1 rises by Hs / Ha.
  for (uint32_t f = 0; f < kRate; ++f) ASSERT_EQ(out[2 * f], input[2 * f]) << f;
  const double ratio = static_cast<double>(z.hopOut) / static_cast<double>(z.hopIn);
  EXPECT_NEAR(Frequency(out, 2, 1, 2000, kRate - 2000, kRate), kHz * 1.25 * ratio, kHz * 1.25 * ratio * 0.03);
}

}  // namespace
