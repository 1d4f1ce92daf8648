// The splice stretcher: sizes, search, overlap-add and the run over the
// host's float audio stream.
#include "effects/time/splice_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/host/tsykrn32.h"
#include "frame/host/win32.h"
#include "frame/host_block.h"
#include "frame/protocol.h"
#include "frame/vector_clones.h"
#include "frame/vector_lanes.h"

namespace {

constexpr uint32_t kStreamBufferFrames = 65536;
// Below this rate the search step, given for 44,100 Hz, is scaled down.
constexpr uint32_t kFullStepRate = 32000;
constexpr int64_t kStepRate = 44100;
constexpr int64_t kEdgeMs = 20;

}  // namespace

bool SpliceStretchSizes(const StretchParams& params, uint32_t sampleRate, uint32_t length, SpliceSizes* sizes) {
  const int64_t rate = sampleRate;
  SpliceSizes z = {};
  z.window = int64_t{params.segmentMs} * rate / 1000;
  if (z.window <= 1) return false;
  z.half = z.window / 2;
  // A ratio of 0 or below has no stretch to give.
  if (params.ratio <= 0) return false;
  const double r = params.ratio * 0.0001;
  const double hop = std::trunc(static_cast<double>(z.half) / r + 0.5);
  if (static_cast<double>(z.window) - hop >= static_cast<double>(length)) return false;
  z.hop = static_cast<int64_t>(std::clamp(hop, 1.0, static_cast<double>(z.window)));

  const bool keep = params.lengthMode == kStretchKeepLength;
  if (keep) {
    z.outFrames = length;
  } else {
    z.outFrames = static_cast<int64_t>(
        std::trunc(static_cast<double>(z.half) / static_cast<double>(z.hop) * static_cast<double>(length)));
  }
  z.fade = std::min(z.half - 1, std::max<int64_t>(0, int64_t{params.fadeMs} * rate / 1000));
  z.search = std::max<int64_t>(0, std::min(int64_t{params.searchMs} * rate / 1000, z.half - z.fade));
  z.step = params.searchStep;
  if (sampleRate < kFullStepRate) {
    const int64_t scaled = int64_t{params.searchStep} * rate;
    z.step = scaled >= 0 ? (scaled + kStepRate / 2) / kStepRate : -((-scaled + kStepRate / 2) / kStepRate);
  }
  // A step below 1 would never move on.
  z.step = std::max<int64_t>(z.step, 1);
  z.accept = static_cast<float>(params.acceptLevel * 0.01);
  // The blend reads the range's first and last E frames and rewrites the
  // output's: neither may reach past the range.
  z.edge = params.blendEdges != 0 ? kEdgeMs * rate / 1000 : 0;
  z.edge = std::min({z.edge, int64_t{length}, z.outFrames});

  if (keep) {
    z.direction = kStretchKeep;
  } else if (z.hop < z.half) {
    z.direction = kStretchExpand;
  } else if (z.hop > z.half) {
    z.direction = kStretchCompress;
  } else {
    z.direction = kStretchSame;
  }
  *sizes = z;
  return true;
}

// ---- Processing steps ----

void BuildFadeWindow(float* w, int64_t window, int64_t half, int64_t fade) {
  for (int64_t i = 0; i < window; ++i) w[i] = 1.0f;
  // Without a fade the segments are butted together at full level.
  if (fade < 1) return;
  for (int64_t i = 0; i < fade; ++i) w[i] = static_cast<float>(i) / static_cast<float>(fade);
  for (int64_t j = 1; j <= fade && half + j < window; ++j) {
    w[half + j] = static_cast<float>(fade - j) / static_cast<float>(fade);
  }
  for (int64_t i = half + fade + 1; i < window; ++i) w[i] = 0.0f;
}

