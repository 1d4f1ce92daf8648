// Normalize: validation and presets, the peak scan of the temp file, peak
// and RMS targets on small sounds, the clipping choices, the weighting
// filter's arithmetic, the dialog's level scan and read-outs, and undo.
#include "effects/dynamics/normalize/normalize.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "host/session.h"
#include "tests/effects/dynamics/dynamics_fixture.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/module_support.h"

namespace {

// Checks peak and RMS normalization by running it on small made-up sounds and comparing samples,
// measured levels and undo counts with values worked out here by independent arithmetic. Scaled
// and GainFactor turn a level or a dB gain into expected samples, ConstantRmsLevel gives the
// closed form of the RMS measurement, and the longest test replays the measurement frame by frame.
// Measured levels pass through the global NormalizeScan, which later runs and the dialog read
// again, so tests that run the effect start from a cleared one. Direct calls of NormalizeRun also
// need ModuleProgress prepared before and released after.
constexpr tsytest::DialogUnderTest kDialog = {kNormalizeDialogId, kNormalizeName, NormalizeDlgProc, 0,
                                              kNormalizeFormat};
using tsytest::Enabled;
using tsytest::RunProbe;
using tsytest::Send;
using tsytest::Text;

using dynamics_test::Channel;
using dynamics_test::Interleave;
using dynamics_test::MakeSound;
using dynamics_test::Samples;

// x * num / den rounded half away from zero, held in 16 bits: the host's scaling.
int16_t Scaled(int32_t x, int64_t num, int64_t den) {
  // The product is formed in 64 bits, as a sample times a 16-bit level can pass the 32-bit range
  // once it is doubled below.
  const int64_t n = int64_t{x} * num;
  // Integer division truncates toward zero, so a negative product is negated, rounded and negated
  // back. With x = -5, num = 1, den = 2 this gives -((10 + 2) / 4) = -3, that is -2.5 rounded away
  // from zero. den must be positive.
  int64_t q = n >= 0 ? (2 * n + den) / (2 * den) : -((-2 * n + den) / (2 * den));
  // A gain that clips saturates instead of wrapping: 16384 x 31622 / 10000 is about 51809 and ends
  // as 32767.
  if (q > 32767) q = 32767;
  if (q < -32768) q = -32768;
  return static_cast<int16_t>(q);
}

// trunc(10^(dB / 20) x 10000): the factor of a gain in dB over 10000.
int64_t GainFactor(double db) { return static_cast<int64_t>(std::pow(10.0, db * 0.05) * 10000.0); }

// Mode 101 is the peak mode. Targets are in hundredths of a dB, so -600 is -6 dB, while the ignore
// threshold that follows them is in tenths, so -450 is -45 dB.
NormalizeParams Peak(int32_t target) { return {101, target, -1200, -450, 200, 200, 0, 0, 0}; }

// Mode 102 is the RMS mode. Attack and release are 1 ms, which at the 1000 Hz rate of most RMS
// tests is a single sample and so gives the envelope coefficient 0.1 that ConstantRmsLevel
// assumes. The default threshold of -80 dB lets practically every audible frame count.
NormalizeParams Rms(int32_t target, int32_t clipping, int32_t ignore = -800) {
  return {102, 0, target, ignore, 1, 1, clipping, 0, 0};
}

// Gives each test cleared scan levels, no pending cancel and a prepared progress record. Without
// the first, levels marked valid by an earlier test would replace the measurement; without the
// second, a run could end as cancelled.
class NormalizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NormalizeScan = NormalizeScanState{};
    tsyhost::ClearCancel();
    ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  }
  void TearDown() override {
    ProgressUnprepare(&ModuleProgress);
    NormalizeScan = NormalizeScanState{};
  }
};

// Each field is pushed below its range in one record and above it in the other, so both ends of
// every range are pinned. The validator answers 1 even when it had to change values.
TEST(NormalizeValidate, ClampsEveryField) {
  NormalizeParams low{0, -7000, -7000, -900, 0, 0, -1, -1, -1};
  EXPECT_EQ(ValidateNormalize(nullptr, &low), 1);
  const NormalizeParams lowOut{101, -6000, -6000, -800, 1, 1, 0, 0, 0};
  NormalizeParams high{200, 10, 10, 10, 600, 600, 4, 2, 2};
  EXPECT_EQ(ValidateNormalize(nullptr, &high), 1);
  const NormalizeParams highOut{102, 0, 0, 0, 500, 500, 3, 1, 1};
  // The records are walked as arrays of nine int32_t starting at mode, so the loop relies on the
  // fields being consecutive and of that type. A field added to the struct needs a new count here,
  // and the printed index is the field's position.
  const int32_t* a = &low.mode;
  const int32_t* b = &lowOut.mode;
  const int32_t* c = &high.mode;
  const int32_t* d = &highOut.mode;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(c[i], d[i]) << i;
  }
}

// Row order and names both matter: the dialog fetches a preset by its row number, while the
// command tests choose one by its name. Row 0 has no name and holds the default settings.
TEST(NormalizePresets, RowsInOrder) {
  ASSERT_EQ(std::size(kNormalizePresets), 5u);
  EXPECT_EQ(kNormalizePresets[0].name, nullptr);
  EXPECT_EQ(kNormalizePresets[0].values.rmsTarget, -1200);
  EXPECT_STREQ(kNormalizePresets[1].name, "Maximize peak value");
  EXPECT_STREQ(kNormalizePresets[4].name, "Normalize RMS to -6 dB (very loud!)");
  EXPECT_EQ(kNormalizePresets[4].values.rmsTarget, -600);
  EXPECT_EQ(kNormalizePresets[3].values.rmsTarget, -1600);
  EXPECT_EQ(kNormalizePresets[2].values.mode, 102);
  EXPECT_EQ(kNormalizePresets[2].values.equalLoudness, 1);
}

