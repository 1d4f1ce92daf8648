// The undo log: command-like sequences of records, sample writes, inserts,
// cuts, rate and list changes, each undone exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "frame/host/tsykrn32.h"
#include "frame/host/win32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "tests/host/kernel_support.h"

namespace {

using kerneltest::AllFrames;
using kerneltest::MakeSound;
using kerneltest::TempDir;
using tsyhost::Document;

// A copy of what an undo has to bring back, compared as a whole by the defaulted operator==. Of a
// region it keeps first, last and name, and of a loop only start and end, so a change in their
// other fields goes unnoticed here.
struct State {
  std::vector<int16_t> samples;
  uint32_t length = 0;
  uint32_t rate = 0;
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> regions;
  std::vector<uint32_t> playlist;
  std::vector<std::pair<uint32_t, uint32_t>> loops;
  bool operator==(const State&) const = default;
};

// Called both with writes still pending in the sample window and after a flush. The tests expect a
// pending change to show in the result, so it relies on ReadFrames seeing such changes.
State Capture(Document& doc) {
  State state;
  state.samples = AllFrames(doc);
  state.length = doc.length();
  state.rate = doc.sound()->sampleRate;
  for (const auto& r : doc.regions()) state.regions.emplace_back(r.first, r.last, r.name);
  state.playlist = doc.playlist();
  for (const auto& l : doc.loops()) state.loops.emplace_back(l.start, l.end);
  return state;
}

// The module's way of starting an entry: kind 1, then kind 0 and the saved
// range (sample units), or {15, 0, 0} for the whole sound.
void CreateUndo(SoundData* s, uint32_t firstFrame, uint32_t frames, uint32_t kind) {
  // The size is asked for in samples, so 300 stereo frames are 600. A fatal assertion in this
  // helper returns from the helper only, and the calling sequence still goes on.
  ASSERT_EQ(CheckUndoOK(s, frames * s->channels), 0);
  UndoRecord begin{1, 0, 0};
  AddUndoOperation(s, &begin, 0, nullptr);
  UndoRecord record{15, 0, 0};
  if (kind != 0) {
    UndoRecord marker{0, 0, 0};
    AddUndoOperation(s, &marker, 0, nullptr);
    // Frames are scaled to samples here: CreateUndo(s, 100, 300, 2) on a stereo sound gives {2,
    // 200, 600}. With kind 0 this branch is skipped, and the entry gets {15, 0, 0} with no marker
    // before it.
    record = {kind, firstFrame * s->channels, frames * s->channels};
  }
  ASSERT_EQ(AddUndoOperation(s, &record, record.start, nullptr), 0);
}

// Takes the record as it is, with no scaling by channels, so the caller has to use the unit of the
// kind: in the stereo sequences below, kinds 2, 3 and 9 count samples, while kind 4 counts frames.
void Add(SoundData* s, UndoRecord record) { ASSERT_EQ(AddUndoOperation(s, &record, record.start, nullptr), 0); }

// WriteUndoRecord's way: the record written raw into the undo file.
void WriteRaw(SoundData* s, UndoRecord record) {
  // This route bypasses AddUndoOperation, so the host learns of the record only through the write
  // to this handle. An entry must already be open, or OpenUndoFile answers a negative value.
  const HFILE file = OpenUndoFile(s);
  ASSERT_GE(file, 0);
  ASSERT_GE(SeekUndoType(file, 0), 0);
  ASSERT_EQ(_lwrite(file, reinterpret_cast<const char*>(&record), sizeof(record)), sizeof(record));
  ASSERT_EQ(_lclose(file), 0);
}

// Writes seed + 3 * frame + channel through the sample window and does not flush: with seed 7,
// frame 100 of channel 1 becomes 7 + 300 + 1 = 308. A caller that needs the data in the file must
// call FlushBuffer itself.
void Scribble(SoundData* s, uint32_t first, uint32_t frames, int16_t seed) {
  for (uint32_t f = first; f < first + frames; ++f) {
    for (uint32_t c = 0; c < s->channels; ++c) WriteSample(s, f, c, static_cast<int16_t>(seed + f * 3 + c));
  }
}

// One edit as a command would make it. Its run must leave exactly one undo entry and must change
// the sound or its lists, as the tests below check both.
struct Sequence {
  const char* name;
  uint32_t channels;
  std::function<void(Document&, SoundData*)> run;
};

// The sequences and GiveLists use fixed frame numbers up to 4999, so a smaller value would put
// their ranges beyond the end of the sound.
const uint32_t kFrames = 5000;

// InsertSpaceInTmpFile takes its position and size in samples, while CutFromTmpFile takes the
// first and last frame, both included. Mixing the two only shows in the stereo sequences, since in
// a mono sound a frame is one sample.
const Sequence kSequences[] = {
    {"overwrite (2), left pending in the window", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 100, 300, 2);
       Scribble(s, 100, 300, 7);
     }},
    {"insert after the range (4), written backwards", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 1000, 500, 2);
       ASSERT_EQ(InsertSpaceInTmpFile(s, 1500 * 2, 200 * 2, nullptr), 0);
       Add(s, {4, 1500, 200});
       // Starts at the last inserted frame, 1500 + 200 - 1 = 1699, and goes down through the saved
       // range to 1000. Only channel 1 is written, so undo has to put back 500 old frames and also
       // take out the 200 new ones.
       for (uint32_t f = 1699; f >= 1000; --f) WriteSample(s, f, 1, static_cast<int16_t>(f));
       FlushBuffer(s);
     }},
    {"written forwards, surplus cut (raw 9)", 1,
     [](Document&, SoundData* s) {
       CreateUndo(s, 200, 1000, 2);
       Scribble(s, 200, 600, -50);
       FlushBuffer(s);
       // The 1000 saved frames at 200 shrink to the 600 just written, 200 to 799, which leaves 800
       // to 1199 as surplus. That is 400 frames, and in this mono sound also the 400 samples of
       // the record.
       ASSERT_EQ(CutFromTmpFile(s, 800, 1199, 2, nullptr), 0);
       WriteRaw(s, {9, 800, 400});
     }},
    {"rate up: insert (4) and rate (8)", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 0, 2000, 2);
       ASSERT_EQ(InsertSpaceInTmpFile(s, 2000 * 2, 1000 * 2, nullptr), 0);
       Add(s, {4, 2000, 1000});
       // The count of a kind 8 record carries the old rate, so it must be added before the next
       // line changes it. Here 2000 frames become 3000 and 44100 becomes 66150, both times 1.5.
       Add(s, {8, 0, s->sampleRate});
       s->sampleRate = 66150;
       QuickCache write{};
       ASSERT_NE(AllocQC(s, &write, 1, 0), 0);
       // The cache was opened with 1 for a walk downwards, so its window ends at the requested
       // frame. The unsigned counter stops before 0, which leaves frame 0 as it was.
       for (uint32_t f = 2999; f > 0; --f) WriteSampleQC(&write, f, 0, static_cast<int16_t>(f));
       FlushBufferQC(&write);
       FreeQC(&write);
     }},
    {"rate down: cut (raw 9) and rate (8)", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 1000, 3000, 2);
       Scribble(s, 1000, 1500, 11);
       // The cut follows the Scribble without a flush, so changes to frames 1000 to 2499 may still
       // be pending in the window when the file is cut. The cut takes 1500 frames, recorded in
       // samples as {9, 5000, 3000}.
       ASSERT_EQ(CutFromTmpFile(s, 2500, 3999, 2, nullptr), 0);
       WriteRaw(s, {9, 2500 * 2, 1500 * 2});
       Add(s, {8, 0, s->sampleRate});
       s->sampleRate = 22050;
     }},
    {"rate only: whole sound (15)", 1,
     [](Document&, SoundData* s) {
       CreateUndo(s, 0, kFrames, 0);
       // No sample changes and no kind 8 record is added, so the whole-sound record alone has to
       // bring the old rate back.
       s->sampleRate = 48000;
     }},
    {"whole sound (15), then anything", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 0, kFrames, 0);
       Scribble(s, 0, kFrames, 3);
       // Neither this cut nor the insert adds a record, as the whole-sound record covers what
       // follows it. The cut takes 11 frames and 64 samples are 32 stereo frames, so the length
       // goes from 5000 to 5021.
       ASSERT_EQ(CutFromTmpFile(s, 10, 20, 2, nullptr), 0);
       ASSERT_EQ(InsertSpaceInTmpFile(s, 0, 64, nullptr), 0);
     }},
    {"one channel cut", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 300, 4700, 2);
       // Channel argument 1 instead of 2 cuts 700 frames from one channel only. The saved range is
       // much larger than the cut and reaches the end of the sound, 300 + 4700 = 5000.
       ASSERT_EQ(CutFromTmpFile(s, 300, 999, 1, nullptr), 0);
       WriteRaw(s, {9, 600, 1400});
     }},
    {"regions, playlist and loops moved by a cut", 2,
     [](Document&, SoundData* s) {
       CreateUndo(s, 1000, 1000, 2);
       ASSERT_EQ(CutFromTmpFile(s, 1000, 1999, 2, nullptr), 0);
       WriteRaw(s, {9, 2000, 2000});
       // The cut moves only samples; this call makes the lists follow. From GiveLists, region 1200
       // to 1800 and loop 1500 to 1600 lie wholly inside the cut, and others lie after it.
       ListFixRecord fix{1, 1000, 1000, 0, 0.0, 0};
       EXPECT_NE(FixListsAndLoops(s, &fix, 1), 0u);
     }},
    {"no data change, lists rebuilt", 1,
     [](Document&, SoundData* s) {
       // Opens the entry itself, so no CreateUndo is needed. It must come before the deletions, or
       // the entry would be made from lists that are already empty.
       ASSERT_EQ(TsUndo_BuildUndoNoDataChange(s, "Regions", 0, kFrames), 0);
       edlDeleteAll(s);
       plDeleteAll(s);
       RegionEntry entry{};
       entry.words[2] = 0;
       entry.words[3] = 99;
       ASSERT_EQ(edlAddEntry(s, &entry, "Region 001"), 0);
       ASSERT_EQ(edlCopyTopl(s, 0, -1), 0);
     }},
    {"new copy inserted after the range, old range cut, records after {15, 2}", 2,
     [](Document&, SoundData* s) {
       // n = 1000 frames at 500 become m = 1400 frames.
       CreateUndo(s, 500, 1000, 3);
       ASSERT_EQ(InsertSpaceInTmpFile(s, 1500 * 2, 1400 * 2, nullptr), 0);
       Scribble(s, 1500, 1400, 99);
       // The new copy lies at 1500 to 2899 until this cut moves it down to 500 to 1899. In the
       // records below, 1499 is thus the last frame of the old range and 1899 the last of the new
       // copy in its final place.
       ASSERT_EQ(CutFromTmpFile(s, 500, 1499, 2, nullptr), 0);
       Add(s, {4, 500 + 1000 - 1, 1400});
       UndoRecord whole{15, 2, 1400};
       ASSERT_EQ(AddUndoOperation(s, &whole, 2, nullptr), 0);
       Add(s, {3, 500 * 2, 1400 * 2});
       Add(s, {4, 500 + 1400 - 1, 1000});
     }},
    {"nine-record list, fades, two cuts", 1,
     [](Document&, SoundData* s) {
       // A = [0, 300), B = [4500, 5000); fades f = [300, 400), g = [4400, 4500).
       ASSERT_EQ(CheckUndoOK(s, kFrames), 0);
       Add(s, {1, 0, 0});
       Add(s, {0, 0, 0});
       // The last two records give the fades where they end up after A is cut: f moves from 300 to
       // 0 and g from 4400 to 4100. The whole list is added before the first edit, while the old
       // samples are still in place.
       const UndoRecord list[9] = {{3, 0, 300},    {3, 4500, 500}, {2, 300, 100},       {2, 4400, 100},      {15, 4, 0},
                                   {4, 4500, 500}, {4, 0, 300},    {2, 300 - 300, 100}, {2, 4400 - 300, 100}};
       for (const UndoRecord& record : list) Add(s, record);
       Scribble(s, 300, 100, 5);
       Scribble(s, 4400, 100, 6);
       // B is cut before A so that both keep the frame numbers used in the list. With A gone
       // first, B would start at 4200 instead of 4500.
       ASSERT_EQ(CutFromTmpFile(s, 4500, 4999, 2, nullptr), 0);
       ASSERT_EQ(CutFromTmpFile(s, 0, 299, 2, nullptr), 0);
     }},
};

