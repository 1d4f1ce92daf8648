#include "effects/pitch/resampling_engine.h"

#include <cmath>

#include "effects/pitch/filter_design.h"
#include "frame/protocol.h"

namespace {

constexpr const char* kAntiAliasCaption = "Anti-Alias Filtering";
constexpr double kStopAttenuation = -60.0;
constexpr uint8_t kFlagNoListFix = 0x80;

// The windows of one run: growing reads and writes through two of them,
// shrinking reads through the first.
QuickCache ReadCache;
QuickCache WriteCache;

void AddRecord(SoundData* sound, uint32_t kind, uint32_t start, uint32_t count) {
  UndoRecord record{kind, start, count};
  AddUndoOperation(sound, &record, record.start, nullptr);
}

void FillListFix(SoundData* sound, uint32_t start, uint32_t length, uint32_t shift, double ratio) {
  if (sound->flags & kFlagNoListFix) return;
  ModuleListFix.mode = 2;
  ModuleListFix.start = start;
  ModuleListFix.count = length;
  ModuleListFix.ratio = ratio;
  ModuleListFix.shift = static_cast<int32_t>(shift);
}

// Reporting at the first frame and then after every further interval + 1
// frames.
class StepReporter {
 public:
  explicit StepReporter(uint32_t interval) : interval_(interval), count_(interval) {}
  // False when the user cancelled.
  bool Step(uint32_t value) {
    if (count_ >= interval_) {
      count_ = 0;
      return ProgressUpdateEx(&ModuleProgress, 0, value, 1) != 0;
    }
    ++count_;
    return true;
  }

 private:
  uint32_t interval_;
  uint32_t count_;
};

// Writes the output backwards from the range's end so that no input frame
// is overwritten before it is read. Each input frame is read once, as the
// source position passes it: since the step is below one frame the source
// frame never lies beyond the output frame, and the pair x[i], x[i + 1]
// held here keeps the values from before the run.
int32_t Grow(SoundData* sound, uint32_t start, uint32_t length, uint32_t added, bool keepUndo, double step,
             uint32_t oldRate, const char* name) {
  const uint32_t channels = sound->channels;
  const uint32_t end = start + length;  // first frame after the range
  if (added > 0) {
    const int32_t inserted = InsertSpace(sound, end * channels, added * channels);
    if (inserted == -20) return -20;
    if (inserted != 0) {
      ReportNoTempSpace(sound);
      return -1;
    }
  }
  ProgressInitEx(nullptr, &ModuleProgress, name, length);
  if (keepUndo) {
    AddRecord(sound, 4, end, added);
    AddRecord(sound, 8, 0, oldRate);
  }
  FillListFix(sound, start, length, added, static_cast<double>(length + added) / length);

  if (!AllocQC(sound, &ReadCache, 1, end - 1)) {
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }
  if (!AllocQC(sound, &WriteCache, 1, end + added - 1)) {
    FreeQC(&ReadCache);
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }

  const double first = start;
  const double origin = static_cast<double>(end) - 1.0;
  int64_t out = static_cast<int64_t>(end) + added - 1;
  int64_t loaded = end - 1;  // frame whose value is in low
  double low[2] = {0.0, 0.0};
  double high[2];
  for (uint32_t ch = 0; ch < channels; ++ch) {
    low[ch] = ReadSampleQC(&ReadCache, static_cast<uint32_t>(loaded), ch);
    // The frame after the range enters with weight zero.
    high[ch] = low[ch];
  }

  StepReporter progress(2000);
  int32_t result = 0;
  double p = origin;
  for (int64_t n = 1;; ++n) {
    const int64_t i = static_cast<int64_t>(p);
    if (!progress.Step(length - static_cast<uint32_t>(i) + start)) {
      result = 1;
      break;
    }
    while (loaded > i) {
      --loaded;
      for (uint32_t ch = 0; ch < channels; ++ch) {
        high[ch] = low[ch];
        low[ch] = ReadSampleQC(&ReadCache, static_cast<uint32_t>(loaded), ch);
      }
    }
    const double fraction = p - static_cast<double>(i);
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const double y = low[ch] + fraction * (high[ch] - low[ch]);
      WriteSampleQC(&WriteCache, static_cast<uint32_t>(out), ch, ToSample16(y));
    }
    --out;
    if (out < static_cast<int64_t>(start)) break;
    p = origin - static_cast<double>(n) * step;
    if (p < first) break;
  }

