// The undo log: one entry per command, its records in a record file and its
// sample data in files of the document's undo directory.
//
// AddUndoOperation by kind: 1 begins an entry (snapshot of rate, length,
// regions, playlist and loops; empty label); 2 and 3 save the samples
// [start, start + count) (sample units, clipped to the sound) as they are
// now; 15 saves the whole sound; every other kind (0 marker, 4 space
// inserted, 8 rate about to change, ...) is recorded only. Records written
// raw by the module (OpenUndoFile, SeekUndoType, _lwrite) land in the same
// record file. Inserts and cuts made while the entry is open are journalled
// by the host itself (with the cut samples), and Undo replays, newest
// first, the saved ranges and the reversed inserts and cuts in the order
// they happened, then restores the snapshot. The records 4 and 9 are kept
// for the entry's listing; the journal, not they, drives the replay.
//
// A save that fails or is cancelled (-2 no space, -20 cancelled through the
// callback) drops the whole entry: the command goes on without undo. An
// insert or cut made while no entry is open drops the history, whose
// positions no longer hold; so does CheckUndoOK answering 1.
//
// A document that keeps no undo data (KeepUndoData(false)) records its
// entries and records as always but saves no samples, neither ranges nor
// the frames a cut removes; such an entry cannot be undone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/host/win32.h"
#include "host/faults.h"
#include "host/kernel/document_impl.h"

