// Insert and cut in the temp file, SampleModify, and the Document's own
// life cycle: data really moves, progress is reported, and a cancel or a
// full disk leaves the sound exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/faults.h"
#include "tests/host/kernel_support.h"

namespace {

using kerneltest::AllFrames;
using kerneltest::MakeSound;
using kerneltest::Pattern;
using kerneltest::ProgressLog;
using kerneltest::RecordProgress;
using kerneltest::TempDir;

// Returns the whole file, header included, so an edit that changes only bytes outside the samples
// is noticed too. A path that cannot be opened gives an empty string.
std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points the global that RecordProgress logs through at this test's own log. The kernel's progress
// callback is a plain function pointer and cannot carry the fixture with it.
class Edit : public ::testing::Test {
 protected:
  void SetUp() override { kerneltest::g_progress = &log; }
  // Cleared before the members go away, so that the global does not outlive the log it points to.
  void TearDown() override { kerneltest::g_progress = nullptr; }
  ProgressLog log;
  TempDir dir;
};

TEST_F(Edit, InsertPutsSilenceAtTheFrameAndMovesTheRest) {
  struct Case {
    uint32_t channels, frames, at, inserted;
  };
  // An insert in the middle, at frame 0, exactly at the end (position equal to the length is
  // allowed), and one in a mono sound longer than the window.
  const Case cases[] = {{2, 1000, 100, 10}, {2, 1000, 0, 3}, {2, 1000, 1000, 5}, {1, 300000, 150000, 70000}};
  for (const Case& c : cases) {
    auto doc = MakeSound(dir, c.channels, c.frames);
    SoundData* s = doc->sound();
    // Position 1000 of 1000 frames has no sample to read, so that case holds the window at frame 0
    // instead.
    ReadSample(s, c.at < c.frames ? c.at : 0, 0);  // a window held across the insert
    // Position and count are in samples, not frames: frame 100 of a stereo sound is position 200,
    // and 10 frames are 20 samples.
    ASSERT_EQ(InsertSpaceInTmpFile(s, c.at * c.channels, c.inserted * c.channels, nullptr), 0);
    EXPECT_EQ(doc->length(), c.frames + c.inserted);
    const std::vector<int16_t> data = AllFrames(*doc);
    for (uint32_t f = 0; f < doc->length(); ++f) {
      for (uint32_t ch = 0; ch < c.channels; ++ch) {
        int16_t expected = 0;
        if (f < c.at) expected = Pattern(f, ch);
        // With 10 frames inserted at 100, frame 110 must hold what was frame 100; the frames 100
        // to 109 stay at the expected 0.
        if (f >= c.at + c.inserted) expected = Pattern(f - c.inserted, ch);
        ASSERT_EQ(data[f * c.channels + ch], expected) << f;
        // A sparse second look through the sample window: it was filled before the insert, so a
        // window not renewed by the edit would give old samples here.
        if (f % 997 == 0) {
          ASSERT_EQ(ReadSample(s, f, ch), expected) << f;
        }
      }
    }
  }
}

TEST_F(Edit, InsertRefusesPositionsOffTheFrameGrid) {
  auto doc = MakeSound(dir, 2, 100);
  SoundData* s = doc->sound();
  // Positions count samples: in stereo, 3 is the right sample of frame 1, and 202 would be frame
  // 101 of a sound that ends at 200.
  EXPECT_NE(InsertSpaceInTmpFile(s, 3, 2, nullptr), 0);    // inside a frame
  EXPECT_NE(InsertSpaceInTmpFile(s, 4, 3, nullptr), 0);    // half a frame
  EXPECT_NE(InsertSpaceInTmpFile(s, 202, 2, nullptr), 0);  // beyond the end
  EXPECT_EQ(doc->length(), 100u);
  EXPECT_EQ(AllFrames(*doc), kerneltest::PatternFrames(100, 2));
  // The end itself is a valid position and a count of zero is accepted, so the refusals above come
  // from the grid and the range alone.
  EXPECT_EQ(InsertSpaceInTmpFile(s, 200, 0, nullptr), 0);
}

TEST_F(Edit, ProgressRunsFromZeroToOneHundred) {
  auto doc = MakeSound(dir, 2, 600000);
  ASSERT_EQ(InsertSpaceInTmpFile(doc->sound(), 2000, 200, RecordProgress), 0);
  // Guarantees that the loop below compares at least one pair of reports.
  ASSERT_GE(log.calls.size(), 3u);
  EXPECT_EQ(log.calls.front(), std::make_pair(0, 100u));
  // Code 0 announces the total and code 1 the progress so far. The loop starts at 2 because the
  // first report's value is the total, 100, which no later progress could exceed.
  for (size_t i = 2; i < log.calls.size(); ++i) {
    EXPECT_EQ(log.calls[i].first, 1);
    EXPECT_GT(log.calls[i].second, log.calls[i - 1].second);
  }
  EXPECT_EQ(log.calls.back(), std::make_pair(1, 100u));
}

TEST_F(Edit, CancelLeavesTheFileExactlyAsItWas) {
  auto doc = MakeSound(dir, 2, 600000);
  SoundData* s = doc->sound();
  WriteSample(s, 5, 1, 4321);  // a pending change belongs to the sound
  // Flushed before the snapshot, since a pending sample written out by the edit itself would
  // otherwise make the file differ from it.
  FlushBuffer(s);
  const std::string before = FileBytes(s->tempFileName);
  // At the first call and at later ones.
  for (size_t cancelAt : {1u, 2u, 3u}) {
    // A fresh log for each edit: the calls of the one before would otherwise still be in it when
    // they are counted.
    log = ProgressLog{};
    log.cancelAt = cancelAt;
    // -20 is the result of a cancelled insert or cut, apart from the code for a lack of space.
    EXPECT_EQ(InsertSpaceInTmpFile(s, 1000, 2000, RecordProgress), -20);
    log = ProgressLog{};
    log.cancelAt = cancelAt;
    EXPECT_EQ(CutFromTmpFile(s, 10, 100000, 2, RecordProgress), -20);
    // Exactly as many calls as it took to cancel: nothing is reported after the callback has
    // refused.
    EXPECT_EQ(log.calls.size(), cancelAt);
    EXPECT_EQ(doc->length(), 600000u);
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both files, 2.4 MB each.
    EXPECT_TRUE(FileBytes(s->tempFileName) == before);
  }
  EXPECT_FALSE(std::filesystem::exists(std::string(s->tempFileName) + ".new"));

  // At the last call, when everything has been copied.
  auto small = MakeSound(dir, 1, 1000);
  const std::string smallBefore = FileBytes(small->sound()->tempFileName);
  // Returning 0 cancels and 1 goes on. The lambda captures nothing, which lets it convert to the
  // callback's function pointer.
  const ProgressCallbackFn cancelAtTheEnd = [](int32_t code, uint32_t value) {
    return code == 1 && value == 100 ? 0 : 1;
  };
  EXPECT_EQ(InsertSpaceInTmpFile(small->sound(), 10, 10, cancelAtTheEnd), -20);
  EXPECT_EQ(CutFromTmpFile(small->sound(), 10, 19, 2, cancelAtTheEnd), -20);
  EXPECT_EQ(small->length(), 1000u);
  EXPECT_TRUE(FileBytes(small->sound()->tempFileName) == smallBefore);
}

TEST_F(Edit, FullDiskFailsWithTheDataIntact) {
  auto doc = MakeSound(dir, 2, 200000);
  SoundData* s = doc->sound();
  const std::string before = FileBytes(s->tempFileName);
  // The sound takes 800,000 bytes (200,000 frames of 4), so a rebuilt copy cannot fit into
  // 100,000.
  doc->SetWriteLimit(100000);
  const int32_t inserted = InsertSpaceInTmpFile(s, 1000, 2000, nullptr);
  const int32_t cut = CutFromTmpFile(s, 0, 10, 2, nullptr);
  EXPECT_NE(inserted, 0);
  // A full disk must not look like a cancel to the caller, hence the check against -20 as well as
  // 0.
  EXPECT_NE(inserted, -20);
  EXPECT_NE(cut, 0);
  EXPECT_NE(cut, -20);
  EXPECT_EQ(doc->length(), 200000u);
  EXPECT_TRUE(FileBytes(s->tempFileName) == before);
  EXPECT_FALSE(std::filesystem::exists(std::string(s->tempFileName) + ".new"));
  // Samples overwritten in place need no new space.
  WriteSample(s, 3, 0, 1);
  FlushBuffer(s);
  EXPECT_EQ(GetSampleValue16(s, 3, 0, 0), 1);
  // A limit of 0 lifts the restriction; the same insert now succeeds, which shows that the failed
  // ones left the sound usable.
  doc->SetWriteLimit(0);
  EXPECT_EQ(InsertSpaceInTmpFile(s, 1000, 2000, nullptr), 0);
}

// At the end of the sound an insert appends its silence and a cut shortens
// the file: neither copies the sound, so they need only the silence's space
// (a cut none), and they stay all or nothing.
TEST_F(Edit, EditsAtTheEndNeedNoCopyAndStayAllOrNothing) {
  constexpr uint32_t kFrames = 600000;
  auto doc = MakeSound(dir, 2, kFrames);
  SoundData* s = doc->sound();
  const std::string before = FileBytes(s->tempFileName);
  // Room for 100,000 bytes: a copy of the sound (2.4 MB) does not fit.
  doc->SetWriteLimit(100000);
  EXPECT_EQ(CutFromTmpFile(s, 1000, 1009, 2, nullptr), -2);  // inside: a copy
  ReadSample(s, kFrames - 1, 1);                             // a window over the end
  // 20,000 samples are 10,000 stereo frames or 40,000 bytes of silence, which fits the limit that
  // the copy above exceeded.
  ASSERT_EQ(InsertSpaceInTmpFile(s, kFrames * 2, 20000, nullptr), 0);
  EXPECT_EQ(doc->length(), kFrames + 10000);
  std::vector<int16_t> data = AllFrames(*doc);
  // Starts two frames before the old end, so that the seam between sound and silence is covered.
  for (uint32_t f = kFrames - 2; f < kFrames + 10000; ++f) {
    for (uint32_t c = 0; c < 2; ++c) ASSERT_EQ(data[f * 2 + c], f < kFrames ? Pattern(f, c) : 0) << f;
  }
  // Removes frames 500,000 to 609,999: the 10,000 silent ones and the last 100,000 of the original
  // sound.
  ASSERT_EQ(CutFromTmpFile(s, kFrames - 100000, kFrames + 9999, 2, nullptr), 0);
  EXPECT_EQ(doc->length(), kFrames - 100000);
  // The file itself must shrink, by 4 bytes for each original frame lost; the silence was never
  // part of the first snapshot.
  EXPECT_EQ(std::filesystem::file_size(s->tempFileName), before.size() - 100000 * 4);
  EXPECT_EQ(ReadSample(s, kFrames - 100001, 1), Pattern(kFrames - 100001, 1));
  EXPECT_EQ(GetSampleValue16(s, kFrames - 100000, 0, 1), 0);  // beyond the end
  data = AllFrames(*doc);
  // Compares only as many samples as are left, with the start of the full pattern.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), kerneltest::PatternFrames(kFrames, 2).begin()));

  // Out of room halfway through the silence: the file as it was.
  doc->SetWriteLimit(0);
  // The state that every failed or cancelled edit below has to restore.
  const std::string shorter = FileBytes(s->tempFileName);
  doc->SetWriteLimit(1);  // the first block already fails
  EXPECT_EQ(InsertSpaceInTmpFile(s, doc->length() * 2, 800000, nullptr), -2);
  EXPECT_TRUE(FileBytes(s->tempFileName) == shorter);
  doc->SetWriteLimit(0);
  // The first block of silence is written by then, so the insert has to take it back off the end
  // of the file.
  tsyhost::FailTempSpaceAt(2);  // the second block of silence
  EXPECT_EQ(InsertSpaceInTmpFile(s, doc->length() * 2, 800000, nullptr), -2);
  // Disarmed, so that the edits below fail only by their cancels.
  tsyhost::FailTempSpaceAt(0);
  EXPECT_EQ(doc->length(), kFrames - 100000);
  EXPECT_TRUE(FileBytes(s->tempFileName) == shorter);

  // A cancel at each report changes nothing; the reports are a rebuild's.
  for (size_t cancelAt : {1u, 2u, 3u}) {
    log = ProgressLog{};
    log.cancelAt = cancelAt;
    EXPECT_EQ(InsertSpaceInTmpFile(s, doc->length() * 2, 800000, RecordProgress), -20);
    EXPECT_EQ(log.calls.size(), cancelAt);
    EXPECT_EQ(log.calls.front(), std::make_pair(0, 100u));
    // A cut at the end makes just two reports, so a cancel at the third would never come: the cut
    // would succeed and leave 10 frames for the checks after it.
    if (cancelAt > 2) continue;
    log = ProgressLog{};
    log.cancelAt = cancelAt;
    EXPECT_EQ(CutFromTmpFile(s, 10, doc->length() - 1, 2, RecordProgress), -20);
    EXPECT_EQ(log.calls.size(), cancelAt);
    EXPECT_EQ(doc->length(), kFrames - 100000);
    EXPECT_TRUE(FileBytes(s->tempFileName) == shorter);
  }
  log = ProgressLog{};
  ASSERT_EQ(CutFromTmpFile(s, 10, doc->length() - 1, 2, RecordProgress), 0);
  // Only the announcement and the completion: there is no copying to report in between.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int32_t, uint32_t>>{{0, 100u}, {1, 100u}}));
  EXPECT_EQ(doc->length(), 10u);
  log = ProgressLog{};
  // Sample 20 is frame 10, the end of what the cut left, so this again appends: 400,000 frames
  // after the 10.
  ASSERT_EQ(InsertSpaceInTmpFile(s, 20, 800000, RecordProgress), 0);
  ASSERT_GE(log.calls.size(), 3u);
  for (size_t i = 2; i < log.calls.size(); ++i) EXPECT_GT(log.calls[i].second, log.calls[i - 1].second);
  EXPECT_EQ(log.calls.back(), std::make_pair(1, 100u));
  EXPECT_EQ(doc->length(), 400010u);
}

TEST_F(Edit, FailTempSpaceAfterFailsTheNthInsertOrCutOnly) {
  auto doc = MakeSound(dir, 2, 1000);
  SoundData* s = doc->sound();
  // Inserts and cuts share one count, and only the edit that reaches it fails; FailTempSpaceAt
  // above counts blocks within an edit instead.
  tsyhost::FailTempSpaceAfter(3);
  EXPECT_EQ(InsertSpaceInTmpFile(s, 200, 20, nullptr), 0);  // 1000 + 10 frames
  // The last frame is included: 0 to 4 are five frames.
  EXPECT_EQ(CutFromTmpFile(s, 0, 4, 2, nullptr), 0);        // 1010 - 5
  const std::vector<int16_t> before = AllFrames(*doc);
  EXPECT_EQ(InsertSpaceInTmpFile(s, 200, 20, nullptr), -2);  // the third: no space
  EXPECT_EQ(doc->length(), 1005u);
  EXPECT_EQ(AllFrames(*doc), before);
  EXPECT_EQ(CutFromTmpFile(s, 0, 4, 2, nullptr), 0);  // the disk has room again
  EXPECT_EQ(doc->length(), 1000u);

  // A count of 1 hits the very next edit, and 0 below switches the fault off.
  tsyhost::FailTempSpaceAfter(1);
  EXPECT_EQ(CutFromTmpFile(s, 0, 4, 2, nullptr), -2);
  EXPECT_EQ(doc->length(), 1000u);
  tsyhost::FailTempSpaceAfter(0);
  EXPECT_EQ(InsertSpaceInTmpFile(s, 200, 20, nullptr), 0);
}

TEST_F(Edit, CutRemovesInclusiveFrames) {
  auto doc = MakeSound(dir, 2, 1000);
  SoundData* s = doc->sound();
  // Fills the window across the region that moves, so that the ReadSample after the cut shows
  // whether it was renewed.
  ReadSample(s, 500, 0);
  ASSERT_EQ(CutFromTmpFile(s, 100, 109, 2, nullptr), 0);
  EXPECT_EQ(doc->length(), 990u);
  const std::vector<int16_t> data = AllFrames(*doc);
  for (uint32_t f = 0; f < 990; ++f) {
    // Frame 99 stays, and frame 100 now holds the former frame 110.
    for (uint32_t c = 0; c < 2; ++c) ASSERT_EQ(data[f * 2 + c], Pattern(f < 100 ? f : f + 10, c)) << f;
  }
  EXPECT_EQ(ReadSample(s, 500, 1), Pattern(510, 1));
  // The last frame, and the whole sound.
  ASSERT_EQ(CutFromTmpFile(s, 989, 989, 2, nullptr), 0);
  EXPECT_EQ(doc->length(), 989u);
  // Cutting every frame is allowed and leaves a valid sound of length 0, from which a read gives
  // 0.
  ASSERT_EQ(CutFromTmpFile(s, 0, 988, 2, nullptr), 0);
  EXPECT_EQ(doc->length(), 0u);
  EXPECT_EQ(GetSampleValue16(s, 0, 0, 1), 0);
}

TEST_F(Edit, CutOfOneChannelShiftsItAndFillsItsEndWithSilence) {
  auto doc = MakeSound(dir, 2, 1000);
  SoundData* s = doc->sound();
  // Channel choice 1 is the right channel alone. The left one keeps all its frames, so the length
  // cannot change.
  ASSERT_EQ(CutFromTmpFile(s, 100, 149, 1, nullptr), 0);
  EXPECT_EQ(doc->length(), 1000u);
  const std::vector<int16_t> data = AllFrames(*doc);
  for (uint32_t f = 0; f < 1000; ++f) {
    ASSERT_EQ(data[f * 2], Pattern(f, 0)) << f;
    // The 50 cut frames pull the rest forward: frame 100 takes 150, frame 949 takes 999, and 950
    // to 999 become silent.
    const int16_t right = f < 100 ? Pattern(f, 1) : (f + 50 < 1000 ? Pattern(f + 50, 1) : 0);
    ASSERT_EQ(data[f * 2 + 1], right) << f;
  }
}

TEST_F(Edit, CutRefusesRangesOutsideTheSound) {
  auto doc = MakeSound(dir, 1, 100);
  SoundData* s = doc->sound();
  // The end is inclusive, so 100 is already one past the last frame, 99. Next come a reversed
  // range and a channel choice that does not exist.
  EXPECT_NE(CutFromTmpFile(s, 50, 100, 2, nullptr), 0);
  EXPECT_NE(CutFromTmpFile(s, 60, 50, 2, nullptr), 0);
  EXPECT_NE(CutFromTmpFile(s, 0, 10, 3, nullptr), 0);
  EXPECT_EQ(doc->length(), 100u);
}

TEST_F(Edit, SampleModifyScalesWithRoundingAndLimits) {
  tsyhost::DocumentFormat format;
  format.channels = 2;
  std::string error;
  auto doc = tsyhost::Document::Create(format, &error, dir.path());
  ASSERT_NE(doc, nullptr);
  // (left, right) pairs and what x 1/2, x 2 and x -1 give.
  const int16_t in[] = {3, -3, 5, -5, 1, -1, 30000, -30000, -32768, 32767, 0, 2};
  ASSERT_TRUE(doc->AppendFrames(in, 6, &error));
  SoundData* s = doc->sound();

  // Operation 3 multiplies by numerator / denominator; 0 and 6 are the first frame and the number
  // of frames, and 2 selects both channels.
  ASSERT_EQ(SampleModify(s, 3, 0, 6, 2, 1, 2, nullptr), 0);
  int16_t out[12];
  ASSERT_TRUE(doc->ReadFrames(0, 6, out));
  // Halves go away from zero: 3 gives 1.5 and so 2, -3 gives -2, and 32767 gives 16383.5 and so
  // 16384.
  const int16_t halved[] = {2, -2, 3, -3, 1, -1, 15000, -15000, -16384, 16384, 0, 1};
  EXPECT_TRUE(std::equal(out, out + 12, halved));

  // The scaling works in place, so each factor needs the original samples put back first.
  ASSERT_TRUE(doc->WriteFrames(0, 6, in));
  ASSERT_EQ(SampleModify(s, 3, 0, 6, 2, 20000, 10000, nullptr), 0);
  ASSERT_TRUE(doc->ReadFrames(0, 6, out));
  // 30000 and -30000 double to 60000 and -60000 and stop at the 16-bit limits instead of wrapping.
  const int16_t doubled[] = {6, -6, 10, -10, 2, -2, 32767, -32768, -32768, 32767, 0, 4};
  EXPECT_TRUE(std::equal(out, out + 12, doubled));

  // The right channel only, frames 1 to 3, inverted (the divisor's sign counts).
  ASSERT_TRUE(doc->WriteFrames(0, 6, in));
  ASSERT_EQ(SampleModify(s, 3, 1, 3, 1, 1, -1, nullptr), 0);
  ASSERT_TRUE(doc->ReadFrames(0, 6, out));
  const int16_t right[] = {3, -3, 5, 5, 1, 1, 30000, 30000, -32768, 32767, 0, 2};
  EXPECT_TRUE(std::equal(out, out + 12, right));

  // Operation 6 does not use the factor, so a denominator of 0 is accepted here though operation 3
  // refuses it below. Frames 4 to 13 are asked for and 4 and 5 exist; channel choice 0 is the left
  // one, so the right samples 32767 and 2 stay.
  ASSERT_EQ(SampleModify(s, 6, 4, 10, 0, 0, 0, nullptr), 0);  // silence, clipped at the end
  ASSERT_TRUE(doc->ReadFrames(0, 6, out));
  EXPECT_EQ(out[8], 0);
  EXPECT_EQ(out[9], 32767);
  EXPECT_EQ(out[10], 0);
  EXPECT_EQ(out[11], 2);
  EXPECT_NE(SampleModify(s, 3, 0, 6, 2, 1, 0, nullptr), 0);
  EXPECT_NE(SampleModify(s, 5, 0, 6, 2, 1, 1, nullptr), 0);
}

// Over a long range every sample value is scaled as over a short one:
// value x numerator / denominator, halves away from zero, limited; here on
// every 16-bit value, in stereo, a channel alone and both, for factors
// below and above 1 and negative.
TEST_F(Edit, SampleModifyScalesEveryValueOfALongRange) {
  struct Factor {
    int32_t numerator;
    int32_t denominator;
  };
  const Factor factors[] = {{7071, 10000}, {3, 2}, {-12345, 10000}, {32767, 12001}};
  for (const Factor& f : factors) {
    for (int32_t select : {2, 1}) {
      tsyhost::DocumentFormat format;
      format.channels = 2;
      std::string error;
      auto doc = tsyhost::Document::Create(format, &error, dir.path());
      ASSERT_NE(doc, nullptr);
      std::vector<int16_t> in(2 * 70000);
      // 140,000 samples run through all 65,536 values, from -32768 upwards, more than twice.
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(static_cast<int32_t>(i % 65536) - 32768);
      ASSERT_TRUE(doc->AppendFrames(in.data(), 70000, &error));
      ASSERT_EQ(SampleModify(doc->sound(), 3, 0, 70000, select, f.numerator, f.denominator, nullptr), 0);
      std::vector<int16_t> out(in.size());
      ASSERT_TRUE(doc->ReadFrames(0, 70000, out.data()));
      size_t differ = 0;
      for (size_t i = 0; i < in.size(); ++i) {
        int16_t expected = in[i];
        // Odd indexes are the right channel. With choice 1 the left samples must come back as they
        // were.
        if (select == 2 || i % 2 == 1) {
          const double exact = static_cast<double>(in[i]) * f.numerator / f.denominator;
          // Rounds the magnitude and restores the sign: -3 x 3 / 2 is -4.5 and becomes -5, where a
          // plain floor(x + 0.5) would give -4.
          const double rounded = exact >= 0 ? std::floor(exact + 0.5) : -std::floor(-exact + 0.5);
          expected = static_cast<int16_t>(std::clamp(rounded, -32768.0, 32767.0));
        }
        // Counted rather than asserted one by one, so a wrong factor gives one message and not
        // thousands.
        differ += out[i] != expected;
      }
      EXPECT_EQ(differ, 0u) << f.numerator << "/" << f.denominator << " select " << select;
    }
  }
}

TEST_F(Edit, SampleModifyIsCoherentAndCancelsBetweenBlocks) {
  auto doc = MakeSound(dir, 1, 300000);  // three blocks of the window's size
  SoundData* s = doc->sound();
  WriteSample(s, 10, 0, 1000);  // pending in the window
  log.cancelAt = 3;             // (0, blocks), (1, 0), then cancel at (1, 1)
  // A cancelled SampleModify returns 1, not the -20 of insert and cut.
  EXPECT_EQ(SampleModify(s, 3, 0, 300000, 0, 1, 2, RecordProgress), 1);
  EXPECT_EQ(log.calls[0], std::make_pair(0, 3u));
  // 1000 was only in the window when the scaling began; 500 shows that the pending write was taken
  // along and not lost or put back over the result.
  EXPECT_EQ(ReadSample(s, 10, 0), 500);  // the window shows the scaled block
  // The window's size is in bytes; a mono frame takes 2.
  const uint32_t blockFrames = s->cacheSize / 2;
  // The last frame of the first block is scaled. Moving the value 1 away from zero before the
  // truncating division rounds halves outwards: 3 gives 4 / 2 = 2, and 4 gives 5 / 2 = 2.
  EXPECT_EQ(GetSampleValue16(s, blockFrames - 1, 0, 1),
            (Pattern(blockFrames - 1, 0) + (Pattern(blockFrames - 1, 0) >= 0 ? 1 : -1)) / 2);
  // The next block is untouched. Unlike insert and cut, a cancelled SampleModify keeps the blocks
  // already done.
  EXPECT_EQ(GetSampleValue16(s, blockFrames, 0, 1), Pattern(blockFrames, 0));
}

TEST_F(Edit, DocumentRemovesItsFilesAndCopiesRanges) {
  {
    auto doc = MakeSound(dir, 2, 1000);
    EXPECT_EQ(doc->sound()->dataOffset, 64u);
    // The samples follow a header of 64 bytes: 1000 frames of two 16-bit channels.
    EXPECT_EQ(std::filesystem::file_size(doc->sound()->tempFileName), 64u + 1000 * 4);
    std::string error;
    // Both ends are included, so 100 to 199 gives 100 frames, and the copy's selection is counted
    // from its own start, 0 to 99.
    auto copy = tsyhost::Document::CreateCopy(*doc, 100, 199, &error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(copy->length(), 100u);
    EXPECT_EQ(copy->sound()->selStart, 0);
    EXPECT_EQ(copy->sound()->selEnd, 99);
    int16_t frame[2];
    ASSERT_TRUE(copy->ReadFrames(0, 1, frame));
    EXPECT_EQ(frame[1], Pattern(100, 1));
    // Frame 1000 is one past the last, and the copy is refused rather than shortened.
    EXPECT_EQ(tsyhost::Document::CreateCopy(*doc, 999, 1000, &error), nullptr);
    // Shows that the files do lie in this folder, without which the empty folder after the scope
    // would prove nothing.
    EXPECT_GT(dir.EntryCount(), 0u);
  }
  EXPECT_EQ(dir.EntryCount(), 0u);
}

TEST_F(Edit, SelectionAndDefaults) {
  auto doc = MakeSound(dir, 2, 500);
  SoundData* s = doc->sound();
  EXPECT_EQ(s->selStart, 0);
  EXPECT_EQ(s->selEnd, 499);
  EXPECT_EQ(s->channelSelect, 2);
  EXPECT_EQ(s->tempo, 120.0);
  // The upper 16 bits hold the 4.
  EXPECT_EQ(s->timeSignature >> 16, 4u);
  EXPECT_NE(s->regionList, nullptr);
  EXPECT_EQ(s->samplerChunk, nullptr);
  EXPECT_EQ(tsyhost::Document::FromSound(s), doc.get());
  doc->Select(10, 20);
  EXPECT_EQ(s->cursorPos, 10u);
  EXPECT_EQ(s->cursorMark, 20u);
  EXPECT_EQ(s->selEnd, 20);
  // A cursor alone has no mark (all bits set), and the selection goes back to the whole sound
  // instead of keeping 10 to 20.
  doc->SetCursorOnly(42);
  EXPECT_EQ(s->cursorPos, 42u);
  EXPECT_EQ(s->cursorMark, 0xFFFFFFFFu);
  EXPECT_EQ(s->selStart, 0);
  EXPECT_EQ(s->selEnd, 499);
  auto mono = MakeSound(dir, 1, 5);
  // A mono sound starts with channel choice 0, where a stereo one starts with 2, both channels.
  EXPECT_EQ(mono->sound()->channelSelect, 0);
}

}  // namespace