  if (result == 0) {
    // The frames whose source would lie before the range repeat its first
    // frame; the walk ended on it, so low holds x[start].
    for (int64_t f = start; f <= out; ++f) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        WriteSampleQC(&WriteCache, static_cast<uint32_t>(f), ch, static_cast<int16_t>(low[ch]));
      }
    }
  }
  // Written frames stay written on a cancel too; the sound's own window is
  // reloaded so that it sees them.
  FlushBufferQC(&WriteCache);
  GetSampleValue16(sound, 0, 0, 1);
  ProgressEnd(&ModuleProgress);
  FreeQC(&ReadCache);
  FreeQC(&WriteCache);
  return result;
}

// Writes the output forwards over the range; the source position runs ahead
// of the output, so every frame read is still the original. The surplus at
// the end is cut.
int32_t Shrink(SoundData* sound, uint32_t start, uint32_t length, bool keepUndo, double step, uint32_t oldRate,
               const char* name) {
  const uint32_t channels = sound->channels;
  ProgressInitEx(nullptr, &ModuleProgress, name, length);
  if (!AllocQC(sound, &ReadCache, 0, start)) {
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }

  const double first = start;
  const double limit = static_cast<double>(start) + static_cast<double>(length) - 2.0;
  uint32_t out = start;
  int64_t loaded = -1;  // frame whose value is in low; high holds the next one
  double low[2] = {0.0, 0.0};
  double high[2] = {0.0, 0.0};
  StepReporter progress(1000);
  double p = first;
  for (int64_t n = 1; p < limit; ++n) {
    const int64_t i = static_cast<int64_t>(p);
    if (!progress.Step(static_cast<uint32_t>(i) - start)) {
      FreeQC(&ReadCache);
      ProgressEnd(&ModuleProgress);
      return 1;
    }
    if (loaded >= 0 && i == loaded + 1) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        low[ch] = high[ch];
        high[ch] = ReadSampleQC(&ReadCache, static_cast<uint32_t>(i + 1), ch);
      }
    } else if (i != loaded) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        low[ch] = ReadSampleQC(&ReadCache, static_cast<uint32_t>(i), ch);
        high[ch] = ReadSampleQC(&ReadCache, static_cast<uint32_t>(i + 1), ch);
      }
    }
    loaded = i;
    const double fraction = p - static_cast<double>(i);
    for (uint32_t ch = 0; ch < channels; ++ch) {
      WriteSample(sound, out, ch, ToSample16(low[ch] + fraction * (high[ch] - low[ch])));
    }
    ++out;
    p = first + static_cast<double>(n) * step;
  }
  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);

  const uint32_t removed = start + length - out;
  const int32_t cut = CutSpace(sound, out, start + length - 1, 2);
  if (cut != 0) {
    FreeQC(&ReadCache);
    if (cut == -20) return -20;
    ReportTempShrinkError(sound);
    return -1;
  }
  if (keepUndo) {
    const UndoRecord record{9, out * channels, removed * channels};
    // A lost record leaves the host an incomplete entry; the cut itself
    // has been made and cannot be taken back here.
    (void)WriteUndoRecord(sound, &record);
    AddRecord(sound, 8, 0, oldRate);
  }
  FillListFix(sound, start, length, removed, static_cast<double>(length - removed) / length);
  FreeQC(&ReadCache);
  return 0;
}

// Sums of c[m] x[m] over m < n in four interleaved parts, which keeps the
// additions of one frame from waiting on each other.
double PlainSum(const double* c, const double* x, uint32_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  uint32_t m = 0;
  for (; m + 4 <= n; m += 4) {
    s0 += c[m] * x[m];
    s1 += c[m + 1] * x[m + 1];
    s2 += c[m + 2] * x[m + 2];
    s3 += c[m + 3] * x[m + 3];
  }
  for (; m < n; ++m) s0 += c[m] * x[m];
  return (s0 + s1) + (s2 + s3);
}