namespace {

// The number of offsets (and of summed terms) of a search: j = 0, d, 2d, ...
// below range.
int64_t SearchPoints(int64_t range, int64_t step) { return range > 0 ? (range + step - 1) / step : 0; }

// The target terms and source points of `channels` interleaved channels,
// every step-th frame, as doubles, still interleaved: target n frames,
// source 2n - 1 frames.
void TakeEveryStep(const float* source, const float* target, uint32_t stride, uint32_t channels, int64_t n,
                   int64_t step, double* targetPoints, double* sourcePoints) {
  const int64_t jump = step * stride;
  for (int64_t k = 0; k < n; ++k) {
    for (uint32_t c = 0; c < channels; ++c) targetPoints[k * channels + c] = target[k * jump + c];
  }
  for (int64_t k = 0; k + 1 < 2 * n; ++k) {
    for (uint32_t c = 0; c < channels; ++c) sourcePoints[k * channels + c] = source[k * jump + c];
  }
}

double Energy(const double* t, int64_t n, uint32_t channels, uint32_t channel) {
  double sum = 0.0;
  for (int64_t k = 0; k < n; ++k) sum += t[k * channels + channel] * t[k * channels + channel];
  return sum;
}

// Two doubles at once (Lanes2): the sums run two terms (or the two channels
// of a frame) side by side.

inline Lanes2 LoadPair(const double* p) {
  Lanes2 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Sum of (t[k] + s[k])^2 over k < n.
double SumOfSquaredSums(const double* t, const double* s, int64_t n) {
  Lanes2 a0 = {0.0, 0.0};
  Lanes2 a1 = {0.0, 0.0};
  int64_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Lanes2 v0 = LoadPair(t + k) + LoadPair(s + k);
    const Lanes2 v1 = LoadPair(t + k + 2) + LoadPair(s + k + 2);
    a0 += v0 * v0;
    a1 += v1 * v1;
  }
  const Lanes2 a = a0 + a1;
  double sum = a[0] + a[1];
  for (; k < n; ++k) {
    const double v = t[k] + s[k];
    sum += v * v;
  }
  return sum;
}

// Two stereo frames at once (Lanes4).

// The same for the two channels of n stereo frames at once; built for the
// wider vector unit too, where the loader can choose between the versions.
TSY_VECTOR_CLONES
Lanes2 StereoSumsOfSquaredSums(const double* t, const double* s, int64_t n) {
  Lanes4 a0 = {0.0, 0.0, 0.0, 0.0};
  Lanes4 a1 = {0.0, 0.0, 0.0, 0.0};
  int64_t k = 0;
  for (; k + 4 <= n; k += 4) {
    // Loaded in place: a function answering a wide vector would change the
    // calling convention between the two builds.
    Lanes4 t0, s0, t1, s1;
    std::memcpy(&t0, t + 2 * k, sizeof(Lanes4));
    std::memcpy(&s0, s + 2 * k, sizeof(Lanes4));
    std::memcpy(&t1, t + 2 * k + 4, sizeof(Lanes4));
    std::memcpy(&s1, s + 2 * k + 4, sizeof(Lanes4));
    const Lanes4 v0 = t0 + s0;
    const Lanes4 v1 = t1 + s1;
    a0 += v0 * v0;
    a1 += v1 * v1;
  }
  const Lanes4 a = a0 + a1;
  Lanes2 sums = {a[0] + a[2], a[1] + a[3]};
  for (; k < n; ++k) {
    const Lanes2 v = LoadPair(t + 2 * k) + LoadPair(s + 2 * k);
    sums += v * v;
  }
  return sums;
}

}  // namespace

uint32_t SpliceSearchScratch(int64_t range, int64_t step) {
  // Per channel n target and 2n source points.
  return static_cast<uint32_t>(2 * 3 * SearchPoints(range, std::max<int64_t>(step, 1)) + 1);
}

int32_t FindSpliceOffset(const float* source, const float* target, uint32_t stride, int64_t range, int64_t step,
                         float accept, double* scratch) {
  step = std::max<int64_t>(step, 1);
  const int64_t n = SearchPoints(range, step);
  double* t = scratch;
  double* s = scratch + n;
  TakeEveryStep(source, target, stride, 1, n, step, t, s);
  // Sums are compared as 32-bit floats.
  const float threshold = accept * static_cast<float>(Energy(t, n, 1, 0));
  float best = 0.0f;
  int64_t bestPoint = 0;
  for (int64_t m = 0; m < n; ++m) {
    const auto c = static_cast<float>(SumOfSquaredSums(t, s + m, n));
    if (c > threshold) return static_cast<int32_t>(m * step);
    if (c > best) {
      best = c;
      bestPoint = m;
    }
  }
  return static_cast<int32_t>(bestPoint * step);
}