// Regions, a playlist and loops for a sequence to move.
void GiveLists(Document& doc) {
  doc.regions() = {{100, 199, "a", {}}, {1200, 1800, "inside the cut", {}}, {2500, 4999, "after", {}}};
  // The value 2 appears twice, so a restore that sorted the playlist or dropped duplicates would
  // fail the comparison.
  doc.playlist() = {2, 0, 1, 2};
  doc.SetLoops({{0, 0, 2200, 3000, 0, 0}, {1, 0, 1500, 1600, 0, 0}});
}

TEST(Undo, EverySequenceIsUndoneExactly) {
  for (const Sequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.name);
    TempDir dir;
    auto doc = MakeSound(dir, sequence.channels, kFrames);
    SoundData* s = doc->sound();
    GiveLists(*doc);
    const State before = Capture(*doc);
    sequence.run(*doc, s);
    ASSERT_EQ(doc->UndoCount(), 1u);
    // Guards against a sequence that does nothing, for which the checks after the undo would prove
    // nothing.
    EXPECT_FALSE(Capture(*doc) == before);
    std::string error;
    ASSERT_TRUE(doc->Undo(&error)) << error;
    EXPECT_EQ(doc->UndoCount(), 0u);
    const State after = Capture(*doc);
    EXPECT_EQ(after.length, before.length);
    EXPECT_EQ(after.rate, before.rate);
    EXPECT_TRUE(after.samples == before.samples);
    EXPECT_EQ(after.regions, before.regions);
    EXPECT_EQ(after.playlist, before.playlist);
    EXPECT_EQ(after.loops, before.loops);
    // The window serves the restored data.
    EXPECT_EQ(ReadSample(s, 1234, 0), kerneltest::Pattern(1234, 0));
  }
}

