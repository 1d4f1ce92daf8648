#include "effects/pitch/resampling_engine.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/pitch/filter_design.h"
#include "frame/host_block.h"
#include "frame/protocol.h"
#include "frame/sample_window.h"
#include "frame/vector_clones.h"
#include "frame/vector_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char* kAntiAliasCaption = "Anti-Alias Filtering";
constexpr double kStopAttenuation = -60.0;
// The FIR pass reports at its first frame and then every interval + 1 frames.
constexpr uint32_t kFirProgressInterval = 1000;

// The windows of one run: growing reads and writes through two of them,
// shrinking reads through the first.
QuickCache ReadCache;
QuickCache WriteCache;

void AddRecord(SoundData* sound, uint32_t kind, uint32_t start, uint32_t count) {
  UndoRecord record{kind, start, count};
  AddUndoOperation(sound, &record, record.start, nullptr);
}

void FillListFix(SoundData* sound, uint32_t start, uint32_t length, uint32_t shift, double ratio) {
  if (sound->flags & SoundData::kFlagNoListFix) return;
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
  // Steps that can follow without a report.
  uint32_t Quiet() const { return count_ >= interval_ ? 0 : interval_ - count_; }
  // Takes k steps without a report; k at most Quiet().
  void Skip(uint32_t k) { count_ += k; }

 private:
  uint32_t interval_;
  uint32_t count_;
};

#if defined(TSY_HAVE_LANES)
// The widest vector of the plain instruction set (SSE2 on x86).
using NativeLanes = Lanes2;
#else
using NativeLanes = double;
#endif

#if defined(__GNUC__)
// The vectors of the conversions, N values each: doubles, their bits, and
// the 32- and 16-bit integers they end as.
template <int N>
struct ConversionLanes;
template <>
struct ConversionLanes<4> {
  using Doubles = Lanes4;
  using Words = Words4;
  using Ints = Ints4;
  using Shorts = Shorts4;
};
template <>
struct ConversionLanes<8> {
  using Doubles = Lanes8;
  using Words = Words8;
  using Ints = Ints8;
  using Shorts = Shorts8;
};
#endif

// The samples as doubles, N at a time where the vector unit allows.
template <int N>
[[gnu::always_inline]] inline void SamplesToDoublesBy(const int16_t* in, uint32_t count, double* out) {
  uint32_t k = 0;
#if defined(__GNUC__)
  using Lanes = ConversionLanes<N>;
  for (; k + N <= count; k += N) {
    typename Lanes::Shorts s;
    std::memcpy(&s, in + k, sizeof s);
    // Through 32-bit integers, which the vector unit converts directly.
    const typename Lanes::Doubles v =
        __builtin_convertvector(__builtin_convertvector(s, typename Lanes::Ints), typename Lanes::Doubles);
    std::memcpy(out + k, &v, sizeof v);
  }
#endif
  for (; k < count; ++k) out[k] = in[k];
}

// ToSample16 of each value, N at a time where the vector unit allows: the
// same steps lane by lane (NaN to 0, the half with the value's sign, the
// limits as a max and a min, truncation toward zero).
template <int N>
[[gnu::always_inline]] inline void DoublesToSamplesBy(const double* in, uint32_t count, int16_t* out) {
  uint32_t k = 0;
#if defined(__GNUC__)
  using Lanes = ConversionLanes<N>;
  using Doubles = typename Lanes::Doubles;
  using Words = typename Lanes::Words;
  const Words sign = Words{} + INT64_MIN;
  const Doubles half = Doubles{} + 0.5;
  const Doubles low = Doubles{} - 32768.0;
  const Doubles high = Doubles{} + 32767.0;
  const Doubles zero = {};
  for (; k + N <= count; k += N) {
    Doubles v;
    std::memcpy(&v, in + k, sizeof v);
    const Doubles signedHalf = reinterpret_cast<Doubles>((reinterpret_cast<Words>(v) & sign) |
                                                         reinterpret_cast<Words>(half));
    Doubles r = v + signedHalf;
    r = r < low ? low : r;
    r = high < r ? high : r;
    r = v != v ? zero : r;
    const typename Lanes::Shorts samples =
        __builtin_convertvector(__builtin_convertvector(r, typename Lanes::Ints), typename Lanes::Shorts);
    std::memcpy(out + k, &samples, sizeof samples);
  }
#endif
  for (; k < count; ++k) out[k] = ToSample16(in[k]);
}