int32_t FindSpliceOffsetStereo(const float* source, const float* target, int64_t range, int64_t step, float accept,
                               double* scratch) {
  step = std::max<int64_t>(step, 1);
  const int64_t n = SearchPoints(range, step);
  double* t = scratch;
  double* s = scratch + 2 * n;
  TakeEveryStep(source, target, 2, 2, n, step, t, s);
  const float threshold0 = accept * static_cast<float>(Energy(t, n, 2, 0));
  const float threshold1 = accept * static_cast<float>(Energy(t, n, 2, 1));
  float best = 0.0f;
  int64_t bestPoint = 0;
  for (int64_t m = 0; m < n; ++m) {
    const Lanes2 sums = StereoSumsOfSquaredSums(t, s + 2 * m, n);
    const auto c0 = static_cast<float>(sums[0]);
    const auto c1 = static_cast<float>(sums[1]);
    if (c0 > threshold0 && c1 > threshold1) return static_cast<int32_t>(m * step);
    const float both = c0 + c1;
    if (both > best) {
      best = both;
      bestPoint = m;
    }
  }
  return static_cast<int32_t>(bestPoint * step);
}

void SpliceSegment(const float* source, float* target, uint32_t stride, int64_t half, int64_t fade,
                   const float* fadeWindow, int64_t offset, bool firstStep) {
  const float* s = source + offset * stride;
  for (int64_t j = 0; j < fade; ++j) target[j * stride] += s[j * stride] * (firstStep ? 1.0f : fadeWindow[j]);
  for (int64_t j = fade; j < half; ++j) target[j * stride] = s[j * stride];
  for (int64_t j = 0; j < fade; ++j) {
    target[(half + j) * stride] += s[(half + j) * stride] * fadeWindow[half + j];
  }
}

void SpliceSegmentStereo(const float* source, float* target, int64_t half, int64_t fade, const float* fadeWindow,
                         int64_t offset, bool firstStep) {
  const float* s = source + offset * 2;
  for (int64_t j = 0; j < fade; ++j) {
    const float w = firstStep ? 1.0f : fadeWindow[j];
    target[2 * j] += s[2 * j] * w;
    target[2 * j + 1] += s[2 * j + 1] * w;
  }
  std::memcpy(target + 2 * fade, s + 2 * fade, static_cast<size_t>(half - fade) * 2 * sizeof(float));
  for (int64_t j = 0; j < fade; ++j) {
    const float w = fadeWindow[half + j];
    target[2 * (half + j)] += s[2 * (half + j)] * w;
    target[2 * (half + j) + 1] += s[2 * (half + j) + 1] * w;
  }
}

void InterpolateFrames(const float* source, int64_t countIn, float* destination, int64_t countOut, uint32_t stride) {
  if (countOut <= 0) return;
  destination[0] = source[0];
  for (int64_t k = 1; k < countOut; ++k) {
    const double p = static_cast<double>(k) * static_cast<double>(countIn) / static_cast<double>(countOut);
    const auto i = static_cast<int64_t>(p);
    const float a = source[i * stride];
    const float b = source[(i + 1) * stride];
    destination[k * stride] = static_cast<float>(a + (b - a) * (p - static_cast<double>(i)));
  }
}

void CrossfadeFrames(const float* a, const float* b, float* out, int64_t count, uint32_t channels, uint32_t mask) {
  for (int64_t k = 0; k < count; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(count);
    for (uint32_t c = 0; c < channels; ++c) {
      if ((mask & (1u << c)) == 0) continue;
      const int64_t at = k * channels + c;
      out[at] = a[at] * (1.0f - t) + b[at] * t;
    }
  }
}