namespace tsyhost {

namespace {

std::unordered_map<HFILE, DocumentImpl*>& UndoHandles() {
  static std::unordered_map<HFILE, DocumentImpl*> handles;
  return handles;
}

void RemoveEntryFiles(const UndoEntry& entry) {
  unlink(entry.recordPath.c_str());
  for (const UndoStep& step : entry.steps) {
    if (!step.dataPath.empty()) unlink(step.dataPath.c_str());
  }
}

int32_t SaveRange(DocumentImpl& d, UndoEntry& entry, UndoStep::Kind kind, uint64_t first, uint64_t count,
                  ProgressCallbackFn callback) {
  if (!d.keepUndoData) {
    entry.restorable = false;
    return 0;
  }
  const uint64_t samples = d.Samples();
  if (first >= samples) count = 0;
  count = std::min(count, samples - std::min(first, samples));
  UndoStep step;
  step.kind = kind;
  step.start = first;
  step.count = count;
  step.dataPath = d.UndoPath("data-" + std::to_string(d.nextSerial++) + ".dat");
  const int32_t result = d.SaveSamples(first, count, step.dataPath, callback);
  if (result != 0) {
    unlink(step.dataPath.c_str());
    return result;
  }
  entry.steps.push_back(std::move(step));
  return 0;
}

}  // namespace

void RegisterUndoHandle(HFILE file, DocumentImpl* doc) { UndoHandles()[file] = doc; }
bool IsUndoHandle(HFILE file) { return UndoHandles().count(file) != 0; }
void ForgetUndoHandle(HFILE file) { UndoHandles().erase(file); }

void ForgetUndoHandlesOf(DocumentImpl* doc) {
  auto& handles = UndoHandles();
  for (auto it = handles.begin(); it != handles.end();) {
    if (it->second == doc) {
      close(it->first);
      it = handles.erase(it);
    } else {
      ++it;
    }
  }
}

void DocumentImpl::DropEntry(UndoEntry& entry) {
  RemoveEntryFiles(entry);
  for (auto it = undo.begin(); it != undo.end(); ++it) {
    if (&*it == &entry) {
      undo.erase(it);
      break;
    }
  }
  entryOpen = false;
}

void DocumentImpl::DropHistory() {
  for (const UndoEntry& entry : undo) RemoveEntryFiles(entry);
  undo.clear();
  entryOpen = false;
}

bool DocumentImpl::AppendRecord(UndoEntry& entry, const UndoRecord& record) {
  if (UndoDataFails()) return false;
  const int file = open(entry.recordPath.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) return false;
  // A partial record left by a short raw write is overwritten.
  const off_t size = lseek(file, 0, SEEK_END);
  const bool ok = size >= 0 && PwriteAll(file, &record, sizeof(record), static_cast<uint64_t>(size) / 12 * 12);
  close(file);
  return ok;
}

int32_t DocumentImpl::SaveSamples(uint64_t first, uint64_t count, const std::string& file,
                                  ProgressCallbackFn callback) {
  const int out = UndoDataFails() ? -1 : open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return kNoSpace;
  if (callback != nullptr && callback(0, static_cast<uint32_t>(count)) == 0) {
    close(out);
    return kCancelled;
  }
  std::vector<int16_t> block(std::min<uint64_t>(count, kCopySamples));
  int32_t result = 0;
  for (uint64_t done = 0; done < count && result == 0;) {
    const uint64_t n = std::min<uint64_t>(kCopySamples, count - done);
    if (!ReadCoherent(first + done, n, block.data())) {
      result = kIoError;
    } else if (UndoDataFails() || !PwriteAll(out, block.data(), n * 2, done * 2)) {
      result = kNoSpace;
    } else {
      done += n;
      if (callback != nullptr && callback(1, static_cast<uint32_t>(done)) == 0) result = kCancelled;
    }
  }
  close(out);
  return result;
}

bool DocumentImpl::RestoreSamples(uint64_t first, uint64_t count, const std::string& file) {
  const uint64_t samples = Samples();
  if (first >= samples) return count == 0;
  const uint64_t fits = std::min(count, samples - first);
  const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::vector<int16_t> block(std::min<uint64_t>(fits, kCopySamples));
  bool ok = true;
  for (uint64_t done = 0; done < fits && ok;) {
    const uint64_t n = std::min<uint64_t>(kCopySamples, fits - done);
    ok = PreadAll(in, block.data(), n * 2, done * 2) && WriteCoherent(first + done, n, block.data());
    done += n;
  }
  close(in);
  return ok && fits == count;
}

namespace {

// Moves channel c of frames [start, length - count) forward to
// [start + count, length) and writes the saved channel back into
// [start, start + count): the reverse of a one-channel cut.
bool UncutChannel(DocumentImpl& d, const UndoStep& step) {
  const uint64_t channels = d.sound.channels;
  const uint64_t length = d.sound.length;
  const uint64_t start = step.start;
  const uint64_t count = step.count;
  const auto c = static_cast<uint64_t>(step.channel);
  if (start + count > length) return false;
  const uint64_t blockFrames = kCopySamples / channels;
  std::vector<int16_t> source(blockFrames * channels);
  std::vector<int16_t> target(blockFrames * channels);
  // From the end down, so that no source frame is overwritten before it is read.
  for (uint64_t end = length; end > start + count;) {
    const uint64_t n = std::min(blockFrames, end - (start + count));
    const uint64_t first = end - n;
    if (!d.ReadCoherent((first - count) * channels, n * channels, source.data())) return false;
    if (!d.ReadCoherent(first * channels, n * channels, target.data())) return false;
    for (uint64_t i = 0; i < n; ++i) target[i * channels + c] = source[i * channels + c];
    if (!d.WriteCoherent(first * channels, n * channels, target.data())) return false;
    end = first;
  }
  const int in = open(step.dataPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  bool ok = true;
  for (uint64_t done = 0; done < count && ok;) {
    const uint64_t n = std::min(blockFrames, count - done);
    ok = PreadAll(in, source.data(), n * channels * 2, done * channels * 2) &&
         d.ReadCoherent((start + done) * channels, n * channels, target.data());
    for (uint64_t i = 0; i < n && ok; ++i) target[i * channels + c] = source[i * channels + c];
    ok = ok && d.WriteCoherent((start + done) * channels, n * channels, target.data());
    done += n;
  }
  close(in);
  return ok;
}

bool ReplayStep(DocumentImpl& d, const UndoStep& step) {
  const uint64_t channels = d.sound.channels;
  switch (step.kind) {
    case UndoStep::Kind::SavedRange:
      return d.RestoreSamples(step.start, step.count, step.dataPath);
    case UndoStep::Kind::WholeSound: {
      // Bring the length back first, at the end of the sound.
      const uint64_t samples = d.Samples();
      if (samples > step.count && d.Cut(step.count / channels, (samples - step.count) / channels, -1, nullptr) != 0) {
        return false;
      }
      if (samples < step.count && d.Insert(samples, step.count - samples, nullptr) != 0) return false;
      return d.RestoreSamples(0, step.count, step.dataPath);
    }
    case UndoStep::Kind::Insert:
      return d.Cut(step.start / channels, step.count / channels, -1, nullptr) == 0;
    case UndoStep::Kind::Cut:
      if (step.channel >= 0) return UncutChannel(d, step);
      return d.Insert(step.start * channels, step.count * channels, nullptr) == 0 &&
             d.RestoreSamples(step.start * channels, step.count * channels, step.dataPath);
  }
  return false;
}

}  // namespace

bool DocumentImpl::UndoLatest(std::string* error) {
  if (undo.empty()) {
    if (error != nullptr) *error = "there is nothing to undo";
    return false;
  }
  UndoEntry& entry = undo.back();
  if (!entry.restorable) {
    if (error != nullptr) *error = "its undo data was not kept";
    return false;
  }
  replaying = true;
  FlushAll();
  bool ok = true;
  for (auto it = entry.steps.rbegin(); it != entry.steps.rend() && ok; ++it) ok = ReplayStep(*this, *it);
  replaying = false;
  if (ok) {
    sound.sampleRate = entry.sampleRate;
    regions = entry.regions;
    playlist = entry.playlist;
    loops = entry.loops;
    RebuildSamplerChunk();
    if (sound.length != entry.length) {
      ok = false;
      if (error != nullptr) *error = "the undo data does not give back the sound's length";
    }
  } else if (error != nullptr) {
    *error = "the undo data could not be written back; the sound may be partly restored";
  }
  DropEntry(entry);
  return ok;
}

}  // namespace tsyhost

using tsyhost::DocumentImpl;
using tsyhost::UndoEntry;

namespace {

UndoEntry* BeginEntry(DocumentImpl& d) {
  UndoEntry entry;
  entry.serial = d.nextSerial++;
  entry.recordPath = d.UndoPath("entry-" + std::to_string(entry.serial) + ".rec");
  if (tsyhost::UndoDataFails()) return nullptr;
  const int file = open(entry.recordPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return nullptr;
  close(file);
  entry.sampleRate = d.sound.sampleRate;
  entry.length = d.sound.length;
  entry.channels = d.sound.channels;
  entry.regions = d.regions;
  entry.playlist = d.playlist;
  entry.loops = d.loops;
  d.undo.push_back(std::move(entry));
  d.entryOpen = true;
  return &d.undo.back();
}

}  // namespace

extern "C" {

int32_t CheckUndoOK(SoundData* sound, uint32_t /*samples*/) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr) return 1;
  if (d->checkAnswer == 1) d->CloseEntry();
  return d->checkAnswer;
}

int32_t AddUndoOperation(SoundData* sound, UndoRecord* record, uint32_t /*start*/, ProgressCallbackFn callback) {
  // The record's own start is used; the position argument repeats it.
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || record == nullptr) return tsyhost::kBadArgument;
  if (record->kind == 1) {
    d->CloseEntry();
    UndoEntry* entry = BeginEntry(*d);
    if (entry == nullptr) return tsyhost::kNoSpace;
    if (!d->AppendRecord(*entry, *record)) {
      d->DropEntry(*entry);
      return tsyhost::kNoSpace;
    }
    return 0;
  }
  UndoEntry* entry = d->OpenEntry();
  if (entry == nullptr) return tsyhost::kBadArgument;
  int32_t result = 0;
  if (record->kind == 2 || record->kind == 3) {
    result =
        tsyhost::SaveRange(*d, *entry, tsyhost::UndoStep::Kind::SavedRange, record->start, record->count, callback);
  } else if (record->kind == 15) {
    result = tsyhost::SaveRange(*d, *entry, tsyhost::UndoStep::Kind::WholeSound, 0, d->Samples(), callback);
  }
  if (result == 0 && !d->AppendRecord(*entry, *record)) result = tsyhost::kNoSpace;
  if (result != 0) d->DropEntry(*entry);
  return result;
}