// Eight at a time with AVX-512, four otherwise.
#if TSY_TARGET_VERSIONS
[[gnu::target("avx512f")]] void SamplesToDoubles(const int16_t* in, uint32_t count, double* out) {
  SamplesToDoublesBy<8>(in, count, out);
}

[[gnu::target("avx2")]] void SamplesToDoubles(const int16_t* in, uint32_t count, double* out) {
  SamplesToDoublesBy<4>(in, count, out);
}

[[gnu::target("avx512f")]] void DoublesToSamples(const double* in, uint32_t count, int16_t* out) {
  DoublesToSamplesBy<8>(in, count, out);
}

[[gnu::target("avx2")]] void DoublesToSamples(const double* in, uint32_t count, int16_t* out) {
  DoublesToSamplesBy<4>(in, count, out);
}
#endif

TSY_TARGET_DEFAULT void SamplesToDoubles(const int16_t* in, uint32_t count, double* out) {
  SamplesToDoublesBy<4>(in, count, out);
}

TSY_TARGET_DEFAULT void DoublesToSamples(const double* in, uint32_t count, int16_t* out) {
  DoublesToSamplesBy<4>(in, count, out);
}

// Frames whose every channel a quick cache's window holds: [*low, *high],
// empty when *low > *high.
void HeldFrames(const QuickCache& cache, uint32_t channels, int64_t* low, int64_t* high) {
  *low = 1;
  *high = 0;
  if (cache.buffer == nullptr || cache.first > cache.last) return;
  const int64_t firstSample = cache.first / 2;
  const int64_t lastSample = cache.last / 2;
  *low = (firstSample + channels - 1) / channels;
  *high = (lastSample + 1) / channels - 1;
}

// The forward walk of Shrink: output frame out from source position p =
// start + n step (n counting the output frames), i = trunc(p), y = x[i] +
// (p - i) (x[i + 1] - x[i]) per channel. Where the quick cache holds x[i]
// and x[i + 1] and the sound's window holds frame out, the frames run in
// chunks that end before the next progress report: their values are
// computed as doubles and then stored in place, several at a time. Frames
// outside the windows go through ReadSampleQC and WriteSample, which move
// them. Sets *written to the first frame not written; 1 when the user
// cancelled (the frames before the report that was cancelled are written).
// The interpolated values of count frames at source positions p = first +
// n step, n from n0 on (a negative step walks down): y = x[i] + (p - i)
// (x[i + 1] - x[i]) per channel with i = trunc(p), into out (interleaved).
// Channel ch of frame i is held[i * channels + ch - heldFirst].
template <uint32_t kChannels>
[[gnu::always_inline]] inline void InterpolateFrames(const int16_t* held, int64_t heldFirst, double first, double step,
                                                     int64_t n0, uint32_t count, double* out) {
  for (uint32_t k = 0; k < count; ++k) {
    const double p = first + static_cast<double>(n0 + k) * step;
    const int64_t i = static_cast<int64_t>(p);
    const int16_t* x = held + (i * kChannels - heldFirst);
    const double fraction = p - static_cast<double>(i);
#if defined(__SSE2__)
    if constexpr (kChannels == 2) {
      // Both frames' four samples in one load, widened to 32 bits (each
      // sample beside itself, shifted down with its sign), the pairs
      // converted to doubles.
      const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x));
      const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16);
      const __m128d low = _mm_cvtepi32_pd(wide);
      const __m128d high = _mm_cvtepi32_pd(_mm_unpackhi_epi64(wide, wide));
      const __m128d y = _mm_add_pd(low, _mm_mul_pd(_mm_set1_pd(fraction), _mm_sub_pd(high, low)));
      _mm_storeu_pd(out + 2 * k, y);
      continue;
    }