TEST(NormalizeLevels, PeakTargetAndPeakLevel) {
  // trunc(10^(t / 2000) x 32767 + 0.5): 0 dB, -6 dB, -60 dB.
  EXPECT_EQ(PeakTargetValue(0), 32767);
  EXPECT_EQ(PeakTargetValue(-600), 16422);  // 0.501187 x 32767 = 16422.4
  EXPECT_EQ(PeakTargetValue(-6000), 33);    // 0.001 x 32767 = 32.8
  // The reference is 32768, not 32767: 16384 is exactly half of it, which gives -6.0206 dB.
  // Against 32767 the result would differ by about 0.00026 dB, more than the tolerance allows.
  EXPECT_NEAR(PeakLevelDb(16384), -6.0206, 1e-4);
  // Zero has no logarithm, so silence is given the fixed floor of -96 dB.
  EXPECT_EQ(PeakLevelDb(0), -96.0);
}

// A file of 16-bit values, opened with the old-style calls.
class ScanFileTest : public ::testing::Test {
 protected:
  void Open(const std::vector<int16_t>& values) {
    path_ = dir_.path() + "/scan.bin";
    // In binary mode: a text-mode write (the default of Windows' C runtime)
    // would turn the byte 0x0A of the value 10 into 0x0D 0x0A.
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 2));
    // Closing flushes the buffered bytes, so the check after it also covers a failed write, and
    // the file is complete before _lopen opens it.
    out.close();
    ASSERT_TRUE(out.good());
    file_ = _lopen(path_.c_str(), OF_READWRITE);
    ASSERT_NE(file_, HFILE_ERROR);
  }
  void TearDown() override {
    if (file_ != HFILE_ERROR) _lclose(file_);
    ::unlink(path_.c_str());
  }
  tsytest::TempDir dir_;  // its own directory: tests may run at once
  std::string path_;
  // HFILE_ERROR stands for no open file; TearDown then skips the close.
  HFILE file_ = HFILE_ERROR;
};

std::vector<std::pair<int32_t, uint32_t>> g_calls;
// Index of the recorded call that is answered with 0, which asks the scan to cancel. At -1 no call
// matches, because the index of a recorded call is at least 0.
int32_t g_cancelAt = -1;
// Stands in for the progress callback: it stores the code and value of each call and answers 1 to
// go on. The call is stored before its index is compared, so the first call has index 0.
int32_t RecordCall(int32_t code, uint32_t value) {
  g_calls.emplace_back(code, value);
  return static_cast<int32_t>(g_calls.size()) - 1 == g_cancelAt ? 0 : 1;
}

TEST_F(ScanFileTest, StepsAcrossChunkEdgesFromTheFirstIndex) {
  // Left (even) samples 10, -300, 7, 250, -5; right (odd) 20, 900, -800, 1, 2.
  Open({10, 20, -300, 900, 7, -800, 250, 1, -5, 2});
  // Three samples are 6 bytes, so the file is read as {10, 20, -300}, {900, 7, -800}, {250, 1, -5}
  // and {2}. The right channel sits at offset 1, then 0 and 2, then 1, then 0; a scan restarting
  // at the same offset in each chunk would pick up left samples.
  int16_t buffer[3];
  g_calls.clear();
  g_cancelAt = -1;
  int32_t lo = 0;
  int32_t hi = 0;
  // Three samples a chunk: the right channel's samples fall at odd offsets
  // in one chunk and even ones in the next.
  ASSERT_EQ(ScanFilePeak(file_, buffer, 6, 10, 1, 2, &lo, &hi, RecordCall), 0);
  EXPECT_EQ(lo, -800);
  EXPECT_EQ(hi, 900);
  // ceil(20 / 6) = 4 chunks, then one call before each.
  ASSERT_EQ(g_calls.size(), 5u);
  // Code 0 announces the number of chunks, and code 1 comes before a chunk with its index from 0,
  // so the fifth call carries 3.
  EXPECT_EQ(g_calls[0], std::make_pair(0, 4u));
  EXPECT_EQ(g_calls[4], std::make_pair(1, 3u));
}

TEST_F(ScanFileTest, EveryValueWithStepOneAndAShortReadFails) {
  Open({10, 20, -300, 900, 7});
  int16_t buffer[8];
  int32_t lo = 0;
  int32_t hi = 0;
  ASSERT_EQ(ScanFilePeak(file_, buffer, 16, 5, 0, 1, &lo, &hi, nullptr), 0);
  EXPECT_EQ(lo, -300);
  EXPECT_EQ(hi, 900);
  // The scan reads on from the current file position, so the file is rewound first. Six samples
  // need 12 bytes and the file holds 10, which makes the short read answer -1. The null callback
  // shows that progress is optional.
  _llseek(file_, 0, 0);
  EXPECT_EQ(ScanFilePeak(file_, buffer, 16, 6, 0, 1, &lo, &hi, nullptr), -1);
}

TEST_F(ScanFileTest, ACancelAnswersMinus20) {
  Open({1, 2, 3, 4});
  int16_t buffer[2];
  int32_t lo = 0;
  int32_t hi = 0;
  // Four samples in 4-byte chunks make three calls: the announcement, then one before each of two
  // chunks. Cancelling at 0 stops before any read, cancelling at 2 stops between the chunks, and
  // both must answer -20.
  for (int32_t at : {0, 2}) {
    _llseek(file_, 0, 0);
    g_calls.clear();
    g_cancelAt = at;
    EXPECT_EQ(ScanFilePeak(file_, buffer, 4, 4, 0, 1, &lo, &hi, RecordCall), -20) << at;
  }
  // The index is a global, so it is set back for whichever test uses RecordCall next.
  g_cancelAt = -1;
}

