// Auto Trim/Crop: validation, the three processing routines and the entry
// procedure.
//
// TrimEdges:      |--A cut--|fade-in|== kept ==|fade-out|--B cut--|
//                 s (or 0)  f1      a          r        g2        e (or the end)
// The attack frame a is the first frame at or above the attack level from
// the selection's start, the release frame r the last at or above the
// release level; the fades are written in place before the cuts.
// RemoveSilences copies the selection forwards block by block (100 ms),
// dropping silences of at least minSilence, joining the phrases with a
// fade-out and a fade-in, one region per phrase; the surplus is cut.
// TrimAfterLoop cuts or pads the data so that minTail frames follow the
// loop end.
#include "tools/auto_trim_crop/auto_trim_crop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/effect_proc.h"
#include "frame/selection.h"
#include "frame/validate.h"
#include "tools/auto_region/add_region.h"

uint32_t TrimListFixAnswer = 0;

namespace {

constexpr uint32_t kAutoTrimCropHelpId = 2103;
constexpr uint32_t kStyleInformation = 64;
// Yes/No with a question icon, No the default button.
constexpr uint32_t kStyleQuestionNoDefault = 292;
constexpr int32_t kYes = 6;
constexpr uint32_t kResultFlagsLength = 7;
constexpr uint32_t kResultFlagsRegions = 0xC0;

using Frame = int64_t;

// The level of one frame: the selected channel's magnitude, or the larger
// of the two when both channels of a stereo sound are selected.
template <typename Read>
int32_t FrameLevel(const SoundData* sound, Frame frame, Read read) {
  const auto f = static_cast<uint32_t>(frame);
  const ChannelPlan plan = PlanChannels(sound);
  if (plan.both) {
    return std::max(std::abs(static_cast<int32_t>(read(f, 0))), std::abs(static_cast<int32_t>(read(f, 1))));
  }
  return std::abs(static_cast<int32_t>(read(f, plan.channel)));
}

// The levels of functions 0 and 1, and of function 2.
int32_t EdgeLevel(int32_t level) {
  return static_cast<int32_t>(std::trunc(TsGetPercentFromdB(level, 3, 2, -8000) * 0.32767));
}
int32_t PhraseLevel(int32_t level) {
  return static_cast<int32_t>(int64_t{TsGetPercentFromdB(level, 3, 2, -8000)} * 32767 / 100000);
}

// One report every 501 frames examined or written, the first at the first
// frame, each 500 more than the last.
class TrimProgress {
 public:
  bool Step() {
    if (count_ >= 500) {
      count_ = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, done_, 1) == 0) return false;
      done_ += 500;
    }
    ++count_;
    return true;
  }

 private:
  uint32_t count_ = 500;
  uint32_t done_ = 0;
};

// Multiplies every channel of the frames [from, to) by a gain that starts
// at start and changes by step per frame. False when cancelled.
bool Fade(SoundData* sound, Frame from, Frame to, double start, double step, TrimProgress* progress) {
  double gain = start;
  for (Frame f = from; f < to; ++f) {
    if (!progress->Step()) return false;
    for (uint32_t c = 0; c < sound->channels; ++c) {
      const auto frame = static_cast<uint32_t>(f);
      WriteSample(sound, frame, c, static_cast<int16_t>(std::trunc(ReadSample(sound, frame, c) * gain)));
    }
    gain += step;
  }
  return true;
}

// A cut's failure as the routines answer it.
int32_t CutFailed(SoundData* sound, int32_t result) {
  if (result == kResultCancelled) return kResultCancelled;
  ReportTempShrinkError(sound);
  return kResultFailed;
}

struct CacheHolder {
  QuickCache cache{};
  bool open = false;
  bool Open(SoundData* sound, int32_t backwards) {
    open = AllocQC(sound, &cache, backwards, 0) != 0;
    return open;
  }
  void Close() {
    if (open) FreeQC(&cache);
    open = false;
  }
};

// Static storage for the windows: one command runs at a time.
CacheHolder ReadWindow;
CacheHolder WriteWindow;

}  // namespace

