// Pitch Bend: validation, the rate curve, BendRange, the preview and the
// entry procedure.
//
//   range [start, start + n) --walk p at step q(t) along the curve--> m frames
//        written after the range (linear interpolation at p) --> old range cut
//
// Converted points: positions in frames, speeds in 1/32768 (32768 = the
// pitch unchanged). Within a segment the step starts at the first point's
// speed and grows by the factor 1 + s per output frame, so that it reaches
// the second point's speed about where the segment ends.
#include "effects/pitch/pitch_bend/pitch_bend.h"

#include <cmath>
#include <iterator>

#include "effects/dynamics/envelope/envelope_wave.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

constexpr double kUnitSpeed = 32768.0;
constexpr double kSpeedScale = 3.0517578125e-05;  // 1 / 32768
// The bounds the step is held within: an octave beyond the slowest and the
// fastest speed an offset can ask for (a quarter and four). A segment's own
// walk starts and ends a hair beyond the speeds of its points (the first
// step of a ramp from a quarter is a quarter times 1 - s^2), so bounds at
// those speeds themselves would move the walk of every curve that touches
// them; only a steep segment a few frames long comes near these.
constexpr double kSlowestStep = 0.125;
constexpr double kFastestStep = 8.0;
constexpr uint32_t kStepsPerReport = 3001;
constexpr uint32_t kPitchBendResultFlags = 7;
// A run stopped before anything changed: answered as an undo step cancelled.
constexpr int32_t kMeasureCancelled = kResultUndoCancelled;

// The source window of a run; the host fills it.
QuickCache PitchBendCache;
bool ListsChanged = false;

// The walk of the rate curve: the source position p and the step q.
class RateWalk {
 public:
  RateWalk(const PitchBendParams* block, uint32_t start, uint32_t n)
      : block_(block), p_(start), end_(static_cast<double>(start) + n - 2.0) {}

  // The segment check and the step's growth of one output frame; false
  // when the walk has ended.
  bool Next() {
    if (!(p_ < end_)) return false;
    if (next_ == 0 || (next_ < block_->count && p_ >= block_->points[next_].position)) {
      if (next_ + 1 >= block_->count) return false;
      const PitchPoint& from = block_->points[next_];
      const PitchPoint& to = block_->points[next_ + 1];
      s_ = 0.0;
      if (to.position != from.position) {
        s_ = (static_cast<double>(to.offset) - from.offset) /
             ((static_cast<double>(to.position) - from.position) * kUnitSpeed);
      }
      q_ = from.offset * kSpeedScale * (1.0 - s_);
      ++next_;
    }
    q_ *= 1.0 + s_;
    // A steep segment only a few frames long has a factor far from 1 (even
    // below 0), and its steps could stall, reverse or leave the range: they
    // are held within the bounds, so the walk always moves forward and ends.
    if (!(q_ >= kSlowestStep)) q_ = kSlowestStep;
    if (q_ > kFastestStep) q_ = kFastestStep;
    return true;
  }
  void Advance() { p_ += q_; }
  double position() const { return p_; }

 private:
  const PitchBendParams* block_;
  double p_;
  double end_;
  double q_ = 0.0;
  double s_ = 0.0;
  uint32_t next_ = 0;  // the point whose segment begins next
};

// Reports progress at the first step and after every further 3001 steps.
class StepReport {
 public:
  bool Step(uint32_t value) {
    const bool report = count_ == 0;
    if (++count_ == kStepsPerReport) count_ = 0;
    return !report || ProgressUpdateEx(&ModuleProgress, 0, value, 1) != 0;
  }

 private:
  uint32_t count_ = 0;
};

inline void WriteBent(SoundData* sound, uint32_t frame, uint32_t channel, double p) {
  const auto i = static_cast<uint32_t>(p);
  const int32_t x0 = ReadSampleQC(&PitchBendCache, i, channel);
  const int32_t x1 = ReadSampleQC(&PitchBendCache, i + 1, channel);
  const double y = x0 + (p - i) * (x1 - x0);
  // Rounded to the nearest value (halves upward): a step of exactly 1.0
  // gives every sample back as it was, negative ones too.
  WriteSample(sound, frame, channel, static_cast<int16_t>(std::floor(y + 0.5)));
}

int32_t CloseRun(int32_t result) {
  FreeQC(&PitchBendCache);
  ProgressEnd(&ModuleProgress);
  return result;
}

}  // namespace

int32_t ValidatePitchBend(HWND, PitchBendParams* block) {
  ClampSigned(block->bendRange, kPitchBendBendRangeRange);
  ClampUnsigned(block->count, kPitchBendPointCountRange);
  for (uint32_t i = 0; i < block->count; ++i) {
    ClampSigned(block->points[i].position, kPitchBendPositionRange);
    ClampSigned(block->points[i].offset, kPitchBendOffsetRange);
  }
  block->points[block->count - 1].position = kPitchBendMaxPosition;
  return 1;
}