void ReverseFrames(float* buffer, int64_t count, uint32_t channels) {
  for (int64_t i = 0; i < count / 2; ++i) {
    float* x = buffer + i * channels;
    float* y = buffer + (count - 1 - i) * channels;
    for (uint32_t c = 0; c < channels; ++c) std::swap(x[c], y[c]);
  }
}

// ---- The run ----

namespace {

// Frames position to position + count - 1; those outside the sound are
// zeros. One seek and one read for the part inside.
int32_t ReadFramesClipped(TsAudioStream* stream, int64_t position, float* buffer, uint32_t channels, int64_t count,
                          int64_t soundLength) {
  const int64_t first = std::clamp<int64_t>(position, 0, soundLength);
  const int64_t end = std::clamp<int64_t>(position + count, first, soundLength);
  const int64_t before = std::min(first - position, count);
  if (before > 0) std::memset(buffer, 0, static_cast<size_t>(before * channels) * sizeof(float));
  const int64_t inside = end - first;
  const int64_t after = count - std::max<int64_t>(before, 0) - inside;
  if (after > 0) {
    std::memset(buffer + (count - after) * channels, 0, static_cast<size_t>(after * channels) * sizeof(float));
  }
  if (inside <= 0) return 0;
  int32_t status = TsAudioStream_Seek(stream, static_cast<uint32_t>(first));
  if (status != 0) return status;
  uint32_t done = 0;
  status = TsAudioStream_Read(stream, buffer + (first - position) * channels, static_cast<uint32_t>(inside), &done);
  return status;
}

// The frames of the block that fall within [first, last], with one seek and
// one write.
int32_t WriteFramesClipped(TsAudioStream* stream, int64_t position, const float* buffer, uint32_t channels,
                           int64_t count, int64_t first, int64_t last) {
  const int64_t from = std::max(position, first);
  const int64_t to = std::min(position + count - 1, last);
  if (to < from) return 0;
  int32_t status = TsAudioStream_Seek(stream, static_cast<uint32_t>(from));
  if (status != 0) return status;
  uint32_t done = 0;
  return TsAudioStream_Write(stream, buffer + (from - position) * channels, static_cast<uint32_t>(to - from + 1),
                             &done);
}

enum WorkBufferIndex {
  kInput,        // W x ch: the input window
  kAccumulator,  // W x ch: the overlap-add output
  kFade,         // W: crossfade weights
  kResample,     // (h + 1) x ch: SAME and KEEP output
  kHead,         // E x ch: the range's unprocessed first frames
  kTail,         // E x ch: ... and last frames
  kBlend,        // E x ch: output frames being blended
  kScratch,      // the search's points, doubles
  kWorkBuffers,
};

// The work buffers of a run: global memory, zero-filled, freed once the
// stream is written (or at any earlier exit).
void FreeWork(HostBlock (&buffers)[kWorkBuffers]) {
  for (HostBlock& buffer : buffers) buffer.Free();
}

float* Floats(HostBlock (&buffers)[kWorkBuffers], WorkBufferIndex index) { return buffers[index].as<float>(); }

// The work buffers of the given sizes; the three edge buffers only when
// the edges are blended. False when one could not be had.
bool AllocateWork(HostBlock (&work)[kWorkBuffers], const size_t (&sizes)[kWorkBuffers], bool edges) {
  for (int index = 0; index < kWorkBuffers; ++index) {
    const bool edgeBuffer = index == kHead || index == kTail || index == kBlend;
    if (edgeBuffer && !edges) continue;
    work[index] = HostBlock::Allocate(std::max<size_t>(sizes[index], 1));
    if (!work[index]) return false;
  }
  return true;
}

// One run's splice loop: the stream, the sizes, the range, the channels
// spliced (mask, or both together when joint) and the work buffers.
struct SpliceLoop {
  TsAudioStream* stream;
  const SpliceSizes* z;
  uint32_t soundLength;
  uint32_t start;
  uint32_t length;
  uint32_t ch;
  uint32_t mask;
  bool joint;
  float* input;
  float* accumulator;
  const float* fadeWindow;
  float* resample;
  double* scratch;
  bool passThrough;  // KEEP on one channel of a stereo sound
};

// Primes the input window, then splices step by step until the last output
// frame is written. A failed stream read or write ends the loop in *fault;
// answers kResultCancelled when the user cancelled, else 0 (or the failed
// priming read).
int32_t RunSpliceLoop(const SpliceLoop& run, int32_t* fault) {
  TsAudioStream* stream = run.stream;
  const SpliceSizes& z = *run.z;
  const uint32_t soundLength = run.soundLength;
  const uint32_t start = run.start;
  const uint32_t length = run.length;
  const uint32_t ch = run.ch;
  const uint32_t mask = run.mask;
  const bool joint = run.joint;
  float* input = run.input;
  float* accumulator = run.accumulator;
  const float* fadeWindow = run.fadeWindow;
  float* resample = run.resample;
  double* scratch = run.scratch;
  const int64_t W = z.window;
  const int64_t H = z.half;
  const int64_t h = z.hop;
  const int64_t end = int64_t{start} + length - 1;
  const int64_t last = int64_t{start} + z.outFrames - 1;  // L, the last output frame
  const StretchDirection direction = z.direction;
  const size_t frameBytes = sizeof(float) * ch;

  // Prime the input window's frames h to W - 1. EXPAND sees the range
  // mirrored in time: its end first, played backwards.
  const int64_t primed = W - h;
  int32_t result = 0;
  if (*fault == 0) {
    if (direction == kStretchExpand) {
      result = ReadFramesClipped(stream, int64_t{start} + length - primed, input + h * ch, ch, primed, soundLength);
      ReverseFrames(input + h * ch, primed, ch);
    } else {
      result = ReadFramesClipped(stream, start, input + h * ch, ch, primed, soundLength);
    }
    *fault = result;
  }
  int64_t p = int64_t{start} + W - h;  // next input frame (mirrored time for EXPAND)
  int64_t q = start;                   // next output frame (mirrored time for EXPAND)
  bool firstStep = true;

  for (int64_t k = 0; *fault == 0 && q <= last; ++k) {
    if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(k), 1) == 0) {
      result = kResultCancelled;
      break;
    }
    // h new frames at the end of the input window.
    std::memmove(input, input + h * ch, static_cast<size_t>(primed) * frameBytes);
    float* fresh = input + primed * ch;
    int32_t status;
    if (direction == kStretchExpand) {
      status = ReadFramesClipped(stream, int64_t{start} + end - p - h + 1, fresh, ch, h, soundLength);
      ReverseFrames(fresh, h, ch);
    } else {
      status = ReadFramesClipped(stream, p, fresh, ch, h, soundLength);
    }
    if (status != 0) {
      *fault = status;
      break;
    }
    p += h;