#endif
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
      const double low = x[ch];
      const double high = x[kChannels + ch];
      out[k * kChannels + ch] = low + fraction * (high - low);
    }
  }
}

TSY_VECTOR_CLONES void MonoInterpolate(const int16_t* held, int64_t heldFirst, double first, double step, int64_t n0,
                                       uint32_t count, double* out) {
  InterpolateFrames<1>(held, heldFirst, first, step, n0, count, out);
}

TSY_VECTOR_CLONES void StereoInterpolate(const int16_t* held, int64_t heldFirst, double first, double step, int64_t n0,
                                         uint32_t count, double* out) {
  InterpolateFrames<2>(held, heldFirst, first, step, n0, count, out);
}

void Interpolate(uint32_t channels, const int16_t* held, int64_t heldFirst, double first, double step, int64_t n0,
                 uint32_t count, double* out) {
  if (channels == 2) {
    StereoInterpolate(held, heldFirst, first, step, n0, count, out);
  } else {
    MonoInterpolate(held, heldFirst, first, step, n0, count, out);
  }
}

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
    if (inserted == kResultCancelled) return kResultCancelled;
    if (inserted != 0) {
      ReportNoTempSpace(sound);
      return kResultFailed;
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
    return kResultFailed;
  }
  if (!AllocQC(sound, &WriteCache, 1, end + added - 1)) {
    FreeQC(&ReadCache);
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return kResultFailed;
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

  // Output frame j (j = n - 1) comes from p = origin - j step. Where both
  // windows hold what a chunk of frames reads and writes, the chunk (ending
  // before the next progress report) is computed as doubles, as origin +
  // j (-step), which is the same number, and stored in place; the frames
  // the walk reads on the way stay the state for the next frame.
  constexpr uint32_t kChunk = 256;
  double values[kChunk * 2];
  int16_t samples[kChunk * 2];
  StepReporter progress(2000);
  int32_t result = 0;
  double p = origin;
  for (int64_t n = 1;; ++n) {
    const int64_t i = static_cast<int64_t>(p);
    int64_t readLow = 0;
    int64_t readHigh = 0;
    int64_t writeLow = 0;
    int64_t writeHigh = 0;
    HeldFrames(ReadCache, channels, &readLow, &readHigh);
    HeldFrames(WriteCache, channels, &writeLow, &writeHigh);
    // Positions at or above bound read frames the read window holds.
    const double bound = std::max(first, static_cast<double>(readLow));
    if (i + 2 <= static_cast<int64_t>(end) && i + 1 <= readHigh && loaded - 1 <= readHigh && p >= bound &&
        out <= writeHigh && out >= writeLow) {
      if (!progress.Step(length - static_cast<uint32_t>(i) + start)) {
        result = 1;
        break;
      }
      const uint32_t most = static_cast<uint32_t>(
          std::min<int64_t>({kChunk, out - writeLow + 1, out - static_cast<int64_t>(start) + 1, progress.Quiet() + 1}));
      uint32_t k = 1;
      uint32_t beyond = most + 1;  // the first count known to fall below bound
      while (beyond - k > 1) {
        const uint32_t mid = k + (beyond - k) / 2;
        if (origin - static_cast<double>(n + mid - 2) * step >= bound) {
          k = mid;
        } else {
          beyond = mid;
        }
      }
      const int64_t readFirst = ReadCache.first / 2;
      Interpolate(channels, ReadCache.buffer, readFirst, origin, -step, n - 1, k, values);
      DoublesToSamples(values, k * channels, samples);
      // Frame j of the chunk goes to out - j.
      int16_t* target = WriteCache.buffer + (out * channels - WriteCache.first / 2);
      for (uint32_t j = 0; j < k; ++j) {
        for (uint32_t ch = 0; ch < channels; ++ch)
          target[ch - static_cast<ptrdiff_t>(j * channels)] = samples[j * channels + ch];
      }
      WriteCache.dirty = 1;
      progress.Skip(k - 1);
      n += k - 1;
      loaded = static_cast<int64_t>(origin - static_cast<double>(n - 1) * step);
      for (uint32_t ch = 0; ch < channels; ++ch) {
        low[ch] = ReadCache.buffer[loaded * channels + ch - readFirst];
        high[ch] = ReadCache.buffer[(loaded + 1) * channels + ch - readFirst];
      }
      out -= k;
    } else {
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
    }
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

template <uint32_t kChannels>
int32_t ShrinkSteps(SoundData* sound, uint32_t start, uint32_t length, double step, uint32_t* written) {
  constexpr uint32_t kChunk = 256;
  double values[kChunk * kChannels];
  const double first = start;
  const double limit = static_cast<double>(start) + static_cast<double>(length) - 2.0;
  uint32_t out = start;
  StepReporter progress(1000);
  double p = first;
  int64_t n = 1;
  while (p < limit) {
    int64_t heldLow = 0;
    int64_t heldHigh = 0;
    HeldFrames(ReadCache, kChannels, &heldLow, &heldHigh);
    // Positions below bound have x[i + 1] in the cache (i + 1 <= heldHigh)
    // and lie inside the range's walk; the walk only moves up, so heldLow
    // is checked once.
    const double bound = std::min(limit, static_cast<double>(heldHigh));
    int16_t* target = nullptr;
    int16_t* lastChannel = nullptr;
    const uint32_t run = std::min(WindowRun(sound, out, 0, 0xFFFFFFFFu - out, &target),
                                  WindowRun(sound, out, kChannels - 1, 0xFFFFFFFFu - out, &lastChannel));
    uint32_t done = 0;
    if (static_cast<int64_t>(p) >= heldLow) {
      const int16_t* const held = ReadCache.buffer;
      const int64_t heldFirst = ReadCache.first / 2;
      while (done < run && p < bound) {
        if (!progress.Step(static_cast<uint32_t>(static_cast<int64_t>(p)) - start)) {
          if (done > 0) sound->cacheDirty = 1;
          *written = out + done;
          return 1;
        }
        // This frame and those before the next report, in one chunk: the
        // frames whose position lies below bound (the positions only grow).
        const uint32_t most = std::min({kChunk, run - done, progress.Quiet() + 1});
        uint32_t k = 1;
        uint32_t beyond = most + 1;  // the first count known to reach bound
        while (beyond - k > 1) {
          const uint32_t mid = k + (beyond - k) / 2;
          if (first + static_cast<double>(n + mid - 2) * step < bound) {
            k = mid;
          } else {
            beyond = mid;
          }
        }
        Interpolate(kChannels, held, heldFirst, first, step, n - 1, k, values);
        n += k;
        p = first + static_cast<double>(n - 1) * step;
        progress.Skip(k - 1);
        DoublesToSamples(values, k * kChannels, target + done * kChannels);
        done += k;
      }
    }
    if (done > 0) {
      sound->cacheDirty = 1;
      out += done;
      continue;
    }
    // One frame through the host, which moves the windows.
    const int64_t i = static_cast<int64_t>(p);
    if (!progress.Step(static_cast<uint32_t>(i) - start)) {
      *written = out;
      return 1;
    }
    const double fraction = p - static_cast<double>(i);
    for (uint32_t ch = 0; ch < kChannels; ++ch) {
      const double low = ReadSampleQC(&ReadCache, static_cast<uint32_t>(i), ch);
      const double high = ReadSampleQC(&ReadCache, static_cast<uint32_t>(i + 1), ch);
      WriteSample(sound, out, ch, ToSample16(low + fraction * (high - low)));
    }
    ++out;
    p = first + static_cast<double>(n) * step;
    ++n;
  }
  *written = out;
  return 0;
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
    return kResultFailed;
  }
  uint32_t out = start;
  const int32_t walked = channels == 2 ? ShrinkSteps<2>(sound, start, length, step, &out)
                                       : ShrinkSteps<1>(sound, start, length, step, &out);
  if (walked != 0) {
    FreeQC(&ReadCache);
    ProgressEnd(&ModuleProgress);
    return 1;
  }
  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);

  const uint32_t removed = start + length - out;
  const int32_t cut = CutSpace(sound, out, start + length - 1, 2);
  if (cut != 0) {
    FreeQC(&ReadCache);
    if (cut == kResultCancelled) return kResultCancelled;
    ReportTempShrinkError(sound);
    return kResultFailed;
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

// The FIR sums, computed for several output frames at once: one vector
// lane per channel and frame, each lane doing exactly the operations of a
// single frame's sum, so the result does not depend on how many frames run
// side by side. h[m] = x[t - 1 - m] of lane 0 lies at top - m * channels;
// the next frames' values follow it in memory.
//
// The sum of c[m] h[m] over m < n is kept in four interleaved parts, which
// keeps the additions of one frame from waiting on each other; for
// symmetric coefficients (c[m] = c[n - 1 - m], as every linear-phase design
// is) the two halves share their multiplications.
// These helpers take and answer wide vectors by value; they are always
// built into their caller, so no call between the clones ever passes one
// and the calling-convention note does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <typename V>
[[gnu::always_inline]] inline V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof(V));
  return v;
}