TEST_F(NormalizeTest, PeakTargetsScaleByTargetOverPeak) {
  const std::vector<int16_t> in = {1000, -2000, 500, 0, 3, -1999};
  struct Case {
    int32_t target;
    int64_t value;  // the level the peak is brought to
  };
  // The peak is 2000, from the negative sample, so every sample is scaled by value / 2000. At 0
  // dB, 1000 becomes 16383.5 and is rounded to 16384; at -20 dB the level is 3276.7 + 0.5
  // truncated, 3277.
  for (const Case& c : {Case{0, 32767}, Case{-600, 16422}, Case{-2000, 3277}}) {
    auto doc = MakeSound(8000, 1, in);
    NormalizeParams p = Peak(c.target);
    EXPECT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0) << c.target;
    const auto out = Samples(*doc);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], Scaled(in[i], c.value, 2000)) << c.target << " " << i;
    EXPECT_EQ(doc->UndoCount(), 1u);
  }
}

TEST_F(NormalizeTest, PeakAlreadyAtTargetChangesNothing) {
  // -32768 counts as 32767, which is the 0 dB target.
  for (const std::vector<int16_t>& in :
       {std::vector<int16_t>{100, 32767, -5}, std::vector<int16_t>{-32768, 12, 300}, std::vector<int16_t>(6, 0)}) {
    auto doc = MakeSound(8000, 1, in);
    NormalizeParams p = Peak(0);
    EXPECT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
    EXPECT_EQ(Samples(*doc), in);
    // No undo entry shows that the run ended early instead of rewriting the sound with a factor of
    // 1. The all-zero sound takes the same way out, since a peak of 0 gives no ratio to scale by.
    EXPECT_EQ(doc->UndoCount(), 0u);
  }
}

TEST_F(NormalizeTest, MinimumSampleCountsAsFullScale) {
  auto doc = MakeSound(8000, 1, {-32768, 100, 16000});
  NormalizeParams p = Peak(-600);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  const auto out = Samples(*doc);
  // The peak is taken as 32767 although the sample's magnitude is 32768. The result is therefore
  // 16422.5 and rounds to -16423, one step beyond the target; dividing by 32768 would give -16422.
  EXPECT_EQ(out[0], Scaled(-32768, 16422, 32767));
  EXPECT_EQ(out[1], Scaled(100, 16422, 32767));
  EXPECT_EQ(out[2], Scaled(16000, 16422, 32767));
}

TEST_F(NormalizeTest, OneChannelOfAStereoSoundIsScannedAndScaledAlone) {
  const std::vector<int16_t> left = {30000, -100, 200, 5};
  const std::vector<int16_t> right = {1000, -4000, 30, 2};
  auto doc = MakeSound(8000, 2, Interleave(left, right));
  // Selects the right channel. The left one has the larger peak, 30000, so scanning it by mistake
  // would give the factor 32767 / 30000 instead of 32767 / 4000.
  doc->SetChannelSelect(1);
  NormalizeParams p = Peak(0);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  EXPECT_EQ(Channel(*doc, 0), left);
  const auto out = Channel(*doc, 1);
  for (size_t i = 0; i < right.size(); ++i) EXPECT_EQ(out[i], Scaled(right[i], 32767, 4000)) << i;
}

TEST_F(NormalizeTest, PeakScanOfASelectionLongerThanTheWindowReloadsIt) {
  // A sound well beyond one window, its peak near the end; only the selection counts.
  std::vector<int16_t> in(200000);
  // The subtraction is done on unsigned values and wraps for small remainders; the cast to 16 bits
  // brings back the negative number. The values run from -1000 to 1000, well under the peak of
  // 5000 set below.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>((i * 7) % 2001 - 1000);
  in[150001] = -5000;
  in[199990] = 20000;  // outside the selection
  auto doc = MakeSound(44100, 1, in);
  // Both ends are inclusive: sample 180000 is scaled and 180001 is not. The 20000 at 199990 would
  // turn the factor from 16422 / 5000 into 16422 / 20000 if the scan ran past the end.
  doc->Select(100, 180000);
  NormalizeParams p = Peak(-600);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  const auto out = Samples(*doc);
  for (size_t i : {size_t{0}, size_t{99}, size_t{180001}, size_t{199990}}) EXPECT_EQ(out[i], in[i]) << i;
  for (size_t i : {size_t{100}, size_t{150001}, size_t{180000}, size_t{123457}}) {
    EXPECT_EQ(out[i], Scaled(in[i], 16422, 5000)) << i;
  }
  // The sample window holds the sound again, not the scan's chunks.
  SoundData* s = doc->sound();
  // cacheFirst and cacheLast are byte offsets with the last one inclusive, so bytes 0 to 9 give 9
  // / 2 + 1 = 5 samples.
  const uint32_t held = (s->cacheLast - s->cacheFirst) / 2 + 1;
  std::vector<int16_t> window(s->cacheData, s->cacheData + held);
  for (uint32_t i = 0; i < held && i < 64; ++i) EXPECT_EQ(window[i], out[s->cacheFirst / 2 + i]) << i;
}

TEST_F(NormalizeTest, PeakCancelledDuringTheScanChangesNothing) {
  auto doc = MakeSound(8000, 1, {100, -200, 300});
  tsyhost::RequestCancel();
  NormalizeParams p = Peak(0);
  // NormalizeRun answers -21 for a cancelled peak scan, not the -20 that ScanFilePeak itself
  // returns.
  EXPECT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), -21);
  tsyhost::ClearCancel();
  EXPECT_EQ(Samples(*doc), (std::vector<int16_t>{100, -200, 300}));
}

// The mean of e_n = p (1 - 0.1^n), n = 1..N: the envelope of a constant
// sound with an attack of one sample (coefficient 0.1).
double ConstantRmsLevel(double value, int n) {
  // The envelope follows e = 0.1 e + 0.9 p from 0, so it runs 0.9 p, 0.99 p and so on, and the
  // missing parts form a geometric series. For n = 2 the sum is p (2 - 0.11) = 1.89 p. The divisor
  // 1073741824 is 32768 squared, the power of full scale.
  const double p = value * value;
  const double sum = p * (n - 0.1 * (1.0 - std::pow(0.1, n)) / 0.9);
  return 10.0 * std::log10(sum / n / 1073741824.0);
}