int32_t PitchBendRatio(int32_t offset, int32_t bendRange) {
  return static_cast<int32_t>(tsymath::Pow(2.0, offset * 0.01 * bendRange * 0.08333333333333333) * kUnitSpeed);
}

bool ConvertPitchBendPoints(PitchBendParams* block, uint32_t start, uint32_t n) {
  bool distinct = true;
  for (uint32_t i = 0; i < block->count && i < kPitchBendMaxPoints; ++i) {
    PitchPoint& point = block->points[i];
    point.offset = PitchBendRatio(point.offset, block->bendRange);
    point.position = static_cast<int32_t>(int64_t{point.position} * n / kPitchBendMaxPosition + start);
    if (i > 0 && point.position == block->points[i - 1].position) distinct = false;
  }
  return distinct;
}

uint32_t PitchBendSteps(const PitchBendParams* block, uint32_t start, uint32_t n) {
  RateWalk walk(block, start, n);
  uint32_t m = 0;
  while (walk.Next()) {
    walk.Advance();
    ++m;
  }
  return m;
}

bool PitchBendListsChanged() { return ListsChanged; }

namespace {

// Measuring pass: *frames, the number of frames the bent range takes. False
// when the user cancelled.
bool MeasureBend(const PitchBendParams* block, uint32_t start, uint32_t n, uint64_t* frames) {
  ProgressInitEx(nullptr, &ModuleProgress, kPitchBendName, 2 * n);
  uint64_t m = 0;
  {
    RateWalk walk(block, start, n);
    StepReport report;
    while (walk.Next()) {
      if (!report.Step(static_cast<uint32_t>(walk.position()) - start)) return false;
      walk.Advance();
      ++m;
    }
  }
  ProgressEnd(&ModuleProgress);
  *frames = m;
  return true;
}

// Writing pass: the range read through the quick cache, the result
// written through the sample window just after it. 0, or kResultCancelled
// when the user cancelled.
int32_t WriteBentRange(SoundData* sound, const PitchBendParams* block, uint32_t start, uint32_t n) {
  const bool stereo = sound->channels >= 2;
  int32_t result = 0;
  ProgressInitEx(nullptr, &ModuleProgress, kPitchBendName, 2 * n);
  uint32_t written = 0;
  {
    RateWalk walk(block, start, n);
    StepReport report;
    while (walk.Next()) {
      const double p = walk.position();
      if (!report.Step(static_cast<uint32_t>(p) - start + n)) {
        result = kResultCancelled;
        break;
      }
      const uint32_t out = start + n + written;
      WriteBent(sound, out, 0, p);
      if (stereo) WriteBent(sound, out, 1, p);
      walk.Advance();
      ++written;
    }
  }
  return result;
}

// The undo entry's records after the range of n frames became frames.
void AddBendUndoRecords(SoundData* sound, uint32_t start, uint32_t n, uint32_t frames) {
  const uint32_t channels = sound->channels;
  UndoRecord records[] = {
      {4, start + n - 1, frames},
      {15, 2, frames},
      {3, start * channels, frames * channels},
      {4, start + frames - 1, n},
  };
  const uint32_t positions[] = {0, 2, start * channels, start + frames - 1};
  for (size_t i = 0; i < std::size(records); ++i) {
    if (AddUndoOperation(sound, &records[i], positions[i], nullptr) != 0) break;
  }
  TsSetUndoText(sound, kPitchBendName);
}

// The list-fix record of a range of n frames that became frames.
void FillBendListFix(uint32_t start, uint32_t n, uint32_t frames) {
  ModuleListFix = {};
  ModuleListFix.mode = 2;
  ModuleListFix.start = start;
  ModuleListFix.count = n;
  ModuleListFix.ratio = static_cast<double>(frames) / n;
  ModuleListFix.shift = static_cast<int32_t>(frames > n ? frames - n : n - frames);
}

}  // namespace