int32_t ValidateAutoTrimCrop(HWND, TrimParams* block) {
  ClampSigned(block->trimFunction, kAutoTrimCropFunctionRange);
  ClampSigned(block->attackLevel, kAutoTrimCropLevelRange);
  ClampSigned(block->releaseLevel, kAutoTrimCropLevelRange);
  ClampSigned(block->fadeInMs, kAutoTrimCropFadeRange);
  ClampSigned(block->fadeOutMs, kAutoTrimCropFadeRange);
  ClampSigned(block->minSilence, kAutoTrimCropMinSilenceRange);
  ClampUnsigned(block->minTail, kAutoTrimCropMinTailRange);
  return 1;
}

namespace {

// What TrimEdges changes: the fade-in f1 .. f2 - 1 and the fade-out g1 ..
// g2 - 1, the frames cut before (aCount from aStart) and after (bCount from
// bStart).
struct TrimEdits {
  Frame f1, f2, g1, g2;
  Frame aStart, aCount, bStart, bCount;
};

// The undo entry of the edits, unless the user goes on without undo. False
// when the user cancelled.
bool SaveTrimUndo(SoundData* sound, const char* name, uint32_t frames, const TrimEdits& t) {
  if (CheckUndoOK(sound, sound->channels * frames) == 1) return true;
  const auto ch = static_cast<Frame>(sound->channels);
  auto u = [](Frame v) { return static_cast<uint32_t>(v); };
  UndoRecord records[9] = {
      {3, u(t.aStart), u(t.aCount)},
      {3, u(t.bStart), u(t.bCount)},
      {2, u(t.f1), u(t.f2 - t.f1)},
      {2, u(t.g1), u(t.g2 - t.g1)},
      {15, 4, 0},
      {4, u(t.bStart), u(t.bCount)},
      {4, u(t.aStart), u(t.aCount)},
      {2, u((t.f1 - t.aCount) * ch), u((t.f2 - t.f1) * ch)},
      {2, u((t.g1 - t.aCount) * ch), u((t.g2 - t.g1) * ch)},
  };
  const Frame total = t.aCount + t.bCount + (t.f2 - t.f1) + (t.g2 - t.g1);
  return CreateUndoList(name, sound, records, 9, u(total)) != 2;
}

// The lists moved by both cuts; the second record is in the positions left
// after the first fix.
void FixTrimLists(SoundData* sound, const TrimEdits& t) {
  ListFixRecord head{1, static_cast<uint32_t>(t.aStart), static_cast<uint32_t>(t.aCount), 0, 0.0, 0};
  ListFixRecord tail{1, static_cast<uint32_t>(t.bStart - t.aCount), static_cast<uint32_t>(t.bCount), 0, 0.0, 0};
  TrimListFixAnswer = FixListsAndLoops(sound, &head, 0);
  TrimListFixAnswer |= FixListsAndLoops(sound, &tail, 1);
}

}  // namespace