TEST_F(NormalizeTest, RmsMeasurementOfAConstantSound) {
  auto doc = MakeSound(1000, 1, std::vector<int16_t>(1000, 8192));
  // With this choice the run only measures: the results are left in NormalizeScan and no sample is
  // written.
  NormalizeParams p = Rms(-1200, CLIP_SCAN_ONLY);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  EXPECT_EQ(NormalizeScan.peak, 8192);
  EXPECT_NEAR(NormalizeScan.rmsLevel, ConstantRmsLevel(8192, 1000), 1e-9);
  // Scanning changes nothing.
  EXPECT_EQ(Samples(*doc), std::vector<int16_t>(1000, 8192));
  EXPECT_EQ(doc->UndoCount(), 0u);
}

TEST_F(NormalizeTest, RmsMeanOfBothChannelsSquares) {
  // p = (4096^2 + 8192^2) / 2 on every frame.
  auto doc = MakeSound(1000, 2, Interleave(std::vector<int16_t>(500, 4096), std::vector<int16_t>(500, -8192)));
  NormalizeParams p = Rms(-1200, CLIP_SCAN_ONLY);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  EXPECT_EQ(NormalizeScan.peak, 8192);
  EXPECT_NEAR(NormalizeScan.rmsLevel, ConstantRmsLevel(std::sqrt((4096.0 * 4096 + 8192.0 * 8192) / 2), 500), 1e-9);
  // Only the left channel chosen.
  doc->SetChannelSelect(0);
  // The same parameters must lead to a new measurement, as the first run did not mark its levels
  // valid. Reusing them would leave the peak at 8192.
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  EXPECT_EQ(NormalizeScan.peak, 4096);
  EXPECT_NEAR(NormalizeScan.rmsLevel, ConstantRmsLevel(4096, 500), 1e-9);
}

TEST_F(NormalizeTest, RmsIgnoresFramesBelowTheThreshold) {
  // 100 frames of 8192, then 900 of 16 (-66 dB): with a -45 dB threshold
  // the envelope of the quiet part counts only while it decays (release
  // coefficient 0.1) above 10^-4.5 x 2^30.
  std::vector<int16_t> in(100, 8192);
  in.insert(in.end(), 900, 16);
  auto doc = MakeSound(1000, 1, in);
  NormalizeParams p = Rms(-1200, CLIP_SCAN_ONLY, -450);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  const double threshold = std::pow(10.0, -4.5) * 1073741824.0;
  double e = 0.0;
  double sum = 0.0;
  int count = 0;
  for (int16_t x : in) {
    const double pw = static_cast<double>(x) * x;
    e = 0.1 * e + 0.9 * pw;
    if (e > threshold) {
      sum += e;
      ++count;
    }
  }
  // The threshold is about 33955. The 100 loud frames all count, and the decay adds about 6.7
  // million, 671000 and 67400 before it drops to about 7000, so the count is 103.
  EXPECT_GT(count, 100);
  EXPECT_LT(count, 106);
  EXPECT_NEAR(NormalizeScan.rmsLevel, 10.0 * std::log10(sum / count / 1073741824.0), 1e-9);
}

TEST_F(NormalizeTest, RmsTargetWithoutClipAppliesTheGain) {
  const double rms = ConstantRmsLevel(8192, 1000);
  auto doc = MakeSound(1000, 1, std::vector<int16_t>(1000, 8192));
  NormalizeParams p = Rms(-2000, CLIP_STOP);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  // The level is about -12.04 dB, so the gain is about -7.96 dB and the factor 4000. That turns
  // 8192 into 3276.8, rounded to 3277. A gain below 0 dB cannot clip, so the stop choice lets the
  // run go on.
  const int16_t expected = Scaled(8192, GainFactor(-20.0 - rms), 10000);
  EXPECT_EQ(Samples(*doc), std::vector<int16_t>(1000, expected));
  EXPECT_EQ(doc->UndoCount(), 1u);
}

TEST_F(NormalizeTest, QuietOrSilentSelectionDoesNothing) {
  // Peak 0; and a level below -90 dB (1 is -90.3 dB).
  for (int16_t value : {int16_t{0}, int16_t{1}}) {
    auto doc = MakeSound(1000, 1, std::vector<int16_t>(200, value));
    NormalizeParams p = Rms(0, CLIP_SATURATE);
    EXPECT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
    EXPECT_EQ(Samples(*doc), std::vector<int16_t>(200, value));
    EXPECT_EQ(doc->UndoCount(), 0u);
  }
}

// The stored scan: peak 16384 (-6.02 dB) and -20 dB RMS; a -10 dB target
// needs +10 dB, 3.98 dB more than the peak allows.
class NormalizeClipTest : public NormalizeTest {
 protected:
  void SetUp() override {
    // The base set-up clears NormalizeScan, so it has to run before the levels are stored. valid
    // stays 0, which is why the tests set useScanLevel to have these levels used.
    NormalizeTest::SetUp();
    NormalizeScan.peak = 16384;
    NormalizeScan.rmsLevel = -20.0;
  }
  const std::vector<int16_t> in_ = {16384, -16384, 100, -3000, 0};
};

TEST_F(NormalizeClipTest, StopProcessingReportsTheClip) {
  tsytest::MessageCapture capture;
  auto doc = MakeSound(1000, 1, in_);
  NormalizeParams p = Rms(-1000, CLIP_STOP);
  p.useScanLevel = 1;
  EXPECT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), -1);
  ASSERT_EQ(capture.messages().size(), 1u);
  // The clip is 10 - 6.02 = 3.98 dB, and the message cuts it to 3.9 instead of rounding it to 4.0.
  EXPECT_EQ(capture.messages()[0].first, "The process will stop. A clip of 3.9 dB would occur.");
  EXPECT_EQ(capture.messages()[0].second, 64u);
  EXPECT_EQ(Samples(*doc), in_);
  EXPECT_EQ(doc->UndoCount(), 0u);
}