// The same for symmetric coefficients (c[m] = c[n - 1 - m], as every
// linear-phase design is): the two halves share their multiplications.
double FoldedSum(const double* c, const double* x, uint32_t n) {
  const uint32_t half = n / 2;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  uint32_t m = 0;
  for (; m + 4 <= half; m += 4) {
    s0 += c[m] * (x[m] + x[n - 1 - m]);
    s1 += c[m + 1] * (x[m + 1] + x[n - 2 - m]);
    s2 += c[m + 2] * (x[m + 2] + x[n - 3 - m]);
    s3 += c[m + 3] * (x[m + 3] + x[n - 4 - m]);
  }
  for (; m < half; ++m) s0 += c[m] * (x[m] + x[n - 1 - m]);
  if (n % 2 != 0) s1 += c[half] * x[half];
  return (s0 + s1) + (s2 + s3);
}

// The two channels of a stereo frame, added and scaled together.
#if defined(__GNUC__)
typedef double FramePair __attribute__((vector_size(16), aligned(8)));
#else
struct FramePair {
  double v[2];
  double operator[](int i) const { return v[i]; }
  FramePair& operator+=(const FramePair& o) {
    v[0] += o.v[0];
    v[1] += o.v[1];
    return *this;
  }
};
inline FramePair operator+(FramePair a, const FramePair& b) { return a += b; }
inline FramePair operator*(double c, const FramePair& a) { return {{c * a.v[0], c * a.v[1]}}; }
#endif

FramePair PlainPairSum(const double* c, const FramePair* x, uint32_t n) {
  FramePair s0 = {0.0, 0.0}, s1 = {0.0, 0.0}, s2 = {0.0, 0.0}, s3 = {0.0, 0.0};
  uint32_t m = 0;
  for (; m + 4 <= n; m += 4) {
    s0 += c[m] * x[m];
    s1 += c[m + 1] * x[m + 1];
    s2 += c[m + 2] * x[m + 2];
    s3 += c[m + 3] * x[m + 3];
  }
  for (; m < n; ++m) s0 += c[m] * x[m];
  return (s0 + s1) + (s2 + s3);
}

FramePair FoldedPairSum(const double* c, const FramePair* x, uint32_t n) {
  const uint32_t half = n / 2;
  FramePair s0 = {0.0, 0.0}, s1 = {0.0, 0.0}, s2 = {0.0, 0.0}, s3 = {0.0, 0.0};
  uint32_t m = 0;
  for (; m + 4 <= half; m += 4) {
    s0 += c[m] * (x[m] + x[n - 1 - m]);
    s1 += c[m + 1] * (x[m + 1] + x[n - 2 - m]);
    s2 += c[m + 2] * (x[m + 2] + x[n - 3 - m]);
    s3 += c[m + 3] * (x[m + 3] + x[n - 4 - m]);
  }
  for (; m < half; ++m) s0 += c[m] * (x[m] + x[n - 1 - m]);
  if (n % 2 != 0) s1 += c[half] * x[half];
  return (s0 + s1) + (s2 + s3);
}

bool IsSymmetric(const double* c, uint32_t n) {
  for (uint32_t m = 0; m < n / 2; ++m) {
    if (c[m] != c[n - 1 - m]) return false;
  }
  return true;
}

}  // namespace

int32_t ResampleRange(SoundData* sound, const ResampleParams* params, uint32_t start, uint32_t length,
                      const char* name) {
  const uint32_t oldRate = sound->sampleRate;
  const uint32_t newRate = params->newRate;
  if (newRate == oldRate) return 0;

  if (params->rateOnly) {
    if (CreateUndo(name, sound, start, length, 0) == 2) return -21;
    sound->sampleRate = newRate;
    return 0;
  }
  if (newRate == 0 || oldRate == 0) return -1;

  const bool growing = oldRate <= newRate;
  double added = 0.0;
  if (growing) added = std::trunc((static_cast<double>(newRate) / oldRate - 1.0) * length);

  const int32_t undo = CreateUndo(name, sound, start, length, 2);
  if (undo == 2) return -21;
  const bool keepUndo = undo == 0;

  // An empty range has nothing to convert; the rate change is still
  // recorded, so that undo gives the old rate back.
  if (length == 0) {
    if (keepUndo) AddRecord(sound, 8, 0, oldRate);
    FillListFix(sound, start, 0, 0, 1.0);
    return 0;
  }
  // The grown sound must still be addressable in samples.
  const double samples = (static_cast<double>(sound->length) + added) * sound->channels;
  if (samples > 2147483647.0) {
    ReportNoTempSpace(sound);
    return -1;
  }

  if (params->antiAlias && oldRate > newRate) {
    if (AntiAliasFilter(sound, newRate * 0.5, kStopAttenuation, start, length, kAntiAliasCaption) != 0) return -1;
  }

  const double step = static_cast<double>(oldRate) / newRate;
  if (!growing) return Shrink(sound, start, length, keepUndo, step, oldRate, name);

  const int32_t grown = Grow(sound, start, length, static_cast<uint32_t>(added), keepUndo, step, oldRate, name);
  if (grown != 0) return grown;
  if (params->antiAlias && oldRate < newRate) {
    sound->sampleRate = newRate;
    const int32_t filtered = AntiAliasFilter(sound, oldRate / 2, kStopAttenuation, start,
                                             length + static_cast<uint32_t>(added), kAntiAliasCaption);
    sound->sampleRate = oldRate;
    return filtered;
  }
  return 0;
}