template <typename V>
[[gnu::always_inline]] inline void PlainLanes(const double* c, const double* top, uint32_t n, ptrdiff_t channels,
                                              double* out) {
  V s0 = {}, s1 = {}, s2 = {}, s3 = {};
  const double* h = top;  // h[m], walking down
  const double* const end = c + n;
  for (; c + 4 <= end; c += 4, h -= 4 * channels) {
    s0 += c[0] * Load<V>(h);
    s1 += c[1] * Load<V>(h - channels);
    s2 += c[2] * Load<V>(h - 2 * channels);
    s3 += c[3] * Load<V>(h - 3 * channels);
  }
  for (; c < end; ++c, h -= channels) s0 += c[0] * Load<V>(h);
  const V sum = (s0 + s1) + (s2 + s3);
  std::memcpy(out, &sum, sizeof(V));
}

template <typename V>
[[gnu::always_inline]] inline void FoldedLanes(const double* c, const double* top, uint32_t n, ptrdiff_t channels,
                                               double* out) {
  const uint32_t half = n / 2;
  const double* up = top;                         // h[m], walking down
  const double* down = top - (n - 1) * channels;  // h[n - 1 - m], walking up
  V s0 = {}, s1 = {}, s2 = {}, s3 = {};
  const double* const mid = c + half;
  for (; c + 4 <= mid; c += 4, up -= 4 * channels, down += 4 * channels) {
    s0 += c[0] * (Load<V>(up) + Load<V>(down));
    s1 += c[1] * (Load<V>(up - channels) + Load<V>(down + channels));
    s2 += c[2] * (Load<V>(up - 2 * channels) + Load<V>(down + 2 * channels));
    s3 += c[3] * (Load<V>(up - 3 * channels) + Load<V>(down + 3 * channels));
  }
  for (; c < mid; ++c, up -= channels, down += channels) s0 += c[0] * (Load<V>(up) + Load<V>(down));
  if (n % 2 != 0) s1 += c[0] * Load<V>(up);  // c and up now at the middle term
  const V sum = (s0 + s1) + (s2 + s3);
  std::memcpy(out, &sum, sizeof(V));
}