// Without undo data every sequence does the same to the sound and leaves the
// same records, but saves no samples; an entry that needed some cannot be
// undone (one of lists only still can).
TEST(Undo, WithoutUndoDataTheEntriesRecordButSaveNoSamples) {
  for (const Sequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.name);
    State withData;
    std::vector<UndoRecord> recordsWithData;
    size_t filesWithData = 0;
    // The run with undo data has to come first, as it fills the three variables above that the
    // second run is compared with.
    for (const bool keep : {true, false}) {
      TempDir dir;
      auto doc = MakeSound(dir, sequence.channels, kFrames);
      doc->KeepUndoData(keep);
      SoundData* s = doc->sound();
      GiveLists(*doc);
      const State before = Capture(*doc);
      sequence.run(*doc, s);
      FlushBuffer(s);
      ASSERT_EQ(doc->UndoCount(), 1u);
      size_t savedFiles = 0;
      for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path())) {
        const std::string name = file.path().filename().string();
        // rfind with position 0 tests for a prefix. Only files named data- or cut- count as saved
        // samples, so other files under the directory do not matter.
        if (name.rfind("data-", 0) == 0 || name.rfind("cut-", 0) == 0) ++savedFiles;
      }
      if (keep) {
        withData = Capture(*doc);
        recordsWithData = doc->UndoRecords(0);
        filesWithData = savedFiles;
        continue;
      }
      EXPECT_EQ(savedFiles, 0u);
      EXPECT_TRUE(Capture(*doc) == withData);
      const std::vector<UndoRecord> records = doc->UndoRecords(0);
      ASSERT_EQ(records.size(), recordsWithData.size());
      for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].kind, recordsWithData[i].kind) << i;
        EXPECT_EQ(records[i].start, recordsWithData[i].start) << i;
        EXPECT_EQ(records[i].count, recordsWithData[i].count) << i;
      }
      std::string error;
      // Decided by the first run: a sequence that saved no files even with undo data kept needs
      // none, so its undo must work in this run too.
      if (filesWithData == 0) {
        ASSERT_TRUE(doc->Undo(&error)) << error;
        EXPECT_TRUE(Capture(*doc) == before);
        continue;
      }
      EXPECT_FALSE(doc->Undo(&error));
      EXPECT_EQ(error, "its undo data was not kept");
      // A refused undo must not stop halfway: the sound has to stay exactly as the edit left it.
      EXPECT_TRUE(Capture(*doc) == withData);
    }
  }
}