int32_t HandleUndoError(SoundData* sound, int32_t /*code*/) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  return d != nullptr ? d->handleAnswer : 0;
}

HFILE OpenUndoFile(SoundData* sound) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  UndoEntry* entry = d != nullptr ? d->OpenEntry() : nullptr;
  if (entry == nullptr) return HFILE_ERROR;
  const HFILE file = _lopen(entry->recordPath.c_str(), OF_READWRITE);
  if (file >= 0) tsyhost::RegisterUndoHandle(file, d);
  return file;
}

// Type 0: the record slot, the end of the entry's record list. Answers the
// file position, or -1 for a handle that is not an undo file or another type.
int32_t SeekUndoType(HFILE file, int32_t type) {
  if (type != 0 || !tsyhost::IsUndoHandle(file)) return -1;
  const LONG size = _llseek(file, 0, FILE_END);
  if (size < 0) return -1;
  const LONG slot = size / 12 * 12;
  return _llseek(file, slot, FILE_BEGIN) == slot ? static_cast<int32_t>(slot) : -1;
}

void TsSetUndoText(SoundData* sound, const char* text) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (UndoEntry* entry = d != nullptr ? d->OpenEntry() : nullptr) entry->text = text != nullptr ? text : "";
}

int32_t TsUndo_BuildUndoNoDataChange(SoundData* sound, const char* name, uint32_t first, uint32_t frames) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr) return 0;
  if (d->checkAnswer == 2) return 2;
  if (d->checkAnswer == 1) {
    d->CloseEntry();
    return 0;
  }
  d->CloseEntry();
  UndoEntry* entry = BeginEntry(*d);
  if (entry == nullptr) return 0;
  if (!d->AppendRecord(*entry, UndoRecord{1, first, frames})) {
    d->DropEntry(*entry);
    return 0;
  }
  entry->text = name != nullptr ? name : "";
  return 0;
}

}  // extern "C"

namespace tsyhost {

void Document::SetUndoAnswers(int32_t checkAnswer, int32_t handleAnswer) {
  impl_->checkAnswer = checkAnswer;
  impl_->handleAnswer = handleAnswer;
}

void Document::KeepUndoData(bool keep) { impl_->keepUndoData = keep; }

size_t Document::UndoCount() const { return impl_->undo.size(); }

std::string Document::UndoText(size_t index) const {
  return index < impl_->undo.size() ? impl_->undo[index].text : std::string();
}

std::vector<UndoRecord> Document::UndoRecords(size_t index) const {
  std::vector<UndoRecord> records;
  if (index >= impl_->undo.size()) return records;
  const int file = open(impl_->undo[index].recordPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return records;
  const off_t size = lseek(file, 0, SEEK_END);
  if (size >= 12) {
    records.resize(static_cast<size_t>(size) / 12);
    if (!PreadAll(file, records.data(), records.size() * sizeof(UndoRecord), 0)) records.clear();
  }
  close(file);
  return records;
}

bool Document::Undo(std::string* error) { return impl_->UndoLatest(error); }

}  // namespace tsyhost