TEST_F(NormalizeClipTest, SaturateAppliesTheFullGain) {
  auto doc = MakeSound(1000, 1, in_);
  NormalizeParams p = Rms(-1000, CLIP_SATURATE);
  p.useScanLevel = 1;
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  const int64_t factor = GainFactor(10.0);  // 31622
  EXPECT_EQ(factor, 31622);
  const auto out = Samples(*doc);
  for (size_t i = 0; i < in_.size(); ++i) EXPECT_EQ(out[i], Scaled(in_[i], factor, 10000)) << i;
  // Only the two loud samples hit the limits; 100 becomes 316 and stays in proportion.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST_F(NormalizeClipTest, PeakToZeroDbStopsJustBelowFullScale) {
  auto doc = MakeSound(1000, 1, in_);
  NormalizeParams p = Rms(-1000, CLIP_PEAK_0DB);
  p.useScanLevel = 1;
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  // 20 log10 (16384 / 32768) = -6.0206 dB; the gain is 6.0206 - 0.0001 dB.
  const int64_t factor = GainFactor(-20.0 * std::log10(0.5) - 0.0001);
  // Exactly 6.0206 dB would double 16384 to 32768, one above the largest sample. Taking off 0.0001
  // dB gives a factor of 1.99998, truncated to 19999, and the peak lands on 32766.
  EXPECT_EQ(factor, 19999);
  const auto out = Samples(*doc);
  for (size_t i = 0; i < in_.size(); ++i) EXPECT_EQ(out[i], Scaled(in_[i], factor, 10000)) << i;
  EXPECT_EQ(out[0], 32766);
}

TEST_F(NormalizeClipTest, StoredLevelsAreUsedOnlyWhenValidOrAsked) {
  // Neither valid nor asked for: the sound is measured (constant 1000, far
  // from the stored -20 dB), and -10 dB is reached without a clip.
  auto doc = MakeSound(1000, 1, std::vector<int16_t>(1000, 1000));
  NormalizeParams p = Rms(-1000, CLIP_STOP);
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  // The sound measures about -30.3 dB, so it is raised by about 20.3 dB to roughly 10363. With the
  // stored -20 dB the gain would be 10 dB and the result 3162.
  EXPECT_EQ(Samples(*doc)[0], Scaled(1000, GainFactor(-10.0 - ConstantRmsLevel(1000, 1000)), 10000));
  // Valid: the stored -20 dB is used even without the field.
  auto second = MakeSound(1000, 1, std::vector<int16_t>(1000, 1000));
  NormalizeScan.valid = 1;
  p = Rms(-1500, CLIP_STOP);
  ASSERT_EQ(NormalizeRun(second->sound(), second->sound(), &p, "Normalize"), 0);
  // From -20 to -15 dB is 5 dB, which makes 1778 out of 1000. The stored peak of -6.02 dB leaves
  // room for it, so the stop choice does not step in.
  EXPECT_EQ(Samples(*second)[0], Scaled(1000, GainFactor(5.0), 10000));
}

TEST(NormalizeLimiter, CurveLimitsAtTheGainBelowFullScale) {
  struct Case {
    double gain;
    int32_t limit;
  };
  // trunc(-g x 10 - 0.5), within -840 .. 0.
  for (const Case& c : {Case{10.0, -100}, Case{3.97, -40}, Case{0.02, 0}, Case{90.0, -840}}) {
    GraphicDynamicsParams params;
    // Curve points are in tenths of a dB. A gain of 10 dB needs a ceiling of -10 dB, so that the
    // two add up to full scale. 3.97 gives -39.7 - 0.5, truncated to -40, and 90 is held at the
    // curve's lower end of -840.
    BuildLimiterParams(c.gain, &params);
    EXPECT_EQ(params.outputGain, 0);
    EXPECT_EQ(params.release, 500);
    EXPECT_EQ(params.attack, 50);
    EXPECT_EQ(params.autoGain, 1);
    EXPECT_EQ(params.syncStereo, 1);
    ASSERT_EQ(params.pointCount, 3);
    // The first two points lie on the diagonal, so levels up to the limit pass unchanged; from
    // there to 0 dB the curve is flat at the limit.
    EXPECT_EQ(params.points[0].input, -840);
    EXPECT_EQ(params.points[0].output, -840);
    EXPECT_EQ(params.points[1].input, c.limit) << c.gain;
    EXPECT_EQ(params.points[1].output, c.limit) << c.gain;
    EXPECT_EQ(params.points[2].input, 0);
    EXPECT_EQ(params.points[2].output, c.limit) << c.gain;
  }
}

TEST_F(NormalizeClipTest, CompressionRaisesTheQuietPartsAndHoldsThePeaks) {
  // A 500 Hz tone at 8000 Hz: 0.1 s quiet (peak 1000), 0.1 s loud (16384).
  std::vector<int16_t> in;
  for (int i = 0; i < 1600; ++i) {
    const double amplitude = i < 800 ? 1000.0 : 16384.0;
    in.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 500.0 * i / 8000.0))));
  }
  auto doc = MakeSound(8000, 1, in);
  NormalizeParams p = Rms(-1000, CLIP_COMPRESS);
  p.useScanLevel = 1;
  ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);
  // Limiting and gain must appear to the user as one step that a single undo takes back.
  EXPECT_EQ(doc->UndoCount(), 1u);
  const auto out = Samples(*doc);
  int32_t quietPeak = 0;
  int32_t loudPeak = 0;
  // The quiet peak is taken from the second half of its section, after the dynamics have had 50 ms
  // to settle. The loud peak covers the whole sound, so an overshoot at the jump in level would be
  // caught as well.
  for (int i = 400; i < 800; ++i) quietPeak = std::max(quietPeak, std::abs(int32_t{out[i]}));
  for (int i = 0; i < 1600; ++i) loudPeak = std::max(loudPeak, std::abs(int32_t{out[i]}));
  // +10 dB x 0.98 on the quiet tone; nothing reaches full scale.
  EXPECT_NEAR(quietPeak, 1000 * std::pow(10.0, 0.5) * 0.98, 60);
  // At the full 10 dB, 16384 would reach about 51800. The two bounds show that it is held under
  // full scale, yet not pushed down further than needed.
  EXPECT_LT(loudPeak, 32767);
  EXPECT_GT(loudPeak, 30000);
}