int32_t TrimEdges(SoundData* sound, const TrimParams* block, uint32_t first, uint32_t frames, const char* name) {
  const Frame s = first;
  const Frame e = s + frames - 1;
  const auto fadeIn = static_cast<Frame>(std::trunc(sound->sampleRate * block->fadeInMs * 0.001));
  const auto fadeOut = static_cast<Frame>(std::trunc(block->fadeOutMs * sound->sampleRate * 0.001));
  const int32_t attack = EdgeLevel(block->attackLevel);
  const int32_t release = EdgeLevel(block->releaseLevel);
  const bool crop = block->trimFunction == kTrimRemoveOutside;

  if (!ReadWindow.Open(sound, 1)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  QuickCache* cache = &ReadWindow.cache;
  auto readMain = [sound](uint32_t f, uint32_t c) { return ReadSample(sound, f, c); };
  auto readCache = [cache](uint32_t f, uint32_t c) { return ReadSampleQC(cache, f, c); };
  ProgressInitEx(nullptr, &ModuleProgress, name, frames);
  TrimProgress progress;

  // A cancel ends the run quietly: what was faded stays, nothing is cut.
  auto cancelled = [] {
    ReadWindow.Close();
    return 0;
  };

  Frame a = s;
  for (;; ++a) {
    if (!progress.Step()) return cancelled();
    if (FrameLevel(sound, a, readMain) >= attack) break;
    if (a + 1 >= e) {
      TsMsgBox(nullptr, kStyleInformation, "The specified threshold level was not detected.");
      ReadWindow.Close();
      return 0;
    }
  }

  Frame f1 = a - fadeIn;
  Frame f2 = a;
  if (f1 < s) {
    f1 = s;
    f2 = std::min(s + fadeIn, e);
  }

  Frame r = f2 + 1;
  for (Frame f = e; f > f2; --f) {
    if (!progress.Step()) return cancelled();
    if (FrameLevel(sound, f, readCache) >= release) {
      r = f;
      break;
    }
  }

  Frame g1 = r;
  Frame g2 = r + fadeOut;
  if (g2 > e) {
    g2 = e;
    g1 = std::max(e - fadeOut, f2);
  }

  // Without a fade-out the cut starts just after the release frame, which
  // is kept.
  const Frame bStart = fadeOut == 0 ? std::min(r + 1, e + 1) : g2;
  const Frame bEnd = crop ? Frame{sound->length} - 1 : e;
  const Frame bCount = std::max<Frame>(bEnd - bStart + 1, 0);
  const Frame aStart = crop ? 0 : s;
  const Frame aCount = std::max<Frame>(f1 - aStart, 0);

  const TrimEdits edits = {f1, f2, g1, g2, aStart, aCount, bStart, bCount};
  if (!SaveTrimUndo(sound, name, frames, edits)) {
    ReadWindow.Close();
    return kResultUndoCancelled;
  }

  if (fadeIn > 0 && !Fade(sound, f1, f2, 0.0, 1.0 / static_cast<double>(fadeIn), &progress)) return cancelled();
  if (fadeOut > 0 && !Fade(sound, g1, g2, 1.0, -1.0 / static_cast<double>(fadeOut), &progress)) return cancelled();
  GetSampleValue16(sound, 0, 0, 1);
  ProgressEnd(&ModuleProgress);
  ReadWindow.Close();

  if (bCount > 0) {
    const int32_t result = CutSpace(sound, static_cast<uint32_t>(bStart), static_cast<uint32_t>(bEnd), 2);
    if (result != 0) return CutFailed(sound, result);
  }
  if (aCount > 0) {
    const int32_t result = CutSpace(sound, static_cast<uint32_t>(aStart), static_cast<uint32_t>(f1 - 1), 2);
    if (result != 0) return CutFailed(sound, result);
  }

  if ((sound->flags & SoundData::kFlagNoListFix) == 0) FixTrimLists(sound, edits);
  return 0;
}

namespace {

// The sizes of a silence removal in frames, and its levels.
struct SilenceSettings {
  Frame blockLength;  // 100 ms, at least one frame
  int32_t attack;
  int32_t release;
  Frame minSilence;
  Frame fadeOut;
  Frame fadeIn;
};

SilenceSettings SilenceSettingsOf(const SoundData* sound, const TrimParams* block) {
  SilenceSettings z;
  z.blockLength = std::max<Frame>(Frame{sound->sampleRate} * 100 / 1000, 1);
  z.attack = PhraseLevel(block->attackLevel);
  z.release = PhraseLevel(block->releaseLevel);
  z.minSilence = Frame{sound->sampleRate} * block->minSilence / 10;
  z.fadeOut = Frame{sound->sampleRate} * block->fadeOutMs / 1000;
  z.fadeIn = Frame{sound->sampleRate} * block->fadeInMs / 1000;
  return z;
}

// The walk over s .. e block by block through the two windows: a block
// whose peak passes the attack level starts a phrase, one at or below the
// release level starts a silence; a silence of at least minSilence is
// dropped, the phrases on either side joined by a fade-out and a fade-in
// and a region added at each phrase's start. *written is the next frame to
// write; false when the user cancelled.
bool CopyPhrases(SoundData* sound, const SilenceSettings& z, Frame s, Frame e, Frame* written) {
  QuickCache* in = &ReadWindow.cache;
  QuickCache* out = &WriteWindow.cache;
  const uint32_t channels = sound->channels;
  auto readIn = [in](uint32_t f, uint32_t c) { return ReadSampleQC(in, f, c); };
  bool sounding = false;
  Frame q = s;  // start of the current silence
  Frame u = s;  // end of its fade-out
  Frame w = s;  // next frame written
  Frame p = s;

  // Copies [from, to) to w; gain(k) for the k-th frame copied.
  auto copy = [&](Frame from, Frame to, auto gain) {
    for (Frame f = from; f < to; ++f) {
      for (uint32_t c = 0; c < channels; ++c) {
        const int32_t sample = ReadSampleQC(in, static_cast<uint32_t>(f), c);
        WriteSampleQC(out, static_cast<uint32_t>(w), c, static_cast<int16_t>(gain(f - from, sample)));
      }
      ++w;
    }
  };
  auto unchanged = [](Frame, int32_t sample) { return sample; };

  while (p < e) {
    if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(p - s), 1) == 0) return false;
    const Frame start = p;
    const Frame end = std::min(p + z.blockLength, e);
    int32_t peak = 0;
    for (Frame f = p + 1; f <= end; ++f) peak = std::max(peak, FrameLevel(sound, f, readIn));
    p = end;

    if (!sounding) {
      if (peak <= z.attack) continue;
      sounding = true;
      if (start - q < z.minSilence) {
        copy(q, p, unchanged);
        continue;
      }
      const Frame outFrames = u - q;
      copy(q, u, [&](Frame k, int32_t sample) {
        return z.fadeOut == 0 ? sample : static_cast<int32_t>(int64_t{sample} * (outFrames - k) / z.fadeOut);
      });
      AddRegion(sound, static_cast<int32_t>(w));
      copy(start, p, [&](Frame k, int32_t sample) {
        return k < z.fadeIn ? static_cast<int32_t>(int64_t{sample} * k / z.fadeIn) : sample;
      });
    } else if (peak > z.release) {
      copy(start, p, unchanged);
    } else {
      sounding = false;
      q = start;
      u = std::min(q + z.fadeOut, e);
    }
  }
  *written = w;
  return true;
}

