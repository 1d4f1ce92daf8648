// The fold-and-unfold stretcher.
#include "effects/time/fold_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/time/stretch_caches.h"
#include "frame/dsp.h"
#include "frame/host/tsykrn32.h"
#include "frame/host_block.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "frame/selection.h"
#include "frame/vector_clones.h"
#include "frame/vector_lanes.h"

namespace {

constexpr int64_t kShortestLength = 5;
constexpr int64_t kLongestLength = 4096;

// The run state shared by the block operations.
int64_t FoldReadPos = 0;
int64_t FoldReadLimit = 0;
int64_t FoldWritePos = 0;
int64_t FoldLastOut = 0;
int64_t FoldValid = -1;

int64_t BringPhase(int64_t phase, int64_t N) {
  while (phase < 0) phase += N;
  return phase % N;
}

// M values that move down by a hop at a time. The values live in a longer
// buffer and the view moves up through it instead, so that they are moved
// only when the view reaches the buffer's end: once in many hops instead
// of at every hop.
struct SlidingValues {
  double* base = nullptr;
  int64_t capacity = 0;
  int64_t offset = 0;

  double* data() const { return base + offset; }
  // Drops the first `by` of the M values; the last `by` are for the caller
  // to fill.
  void Advance(int64_t by, int64_t M) {
    offset += by;
    if (offset + M > capacity) {
      std::memmove(base, base + offset, static_cast<size_t>(M - by) * sizeof(double));
      offset = 0;
    }
  }
};

// The sliding buffers hold this many windows beyond their own.
constexpr int64_t kSlidingSlack = 7;

// Moves the frame down by Ha and appends Ha new samples; true when no
// valid input is left in the frame.
bool ReadFoldInput(SlidingValues& sliding, int64_t M, int64_t Ha, uint32_t channel, StretchDirection direction) {
  if (FoldValid < 0) FoldValid = M;
  sliding.Advance(Ha, M);
  double* frame = sliding.data();
  const bool backwards = direction == kStretchExpand;
  for (int64_t j = M - Ha; j < M && FoldValid == M; ++j) {
    const bool past = backwards ? FoldReadPos < FoldReadLimit : FoldReadPos > FoldReadLimit;
    if (past) {
      FoldValid = j;
      break;
    }
    frame[j] = ReadSampleQC(&StretchReadCache, static_cast<uint32_t>(FoldReadPos), channel);
    FoldReadPos += backwards ? -1 : 1;
  }
  if (FoldValid < M) {
    std::fill(frame + std::max<int64_t>(FoldValid, 0), frame + M, 0.0);
    FoldValid -= Ha;
  }
  return FoldValid <= 0;
}

void WriteFoldOutput(SlidingValues& sliding, double* block, int64_t M, int64_t Hs, int64_t Ha, int64_t phase,
                     SoundData* sound, uint32_t channel, StretchDirection direction) {
  const double* out = sliding.data();
  if (phase >= 0) {
    switch (direction) {
      case kStretchExpand:
        for (int64_t i = 0; i < Hs && FoldWritePos >= FoldLastOut; ++i, --FoldWritePos) {
          WriteSampleQC(&StretchWriteCache, static_cast<uint32_t>(FoldWritePos), channel, dsp::TruncateToSample(out[i]));
        }
        break;
      case kStretchCompress:
      case kStretchSame:
        for (int64_t i = 0; i < Hs && FoldWritePos <= FoldLastOut; ++i, ++FoldWritePos) {
          WriteSample(sound, static_cast<uint32_t>(FoldWritePos), channel, dsp::TruncateToSample(out[i]));
        }
        break;
      case kStretchKeep:
        InterpolateSamples(out, Hs, block, Ha);
        for (int64_t i = 0; i < Ha && FoldWritePos <= FoldLastOut; ++i, ++FoldWritePos) {
          WriteSample(sound, static_cast<uint32_t>(FoldWritePos), channel, dsp::TruncateToSample(block[i]));
        }
        break;
    }
  }
  sliding.Advance(Hs, M);
  std::fill(sliding.data() + (M - Hs), sliding.data() + M, 0.0);
}

void ReadChannelSamples(SoundData* sound, int32_t* buffer, int64_t first, int64_t last, uint32_t channel) {
  for (int64_t f = first; f <= last; ++f) buffer[f - first] = ReadSample(sound, static_cast<uint32_t>(f), channel);
}

void BlendChannelEdge(SoundData* sound, const int32_t* saved, int64_t first, int64_t last, uint32_t channel,
                      bool head) {
  const int64_t n = last - first + 1;
  for (int64_t i = 0; i < n; ++i) {
    const auto at = static_cast<uint32_t>(first + i);
    const int64_t cur = ReadSample(sound, at, channel);
    const int64_t v = head ? FoldRoundDiv(i * cur, n) + FoldRoundDiv((n - i) * saved[i], n)
                           : FoldRoundDiv((n - i) * cur, n) + FoldRoundDiv(i * saved[i], n);
    WriteSample(sound, at, channel, dsp::ClampToSample(v));
  }
}

struct FoldBuffers {
  HostBlock memory;
  double* wa = nullptr;
  double* ws = nullptr;
  SlidingValues frame;
  double* fold = nullptr;
  SlidingValues out;
  double* block = nullptr;
  int32_t* head = nullptr;
  int32_t* tail = nullptr;

