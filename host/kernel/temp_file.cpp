// Inserting space into and cutting ranges out of the temp file, and the
// range operations of SampleModify.
//
// Insert and cut build the new file beside the old one ("<temp>.new") and
// rename it over the old one only when it is complete: a cancel through the
// progress callback (-20) or a write failure (-2, no space) removes the new
// file and leaves the sound exactly as it was. The rename keeps the temp
// file's name, so tempFileName stays valid. The price is temporary space
// for one more copy of the sound, also when cutting.
//
// At the end of the sound neither needs the copy: an insert there appends
// silence to the file (taken off again on a cancel or failure) and a cut
// there shortens the file, which needs no new space. Both keep the same
// progress reports and the same all-or-nothing outcome.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "host/faults.h"
#include "host/kernel/document_impl.h"

namespace tsyhost {

// Writes a new temp file block by block and reports its progress in
// percent of the samples written.
class FileRebuild {
 public:
  FileRebuild(DocumentImpl& d, uint64_t totalSamples, ProgressCallbackFn callback)
      : d_(d), total_(totalSamples), callback_(callback), newPath_(d.path + kRebuildSuffix) {}
  ~FileRebuild() { Abort(); }
  FileRebuild(const FileRebuild&) = delete;
  FileRebuild& operator=(const FileRebuild&) = delete;

  int32_t Begin() {
    if (callback_ != nullptr && callback_(0, 100) == 0) return kCancelled;
    unlink(newPath_.c_str());
    fd_ = open(newPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) return kNoSpace;
    RemoveOnSignalExit(newPath_);
    // Renamed over the temp file, it carries the temp file's in-use lock
    // from the first moment (see document.cpp; on Windows the share mode).
#ifndef _WIN32
    flock(fd_, LOCK_EX);
#endif
    uint8_t header[kDataOffset];
    if (!PreadAll(d_.fd, header, sizeof(header), 0)) return kIoError;
    if (!d_.Charge(sizeof(header)) || !PwriteAll(fd_, header, sizeof(header), 0)) return kNoSpace;
    return 0;
  }

  // Appends samples [first, first + count) of the old file.
  int32_t Copy(uint64_t first, uint64_t count) {
    while (count > 0) {
      const uint64_t n = std::min<uint64_t>(count, kCopySamples);
      if (!d_.ReadRaw(first, n, block_.data())) return kIoError;
      if (const int32_t result = Append(block_.data(), n); result != 0) return result;
      first += n;
      count -= n;
    }
    return 0;
  }

  int32_t Zeros(uint64_t count) {
    std::vector<int16_t> zeros(std::min<uint64_t>(count, kCopySamples), 0);
    while (count > 0) {
      const uint64_t n = std::min<uint64_t>(count, kCopySamples);
      if (const int32_t result = Append(zeros.data(), n); result != 0) return result;
      count -= n;
    }
    return 0;
  }

  int32_t Append(const int16_t* data, uint64_t count) {
    if (!d_.Charge(count * 2) || !PwriteAll(fd_, data, count * 2, kDataOffset + written_ * 2)) return kNoSpace;
    written_ += count;
    return Report();
  }

  int32_t Commit() {
    if (const int32_t result = Report(true); result != 0) return result;
#ifdef _WIN32
    // Windows renames neither onto nor away from an open file: both are
    // closed, the new one replaces the old, and the result is opened again
    // (the old one again when the replacement failed).
    close(fd_);
    fd_ = -1;
    close(d_.fd);
    const bool replaced = MoveFileExA(newPath_.c_str(), d_.path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    d_.fd = open(d_.path.c_str(), O_RDWR | O_CLOEXEC);
    if (!replaced) unlink(newPath_.c_str());
    ForgetOnSignalExit(newPath_);
    if (!replaced || d_.fd < 0) return kIoError;
#else
    if (rename(newPath_.c_str(), d_.path.c_str()) != 0) return kIoError;
    ForgetOnSignalExit(newPath_);
    close(d_.fd);
    d_.fd = fd_;
    fd_ = -1;
#endif
    return 0;
  }

  void Abort() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    unlink(newPath_.c_str());
    ForgetOnSignalExit(newPath_);
  }