TEST(Undo, RecordsAreListedInTheOrderAddedOrWritten) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 1000);
  SoundData* s = doc->sound();
  CreateUndo(s, 100, 50, 2);
  WriteRaw(s, {9, 300, 20});
  Add(s, {8, 0, 44100});
  const std::vector<UndoRecord> records = doc->UndoRecords(0);
  ASSERT_EQ(records.size(), 5u);
  // The first three come from CreateUndo, with 100 and 50 stereo frames turned into 200 and 100
  // samples. The raw record sits between two added ones, so the order must hold across both ways
  // of recording.
  const UndoRecord expected[5] = {{1, 0, 0}, {0, 0, 0}, {2, 200, 100}, {9, 300, 20}, {8, 0, 44100}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(records[i].kind, expected[i].kind) << i;
    EXPECT_EQ(records[i].start, expected[i].start) << i;
    EXPECT_EQ(records[i].count, expected[i].count) << i;
  }
}

TEST(Undo, EntriesUndoNewestFirstWithTheirTexts) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  const State original = Capture(*doc);
  CreateUndo(s, 0, 100, 2);
  TsSetUndoText(s, "First");
  Scribble(s, 0, 100, 1);
  FlushBuffer(s);
  const State middle = Capture(*doc);
  // Overlaps the first entry in frames 50 to 99. Undoing this one must give back what the first
  // edit wrote there, not the original samples, which is why the state in between was captured.
  CreateUndo(s, 50, 100, 2);
  TsSetUndoText(s, "Second");
  Scribble(s, 50, 100, 2);
  ASSERT_EQ(doc->UndoCount(), 2u);
  EXPECT_EQ(doc->UndoText(0), "First");
  EXPECT_EQ(doc->UndoText(1), "Second");
  TsSetUndoText(s, nullptr);
  EXPECT_EQ(doc->UndoText(1), "");
  std::string error;
  ASSERT_TRUE(doc->Undo(&error));
  EXPECT_TRUE(Capture(*doc) == middle);
  ASSERT_TRUE(doc->Undo(&error));
  EXPECT_TRUE(Capture(*doc) == original);
  EXPECT_FALSE(doc->Undo(&error));
  EXPECT_FALSE(error.empty());
}