    // The channel left out passes through unchanged.
    if (run.passThrough) {
      std::memcpy(resample, input, static_cast<size_t>(std::min(h + 1, W)) * frameBytes);
    }

    if (joint) {
      const int64_t offset =
          firstStep ? 0 : FindSpliceOffsetStereo(input, accumulator, z.search, z.step, z.accept, scratch);
      SpliceSegmentStereo(input, accumulator, H, z.fade, fadeWindow, offset, firstStep);
    } else {
      for (uint32_t c = 0; c < ch; ++c) {
        if ((mask & (1u << c)) == 0) continue;
        const int64_t offset =
            firstStep ? 0 : FindSpliceOffset(input + c, accumulator + c, ch, z.search, z.step, z.accept, scratch);
        SpliceSegment(input + c, accumulator + c, ch, H, z.fade, fadeWindow, offset, firstStep);
      }
    }
    firstStep = false;

    switch (direction) {
      case kStretchCompress:
        status = WriteFramesClipped(stream, q, accumulator, ch, H, start, last);
        break;
      case kStretchExpand:
        ReverseFrames(accumulator, H, ch);
        status = WriteFramesClipped(stream, int64_t{start} + last - q - H + 1, accumulator, ch, H, start, last);
        break;
      case kStretchSame:
      case kStretchKeep:
        for (uint32_t c = 0; c < ch; ++c) {
          if ((mask & (1u << c)) != 0) InterpolateFrames(accumulator + c, H, resample + c, h, ch);
        }
        status = WriteFramesClipped(stream, q, resample, ch, h, start, last);
        break;
    }
    if (status != 0) {
      *fault = status;
      break;
    }

