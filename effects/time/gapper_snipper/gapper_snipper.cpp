// Gapper/Snipper: validation, the two length-changing runs and the entry
// procedure.
//
//   Gapper:  | piece | piece | ... |        (count frames)
//        --> | piece | gap | piece | gap | piece |   (G = count / P x E more)
//            written backwards from the range's new end into inserted space
//   Snipper: | piece | cut | piece | cut | ...
//        --> | piece | piece | ...   written forwards, the surplus cut
//
// Sizes in frames: P = rate / (frequency x 0.1), E = rate x length x 0.0001,
// F = fade % of P. Each piece fades in over its first F + 1 frames and out
// over its last F (Gapper) or in over F and out over F + 1 (Snipper).
#include "effects/time/gapper_snipper/gapper_snipper.h"

#include <algorithm>
#include <cstdint>

#include "effects/time/stretch_caches.h"
#include "frame/effect_proc.h"
#include "frame/validate.h"

namespace {

constexpr uint32_t kGapperSnipperResultFlags = 7;
constexpr uint64_t kLargestGrowth = 21;  // times the range's length, refused

// The two windows of a run: the Gapper reads through the first and writes
// through the second, the Snipper reads through the first.
QuickCache& ReadCache = StretchReadCache;
QuickCache& WriteCache = StretchWriteCache;

// Set by a run once the length has really changed and ModuleListFix holds it.
bool ListFixFilled = false;

void FillListFix(SoundData* sound, uint32_t start, uint32_t count, double ratio, int32_t shift) {
  if ((sound->flags & SoundData::kFlagNoListFix) != 0) return;
  ModuleListFix.mode = 2;
  ModuleListFix.start = start;
  ModuleListFix.count = count;
  ModuleListFix.ratio = ratio;
  ModuleListFix.shift = shift;
  ListFixFilled = true;
}

int16_t Faded(int16_t sample, float weight) {
  return static_cast<int16_t>(static_cast<double>(sample) * static_cast<double>(weight));
}

void EndWrites(SoundData* sound) {
  FlushBufferQC(&WriteCache);
  GetSampleValue16(sound, 0, 0, 1);
  FreeQC(&ReadCache);
  FreeQC(&WriteCache);
}

int32_t RunGapper(SoundData* sound, const GapperSnipperSizes& z, uint32_t start, uint32_t count) {
  const uint32_t ch = sound->channels;
  const int64_t end = int64_t{start} + count - 1;
  const uint64_t gap = uint64_t{count} / z.piece * z.event;  // G
  const uint64_t growth = (gap + count) / count;
  if (growth >= kLargestGrowth) {
    TsMsgBox(nullptr, 64, "For your safety, we're not going to let you increase your sample length by %ld%%!",
             static_cast<long>(growth * 100));
    return 1;
  }
  // Sample positions are 32-bit byte offsets of the temp file.
  if ((uint64_t{sound->length} + gap) * ch * 2 > UINT32_MAX) {
    ReportNoTempSpace(sound);
    return kResultFailed;
  }

  const UndoStep undo = MakeUndoStep(kGapperSnipperName, sound, start, count);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  if (gap > 0) {
    const int32_t inserted = InsertSpace(sound, static_cast<uint32_t>(end + 1) * ch, static_cast<uint32_t>(gap) * ch);
    if (inserted == kResultCancelled) return kResultCancelled;
    if (inserted != 0) {
      ReportNoTempSpace(sound);
      return kResultFailed;
    }
    if (undo == UndoStep::kSaved) {
      UndoRecord record{4, static_cast<uint32_t>(end + 1), static_cast<uint32_t>(gap)};
      AddUndoOperation(sound, &record, record.start, nullptr);
    }
    FillListFix(sound, start, count, static_cast<double>(gap + count) / count, static_cast<int32_t>(gap));
  }

  if (!AllocQC(sound, &ReadCache, 1, 0)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  if (!AllocQC(sound, &WriteCache, 1, 0)) {
    FreeQC(&ReadCache);
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  const int64_t first = start;
  int64_t p = end;
  int64_t q = end + static_cast<int64_t>(gap);
  ProgressInitEx(nullptr, &ModuleProgress, kGapperSnipperName, count);
  SegmentProgress progress;
  while (p > first) {
    if (!progress.Step(static_cast<uint32_t>(end - p))) {
      // What was written stays; the undo data restores it.
      EndWrites(sound);
      return kResultCancelled;
    }
    // One piece, top frame first: the fade-out zone lies above top - F,
    // the fade-in zone at or below the piece's nominal bottom + F.
    const int64_t top = p;
    const int64_t bottom = top - z.piece + 1;
    const int64_t lowest = std::max(bottom, first);
    float w = z.step == 0.0f ? 1.0f : 0.0f;
    for (int64_t f = top; f >= lowest && q >= first; --f, --q) {
      const bool fadeOut = f > top - z.fade;
      const bool fadeIn = f <= bottom + z.fade;
      if (fadeOut) {
        w = std::min(1.0f, w + z.step);
      } else if (fadeIn) {
        w = std::max(0.0f, w - z.step);
      }
      for (uint32_t c = 0; c < ch; ++c) {
        const int16_t s = ReadSampleQC(&ReadCache, static_cast<uint32_t>(f), c);
        WriteSampleQC(&WriteCache, static_cast<uint32_t>(q), c, fadeOut || fadeIn ? Faded(s, w) : s);
      }
    }
    p = lowest - 1;
    // The gap before the piece.
    const int64_t gapLow = std::max(first, q - static_cast<int64_t>(z.event) + 1);
    for (int64_t f = q; f >= gapLow; --f) {
      for (uint32_t c = 0; c < ch; ++c) WriteSampleQC(&WriteCache, static_cast<uint32_t>(f), c, 0);
    }
    q -= z.event;
  }
  EndWrites(sound);
  ProgressEnd(&ModuleProgress);
  return 0;
}

int32_t RunSnipper(SoundData* sound, const GapperSnipperSizes& z, uint32_t start, uint32_t count) {
  const uint32_t ch = sound->channels;
  const int64_t end = int64_t{start} + count - 1;
  if (!AllocQC(sound, &ReadCache, 0, 0)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const UndoStep undo = MakeUndoStep(kGapperSnipperName, sound, start, count);
  if (undo == UndoStep::kCancelled) {
    FreeQC(&ReadCache);
    return kResultUndoCancelled;
  }
  ProgressInitEx(nullptr, &ModuleProgress, kGapperSnipperName, count);

  int64_t r = start;
  int64_t w = start;
  SegmentProgress progress;
  while (r < end) {
    if (!progress.Step(static_cast<uint32_t>(r - start))) {
      FlushBuffer(sound);
      FreeQC(&ReadCache);
      return kResultCancelled;
    }
    // One piece, first frame first: the fade-in zone lies below first + F,
    // the fade-out zone at or above the piece's nominal last frame - F.
    const int64_t pieceFirst = r;
    const int64_t pieceLast = pieceFirst + z.piece - 1;
    const int64_t last = std::min(pieceLast, end);
    float g = z.step == 0.0f ? 1.0f : 0.0f;
    for (; r <= last; ++r, ++w) {
      const bool fadeIn = r < pieceFirst + z.fade;
      const bool fadeOut = r >= pieceLast - z.fade;
      if (fadeIn) {
        g = std::min(1.0f, g + z.step);
      } else if (fadeOut) {
        g = std::max(0.0f, g - z.step);
      }
      for (uint32_t c = 0; c < ch; ++c) {
        const int16_t s = ReadSampleQC(&ReadCache, static_cast<uint32_t>(r), c);
        WriteSample(sound, static_cast<uint32_t>(w), c, fadeIn || fadeOut ? Faded(s, g) : s);
      }
    }
    r += z.event;
  }
  FlushBuffer(sound);
  GetSampleValue16(sound, 0, 0, 1);
  FreeQC(&ReadCache);
  ProgressEnd(&ModuleProgress);

  // A range shorter than one piece keeps its length.
  if (w > end) return 0;
  const int32_t cut = CutSpace(sound, static_cast<uint32_t>(w), static_cast<uint32_t>(end), 2);
  if (cut == kResultCancelled) return kResultCancelled;
  if (cut != 0) {
    ReportTempShrinkError(sound);
    return kResultFailed;
  }
  if (undo == UndoStep::kSaved) {
    const UndoRecord record{9, static_cast<uint32_t>(w) * ch, static_cast<uint32_t>(end - w + 1) * ch};
    // The cut has been made and cannot be taken back here; a lost record
    // leaves the host an incomplete entry.
    (void)WriteUndoRecord(sound, &record);
  }
  FillListFix(sound, start, count, static_cast<double>(w - start) / count, static_cast<int32_t>(end - w));
  return 0;
}

int32_t ConfirmGapperSnipper(SoundData* sound, const GapperSnipperParams*) {
  return ConfirmBothChannels(sound, kGapperSnipperName);
}

// After the run the lists move with a length that really changed.
bool GapperSnipperMovedLists(const SoundData*, const GapperSnipperParams*, int32_t) { return ListFixFilled; }

const EffectCommand<GapperSnipperParams> kGapperSnipperCommand = {
    .dialogId = kGapperSnipperDialogId,
    .name = kGapperSnipperName,
    .dialogProc = GapperSnipperDlgProc,
    .helpId = 2010,
    .format = kGapperSnipperFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &GapperSnipperDialog,
    .resultFlags = kGapperSnipperResultFlags,
    .confirm = ConfirmGapperSnipper,
    .listsMoved = GapperSnipperMovedLists,
};

}  // namespace

int32_t ValidateGapperSnipper(HWND, GapperSnipperParams* block) {
  ClampUnsigned(block->eventLength, kGapperSnipperEventLengthRange);
  ClampSigned(block->function, kGapperSnipperFunctionRange);
  ClampUnsigned(block->eventFrequency, kGapperSnipperEventFrequencyRange);
  ClampSigned(block->edgeFade, kGapperSnipperEdgeFadeRange);
  return 1;
}

GapperSnipperSizes GapperSnipperSizesFor(uint32_t sampleRate, const GapperSnipperParams* block) {
  GapperSnipperSizes z;
  const double rate = sampleRate;
  // Below 1000 Hz a fast event frequency would leave pieces of no frame.
  z.piece = std::max<uint32_t>(1, static_cast<uint32_t>(rate / (block->eventFrequency * 0.1)));
  z.event = std::max<uint32_t>(1, static_cast<uint32_t>(rate * block->eventLength * 0.0001));
  const double fadePercent = static_cast<double>(0.01f);
  z.fade = static_cast<uint32_t>(static_cast<double>(int64_t{block->edgeFade} * z.piece) * fadePercent);
  z.step = z.fade > 0 ? 1.0f / static_cast<float>(z.fade) : 0.0f;
  return z;
}

int32_t RunGapperSnipper(SoundData* sound, GapperSnipperParams* block, uint32_t first, uint32_t frames) {
  ListFixFilled = false;
  if (frames == 0) return 0;
  const GapperSnipperSizes z = GapperSnipperSizesFor(sound->sampleRate, block);
  if (block->function == kFunctionGapper) return RunGapper(sound, z, first, frames);
  if (block->function == kFunctionSnipper) return RunSnipper(sound, z, first, frames);
  return 0;
}

int32_t GapperSnipperProc(SoundData* sound) { return RunEffectProc(sound, kGapperSnipperCommand); }
