// The run protocol's helpers on the host's Document: undo records, the
// progress bit around inserts, the temp-file messages and the sample window.
#include "frame/protocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/document.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

using tsytest::MakeDocument;

// Reduces an entry to its record kinds, so that one comparison checks both how many records there
// are and their order.
std::vector<uint32_t> Kinds(const std::vector<UndoRecord>& records) {
  std::vector<uint32_t> kinds;
  for (const UndoRecord& record : records) kinds.push_back(record.kind);
  return kinds;
}

// Compares field by field with EXPECT, so a failure names the field that differs and the remaining
// records are still checked.
void ExpectRecord(const UndoRecord& actual, const UndoRecord& expected) {
  EXPECT_EQ(actual.kind, expected.kind);
  EXPECT_EQ(actual.start, expected.start);
  EXPECT_EQ(actual.count, expected.count);
}

// The range 10, 100 is passed on purpose: with kind 0 it must leave no trace, and the one record
// after the leading kind 1 is {15, 0, 0}. Unlike a range entry, this one has no kind 0 record.
TEST(CreateUndoTest, KindZeroSavesTheWholeSound) {
  auto document = MakeDocument(tsytest::Ramp(300, 2), 2);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(CreateUndo("Whole", document->sound(), 10, 100, 0), 0);
  ASSERT_EQ(document->UndoCount(), 1u);
  const std::vector<UndoRecord> records = document->UndoRecords(0);
  ASSERT_EQ(Kinds(records), (std::vector<uint32_t>{1, 15}));
  ExpectRecord(records[1], {15, 0, 0});
  EXPECT_EQ(document->UndoText(0), "Whole");
}

// The caller gives frames, the record holds samples: on two channels start 10 becomes 20 and count
// 100 becomes 200. The kind passed in, 2, becomes the kind of the last record, behind the leading
// 1 and 0.
TEST(CreateUndoTest, RangeRecordsAreInSamples) {
  auto document = MakeDocument(tsytest::Ramp(300, 2), 2);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(CreateUndo("Range", document->sound(), 10, 100, 2), 0);
  ASSERT_EQ(document->UndoCount(), 1u);
  const std::vector<UndoRecord> records = document->UndoRecords(0);
  ASSERT_EQ(Kinds(records), (std::vector<uint32_t>{1, 0, 2}));
  ExpectRecord(records[2], {2, 20, 200});
}

// The first value given to SetUndoAnswers comes back as the result, 1 for no undo and 2 for
// cancel. In both cases no entry may be opened, so the count stays 0 through both calls.
TEST(CreateUndoTest, CheckAnswersGoOnWithoutUndoOrCancel) {
  auto document = MakeDocument(tsytest::Ramp(300, 1), 1);
  ASSERT_NE(document, nullptr);
  document->SetUndoAnswers(1, 0);
  EXPECT_EQ(CreateUndo("No undo", document->sound(), 0, 300, 2), 1);
  EXPECT_EQ(document->UndoCount(), 0u);
  document->SetUndoAnswers(2, 0);
  EXPECT_EQ(CreateUndo("Cancel", document->sound(), 0, 300, 2), 2);
  EXPECT_EQ(document->UndoCount(), 0u);
}

TEST(CreateUndoTest, FailedSaveIsHandedToTheHost) {
  // A cancel while the range is saved makes the save fail; the host's
  // HandleUndoError decides between cancelling (2) and going on.
  for (int32_t handleAnswer : {2, 0}) {
    // Each answer gets a fresh document, so entries left by the first pass cannot hide what the
    // second one does.
    auto document = MakeDocument(tsytest::Ramp(1000, 1), 1);
    ASSERT_NE(document, nullptr);
    document->SetUndoAnswers(0, handleAnswer);
    const int32_t result =
        tsytest::RunCancelledAfter(1, [&] { return CreateUndo("Fails", document->sound(), 0, 1000, 2); });
    // With the answer 0 the caller sees 0, the same result as after a save that worked, although
    // the save failed.
    EXPECT_EQ(result, handleAnswer == 2 ? 2 : 0) << handleAnswer;
    // Other entries may exist, but none may carry the name of the failed save.
    for (size_t i = 0; i < document->UndoCount(); ++i) EXPECT_NE(document->UndoText(i), "Fails");
  }
}