    std::memmove(accumulator, accumulator + H * ch, static_cast<size_t>(W - H) * frameBytes);
    std::memset(accumulator + H * ch, 0, static_cast<size_t>(W - H) * frameBytes);
    q += direction == kStretchKeep ? h : H;
  }
  return result;
}

// The edges' buffers: the range's unprocessed first and last frames, and
// the output frames being blended, on the channels of mask.
struct EdgeBlend {
  const float* head;
  const float* tail;
  float* blend;
  uint32_t mask;
};

// The edges move linearly from the unprocessed data to the processed and
// back: the first output frame is the range's first frame. Answers the
// first failed stream read or write, or 0.
int32_t BlendEdges(TsAudioStream* stream, uint32_t soundLength, const SpliceSizes& z, uint32_t start, uint32_t ch,
                   const EdgeBlend& edges) {
  const int64_t E = z.edge;
  const int64_t last = int64_t{start} + z.outFrames - 1;
  float* blend = edges.blend;
  int32_t status = ReadFramesClipped(stream, start, blend, ch, E, soundLength);
  CrossfadeFrames(edges.head, blend, blend, E, ch, edges.mask);
  if (status == 0) status = WriteFramesClipped(stream, start, blend, ch, E, start, last);
  if (status == 0) status = ReadFramesClipped(stream, int64_t{start} + z.outFrames - E, blend, ch, E, soundLength);
  CrossfadeFrames(blend, edges.tail, blend, E, ch, edges.mask);
  if (status == 0) {
    status = WriteFramesClipped(stream, int64_t{start} + z.outFrames - E, blend, ch, E, start, last);
  }
  return status;
}

// COMPRESS: the surplus frames first .. end of the old range are cut out of
// the temp file. 0 done, kResultCancelled, or -1 when the cut failed.
int32_t CutSurplus(SoundData* sound, uint32_t first, int64_t end, bool keepUndo) {
  const uint32_t ch = sound->channels;
  const int32_t cut = CutSpace(sound, first, static_cast<uint32_t>(end), 2);
  if (cut == kResultCancelled) return kResultCancelled;
  if (cut != 0) {
    ReportTempShrinkError(sound);
    return kResultFailed;
  }
  if (keepUndo) {
    const UndoRecord record = {9, first * ch, static_cast<uint32_t>(end - first + 1) * ch};
    // The host's own journal of the cut restores the frames; the record
    // keeps the entry's listing complete.
    (void)WriteUndoRecord(sound, &record);
  }
  return 0;
}

}  // namespace