  // One zero-filled allocation carved into the buffers.
  bool Allocate(const FoldSizes& z, bool edges) {
    const int64_t sliding = (1 + kSlidingSlack) * z.window;
    const size_t doubles = static_cast<size_t>(2 * z.window + 2 * sliding + z.fold + z.hopIn + 1);
    const size_t ints = edges ? static_cast<size_t>(2 * z.edge + 2) : 0;
    memory = HostBlock::Allocate(doubles * sizeof(double) + ints * sizeof(int32_t));
    if (!memory) return false;
    auto* d = memory.as<double>();
    wa = d;
    ws = wa + z.window;
    frame = {ws + z.window, sliding, 0};
    out = {frame.base + sliding, sliding, 0};
    fold = out.base + sliding;
    block = fold + z.fold;
    auto* i = reinterpret_cast<int32_t*>(d + doubles);
    head = edges ? i : nullptr;
    tail = edges ? i + z.edge + 1 : nullptr;
    return true;
  }
};

}  // namespace

int64_t FoldRoundDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b / 2) / b : (a - b / 2) / b; }

void FoldStretchSizes(const StretchParams& params, uint32_t sampleRate, uint32_t length, FoldSizes* z) {
  const int64_t rate = sampleRate;
  z->window = std::clamp(FoldRoundDiv(int64_t{params.segmentMs} * rate, 1000), kShortestLength, kLongestLength);
  z->fold = std::clamp(FoldRoundDiv(int64_t{params.searchMs} * rate, 1000), kShortestLength, kLongestLength);
  z->hopIn = std::clamp<int64_t>(FoldRoundDiv(z->fold * params.searchStep, 100), 1, z->fold);
  z->hopOut = std::clamp<int64_t>(FoldRoundDiv(z->hopIn * params.ratio, 10000), 1, z->window - 1);
  z->edge = 20 * rate / 1000;
  z->ramp = std::max<int64_t>(1, static_cast<int64_t>(params.fadeMs * static_cast<double>(z->window) * 0.005));
  if (params.lengthMode == kStretchKeepLength) {
    z->direction = kStretchKeep;
    z->outFrames = length;
  } else {
    z->direction = z->hopOut > z->hopIn ? kStretchExpand : z->hopOut < z->hopIn ? kStretchCompress : kStretchSame;
    z->outFrames = int64_t{length} * z->hopOut / z->hopIn;
  }
}