// Start and count are multiplied by the two channels until a kind 15 record is met: {2, 5, 10}
// becomes {2, 10, 20} and {4, 30, 7} becomes {4, 60, 14}. The same two records behind the kind 15
// one keep their values.
TEST(CreateUndoListTest, WholeSoundRecordEndsTheScaling) {
  auto document = MakeDocument(tsytest::Ramp(400, 2), 2);
  ASSERT_NE(document, nullptr);
  UndoRecord records[] = {{2, 5, 10}, {4, 30, 7}, {15, 0, 0}, {2, 5, 10}, {4, 30, 7}};
  ASSERT_EQ(CreateUndoList("List", document->sound(), records, 5, 100), 0);
  // The caller's array is scaled in place up to the whole-sound record.
  ExpectRecord(records[0], {2, 10, 20});
  ExpectRecord(records[1], {4, 60, 14});
  ExpectRecord(records[2], {15, 0, 0});
  ExpectRecord(records[3], {2, 5, 10});
  ExpectRecord(records[4], {4, 30, 7});

  ASSERT_EQ(document->UndoCount(), 1u);
  const std::vector<UndoRecord> written = document->UndoRecords(0);
  // Two leading records, 1 and 0, come before the caller's five, which is why record i of the list
  // is found at 2 + i.
  ASSERT_EQ(Kinds(written), (std::vector<uint32_t>{1, 0, 2, 4, 15, 2, 4}));
  for (int i = 0; i < 5; ++i) ExpectRecord(written[2 + i], records[i]);
  EXPECT_EQ(document->UndoText(0), "List");
  // The progress bit must not be left set once the list is written.
  EXPECT_EQ(ModuleProgress.word0 & 4u, 0u);
}

// A null array is accepted with a count of 0. An entry is still opened, holding just the two
// leading records.
TEST(CreateUndoListTest, EmptyListSucceeds) {
  auto document = MakeDocument(tsytest::Ramp(50, 1), 1);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(CreateUndoList("Nothing", document->sound(), nullptr, 0, 50), 0);
  ASSERT_EQ(document->UndoCount(), 1u);
  EXPECT_EQ(Kinds(document->UndoRecords(0)), (std::vector<uint32_t>{1, 0}));
}

// CreateUndo has to come first, as it opens the entry that the record is added to. The values 100
// and 60 are stored as given, without scaling by the two channels, so the caller passes samples.
TEST(WriteUndoRecordTest, RecordJoinsTheCurrentEntry) {
  auto document = MakeDocument(tsytest::Ramp(200, 2), 2);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(CreateUndo("Cut", document->sound(), 0, 200, 2), 0);
  const UndoRecord cut = {9, 100, 60};
  EXPECT_EQ(WriteUndoRecord(document->sound(), &cut), 0);
  const std::vector<UndoRecord> records = document->UndoRecords(0);
  ASSERT_FALSE(records.empty());
  ExpectRecord(records.back(), cut);
}

TEST(InsertSpaceTest, ProgressBitIsClearAfterwardsWhateverTheFlags) {
  for (uint8_t flags : {uint8_t{0}, uint8_t{63}, uint8_t{64}, uint8_t{128}, uint8_t{255}}) {
    auto document = MakeDocument(tsytest::Ramp(100, 2), 2);
    ASSERT_NE(document, nullptr);
    document->sound()->flags = flags;
    // Set beforehand, so that a clear bit afterwards shows that the call cleared it, not that it
    // was never set.
    ModuleProgress.word0 |= 4u;
    ASSERT_EQ(InsertSpace(document->sound(), 40, 20), 0) << int{flags};
    EXPECT_EQ(ModuleProgress.word0 & 4u, 0u) << int{flags};
    // InsertSpace counts in samples: 20 samples on two channels are 10 frames, so 100 frames
    // become 110.
    EXPECT_EQ(document->length(), 110u);

    ModuleProgress.word0 |= 4u;
    // CutSpace counts in frames with both ends included: 20 to 29 are the 10 frames inserted at
    // sample 40, and the length returns to 100.
    ASSERT_EQ(CutSpace(document->sound(), 20, 29, 2), 0) << int{flags};
    EXPECT_EQ(ModuleProgress.word0 & 4u, 0u) << int{flags};
    EXPECT_EQ(document->length(), 100u);
  }
}

// Frame 40 is sample 80, and 20 frames are 40 samples. The old samples 0 to 79 stay, 80 to 119 are
// zero, and from 120 on each sample comes from 40 places earlier, 240 in all.
TEST(InsertSpaceTest, InsertedSpaceIsSilentAndTheRestMoves) {
  const std::vector<int16_t> samples = tsytest::Ramp(100, 2);
  auto document = MakeDocument(samples, 2);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(InsertSpace(document->sound(), 40 * 2, 20 * 2), 0);
  const std::vector<int16_t> after = tsytest::ReadAll(*document);
  ASSERT_EQ(after.size(), 240u);
  for (size_t i = 0; i < 80; ++i) EXPECT_EQ(after[i], samples[i]) << i;
  for (size_t i = 80; i < 120; ++i) EXPECT_EQ(after[i], 0) << i;
  for (size_t i = 120; i < 240; ++i) EXPECT_EQ(after[i], samples[i - 40]) << i;
}