// FoldedLanes for two vectors at once, the second `width` values after the
// first: each coefficient is loaded once for both, and where the two
// vectors' inputs overlap (the second vector's h[m] is the first's h[m -
// width / channels], which the same four terms of the other may load) the
// compiler loads them once as well.
template <typename V>
[[gnu::always_inline]] inline void FoldedPair(const double* c, const double* top, uint32_t n, ptrdiff_t channels,
                                              ptrdiff_t width, double* out) {
  const uint32_t half = n / 2;
  const double* up = top;
  const double* down = top - (n - 1) * channels;
  V a0 = {}, a1 = {}, a2 = {}, a3 = {};
  V b0 = {}, b1 = {}, b2 = {}, b3 = {};
  const double* const mid = c + half;
  for (; c + 4 <= mid; c += 4, up -= 4 * channels, down += 4 * channels) {
    a0 += c[0] * (Load<V>(up) + Load<V>(down));
    b0 += c[0] * (Load<V>(up + width) + Load<V>(down + width));
    a1 += c[1] * (Load<V>(up - channels) + Load<V>(down + channels));
    b1 += c[1] * (Load<V>(up - channels + width) + Load<V>(down + channels + width));
    a2 += c[2] * (Load<V>(up - 2 * channels) + Load<V>(down + 2 * channels));
    b2 += c[2] * (Load<V>(up - 2 * channels + width) + Load<V>(down + 2 * channels + width));
    a3 += c[3] * (Load<V>(up - 3 * channels) + Load<V>(down + 3 * channels));
    b3 += c[3] * (Load<V>(up - 3 * channels + width) + Load<V>(down + 3 * channels + width));
  }
  for (; c < mid; ++c, up -= channels, down += channels) {
    a0 += c[0] * (Load<V>(up) + Load<V>(down));
    b0 += c[0] * (Load<V>(up + width) + Load<V>(down + width));
  }
  if (n % 2 != 0) {
    a1 += c[0] * Load<V>(up);
    b1 += c[0] * Load<V>(up + width);
  }
  const V first = (a0 + a1) + (a2 + a3);
  const V second = (b0 + b1) + (b2 + b3);
  std::memcpy(out, &first, sizeof(V));
  std::memcpy(out + width, &second, sizeof(V));
}