void DesignFoldWindows(double* wa, double* ws, int64_t M, int64_t N, int64_t Hs, int32_t rampPercent) {
  std::fill(wa, wa + M, 1.0);
  std::fill(ws, ws + M, 1.0);
  const int64_t r = std::max<int64_t>(1, static_cast<int64_t>(rampPercent * static_cast<double>(M) * 0.005));
  for (int64_t k = 0; k < r && k < M; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(r);
    wa[k] *= f;
    wa[M - 1 - k] *= f;
    ws[k] *= f;
    ws[M - 1 - k] *= f;
  }
  if (N < M) {
    for (int64_t i = 0; i < M; ++i) {
      const double x = static_cast<double>(i) - static_cast<double>(M - 1) / 2.0;
      if (x == 0.0) continue;
      wa[i] *= static_cast<double>(N) * tsymath::Sin(dsp::kPi * x / static_cast<double>(N)) / (dsp::kPi * x);
      ws[i] *= static_cast<double>(Hs) * tsymath::Sin(dsp::kPi * x / static_cast<double>(Hs)) / (dsp::kPi * x);
    }
  }
  double sum = 0.0;
  for (int64_t i = 0; i < M; ++i) sum += wa[i];
  const double g = sum != 0.0 ? 2.0 / sum : 1.0;
  for (int64_t i = 0; i < M; ++i) {
    wa[i] *= g;
    ws[i] *= N < M ? 1.0 / g : g;
  }
  if (N >= M) {
    double q = 0.0;
    for (int64_t j = 0; j < M; j += Hs) q += ws[j] * ws[j];
    if (q != 0.0) {
      for (int64_t i = 0; i < M; ++i) ws[i] /= q;
    }
  }
}

namespace {

// acc[j] += a[j] * b[j] for j < n: each element on its own, so four at a
// time give the same values as one at a time.
TSY_VECTOR_CLONES void MultiplyAdd(double* acc, const double* a, const double* b, int64_t n) {
  int64_t j = 0;
#if defined(__GNUC__)
  for (; j + 4 <= n; j += 4) {
    Lanes4 x, y, z;
    std::memcpy(&x, a + j, sizeof x);
    std::memcpy(&y, b + j, sizeof y);
    std::memcpy(&z, acc + j, sizeof z);
    z += x * y;
    std::memcpy(acc + j, &z, sizeof z);
  }
#endif
  for (; j < n; ++j) acc[j] += a[j] * b[j];
}

}  // namespace

// The wrapped index p runs through contiguous stretches of the fold, from
// the phase to its end and then from 0; every fold value still takes its
// terms in the order of i.
void FoldFrame(const double* frame, const double* wa, int64_t M, double* fold, int64_t N, int64_t phase) {
  std::fill(fold, fold + N, 0.0);
  int64_t p = BringPhase(phase, N);
  for (int64_t i = 0; i < M;) {
    const int64_t run = std::min(M - i, N - p);
    MultiplyAdd(fold + p, frame + i, wa + i, run);
    i += run;
    p = 0;
  }
}

void UnfoldFrame(const double* fold, int64_t N, const double* ws, double* out, int64_t M, int64_t phase) {
  int64_t p = BringPhase(phase, N);
  for (int64_t i = 0; i < M;) {
    const int64_t run = std::min(M - i, N - p);
    MultiplyAdd(out + i, fold + p, ws + i, run);
    i += run;
    p = 0;
  }
}

void InterpolateSamples(const double* source, int64_t countIn, double* destination, int64_t countOut) {
  if (countOut <= 0 || countIn <= 0) return;
  destination[0] = source[0];
  double difference = 0.0;
  for (int64_t k = 1; k < countOut; ++k) {
    const double p = static_cast<double>(k) * static_cast<double>(countIn) / static_cast<double>(countOut);
    const auto i = static_cast<int64_t>(p);
    if (i + 1 < countIn) difference = source[i + 1] - source[i];
    destination[k] = source[i] + difference * (p - static_cast<double>(i));
  }
}