int32_t AntiAliasFilter(SoundData* sound, double cutoff, double stopAttenuation, uint32_t start, uint32_t count,
                        const char* caption) {
  const double passEdge = 0.8 * cutoff;
  double stopEdge = 1.1 * cutoff;
  if (stopEdge > sound->sampleRate * 0.5) stopEdge = sound->sampleRate * 0.5;
  if (passEdge > stopEdge) stopEdge = passEdge;

  FirCoefficients filter{};
  const int32_t designed = DesignLowPass(&filter, passEdge, stopEdge, sound->sampleRate, stopAttenuation);
  // Without memory for the design the filter that was asked for cannot be
  // run: that is reported, not passed over. Other failures leave the range
  // unfiltered.
  if (designed == kDesignNoMemory) {
    ShowLowMemory(nullptr, 0);
    return -1;
  }
  if (designed != 0) return 0;
  const int32_t result = ApplyFir(sound, filter.taps, filter.count, start, count, caption);
  FreeFirCoefficients(&filter);
  return result;
}

int32_t ApplyFir(SoundData* sound, const double* coefficients, int32_t taps, uint32_t start, uint32_t count,
                 const char* caption) {
  const uint32_t channels = sound->channels;
  const uint32_t n = static_cast<uint32_t>(taps);
  // The delay lines, kept twice over so that the taps from any head
  // position are contiguous: line[head + m] = x[t - 1 - m]. A stereo sound
  // keeps its two lines side by side, one pair of values per frame.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(double) * 2 * n * channels);
  if (!memory) {
    ShowLowMemory(nullptr, 0);
    return -1;
  }
  auto* lines = static_cast<double*>(GlobalLock(memory));
  const bool symmetric = IsSymmetric(coefficients, n);

  ProgressInitEx(nullptr, &ModuleProgress, caption, count);
  StepReporter progress(1000);
  int32_t result = 0;
  uint32_t head = 0;
  for (uint32_t t = start; t < start + count; ++t) {
    if (!progress.Step(t - start)) {
      result = 1;
      break;
    }
    const uint32_t next = head == 0 ? n - 1 : head - 1;
    if (channels == 2) {
      auto* pairs = reinterpret_cast<FramePair*>(lines);
      const FramePair y =
          symmetric ? FoldedPairSum(coefficients, pairs + head, n) : PlainPairSum(coefficients, pairs + head, n);
      // The right channel first, then the left; x[t] enters the line only
      // after the sum.
      const double right = ReadSample(sound, t, 1);
      WriteSample(sound, t, 1, ToSample16(y[1]));
      const double left = ReadSample(sound, t, 0);
      WriteSample(sound, t, 0, ToSample16(y[0]));
      const FramePair x = {left, right};
      pairs[next] = x;
      pairs[next + n] = x;
    } else {
      const double* history = lines + head;
      const double y = symmetric ? FoldedSum(coefficients, history, n) : PlainSum(coefficients, history, n);
      const double x = ReadSample(sound, t, 0);
      lines[next] = x;
      lines[next + n] = x;
      WriteSample(sound, t, 0, ToSample16(y));
    }
    head = next;
  }
  ProgressEnd(&ModuleProgress);
  GlobalUnlock(memory);
  GlobalFree(memory);
  return result;
}