  int16_t* scratch() { return block_.data(); }

 private:
  int32_t Report(bool end = false) {
    if (callback_ == nullptr) return 0;
    const uint32_t percent = total_ == 0 ? 100 : static_cast<uint32_t>(written_ * 100 / total_);
    if (percent <= reported_ && !(end && reported_ < 100)) return 0;
    reported_ = end ? 100 : percent;
    return callback_(1, reported_) == 0 ? kCancelled : 0;
  }

  DocumentImpl& d_;
  uint64_t total_;
  ProgressCallbackFn callback_;
  std::string newPath_;
  int fd_ = -1;
  uint64_t written_ = 0;
  uint32_t reported_ = 0;
  std::vector<int16_t> block_ = std::vector<int16_t>(kCopySamples);
};

namespace {

// Appends count samples of silence to the file, reporting as FileRebuild
// does (0, 100 first, then the percent of the silence written); a cancel or
// a write failure shortens the file to its old end again.
int32_t AppendSilence(DocumentImpl& d, uint64_t count, ProgressCallbackFn callback) {
  const uint64_t end = kDataOffset + d.Samples() * 2;
  if (callback != nullptr && callback(0, 100) == 0) return kCancelled;
  std::vector<int16_t> zeros(std::min<uint64_t>(count, kCopySamples), 0);
  int32_t result = 0;
  uint32_t reported = 0;
  for (uint64_t done = 0; done < count && result == 0;) {
    const uint64_t n = std::min<uint64_t>(count - done, kCopySamples);
    if (!d.Charge(n * 2) || !PwriteAll(d.fd, zeros.data(), n * 2, end + done * 2)) {
      result = kNoSpace;
      break;
    }
    done += n;
    const uint32_t percent = static_cast<uint32_t>(done * 100 / count);
    if (callback != nullptr && percent > reported) {
      reported = percent;
      if (callback(1, percent) == 0) result = kCancelled;
    }
  }
  if (result != 0 && ftruncate(d.fd, static_cast<off_t>(end)) != 0) return kIoError;
  return result;
}

// Cuts everything from sample first to the end by shortening the file,
// after the same two reports as a rebuild that copies nothing (0, 100 and
// 1, 100); a cancel at either changes nothing.
int32_t TruncateAt(DocumentImpl& d, uint64_t first, ProgressCallbackFn callback) {
  if (callback != nullptr && (callback(0, 100) == 0 || callback(1, 100) == 0)) return kCancelled;
  return ftruncate(d.fd, static_cast<off_t>(kDataOffset + first * 2)) == 0 ? 0 : kIoError;
}

// Records a structural change in the open undo entry; without one, older
// entries no longer match the sound and the history is dropped.
void Journal(DocumentImpl& d, UndoStep step) {
  if (d.replaying) return;
  if (UndoEntry* entry = d.OpenEntry()) {
    entry->steps.push_back(std::move(step));
  } else {
    if (!step.dataPath.empty()) unlink(step.dataPath.c_str());
    d.DropHistory();
  }
}

}  // namespace

int32_t DocumentImpl::Insert(uint64_t position, uint64_t count, ProgressCallbackFn callback) {
  const uint64_t channels = sound.channels;
  const uint64_t samples = Samples();
  if (position % channels != 0 || count % channels != 0 || position > samples) return kBadArgument;
  if (count == 0) return 0;
  if (samples + count > kMaxSamples) return kNoSpace;

  FlushAll();
  if (position == samples) {
    if (const int32_t result = AppendSilence(*this, count, callback); result != 0) return result;
  } else {
    FileRebuild rebuild(*this, samples + count, callback);
    int32_t result = rebuild.Begin();
    if (result == 0) result = rebuild.Copy(0, position);
    if (result == 0) result = rebuild.Zeros(count);
    if (result == 0) result = rebuild.Copy(position, samples - position);
    if (result == 0) result = rebuild.Commit();
    if (result != 0) return result;
  }

  sound.length += static_cast<uint32_t>(count / channels);
  InvalidateAll();
  UndoStep step;
  step.kind = UndoStep::Kind::Insert;
  step.start = position;
  step.count = count;
  Journal(*this, std::move(step));
  return 0;
}

int32_t DocumentImpl::Cut(uint64_t firstFrame, uint64_t frames, int32_t channel, ProgressCallbackFn callback) {
  const uint64_t channels = sound.channels;
  const uint64_t length = sound.length;
  if (frames == 0 || firstFrame + frames > length) return kBadArgument;
  if (channel >= static_cast<int32_t>(channels)) return kBadArgument;
  if (channels == 1) channel = -1;

  FlushAll();
  // The undo journal keeps the removed frames (both channels).
  UndoStep step;
  step.kind = UndoStep::Kind::Cut;
  step.start = firstFrame;
  step.count = frames;
  step.channel = channel;
  if (!replaying && OpenEntry() != nullptr && !keepUndoData) {
    OpenEntry()->restorable = false;
  } else if (!replaying && OpenEntry() != nullptr) {
    step.dataPath = UndoPath("cut-" + std::to_string(nextSerial++) + ".dat");
    if (SaveSamples(firstFrame * channels, frames * channels, step.dataPath, nullptr) != 0) {
      unlink(step.dataPath.c_str());
      step.dataPath.clear();
      DropHistory();
    }
  }

  const uint64_t outputFrames = channel < 0 ? length - frames : length;
  if (channel < 0 && firstFrame + frames == length) {
    if (const int32_t result = TruncateAt(*this, firstFrame * channels, callback); result != 0) {
      if (!step.dataPath.empty()) unlink(step.dataPath.c_str());
      return result;
    }
    sound.length -= static_cast<uint32_t>(frames);
    InvalidateAll();
    Journal(*this, std::move(step));
    return 0;
  }
  FileRebuild rebuild(*this, outputFrames * channels, callback);
  int32_t result = rebuild.Begin();
  if (result == 0) result = rebuild.Copy(0, firstFrame * channels);
  if (result == 0 && channel < 0) {
    result = rebuild.Copy((firstFrame + frames) * channels, (length - firstFrame - frames) * channels);
  } else if (result == 0) {
    // One channel of a stereo sound: its later samples move back by the cut
    // and its end fills with silence; the other channel and the length stay.
    std::vector<int16_t> later(kCopySamples);
    int16_t* block = rebuild.scratch();
    const uint64_t blockFrames = kCopySamples / channels;
    for (uint64_t frame = firstFrame; frame < length && result == 0;) {
      const uint64_t n = std::min(blockFrames, length - frame);
      if (!ReadRaw(frame * channels, n * channels, block)) result = kIoError;
      const uint64_t from = frame + frames;
      const uint64_t available = from < length ? std::min(n, length - from) : 0;
      if (result == 0 && !ReadRaw(from * channels, available * channels, later.data())) result = kIoError;
      for (uint64_t i = 0; i < n && result == 0; ++i) {
        block[i * channels + channel] = i < available ? later[i * channels + channel] : 0;
      }
      if (result == 0) result = rebuild.Append(block, n * channels);
      frame += n;
    }
  }
  if (result == 0) result = rebuild.Commit();
  if (result != 0) {
    if (!step.dataPath.empty()) unlink(step.dataPath.c_str());
    return result;
  }

  if (channel < 0) sound.length -= static_cast<uint32_t>(frames);
  InvalidateAll();
  Journal(*this, std::move(step));
  return 0;
}

}  // namespace tsyhost