TEST(Undo, AnswersAndFailures) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 300000);
  SoundData* s = doc->sound();
  EXPECT_EQ(CheckUndoOK(s, 10), 0);
  EXPECT_EQ(HandleUndoError(s, -2), 0);
  doc->SetUndoAnswers(2, 2);
  EXPECT_EQ(CheckUndoOK(s, 10), 2);
  EXPECT_EQ(HandleUndoError(s, -2), 2);
  // The answer 2 is passed on to the caller and no entry is opened, as the count on the next line
  // shows.
  EXPECT_EQ(TsUndo_BuildUndoNoDataChange(s, "x", 0, 10), 2);
  EXPECT_EQ(doc->UndoCount(), 0u);
  doc->SetUndoAnswers(0, 0);
  EXPECT_EQ(TsUndo_BuildUndoNoDataChange(s, "Regions", 0, 10), 0);
  EXPECT_EQ(doc->UndoText(0), "Regions");

  // A records-only entry has no undo file before kind 1, and no other file is an undo file.
  doc->SetUndoAnswers(1, 0);
  EXPECT_EQ(CheckUndoOK(s, 10), 1);
  EXPECT_LT(OpenUndoFile(s), 0);
  const HFILE other = _lopen(s->tempFileName, OF_READ);
  ASSERT_GE(other, 0);
  EXPECT_LT(SeekUndoType(other, 0), 0);
  _lclose(other);
  UndoRecord marker{0, 0, 0};
  EXPECT_LT(AddUndoOperation(s, &marker, 0, nullptr), 0);

  // A save cancelled through the callback drops its entry.
  doc->SetUndoAnswers(0, 0);
  const size_t entries = doc->UndoCount();
  UndoRecord begin{1, 0, 0};
  AddUndoOperation(s, &begin, 0, nullptr);
  // All samples of the sound, 300000 frames of 2 channels. The callback below answers 0 at code 1,
  // and the save then returns -20.
  UndoRecord range{2, 0, 600000};
  const ProgressCallbackFn cancel = [](int32_t code, uint32_t) { return code == 1 ? 0 : 1; };
  EXPECT_EQ(AddUndoOperation(s, &range, 0, cancel), -20);
  EXPECT_EQ(doc->UndoCount(), entries);
}

TEST(Undo, ProgressOfASave) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 300000);
  SoundData* s = doc->sound();
  kerneltest::ProgressLog log;
  // The callback is a plain function without a user pointer, so it finds its log through this
  // global. The log is local to the test, so the pointer is cleared again once the save is done.
  kerneltest::g_progress = &log;
  UndoRecord begin{1, 0, 0};
  AddUndoOperation(s, &begin, 0, nullptr);
  UndoRecord range{2, 0, 600000};
  EXPECT_EQ(AddUndoOperation(s, &range, 0, kerneltest::RecordProgress), 0);
  kerneltest::g_progress = nullptr;
  ASSERT_GE(log.calls.size(), 2u);
  EXPECT_EQ(log.calls.front(), std::make_pair(0, 600000u));
  EXPECT_EQ(log.calls.back(), std::make_pair(1, 600000u));
}

TEST(Undo, AnInsertWithoutAnOpenEntryDropsTheHistory) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  CreateUndo(s, 0, 10, 2);
  ASSERT_EQ(doc->UndoCount(), 1u);
  doc->SetUndoAnswers(1, 0);
  // Answer 1 leaves no entry open, so the insert below is recorded nowhere. The older entry's
  // positions would no longer fit the longer sound, and so it has to go.
  EXPECT_EQ(CheckUndoOK(s, 10), 1);  // the next command goes on without undo
  ASSERT_EQ(InsertSpaceInTmpFile(s, 0, 5, nullptr), 0);
  EXPECT_EQ(doc->UndoCount(), 0u);
}

}  // namespace