// An answer of 1 means go on and 0 means stop. Once a cancel is set for the next update, the call
// with 1 answers 0, while the call with 2 still answers 1.
TEST(ProgressCallbackTest, AnswersGoOnUnlessCancelled) {
  tsyhost::ClearCancel();
  EXPECT_EQ(ProgressCallback(0, 100), 1);
  EXPECT_EQ(ProgressCallback(1, 50), 1);
  EXPECT_EQ(ProgressCallback(7, 0), 1);
  tsyhost::CancelAfterUpdates(1);
  EXPECT_EQ(ProgressCallback(1, 60), 0);
  EXPECT_EQ(ProgressCallback(2, 0), 1);
  // The cancel state belongs to the host, not to a document, so it is disarmed and cleared here
  // before another test runs.
  tsyhost::CancelAfterUpdates(0);
  tsyhost::ClearCancel();
  ProgressEnd(&ModuleProgress);
}

// The texts are compared letter for letter, spelling included, and must arrive in the order of the
// two calls.
TEST(ReportTest, TempFileMessagesUseTheSystemTexts) {
  auto document = MakeDocument(tsytest::Ramp(10, 1), 1);
  ASSERT_NE(document, nullptr);
  tsytest::MessageCapture capture;
  ReportNoTempSpace(document->sound());
  ReportTempShrinkError(document->sound());
  ASSERT_EQ(capture.messages().size(), 2u);
  EXPECT_EQ(capture.messages()[0].first, "You do not have enough temporary disk space to complete the operation.");
  EXPECT_EQ(capture.messages()[0].second, 48u);
  EXPECT_EQ(capture.messages()[1].first, "An error has occured while reducing the size of the temporary file.");
  EXPECT_EQ(capture.messages()[1].second, 48u);
}

TEST(SampleWindowTest, LastByteOfTheWindowIsReadInPlace) {
  const std::vector<int16_t> samples = tsytest::Ramp(100000, 2, 1);
  auto document = MakeDocument(samples, 2);
  ASSERT_NE(document, nullptr);
  SoundData* sound = document->sound();
  // Reading frame 0 puts the window at the start of the sound.
  ASSERT_EQ(ReadSample(sound, 0, 0), samples[0]);
  // The window's bounds are byte offsets and a sample takes two bytes, so half the offset is the
  // sample index. With last = 1000 that is sample 500, which on two channels is frame 250, channel
  // 0.
  const uint32_t last = sound->cacheLast;
  // At least one sample must lie behind the window, or the read past its end further down would
  // have nothing to fetch.
  ASSERT_LT(last / 2 + 1, samples.size()) << "the window must not hold the whole sound";
  ASSERT_EQ(last % 2, 0u);
  const uint32_t lastSample = last / 2;
  const uint32_t frame = lastSample / 2;
  const uint32_t channel = lastSample % 2;

  // A value only the window holds: read back from the window.
  int16_t* slot = &sound->cacheData[(last - sound->cacheFirst) / 2];
  // Kept so that the window can be put back before it moves on. The XOR with a mask that is not
  // zero always gives another value than the sound's own, so reading it proves that the window was
  // used.
  const int16_t original = *slot;
  *slot = static_cast<int16_t>(original ^ 0x5A5A);
  EXPECT_EQ(ReadSample(sound, frame, channel), static_cast<int16_t>(original ^ 0x5A5A));
  *slot = original;

  // The next sample is past the window: the host reads it and moves the window.
  const uint32_t next = lastSample + 1;
  EXPECT_EQ(ReadSample(sound, next / 2, next % 2), samples[next]);
  // The new window must cover the sample just read, wherever the host chooses to begin it.
  EXPECT_LE(sound->cacheFirst, next * 2);
  EXPECT_GE(sound->cacheLast, next * 2);
}

TEST(SampleWindowTest, WritesInTheWindowMarkItDirtyAndReachTheFile) {
  const std::vector<int16_t> samples = tsytest::Ramp(20000, 1, 3);
  auto document = MakeDocument(samples, 1);
  ASSERT_NE(document, nullptr);
  SoundData* sound = document->sound();
  ASSERT_EQ(ReadSample(sound, 5, 0), samples[5]);
  // Cleared first, so that the 1 checked below can only come from the write.
  sound->cacheDirty = 0;
  WriteSample(sound, 5, 0, 1234);
  EXPECT_EQ(sound->cacheDirty, 1u);
  // Far past the window: written through the host.
  WriteSample(sound, 19999, 0, -4321);
  // Flushed before reading back, so that a value still held in the window gets to the file too.
  FlushBuffer(sound);
  const std::vector<int16_t> after = tsytest::ReadAll(*document);
  EXPECT_EQ(after[5], 1234);
  EXPECT_EQ(after[19999], -4321);
  // The neighbour of a written sample must keep its value.
  EXPECT_EQ(after[6], samples[6]);
}

}  // namespace