using tsyhost::DocumentImpl;

namespace {

// (value x numerator / denominator) rounded half away from zero.
int64_t ScaleRounded(int64_t value, int64_t numerator, int64_t denominator) {
  int64_t n = value * numerator;
  int64_t d = denominator;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

}  // namespace

extern "C" {

// Position and count in samples; 0 done, -20 cancelled, -1 a position or
// count that is not on a frame boundary, -2 no space.
int32_t InsertSpaceInTmpFile(SoundData* sound, uint32_t position, uint32_t count, ProgressCallbackFn callback) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr) return tsyhost::kBadArgument;
  if (tsyhost::EditRunsOutOfSpace()) return tsyhost::kNoSpace;
  return d->Insert(position, count, callback);
}

// Inclusive frames. channelSelect 2 (or any choice on a mono sound) removes
// the frames; 0 or 1 on a stereo sound shifts only that channel (see Cut).
int32_t CutFromTmpFile(SoundData* sound, uint32_t first, uint32_t last, int32_t channelSelect,
                       ProgressCallbackFn callback) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || first > last || channelSelect < 0 || channelSelect > 2) return tsyhost::kBadArgument;
  if (tsyhost::EditRunsOutOfSpace()) return tsyhost::kNoSpace;
  const int32_t channel = channelSelect == 2 ? -1 : channelSelect;
  return d->Cut(first, uint64_t{last} - first + 1, channel, callback);
}