namespace {

// The range of an expanding run grown by the extra frames, inserted after
// it (with their undo record when the undo step was saved). False when
// there is no room, or the insert failed or was cancelled: the run then
// ends with 0.
bool MakeRoomToExpand(SoundData* sound, const FoldSizes& z, uint32_t start, uint32_t length, UndoStep undo) {
  const uint32_t ch = sound->channels;
  const int64_t grow = z.outFrames - length;
  // Sample positions are 32-bit byte offsets of the temp file.
  if ((uint64_t{sound->length} + static_cast<uint64_t>(grow)) * ch * 2 > UINT32_MAX) {
    ReportNoTempSpace(sound);
    return false;
  }
  const int32_t inserted = InsertSpace(sound, (start + length) * ch, static_cast<uint32_t>(grow) * ch);
  if (inserted != 0) {
    if (inserted != kResultCancelled) ReportNoTempSpace(sound);
    return false;
  }
  if (undo == UndoStep::kSaved) {
    UndoRecord record{4, start + length, static_cast<uint32_t>(grow)};
    AddUndoOperation(sound, &record, 0, nullptr);
  }
  return true;
}

// The windows of one channel's run and its read and write positions: an
// expanding run reads and writes backwards through two quick caches, the
// others read forwards through one and write through the sound's window.
// False, with the low-memory message, when a cache cannot be opened.
bool OpenFoldWindows(SoundData* sound, const FoldSizes& z, uint32_t start, int64_t end) {
  if (z.direction == kStretchExpand) {
    if (!AllocQC(sound, &StretchReadCache, 1, 0)) {
      ShowLowMemory(nullptr, 0);
      return false;
    }
    if (!AllocQC(sound, &StretchWriteCache, 1, 0)) {
      FreeQC(&StretchReadCache);
      ShowLowMemory(nullptr, 0);
      return false;
    }
    FoldReadPos = end;
    FoldReadLimit = start;
    FoldWritePos = start + z.outFrames - 1;
    FoldLastOut = start;
  } else {
    if (!AllocQC(sound, &StretchReadCache, 0, 0)) {
      ShowLowMemory(nullptr, 0);
      return false;
    }
    FoldReadPos = start;
    FoldReadLimit = end;
    FoldWritePos = start;
    FoldLastOut = start + z.outFrames - 1;
  }
  FoldValid = -1;
  return true;
}

// One channel of the run, the n-th processed: the fold and unfold walk over
// the range, the silence after an expanded run's output, and the blend of
// the edges. 0 done, 1 cancelled (what was written stays, the windows are
// closed and the edges blended), -1 no memory (*opened left as it was).
int32_t FoldChannel(SoundData* sound, const StretchParams* params, const FoldSizes& z, uint32_t start,
                    uint32_t length, uint32_t channel, uint32_t n, bool* opened) {
  const int64_t end = int64_t{start} + length - 1;
  const StretchDirection direction = z.direction;
  const bool edges = params->blendEdges != 0;
  const int64_t M = z.window;
  const int64_t N = z.fold;
  const int64_t Ha = z.hopIn;
  const int64_t Hs = z.hopOut;
  FoldBuffers b;
  if (!b.Allocate(z, edges)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  // A cache that cannot be opened ends the run as a buffer does.
  if (!OpenFoldWindows(sound, z, start, end)) return kResultFailed;
  *opened = true;

  // The unprocessed edges, kept for the blend.
  const int64_t tailFirst = std::max<int64_t>(start, end + 1 - z.edge);
  const int64_t headLast = std::min<int64_t>(start + z.edge - 1, tailFirst);
  if (edges) {
    ReadChannelSamples(sound, b.tail, tailFirst, end, channel);
    ReadChannelSamples(sound, b.head, start, headLast, channel);
  }

  int32_t result = 0;
  DesignFoldWindows(b.wa, b.ws, M, N, Hs, params->fadeMs);
  int64_t phaseIn = -M;
  auto phaseOut = static_cast<int64_t>(-static_cast<double>(M) / static_cast<double>(Ha) * static_cast<double>(Hs));
  const uint32_t base = length * n;
  bool done = false;
  while (!done) {
    const int64_t read = direction == kStretchExpand ? int64_t{start} + length - 1 - FoldReadPos : FoldReadPos - start;
    if (ProgressUpdateEx(&ModuleProgress, 0, base + static_cast<uint32_t>(std::clamp<int64_t>(read, 0, length)), 1) ==
        0) {
      result = 1;
      break;
    }
    phaseIn += Ha;
    phaseOut += Hs;
    done = ReadFoldInput(b.frame, M, Ha, channel, direction);
    FoldFrame(b.frame.data(), b.wa, M, b.fold, N, phaseIn);
    UnfoldFrame(b.fold, N, b.ws, b.out.data(), M, phaseOut);
    WriteFoldOutput(b.out, b.block, M, Hs, Ha, phaseOut, sound, channel, direction);
  }
  if (direction == kStretchExpand) {
    if (result == 0) {
      for (; FoldWritePos >= FoldLastOut; --FoldWritePos) {
        WriteSampleQC(&StretchWriteCache, static_cast<uint32_t>(FoldWritePos), channel, 0);
      }
    }
    FlushBufferQC(&StretchWriteCache);
    FreeQC(&StretchWriteCache);
  }
  GetSampleValue16(sound, 0, 0, 1);
  FreeQC(&StretchReadCache);

  if (edges) {
    const int64_t outEnd = int64_t{start} + z.outFrames - 1;
    const int64_t tailCount = std::min<int64_t>(end - tailFirst + 1, z.outFrames);
    const int64_t blendFirst = outEnd - tailCount + 1;
    if (tailCount > 0) BlendChannelEdge(sound, b.tail, blendFirst, outEnd, channel, false);
    const int64_t headEnd = std::min(headLast, blendFirst);
    if (headEnd >= start) BlendChannelEdge(sound, b.head, start, headEnd, channel, true);
    GetSampleValue16(sound, 0, 0, 1);
  }
  return result;
}

// The surplus of a compressed run, from the first frame not written to the
// range's end, cut (with its undo record when the undo step was saved).
int32_t CutFoldSurplus(SoundData* sound, int64_t end, UndoStep undo) {
  const uint32_t ch = sound->channels;
  const auto at = static_cast<uint32_t>(FoldWritePos);
  const int32_t cut = CutSpace(sound, at, static_cast<uint32_t>(end), 2);
  if (cut == kResultCancelled) return kResultCancelled;
  if (cut != 0) {
    ReportTempShrinkError(sound);
    return kResultFailed;
  }
  if (undo == UndoStep::kSaved) {
    const UndoRecord record{9, at * ch, static_cast<uint32_t>(end - at + 1) * ch};
    (void)WriteUndoRecord(sound, &record);
  }
  return 0;
}

}  // namespace

int32_t FoldStretch(SoundData* sound, const StretchParams* params, uint32_t start, uint32_t length, const char* name) {
  if (length == 0) return 0;
  const UndoStep undo = MakeUndoStep(name, sound, start, length);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  FoldSizes z;
  FoldStretchSizes(*params, sound->sampleRate, length, &z);
  const int64_t end = int64_t{start} + length - 1;
  const StretchDirection direction = z.direction;

  // Keeping the length works on the chosen channels; a length change moves
  // every channel.
  uint32_t firstChannel = 0;
  uint32_t channelCount = sound->channels;
  if (direction == kStretchKeep) {
    const ChannelPlan plan = PlanChannels(sound);
    firstChannel = plan.channel;
    channelCount = plan.both ? 2 : 1;
  }

  if (direction == kStretchExpand && !MakeRoomToExpand(sound, z, start, length, undo)) return 0;

  ProgressInitEx(nullptr, &ModuleProgress, name, length * channelCount);
  int32_t result = 0;
  bool processed = false;
  for (uint32_t n = 0; n < channelCount && result == 0; ++n) {
    result = FoldChannel(sound, params, z, start, length, firstChannel + n, n, &processed);
  }
  ProgressEnd(&ModuleProgress);

  if (direction == kStretchCompress && processed && FoldWritePos <= end) {
    const int32_t cut = CutFoldSurplus(sound, end, undo);
    if (cut != 0) return cut;
  }
  return result;
}