// The surplus from w to e cut (with its undo record when the undo step was
// saved), then the regions at the last frame written and at the end.
int32_t CutSurplus(SoundData* sound, Frame w, Frame e, bool recorded) {
  const uint32_t channels = sound->channels;
  if (w < e) {
    const int32_t result = CutSpace(sound, static_cast<uint32_t>(w), static_cast<uint32_t>(e), 2);
    if (result != 0) return CutFailed(sound, result);
    if (recorded) {
      const UndoRecord cut{9, static_cast<uint32_t>(w * channels), static_cast<uint32_t>((e - w + 1) * channels)};
      (void)WriteUndoRecord(sound, &cut);
    }
    AddRegion(sound, static_cast<int32_t>(w - 1));
  }
  AddRegion(sound, static_cast<int32_t>(sound->length) - 1);
  ProgressEnd(&ModuleProgress);
  return 0;
}

}  // namespace

int32_t RemoveSilences(SoundData* sound, const TrimParams* block, uint32_t first, uint32_t frames, const char* name) {
  const Frame s = first;
  const Frame e = s + frames - 1;
  const SilenceSettings settings = SilenceSettingsOf(sound, block);

  const UndoStep undo = MakeUndoStep(name, sound, first, frames);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;

  if (!ReadWindow.Open(sound, 0)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  if (!WriteWindow.Open(sound, 0)) {
    ReadWindow.Close();
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  ResetRegions(sound);
  if (s != 0) AddRegion(sound, static_cast<int32_t>(s));

  ProgressInitEx(nullptr, &ModuleProgress, name, frames);
  Frame written = s;
  const bool done = CopyPhrases(sound, settings, s, e, &written);
  if (done) FlushBufferQC(&WriteWindow.cache);
  ReadWindow.Close();
  WriteWindow.Close();
  if (!done) return kResultFailed;
  return CutSurplus(sound, written, e, undo == UndoStep::kSaved);
}

int32_t TrimAfterLoop(SoundData* sound, const TrimParams* block, uint32_t, uint32_t, const char* name) {
  if (sound->length < 1 || sound->samplerChunk == nullptr) return 0;
  uint32_t loopCount = 0;
  std::memcpy(&loopCount, sound->samplerChunk + 28, sizeof(loopCount));
  const uint8_t* loops = loopCount != 0 ? GetPcmRiffLoop(sound) : nullptr;
  if (loops == nullptr) return 0;

  auto loopEnd = [loops](uint32_t index) {
    uint32_t end = 0;
    std::memcpy(&end, loops + 24 * index + 12, sizeof(end));
    return Frame{end};
  };
  const Frame tail = block->minTail;
  Frame used = loopEnd(0);
  Frame keep = used + tail + 1;  // the length that leaves minTail frames after the loop end
  if (loopCount >= 2 && loopEnd(1) + 1 > keep) {
    used = loopEnd(1);
    keep = used + tail + 1;
  }
  const Frame length = sound->length;
  const Frame last = length - 1;
  const uint32_t channels = sound->channels;
  if (keep == length) return 0;

  if (keep > length) {
    // Pad the end with silence, on both channels.
    const Frame from = std::min(used, last);
    const UndoStep undo =
        MakeUndoStep(name, sound, static_cast<uint32_t>(from), static_cast<uint32_t>(last - from + 1));
    if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
    const Frame added = keep - length;
    const int32_t result =
        InsertSpace(sound, static_cast<uint32_t>(length * channels), static_cast<uint32_t>(added * channels));
    if (result == kResultCancelled) return kResultCancelled;
    if (result != 0) {
      ReportNoTempSpace(sound);
      return kResultFailed;
    }
    FlushBuffer(sound);
    if (undo == UndoStep::kSaved) {
      UndoRecord inserted{4, static_cast<uint32_t>(length), static_cast<uint32_t>(added)};
      AddUndoOperation(sound, &inserted, inserted.start, nullptr);
    }
    SampleModify(sound, 6, static_cast<uint32_t>(length), static_cast<uint32_t>(added), 2, 0, 0, nullptr);
    FlushBuffer(sound);
    return 0;
  }

  const UndoStep undo = MakeUndoStep(name, sound, static_cast<uint32_t>(keep), static_cast<uint32_t>(last - keep + 1));
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  const int32_t result = CutSpace(sound, static_cast<uint32_t>(keep), static_cast<uint32_t>(last), 2);
  if (result == kResultCancelled) return kResultCancelled;
  if (result != 0) {
    ReportTempShrinkError(sound);
    return result;
  }
  if (undo == UndoStep::kSaved) {
    const UndoRecord cut{9, static_cast<uint32_t>(keep * channels),
                         static_cast<uint32_t>((last - keep + 1) * channels)};
    (void)WriteUndoRecord(sound, &cut);
  }
  const ListFixRecord fix{1, static_cast<uint32_t>(keep), static_cast<uint32_t>(last - keep + 1), 0, 0.0, 0};
  TrimListFixAnswer |= FixListsAndLoops(sound, &fix, 1);
  FlushBuffer(sound);
  return 0;
}

namespace {

const EffectCommand<TrimParams> kAutoTrimCropCommand = {
    .dialogId = kAutoTrimCropDialogId,
    .name = kAutoTrimCropName,
    .dialogProc = AutoTrimCropDlgProc,
    .helpId = kAutoTrimCropHelpId,
    .format = kAutoTrimCropFormat,
    .dialogFlags = 0,
    .dialog = &AutoTrimCropDialog,
    .resultFlags = kResultFlagsLength,
};

}  // namespace

int32_t AutoTrimCropProc(SoundData* sound) {
  TrimListFixAnswer = 0;
  TrimParams block;
  if (RunEffectDialog(sound, kAutoTrimCropCommand, &block) != 0) return kResultFailed;
  if (ConfirmBothChannels(sound, kAutoTrimCropName) != 0) return kResultFailed;
  if (block.trimFunction == kTrimSilences && sound->regionList != nullptr && Info_GetCount(sound->regionList) >= 1 &&
      TsMsgBox(sound->hwndOwner, kStyleQuestionNoDefault,
               "The %s function will clear the current Region List and Playlist.\n\nDo you wish to continue?",
               kAutoTrimCropName) != kYes) {
    return kResultFailed;
  }

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  int32_t result = 0;
  // Without a selection there is nothing to trim.
  if (const auto range = SelectedFrames(sound)) {
    const uint32_t first = range->first;
    const uint32_t frames = range->frames;
    switch (block.trimFunction) {
      case kTrimSilences:
        result = RemoveSilences(sound, &block, first, frames, kAutoTrimCropName);
        break;
      case kTrimAfterLoop:
        result = TrimAfterLoop(sound, &block, first, frames, kAutoTrimCropName);
        break;
      default:
        result = TrimEdges(sound, &block, first, frames, kAutoTrimCropName);
        break;
    }
  }
  if (result != kResultUndoCancelled) {
    sound->resultFlags |= TrimListFixAnswer | kResultFlagsLength;
    if (block.trimFunction >= kTrimSilences) sound->resultFlags |= kResultFlagsRegions;
  }
  FlushBuffer(sound);
  ProgressInitEx(nullptr, &ModuleProgress, kAutoTrimCropName, 0);
  ProgressUnprepare(&ModuleProgress);
  return result;
}