TEST(NormalizeWeighting, SectionsRunAsStated) {
  // Hand-made coefficients; states start at 0.
  LoudnessWeighting w{};
  // Slots 0 and 1 of a section hold its running state and the coefficients follow from slot 2. The
  // calls below feed 1, 0, 0 into the same record, so the second and third results come only from
  // the state left by the calls before and their order cannot change.
  w.lowShelfCut[2] = 0.5;
  w.lowShelfCut[3] = 0.25;
  w.lowShelfCut[4] = 2.0;
  w.hiShelfCut[2] = 0.1;
  w.hiShelfCut[3] = 0.2;
  w.hiShelfCut[5] = 1.0;
  w.bandPass[2] = 0.3;
  w.bandPass[3] = 0.4;
  w.bandPass[4] = 0.5;
  w.bandPass[5] = 2.0;
  // x = 1: w = 2; v = 2, y = 2; u = 1, out = (1 - 0) x 2 + 2 = 4.
  EXPECT_DOUBLE_EQ(WeightLoudness(&w, 1.0), 4.0);
  // x = 0: w = 0.5 x 2 = 1; v = 1 + 0.1 x 2 = 1.2, y = 1.2 - 4 = -2.8;
  // u = -1.4 + 0.3 x 1 = -1.1, out = (-1.1 - 1) x 2 - 2.8 = -7.0.
  EXPECT_DOUBLE_EQ(WeightLoudness(&w, 0.0), -7.0);
  // x = 0: w = 0.5 - 0.5 = 0; v = 0.12 - 0.4 = -0.28, y = -0.28 - 2.4 + 2 = -0.68;
  // u = -0.34 - 0.4 - 0.33 = -1.07, out = (-1.07 + 1.1) x 2 - 0.68 = -0.62.
  EXPECT_NEAR(WeightLoudness(&w, 0.0), -0.62, 1e-12);
}

// Measures the filter's gain at one frequency as the RMS ratio of output to input for a one-second
// sine. Each call designs a fresh filter, so no state carries over between frequencies.
double WeightedGain(double frequency, uint32_t rate) {
  LoudnessWeighting w;
  DesignLoudnessWeighting(&w, rate);
  double in = 0.0;
  double out = 0.0;
  for (uint32_t i = 0; i < rate; ++i) {
    const double x = std::sin(2 * M_PI * frequency * i / rate);
    const double y = WeightLoudness(&w, x);
    // The first half second is left out so that the start-up transient has died down; the filter
    // still runs through it.
    if (i >= rate / 2) {
      in += x * x;
      out += y * y;
    }
  }
  return std::sqrt(out / in);
}

TEST(NormalizeWeighting, DesignedContourCutsTheEndsAndLiftsThePresenceBand) {
  LoudnessWeighting w;
  DesignLoudnessWeighting(&w, 44100);
  // The state slots must come out of the design cleared, since leftovers would disturb the first
  // measured samples.
  for (const double* section : {w.bandPass, w.hiShelfCut, w.lowShelfCut}) {
    EXPECT_EQ(section[0], 0.0);
    EXPECT_EQ(section[1], 0.0);
  }
  EXPECT_LT(WeightedGain(30.0, 44100), 0.1);
  EXPECT_GT(WeightedGain(3000.0, 44100), 1.5);
  EXPECT_LT(WeightedGain(18000.0, 44100), WeightedGain(3000.0, 44100) / 4);
  // DC dies away.
  double y = 1.0;
  for (int i = 0; i < 44100; ++i) y = WeightLoudness(&w, 1000.0);
  EXPECT_NEAR(y, 0.0, 1e-6);
}

TEST_F(NormalizeTest, CommandAndUndoRestoreExactly) {
  const std::vector<int16_t> in = tsytest::Ramp(3000, 2, 11);
  auto doc = MakeSound(8000, 2, in);
  tsyhost::PresetRequest request = tsytest::AcceptPreset("Normalize RMS to -6 dB (very loud!)");
  // Overrides one field of the chosen preset by its name; the other values stay those of the
  // preset.
  request.sets = {{"clipping", "2"}};
  ASSERT_EQ(tsytest::RunCommand(NormalizeProc, *doc, request), 0);
  EXPECT_EQ(doc->sound()->resultFlags, tsytest::kRewriteFlags);
  EXPECT_NE(Samples(*doc), in);
  ASSERT_EQ(doc->UndoCount(), 1u);
  EXPECT_EQ(doc->UndoText(0), "Normalize");
  std::string error;
  ASSERT_TRUE(doc->Undo(&error)) << error;
  // Scaling rounds samples and may saturate them, so an inverse gain could not restore them.
  // Equality here needs the original samples themselves to come back.
  EXPECT_EQ(Samples(*doc), in);
}

}  // namespace