int32_t SpliceStretch(SoundData* sound, const StretchParams* params, uint32_t start, uint32_t length,
                      const char* name) {
  // Only frames of the sound can be stretched.
  if (start >= sound->length) return 0;
  length = std::min(length, sound->length - start);
  if (length == 0) return 0;
  const UndoStep undo = MakeUndoStep(name, sound, start, length);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  // Undo declined: no further undo records.
  const bool keepUndo = undo == UndoStep::kSaved;

  SpliceSizes z;
  if (!SpliceStretchSizes(*params, sound->sampleRate, length, &z)) return 0;
  const uint32_t ch = sound->channels;
  if (ch < 1 || ch > 2) return 0;
  const bool stereo = ch == 2;
  const int64_t W = z.window;
  const int64_t H = z.half;
  const int64_t h = z.hop;
  const int64_t E = z.edge;
  const int64_t end = int64_t{start} + length - 1;
  const StretchDirection direction = z.direction;

  // A change of length always takes both channels of a stereo sound.
  uint32_t mask = TsChannelSelectToMask(sound->channelSelect);
  if (direction != kStretchKeep && stereo) mask = TsChannelSelectToMask(2);
  mask &= (1u << ch) - 1;
  const bool joint = stereo && (sound->channelSelect == 2 || direction != kStretchKeep);

  // The enlarged range must stay addressable in 32-bit sample positions.
  if (direction == kStretchExpand && (int64_t{start} + z.outFrames) * ch > int64_t{0xFFFFFFFF}) {
    ReportNoTempSpace(sound);
    return kResultFailed;
  }

  HostBlock work[kWorkBuffers];
  const size_t frameBytes = sizeof(float) * ch;
  const size_t sizes[kWorkBuffers] = {
      static_cast<size_t>(W) * frameBytes,    static_cast<size_t>(W) * frameBytes,
      static_cast<size_t>(W) * sizeof(float), static_cast<size_t>(h + 1) * frameBytes,
      static_cast<size_t>(E) * frameBytes,    static_cast<size_t>(E) * frameBytes,
      static_cast<size_t>(E) * frameBytes,    SpliceSearchScratch(z.search, z.step) * sizeof(double),
  };
  if (!AllocateWork(work, sizes, E > 0)) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  float* input = Floats(work, kInput);
  float* accumulator = Floats(work, kAccumulator);
  float* fadeWindow = Floats(work, kFade);
  float* resample = Floats(work, kResample);
  float* head = Floats(work, kHead);
  float* tail = Floats(work, kTail);
  float* blend = Floats(work, kBlend);
  auto* scratch = work[kScratch].as<double>();

  // EXPAND: the extra frames go right after the range.
  if (direction == kStretchExpand) {
    const int32_t inserted = InsertSpace(sound, static_cast<uint32_t>((int64_t{start} + length) * ch),
                                         static_cast<uint32_t>((z.outFrames - length) * ch));
    if (inserted != 0) {
      if (inserted != kResultCancelled) ReportNoTempSpace(sound);
      return inserted;
    }
    if (keepUndo) {
      UndoRecord record = {4, start + length, static_cast<uint32_t>(z.outFrames - length)};
      AddUndoOperation(sound, &record, 0, nullptr);
    }
  }

  TsAudioStream* stream = nullptr;
  const int32_t opened = TsAudioStream_OpenBuffers(&stream, sound, kStreamBufferFrames);
  if (opened != 0) {
    // The stream's buffer is memory taken from the host.
    ShowLowMemory(nullptr, 0);
    return opened;
  }
  ProgressInitEx(nullptr, &ModuleProgress, name, static_cast<uint32_t>((length + h - 1) / h));

  BuildFadeWindow(fadeWindow, W, H, z.fade);
  // A failed stream read or write ends the loop; it is answered even when
  // the steps after it (blend, cut) succeed.
  int32_t fault = 0;
  if (E > 0) {
    fault = ReadFramesClipped(stream, start, head, ch, E, sound->length);
    if (fault == 0) fault = ReadFramesClipped(stream, int64_t{start} + length - E, tail, ch, E, sound->length);
  }

  const SpliceLoop loop = {stream,        &z,
                           sound->length, start,
                           length,        ch,
                           mask,          joint,
                           input,         accumulator,
                           fadeWindow,    resample,
                           scratch,       direction == kStretchKeep && stereo && sound->channelSelect != 2};
  int32_t result = RunSpliceLoop(loop, &fault);
  ProgressEnd(&ModuleProgress);

  if (E > 0 && fault == 0) {
    const EdgeBlend edges = {head, tail, blend, mask};
    const int32_t status = BlendEdges(stream, sound->length, z, start, ch, edges);
    if (status != 0) {
      fault = status;
    } else {
      result = status;
    }
  }

  FreeWork(work);
  TsAudioStream_Close(stream);

  // COMPRESS: the surplus frames of the old range go.
  if (direction == kStretchCompress && int64_t{start} + z.outFrames <= end) {
    const int32_t cut = CutSurplus(sound, static_cast<uint32_t>(start + z.outFrames), end, keepUndo);
    if (cut != 0) return cut;
    result = 0;
  }
  return fault != 0 ? fault : result;
}