int32_t BendRange(SoundData* sound, uint32_t start, uint32_t n, const PitchBendParams* block) {
  ListsChanged = false;
  if (AllocQC(sound, &PitchBendCache, 0, start) == 0) {
    ShowLowMemory(nullptr, 0);
    return kMeasureCancelled;
  }
  const uint32_t channels = sound->channels;

  uint64_t m = 0;
  if (!MeasureBend(block, start, n, &m)) return CloseRun(kMeasureCancelled);

  // The enlarged sound must stay addressable in 32-bit sample positions.
  if ((uint64_t{start} + n + m) * channels > uint64_t{0xFFFFFFFF}) {
    FreeQC(&PitchBendCache);
    ReportNoTempSpace(sound);
    return kResultFailed;
  }
  const auto frames = static_cast<uint32_t>(m);

  const UndoStep undo = MakeUndoStep(nullptr, sound, start, n, kUndoKindBend);
  if (undo == UndoStep::kCancelled) {
    FreeQC(&PitchBendCache);
    return kMeasureCancelled;
  }
  const bool keepUndo = undo == UndoStep::kSaved;

  const int32_t inserted = InsertSpace(sound, (start + n) * channels, frames * channels);
  if (inserted != 0) {
    FreeQC(&PitchBendCache);
    if (inserted != kResultCancelled) ReportNoTempSpace(sound);
    return inserted == kResultCancelled ? kResultCancelled : kResultFailed;
  }

  const int32_t result = WriteBentRange(sound, block, start, n);

  // The cut works on the temp file: the written window goes there first.
  FlushBuffer(sound);
  const int32_t cut = CutSpace(sound, start, start + n - 1, 2);
  if (cut != 0) {
    if (cut != kResultCancelled) ReportTempShrinkError(sound);
    return CloseRun(cut == kResultCancelled ? kResultCancelled : kResultFailed);
  }

  if (keepUndo) AddBendUndoRecords(sound, start, n, frames);

  // The range now holds all m frames, also after a cancel (the frames not
  // written are silence): the lists move by the whole change.
  if ((sound->flags & SoundData::kFlagNoListFix) == 0) {
    FillBendListFix(start, n, frames);
    ListsChanged = true;
  }
  return CloseRun(result);
}

int32_t RunPitchBendPreview(HWND dialog, PitchBendParams* block) {
  if (ValidatePitchBend(dialog, block) == 0) return 0;
  const PresetDialogBlock* request = DialogBlock(dialog);
  if (request == nullptr || request->sound == nullptr || request->preview == nullptr) return 0;
  SoundData* preview = request->preview;
  const auto excerpt = SelectedFrames(preview);
  if (!excerpt) return 0;
  int32_t first = 0;
  int32_t last = 0;
  if (!EnvelopeWaveRange(request->sound, &first, &last)) return 0;

  // The curve spans the edited selection; the excerpt ends earlier, so the
  // curve is cut where the excerpt ends.
  PitchBendParams copy = *block;
  const int64_t n = int64_t{last} - first + 1;
  const int64_t previewEnd = preview->selEnd;
  for (uint32_t i = 0; i < copy.count; ++i) {
    PitchPoint& point = copy.points[i];
    const int64_t r = PitchBendRatio(point.offset, copy.bendRange);
    const int64_t x = int64_t{point.position} * n / kPitchBendMaxPosition + preview->selStart;
    if (x > previewEnd) {
      // An excerpt that ends before the curve begins has nothing to bend.
      if (i == 0) return 0;
      const PitchPoint& before = copy.points[i - 1];
      const double x0 = before.position;
      const double r0 = before.offset;
      point.offset = static_cast<int32_t>(std::trunc(
          r0 + (static_cast<double>(previewEnd) - x0) * (static_cast<double>(r) - r0) / (static_cast<double>(x) - x0) +
          1.0));
      point.position = static_cast<int32_t>(previewEnd);
      copy.count = i + 1;
    } else {
      point.offset = static_cast<int32_t>(r);
      point.position = static_cast<int32_t>(x);
    }
    if (i > 0 && point.position == copy.points[i - 1].position) return 0;
  }

  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  const uint32_t from = excerpt->first;
  const uint32_t frames = excerpt->frames;
  const int32_t result = BendRange(preview, from, frames, &copy);
  ProgressInitEx(nullptr, &ModuleProgress, kPitchBendName, 0);
  ProgressUnprepare(&ModuleProgress);
  return result == 0 ? 1 : 0;
}

namespace {

const EffectCommand<PitchBendParams> kPitchBendCommand = {
    .dialogId = kPitchBendDialogId,
    .name = kPitchBendName,
    .dialogProc = PitchBendDlgProc,
    .helpId = 2012,
    .format = kPitchBendFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &PitchBendDialog,
    .resultFlags = kPitchBendResultFlags,
};

}  // namespace

// Its own order after the dialog: without a selection the whole sound; the
// curve converted to frames and speeds of that range; nothing at all when
// two points fall on one frame; the lists moved after a length change.
int32_t PitchBendProc(SoundData* sound) {
  PitchBendParams block;
  if (RunEffectDialog(sound, kPitchBendCommand, &block) != 0) return kResultFailed;
  int32_t first = 0;
  int32_t last = 0;
  if (!EnvelopeWaveRange(sound, &first, &last)) return 0;
  const auto start = static_cast<uint32_t>(first);
  const uint32_t n = static_cast<uint32_t>(last - first) + 1;
  if (!ConvertPitchBendPoints(&block, start, n)) return 0;

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = BendRange(sound, start, n, &block);
  const uint32_t listFlags = FixListsAfterRun(sound, kPitchBendName, PitchBendListsChanged());
  // Stopped before anything changed (undo refused, measuring cancelled, no
  // window): -21, with the result flags left alone, as for every command.
  if (result == kMeasureCancelled) return kResultUndoCancelled;

  sound->resultFlags = listFlags | kPitchBendResultFlags;
  return 0;
}