namespace {

// Opens the dialog on a constant sound whose peak and RMS are known in closed form. The scan
// levels are cleared on both sides because the dialog shows whatever NormalizeScan holds from
// before.
class NormalizeDialogTest : public ::testing::Test {
 protected:
  tsytest::PointLocale locale_;
  void SetUp() override {
    NormalizeScan = NormalizeScanState{};
    document_ = MakeSound(1000, 1, std::vector<int16_t>(1000, 8192));
    ASSERT_NE(document_, nullptr);
  }
  void TearDown() override { NormalizeScan = NormalizeScanState{}; }
  std::unique_ptr<tsyhost::Document> document_;
};

TEST_F(NormalizeDialogTest, ScanLevelsShowsThePeakAndRmsAndKeepsThem) {
  NormalizeParams live = kNormalizePresets[0].values;
  live.peakTarget = -600;
  live.attack = 1;
  live.release = 1;
  live.ignoreBelow = -800;
  const bool ran = RunProbe(kDialog, *document_, &live, [&](HWND dialog) {
    ASSERT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live), 1);
    EXPECT_EQ(Text(dialog, 103), "-6.00 dB (50.12 %)");
    // Without a scan there are no levels to show, and control 106 stays disabled until some exist.
    EXPECT_EQ(Text(dialog, 105), "--\n--");
    EXPECT_FALSE(Enabled(dialog, 106));
    EXPECT_FALSE(Enabled(dialog, 200));  // peak mode
    EXPECT_EQ(Send(dialog, PDM_ISBUSY, 0, 0), 0);

    // The command goes straight to the dialog procedure, so the scan has finished when the call
    // returns and its results can be checked at once.
    NormalizeDlgProc(dialog, WM_COMMAND, 104, 0);
    EXPECT_EQ(NormalizeScan.peak, 8192);
    EXPECT_NEAR(NormalizeScan.rmsLevel, ConstantRmsLevel(8192, 1000), 1e-9);
    EXPECT_EQ(NormalizeScan.valid, 1);
    EXPECT_EQ(NormalizeScan.busy, 0);
    // -12.04 dB peak and -12.04 dB RMS, to a tenth.
    EXPECT_EQ(Text(dialog, 105), "-12.0 dB\n-12.0 dB");
    EXPECT_TRUE(Enabled(dialog, 106));
    // The scan delivers an RMS level although the dialog is in peak mode, and must leave the
    // user's mode and clipping choice as they were.
    EXPECT_EQ(live.mode, 101);
    EXPECT_EQ(live.clipping, 0);

    // Another selection: the levels are marked as not measured on it.
    Send(dialog, PDM_SELCHANGED, 0, 0);
    EXPECT_EQ(NormalizeScan.valid, 0);
    ASSERT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live), 1);
    EXPECT_EQ(Text(dialog, 105), "-12.0 dB*\n-12.0 dB*");

    // RMS mode: the fader shows the RMS target, the scan settings are enabled.
    CheckRadioButton(dialog, 101, 102, 102);
    // CheckRadioButton only moves the mark and sends no click, so the command that makes the
    // dialog switch modes is delivered by hand.
    NormalizeDlgProc(dialog, WM_COMMAND, 102, 0);
    EXPECT_EQ(live.mode, 102);
    EXPECT_EQ(SendDlgItemMessage(dialog, 100, HCM_GETPOS, 0, 0), -1200);
    EXPECT_EQ(Text(dialog, 103), "-12.00 dB (25.12 %)");
    EXPECT_TRUE(Enabled(dialog, 200));
    EXPECT_TRUE(Enabled(dialog, 210));

    // Reading the fader stores the RMS target; the peak target stays.
    SendDlgItemMessage(dialog, 100, HCM_SETPOS, 1, -300);
    NormalizeParams read = live;
    // Cleared first, so that the -600 found below must have been filled in by the dialog and
    // cannot be left over from the copy of live.
    read.peakTarget = 0;
    // The index 0xFFFF asks for the current settings; a small index asks for that preset row.
    ASSERT_EQ(Send(dialog, PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.mode, 102);
    EXPECT_EQ(read.rmsTarget, -300);
    EXPECT_EQ(read.peakTarget, -600);
    EXPECT_EQ(read.attack, 1);
    EXPECT_EQ(read.ignoreBelow, -800);
  });
  EXPECT_TRUE(ran);
  // Nothing was changed by the scan.
  EXPECT_EQ(Samples(*document_), std::vector<int16_t>(1000, 8192));
  EXPECT_EQ(document_->UndoCount(), 0u);
}

TEST_F(NormalizeDialogTest, OpeningClearsTheScanValidFlagButKeepsTheLevels) {
  NormalizeScan.peak = 16384;
  NormalizeScan.rmsLevel = -20.04;
  NormalizeScan.valid = 1;
  NormalizeParams live = kNormalizePresets[0].values;
  const bool ran = RunProbe(kDialog, *document_, &live, [&](HWND dialog) {
    // The flag is already cleared before any parameters are sent, as the levels may come from
    // another sound or selection. They are still shown, marked with an asterisk.
    EXPECT_EQ(NormalizeScan.valid, 0);
    ASSERT_EQ(Send(dialog, PDM_SETPARAMS, 0, &live), 1);
    EXPECT_EQ(Text(dialog, 105), "-6.0 dB*\n-20.0 dB*");
    EXPECT_TRUE(Enabled(dialog, 106));
    // The combo holds the four choices.
    EXPECT_EQ(SendDlgItemMessage(dialog, 200, CB_GETCOUNT, 0, 0), 4);
    NormalizeParams preset{};
    ASSERT_EQ(Send(dialog, PDM_GETPARAMS, 3, &preset), 1);
    EXPECT_EQ(preset.rmsTarget, -1600);
    // There are five rows, 0 to 4, so row 5 is refused with 0.
    EXPECT_EQ(Send(dialog, PDM_GETPARAMS, 5, &preset), 0);
  });
  EXPECT_TRUE(ran);
}

}  // namespace