// Operation 3 multiplies the range by value1 / value2 (rounded half away
// from zero, limited to the 16-bit range); 6 fills it with silence. The
// selected channel or, for 2 and on mono sounds, every channel. Progress:
// callback (0, blocks), then (1, block index) before each block of the
// sound's window size. Results: 0 done, 1 cancelled (the blocks already
// done stay changed), -1 a bad operation, range or divisor, -3 a file error.
int32_t SampleModify(SoundData* sound, int32_t operation, uint32_t first, uint32_t frames, int32_t channelSelect,
                     int32_t value1, int32_t value2, ProgressCallbackFn callback) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr) return tsyhost::kBadArgument;
  if (operation != 3 && operation != 6) return tsyhost::kBadArgument;
  if (operation == 3 && value2 == 0) return tsyhost::kBadArgument;
  const uint32_t channels = d->sound.channels;
  if (frames == 0) return 0;
  if (first >= d->sound.length) return tsyhost::kBadArgument;
  frames = std::min(frames, d->sound.length - first);
  const int32_t only = channels == 2 && (channelSelect == 0 || channelSelect == 1) ? channelSelect : -1;

  const uint32_t blockFrames = tsyhost::kWindowSamples / channels;
  const uint32_t blocks = (frames + blockFrames - 1) / blockFrames;
  if (callback != nullptr && callback(0, blocks) == 0) return 1;
  std::vector<int16_t> block(size_t{blockFrames} * channels);
  // The scaled value of a sample depends on the sample alone: over a range
  // longer than there are sample values, each is worked out once.
  std::vector<int16_t> scaled;
  if (operation == 3 && uint64_t{frames} * channels > 65536) {
    scaled.resize(65536);
    for (int32_t v = -32768; v <= 32767; ++v) {
      scaled[static_cast<uint16_t>(v)] =
          static_cast<int16_t>(std::clamp<int64_t>(ScaleRounded(v, value1, value2), -32768, 32767));
    }
  }
  for (uint32_t index = 0; index < blocks; ++index) {
    if (callback != nullptr && callback(1, index) == 0) return 1;
    const uint64_t frame = uint64_t{first} + uint64_t{index} * blockFrames;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(blockFrames, uint64_t{first} + frames - frame));
    if (!d->ReadCoherent(frame * channels, uint64_t{n} * channels, block.data())) return tsyhost::kIoError;
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t c = 0; c < channels; ++c) {
        if (only >= 0 && c != static_cast<uint32_t>(only)) continue;
        int16_t& sample = block[size_t{i} * channels + c];
        if (operation == 6) {
          sample = 0;
        } else if (!scaled.empty()) {
          sample = scaled[static_cast<uint16_t>(sample)];
        } else {
          sample = static_cast<int16_t>(std::clamp<int64_t>(ScaleRounded(sample, value1, value2), -32768, 32767));
        }
      }
    }
    if (!d->WriteCoherent(frame * channels, uint64_t{n} * channels, block.data())) return tsyhost::kIoError;
  }
  return 0;
}

}  // extern "C"