template <typename V>
[[gnu::always_inline]] inline void SumLanes(bool symmetric, const double* c, const double* top, uint32_t n,
                                            ptrdiff_t channels, double* out) {
  if (symmetric) {
    FoldedLanes<V>(c, top, n, channels, out);
  } else {
    PlainLanes<V>(c, top, n, channels, out);
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Outputs of count frames into out (interleaved doubles); line holds the
// n frames before the first of them and the count frames themselves,
// oldest first. V is the widest vector the instruction set holds in one
// register (one lane a value); symmetric coefficients run two of them at
// a time, the rest and the tail run narrower.
template <uint32_t kChannels, typename V>
[[gnu::always_inline]] inline void FirFrames(const double* c, uint32_t n, bool symmetric, const double* line,
                                             uint32_t count, double* out) {
  const uint32_t values = count * kChannels;
  const double* const top = line + (n - 1) * kChannels;
  uint32_t v = 0;
  constexpr uint32_t kLanes = sizeof(V) / sizeof(double);
  if (symmetric) {
    for (; v + 2 * kLanes <= values; v += 2 * kLanes) FoldedPair<V>(c, top + v, n, kChannels, kLanes, out + v);
  }
  for (; v + kLanes <= values; v += kLanes) SumLanes<V>(symmetric, c, top + v, n, kChannels, out + v);
#if defined(__GNUC__)
  if constexpr (kLanes > 4) {
    for (; v + 4 <= values; v += 4) SumLanes<Lanes4>(symmetric, c, top + v, n, kChannels, out + v);
  }
  if constexpr (kLanes > 2) {
    for (; v + 2 <= values; v += 2) SumLanes<Lanes2>(symmetric, c, top + v, n, kChannels, out + v);
  }
#endif
  for (; v < values; ++v) SumLanes<double>(symmetric, c, top + v, n, kChannels, out + v);
}

template <typename V>
[[gnu::always_inline]] inline void FirFramesOf(const double* c, uint32_t n, bool symmetric, uint32_t channels,
                                               const double* line, uint32_t count, double* out) {
  if (channels == 2) {
    FirFrames<2, V>(c, n, symmetric, line, count, out);
  } else {
    FirFrames<1, V>(c, n, symmetric, line, count, out);
  }
}

// One build of the FIR frames per instruction set, the vector width chosen
// for each: 512-bit registers with AVX-512, 256-bit with AVX2, 128-bit with
// SSE2 (wider vectors there would be split and spilled).
#if TSY_TARGET_VERSIONS
[[gnu::target("avx512f")]] void FilterFrames(const double* c, uint32_t n, bool symmetric, uint32_t channels,
                                             const double* line, uint32_t count, double* out) {
  FirFramesOf<Lanes8>(c, n, symmetric, channels, line, count, out);
}

[[gnu::target("avx2")]] void FilterFrames(const double* c, uint32_t n, bool symmetric, uint32_t channels,
                                          const double* line, uint32_t count, double* out) {
  FirFramesOf<Lanes4>(c, n, symmetric, channels, line, count, out);
}
#endif

TSY_TARGET_DEFAULT void FilterFrames(const double* c, uint32_t n, bool symmetric, uint32_t channels, const double* line,
                                     uint32_t count, double* out) {
  FirFramesOf<NativeLanes>(c, n, symmetric, channels, line, count, out);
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
    // Undo kind 0: the whole sound, with its rate.
    if (MakeUndoStep(name, sound, start, length, 0) == UndoStep::kCancelled) return kResultUndoCancelled;
    sound->sampleRate = newRate;
    return 0;
  }
  if (newRate == 0 || oldRate == 0) return kResultFailed;

  const bool growing = oldRate <= newRate;
  double added = 0.0;
  if (growing) added = std::trunc((static_cast<double>(newRate) / oldRate - 1.0) * length);

  const UndoStep undo = MakeUndoStep(name, sound, start, length);
  if (undo == UndoStep::kCancelled) return kResultUndoCancelled;
  const bool keepUndo = undo == UndoStep::kSaved;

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
    return kResultFailed;
  }

  if (params->antiAlias && oldRate > newRate) {
    if (AntiAliasFilter(sound, newRate * 0.5, kStopAttenuation, start, length, kAntiAliasCaption) != 0)
      return kResultFailed;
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
    return kResultFailed;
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
  // The frames run in blocks of one progress step: the delay line (the n
  // frames before the block, zero before start) and the block's input
  // frames lie in one line, oldest first, as doubles; the outputs go to a
  // second buffer. A run of the block that the sound's window holds is read
  // and written in place; a frame outside it goes through ReadSample and
  // WriteSample, right channel first, and so moves the window.
  constexpr uint32_t kBlock = kFirProgressInterval + 1;
  const HostBlock memory = HostBlock::Allocate(sizeof(double) * (n + 2 * kBlock) * channels);
  if (!memory) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  auto* line = memory.as<double>();
  double* out = line + (n + kBlock) * channels;
  double* input = line + n * channels;  // the block's first frame
  const bool symmetric = IsSymmetric(coefficients, n);
  const uint32_t end = start + count;

  ProgressInitEx(nullptr, &ModuleProgress, caption, count);
  int32_t result = 0;
  for (uint32_t first = start; first < end; first += kBlock) {
    // Reported at the block's first frame, as the frame loop reports at
    // every 1001st frame.
    if (ProgressUpdateEx(&ModuleProgress, 0, first - start, 1) == 0) {
      result = 1;
      break;
    }
    const uint32_t frames = std::min(kBlock, end - first);
    for (uint32_t i = 0; i < frames;) {
      const uint32_t t = first + i;
      int16_t* left = nullptr;
      int16_t* last = nullptr;
      const uint32_t run =
          std::min(WindowRun(sound, t, 0, frames - i, &left), WindowRun(sound, t, channels - 1, frames - i, &last));
      if (run == 0) {
        double* x = input + i * channels;
        FilterFrames(coefficients, n, symmetric, channels, x - n * channels, 1, out);
        for (uint32_t ch = channels; ch-- > 0;) {
          x[ch] = ReadSample(sound, t, ch);
          WriteSample(sound, t, ch, ToSample16(out[ch]));
        }
        ++i;
        continue;
      }
      double* x = input + i * channels;
      const uint32_t values = run * channels;
      SamplesToDoubles(left, values, x);
      FilterFrames(coefficients, n, symmetric, channels, x - n * channels, run, out);
      DoublesToSamples(out, values, left);
      sound->cacheDirty = 1;
      i += run;
    }
    // The block's last n frames are the next block's delay line.
    std::memmove(line, line + frames * channels, sizeof(double) * n * channels);
  }
  ProgressEnd(&ModuleProgress);
  return result;
}