namespace {

TEST(NormalizeTwoSounds, LevelsOfOneSoundApplyToTheOther) {
  NormalizeScan = NormalizeScanState{};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  // The scanned selection is longer than the changed one, and its peak is
  // outside what the changed sound holds.
  std::vector<int16_t> scanned(5000, 10);
  scanned[4000] = -4000;
  auto scan = MakeSound(8000, 1, scanned);
  auto change = MakeSound(8000, 1, {100, -200, 1000});
  NormalizeParams p = Peak(0);
  // The first sound is changed and the second one measured. The peak of 4000 lies at an index that
  // the three-sample sound does not have, so 1000 becoming 8192 can only come from the other
  // sound's level.
  ASSERT_EQ(NormalizeRun(change->sound(), scan->sound(), &p, "Normalize"), 0);
  EXPECT_EQ(Samples(*change),
            (std::vector<int16_t>{Scaled(100, 32767, 4000), Scaled(-200, 32767, 4000), Scaled(1000, 32767, 4000)}));
  EXPECT_EQ(Samples(*scan), scanned);
  ProgressUnprepare(&ModuleProgress);
}

TEST(NormalizePreview, RunsOnTheCopyAndLeavesTheSound) {
  NormalizeScan = NormalizeScanState{};
  const std::vector<int16_t> input = tsytest::Ramp(2000, 2, 29);
  auto document = MakeSound(8000, 2, input);
  document->Select(500, 1499);
  for (const char* preset : {"Maximize peak value", "Normalize RMS to -16 dB (music)"}) {
    tsyhost::PresetRequest request = tsytest::AcceptPreset(preset);
    request.action = tsyhost::PresetRequest::Action::Capture;
    request.preview = true;
    // Capture ends the command with -1 instead of applying it, so success is read from the
    // recorded preview result. As the sound is untouched, the second preset starts from the same
    // input.
    EXPECT_EQ(tsytest::RunCommand(NormalizeProc, *document, request), -1);
    EXPECT_EQ(tsyhost::LastPresetOutcome().previewResult, 1) << preset;
    EXPECT_EQ(Samples(*document), input);
  }
}

}  // namespace

namespace {

TEST(NormalizeCancel, DuringTheRmsMeasurementAnswersOneAndChangesNothing) {
  NormalizeScan = NormalizeScanState{};
  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const std::vector<int16_t> input(5000, 3000);
  auto doc = MakeSound(8000, 1, input);
  NormalizeParams p = Rms(-600, CLIP_SATURATE);
  const int32_t result =
      tsytest::RunCancelledAfter(1, [&] { return NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"); });
  ProgressUnprepare(&ModuleProgress);
  // A cancel during the RMS measurement answers 1, unlike the -21 of the peak scan. The sound at
  // about -20.8 dB would need almost 15 dB to reach the target, so unchanged samples show that no
  // gain was applied.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Samples(*doc), input);
  EXPECT_EQ(doc->UndoCount(), 0u);
}

}  // namespace

namespace {

// The RMS measurement over a stereo selection many windows long, weighted,
// with a threshold and a sample still pending in the window: the level and
// the peak are those of the stated steps worked out frame by frame here.
TEST_F(NormalizeTest, RmsMeasurementOfALongWeightedSelectionFollowsEveryFrame) {
  constexpr uint32_t kRate = 44100;
  constexpr uint32_t kFrames = 300001;
  std::vector<int16_t> left(kFrames), right(kFrames);
  // A fixed seed makes the noise the same on every run, so a failure can be repeated.
  uint32_t seed = 99;
  for (uint32_t i = 0; i < kFrames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Loud and quiet stretches, so that the threshold matters.
    const int32_t level = (i / 20000) % 2 == 0 ? 20000 : 300;
    left[i] = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % level);
    right[i] = static_cast<int16_t>(static_cast<int32_t>(seed & 0xFFFF) % level);
  }
  // 2 takes both channels and 1 the right one alone.
  for (int32_t select : {2, 1}) {
    auto doc = MakeSound(kRate, 2, Interleave(left, right));
    doc->SetChannelSelect(select);
    // Pending in the sound's window, not yet in the temp file.
    WriteSample(doc->sound(), 5, 0, -31000);
    WriteSample(doc->sound(), 5, 1, 29000);
    std::vector<int16_t> l = left, r = right;
    // The copies follow the pending writes. Other samples stay below 20000, so a measurement that
    // missed the pending ones would report too low a peak: 31000 is expected for both channels and
    // 29000 for the right one alone.
    l[5] = -31000;
    r[5] = 29000;
    NormalizeParams p = Rms(-1200, CLIP_SCAN_ONLY, -300);
    p.attack = 3;
    p.release = 40;
    p.equalLoudness = 1;
    ASSERT_EQ(NormalizeRun(doc->sound(), doc->sound(), &p, "Normalize"), 0);

    LoudnessWeighting w[2];
    DesignLoudnessWeighting(&w[0], kRate);
    // Each channel needs its own filter state. Copying is only right here, before any sample has
    // run through the first filter.
    w[1] = w[0];
    // The time is cut to whole samples, 3 ms being 132, and the coefficient is chosen so that the
    // distance to the target falls to a tenth over that many.
    const double attack = std::pow(0.1, 1.0 / static_cast<int32_t>(kRate * 3 / 1000.0));
    const double release = std::pow(0.1, 1.0 / static_cast<int32_t>(kRate * 40 / 1000.0));
    const double threshold = std::pow(10.0, -300 * 0.01) * 1073741824.0;
    double e = 0.0, sum = 0.0;
    uint32_t count = 0;
    int32_t peak = 0;
    for (uint32_t i = 0; i < kFrames; ++i) {
      const int32_t a = select == 2 ? l[i] : r[i];
      peak = std::max(peak, std::abs(a));
      const double x = WeightLoudness(&w[0], a);
      double pw = x * x;
      if (select == 2) {
        peak = std::max(peak, std::abs(static_cast<int32_t>(r[i])));
        const double xr = WeightLoudness(&w[1], r[i]);
        pw = (xr * xr + pw) * 0.5;
      }
      // Release applies while the envelope is above the frame's power, attack otherwise. The
      // envelope moves on every frame; the threshold below only decides whether the frame enters
      // the mean.
      e = e > pw ? release * e + (1.0 - release) * pw : attack * e + (1.0 - attack) * pw;
      if (e > threshold) {
        sum += e;
        ++count;
      }
    }
    ASSERT_GT(count, 0u);
    EXPECT_EQ(NormalizeScan.peak, peak) << select;
    // The module's log10 (frame/math.h, correctly rounded): the sum is what is checked here.
    EXPECT_EQ(NormalizeScan.rmsLevel, 10.0 * tsymath::Log10(sum / count * 9.313225746154785e-10)) << select;
  }
}

}  // namespace
