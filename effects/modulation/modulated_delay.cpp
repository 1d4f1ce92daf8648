// The modulated delay line, once per voice over the range:
//
//   x --(*gIn, voice 0)--+---------------------------(*gDry or 1)--+--> out
//                        |                                         |
//                        +--> (+) --> ring[W] ... ring[p] --> LP --(*wet)
//                              ^                               |
//                              +------------(*fb)--------------+
//
//   p = B + S * sin(2 pi i / P)   read point, linear interpolation
//   LP: y = b * d + a * yPrev      a = e^(-2 pi fc / sampleRate), b = 1 - a
//
// B and W both step back one entry per frame, so what is written now is
// read again B frames (plus the sweep) later. Delay D and sweep depth S are
// whole frames; the sweep period P is in frames. Gains are linear ratios of
// the levels in tenths of a dB (0 dB = 1.0, -Inf. = 0). Each voice runs on
// the output of the one before; in stereo both channels share the ring.
#include "effects/modulation/modulated_delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "effects/modulation/one_period_sine.h"
#include "frame/dsp.h"
#include "frame/host/tsykrn32.h"
#include "frame/host_block.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "frame/selection.h"
#include "frame/vector_clones.h"
#include "frame/vector_lanes.h"

namespace {

constexpr int32_t kRing = kModulatedDelayRingSize;
constexpr int32_t kLevelFloor = -800;
// Shorter blocks go frame by frame.
constexpr uint32_t kMinBlockFrames = 8;

double LevelGain(int32_t level) { return TsGetPercentFromdB(level, 3, 1, kLevelFloor) * 1e-5; }

// The read point brought into 0 <= p < ring size.
inline double WrapRingPosition(double p) {
  if (p >= 0.0 && p < kRing) return p;
  p = std::fmod(p, static_cast<double>(kRing));
  if (p < 0.0) p += kRing;
  // A tiny negative remainder can round up to the ring size itself.
  if (p >= kRing) p -= kRing;
  return p;
}

// Progress of the whole call: tested before it is incremented; every 5001
// frames the running total grows by 5000 and is reported. The counter starts
// high, so the first frame reports at once.
class DelayProgress {
 public:
  bool Step() {
    if (!Report()) return false;
    ++count_;
    return true;
  }

  // Reports when the next frame is due to; false when the user cancelled.
  bool Report() {
    if (count_ > 5000) {
      count_ = 0;
      total_ += 5000;
      if (ProgressUpdateEx(&ModuleProgress, 0, total_, 1) == 0) return false;
    }
    return true;
  }
  // After Report: the frames that can be taken before the next report.
  uint32_t Room() const { return 5001 - count_; }
  void Take(uint32_t frames) { count_ += frames; }

 private:
  uint32_t count_ = 10000;
  uint32_t total_ = 0;
};

// Settings shared by every voice of one call.
struct DelaySetup {
  double gDry;
  double gIn;
  double feedback;
  double a;  // low-pass: y = d * b + yPrev * a
  double b;
  int32_t delayFrames;  // D
  int32_t sweepDepth;   // S
  double periodFactor;  // q: sweep period in seconds per delay factor
  double leftWet[3];    // voice table factors times w0
  double rightWet[3];
};

// The state of one voice as it walks the range.
struct VoiceState {
  int32_t* ring;
  int32_t base;    // B
  int32_t write;   // W
  int32_t sweep;   // i
  int32_t period;  // P
  double yPrev;
};

// The sweep's offset S sin(i x 2 pi / P) of the read point: computed frame
// by frame, taken from a table of one period filled with the very same
// values, or none at all when S is 0.
struct ComputedSweep {
  ComputedSine sine;
  int32_t depth;
  double Offset(int32_t i) const { return sine.Sin(static_cast<uint32_t>(i)) * depth; }
};
struct TabledSweep {
  const double* offsets;
  double Offset(int32_t i) const { return offsets[i]; }
  // The offsets from i on, in a row: the table itself.
  const double* Row(int32_t i) const { return offsets + i; }
};
struct NoSweep {
  double Offset(int32_t) const { return 0.0; }
};

// Delayed value at the swept read point, through the low-pass; values of
// magnitude below 1 are flushed to 0. Advances B and i. Without the
// low-pass (a = 0, b = 1) the filter gives d itself.
template <bool kLowPass, typename Sweep>
inline double ReadDelayed(VoiceState& v, const DelaySetup& s, const Sweep& sweep) {
  const double p = WrapRingPosition(sweep.Offset(v.sweep) + v.base);
  const auto k = static_cast<int32_t>(p);
  const int32_t k1 = k + 1 == kRing ? 0 : k + 1;
  const double d = v.ring[k] + (v.ring[k1] - v.ring[k]) * (p - k);
  double y = d;
  if constexpr (kLowPass) y = d * s.b + v.yPrev * s.a;
  if (y > -1.0 && y < 1.0) y = 0.0;
  if constexpr (kLowPass) v.yPrev = y;
  if (--v.base < 0) v.base = kRing - 1;
  if (++v.sweep >= v.period) v.sweep = 0;
  return y;
}

inline void WriteRing(VoiceState& v, int32_t value) {
  v.ring[v.write] = value;
  if (--v.write < 0) v.write = kRing - 1;
}

// What one voice needs besides its state.
struct VoiceRun {
  uint32_t first;
  uint32_t frames;
  uint32_t channel;  // one channel: the one processed
  bool both;
  bool firstVoice;
  bool inputGain;  // voice 0 with an input gain other than 1 (x 1.0 changes nothing)
  double wet;      // w: the running wet gain
  double left;     // stereo wet factors of the voice, times w0
  double right;
};

// A frame's samples where the sample window holds them, read and written in
// place: the fast path of ReadSample and WriteSample taken once for a run
// of frames instead of once a sample.
struct WindowFrame {
  int16_t* samples;
  int32_t Get(uint32_t channel) const { return samples[channel]; }
  void Set(uint32_t channel, int32_t value) const { samples[channel] = static_cast<int16_t>(value); }
};

// A frame outside the window: through the host, which moves the window.
struct HostFrame {
  SoundData* sound;
  uint32_t frame;
  int32_t Get(uint32_t channel) const { return ReadSample(sound, frame, channel); }
  void Set(uint32_t channel, int32_t value) const { WriteSample(sound, frame, channel, static_cast<int16_t>(value)); }
};

// Frames from frame on, at most limit, whose every sample lies in the
// sample window; 0 when the frame's first sample is outside it.
inline uint32_t FramesInWindow(const SoundData* sound, uint32_t frame, uint32_t limit) {
  const uint32_t channels = sound->channels;
  const uint32_t position = frame * channels * 2;
  if (sound->cacheData == nullptr || position < sound->cacheFirst || position > sound->cacheLast) return 0;
  // The last frame whose last sample is at or before cacheLast.
  const uint32_t lastSample = sound->cacheLast / 2;
  if (lastSample + 1 < channels) return 0;
  const uint32_t lastFrame = (lastSample + 1 - channels) / channels;
  if (lastFrame < frame) return 0;
  const uint32_t frames = lastFrame - frame + 1;
  return frames < limit ? frames : limit;
}

// One frame of a voice: input, delayed value, output and feedback.
template <bool kLowPass, typename Sweep, typename Frame>
inline void VoiceFrame(const DelaySetup& setup, const VoiceRun& run, VoiceState& state, const Sweep& sweep,
                       const Frame& frame) {
  if (!run.both) {
    int32_t x = frame.Get(run.channel);
    if (run.inputGain) x = static_cast<int32_t>(x * setup.gIn);
    const double y = ReadDelayed<kLowPass>(state, setup, sweep);
    const double out = run.firstVoice ? x * setup.gDry + run.wet * y : run.wet * y + x;
    frame.Set(run.channel, dsp::TruncateToSample(out));
    WriteRing(state, dsp::TruncateToSample(y * setup.feedback + x));
    return;
  }
  int32_t l = frame.Get(0);
  int32_t r = frame.Get(1);
  if (run.inputGain) {
    l = static_cast<int32_t>(l * setup.gIn);
    r = static_cast<int32_t>(r * setup.gIn);
  }
  const double y = ReadDelayed<kLowPass>(state, setup, sweep);
  double outL;
  double outR;
  if (run.firstVoice) {
    // The stereo factors already carry w0, so the wet gain enters twice.
    outL = run.left * run.wet * y + l * setup.gDry;
    outR = run.right * run.wet * y + r * setup.gDry;
  } else {
    outL = run.left * y + l;
    outR = run.right * y + r;
  }
  frame.Set(0, dsp::TruncateToSample(outL));
  frame.Set(1, dsp::TruncateToSample(outR));
  WriteRing(state, dsp::ClampToSample(static_cast<int32_t>(y * setup.feedback) + (l + r) / 2));
}

// Frames of a block: the line's values worked out a block at a time.
constexpr uint32_t kBlockFrames = 512;

// A block whose frames read only ring entries written before it: the
// voice's reads then come first and its writes after, with the values of
// a frame-by-frame walk. Entry k read at frame m was written at frame m -
// ((k - W) mod ring size), W the frame's write index; k - W lies within the
// sweep of the voice's delay, so a block shorter than the shortest of
// those distances qualifies. 0 when there is no such block: a delay no
// longer than its sweep, a read point that can wrap past the ring's end.
uint32_t IndependentFrames(const VoiceState& v, const DelaySetup& s) {
  if (v.base >= kRing || s.sweepDepth < 0 || s.sweepDepth >= kRing / 2) return 0;
  int32_t delay = (v.base - v.write) % kRing;
  if (delay < 0) delay += kRing;
  // k = floor(p) lies within S + 1 of the delay, k + 1 within S + 2.
  const int32_t nearest = delay - s.sweepDepth - 2;
  const int32_t farthest = delay + s.sweepDepth + 2;
  if (nearest < 1 || farthest >= kRing) return 0;
  return static_cast<uint32_t>(nearest);
}

#if defined(__GNUC__)
// Four integers as doubles, lane by lane: GCC turns this into one
// conversion, where __builtin_convertvector takes the halves apart.
#define TSY_LANES(v) (Lanes4{double((v)[0]), double((v)[1]), double((v)[2]), double((v)[3])})
#endif

// One frame of DelayedValues.
inline double DelayedValue(const int32_t* ring, int32_t b, double offset) {
  const double p = offset + b;
  double q = p < 0.0 ? p + kRing : (p >= kRing ? p - kRing : p);
  if (q >= kRing) q -= kRing;
  const auto k = static_cast<int32_t>(q);
  const int32_t k1 = k + 1 == kRing ? 0 : k + 1;
  return ring[k] + (ring[k1] - ring[k]) * (q - k);
}

// The delayed values of n frames, before the low-pass and the flush,
// reading the ring at base - j + offset(j): the read point wrapped as
// WrapRingPosition wraps it (|offset| below half the ring, 0 <= base <
// ring size), then interpolated.
void DelayedValues(const int32_t* ring, int32_t base, const double* offsets, uint32_t n, double* values) {
  for (uint32_t j = 0; j < n; ++j) {
    int32_t b = base - static_cast<int32_t>(j);
    if (b < 0) b += kRing;
    values[j] = DelayedValue(ring, b, offsets[j]);
  }
}

// y = d b + yPrev a over the block; values of magnitude below 1 flushed
// to 0.
inline double LowPassed(double d, const DelaySetup& s, double& previous) {
  double y = d * s.b + previous * s.a;
  if (y > -1.0 && y < 1.0) y = 0.0;
  previous = y;
  return y;
}

void LowPassDelayed(double* values, uint32_t n, const DelaySetup& s, double& yPrev) {
  double previous = yPrev;
  for (uint32_t j = 0; j < n; ++j) values[j] = LowPassed(values[j], s, previous);
  yPrev = previous;
}

// The same flush without the low-pass.
void FlushDelayed(double* values, uint32_t n) {
  for (uint32_t j = 0; j < n; ++j) {
    const double y = values[j];
    values[j] = y > -1.0 && y < 1.0 ? 0.0 : y;
  }
}

// The gains of one voice's mix.
struct MixGains {
  double gIn;
  double gDry;  // the dry gain of the first voice; 1 after it
  double feedback;
  double wet;   // one channel
  double left;  // both channels: left x wet on the first voice, left after it
  double right;
  bool inputGain;
  bool firstVoice;
};

// One frame of both channels: the mix in place, the value fed back.
inline int32_t MixStereoFrame(int16_t* frame, double y, const MixGains& g) {
  int32_t l = frame[0];
  int32_t r = frame[1];
  if (g.inputGain) {
    l = static_cast<int32_t>(l * g.gIn);
    r = static_cast<int32_t>(r * g.gIn);
  }
  const double outL = g.firstVoice ? g.left * y + l * g.gDry : g.left * y + l;
  const double outR = g.firstVoice ? g.right * y + r * g.gDry : g.right * y + r;
  frame[0] = dsp::TruncateToSample(outL);
  frame[1] = dsp::TruncateToSample(outR);
  return dsp::ClampToSample(static_cast<int32_t>(y * g.feedback) + (l + r) / 2);
}

// Both channels of n frames (stride samples apart) mixed in place, the
// values fed back in frame order.
void MixStereo(int16_t* samples, uint32_t stride, const double* delayed, uint32_t n, const MixGains& g, int32_t* fed) {
  for (uint32_t j = 0; j < n; ++j) fed[j] = MixStereoFrame(samples + static_cast<size_t>(j) * stride, delayed[j], g);
}

// Both channels of n frames of a stereo sound (interleaved pairs) in one
// pass: read point, interpolation, low-pass (with lowPass; yPrev carries
// its state) or flush, mix and feedback, four frames at a time where the
// vector unit allows. The reads precede the block's writes
// (IndependentFrames), so the values fed back go into the ring as the pass
// goes: entries write down to write - n + 1, which must not wrap. depth is
// S, the largest offset.
template <bool kLowPass>
[[gnu::always_inline]] inline void StereoPassBody(int16_t* samples, const double* offsets, int32_t depth, int32_t* ring,
                                                  int32_t base, int32_t write, uint32_t n, const MixGains& gains,
                                                  const DelaySetup& lowPass, double& yPrev) {
  // Copies: the samples written could otherwise be the gains, for all the
  // compiler knows.
  const MixGains g = gains;
  const DelaySetup filter = lowPass;
  uint32_t j = 0;
  double previous = yPrev;
  // (The vector form reads a frame's two samples as one little-endian word.)
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const Ints4 ring4 = {kRing, kRing, kRing, kRing};
  const Lanes4 ringLanes = {kRing, kRing, kRing, kRing};
  const Ints4 zero4 = {0, 0, 0, 0};
  const Ints4 one4 = {1, 1, 1, 1};
  const Ints4 two4 = {2, 2, 2, 2};
  const Lanes4 zero = {0.0, 0.0, 0.0, 0.0};
  const Ints4 lowHalf = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const Ints4 lowInt = {-32768, -32768, -32768, -32768};
  const Ints4 highInt = {32767, 32767, 32767, 32767};
  const Ints4 steps = {0, 1, 2, 3};
  for (; j + 4 <= n; j += 4) {
    // The delayed value, as DelayedValues and FlushDelayed work it out.
    const int32_t first = base - static_cast<int32_t>(j);
    const Ints4 b = first - steps;
    Lanes4 offset;
    std::memcpy(&offset, offsets + j, sizeof offset);
    Lanes4 q;
    // Away from the ring's ends no read point wraps: p is the position,
    // and entry k + 1 follows entry k.
    const bool inside = first - 3 - depth >= 0 && first + depth <= kRing - 2;
    if (inside) {
      q = offset + TSY_LANES(b);
    } else {
      const Ints4 wrapped = b < zero4 ? b + ring4 : b;
      const Lanes4 p = offset + TSY_LANES(wrapped);
      q = p < 0.0 ? p + ringLanes : (p >= ringLanes ? p - ringLanes : p);
      q = q >= ringLanes ? q - ringLanes : q;
    }
    const Ints4 k = __builtin_convertvector(q, Ints4);
    // The read point moves down about one entry a frame: mostly the four
    // frames read entries k0 down to k0 - 3 and their next ones, two loads.
    const Ints4 apart = k - (k[0] - steps);
    uint64_t words[2];
    std::memcpy(words, &apart, sizeof words);
    Ints4 r0;
    Ints4 r1;
    if (inside && (words[0] | words[1]) == 0) {
      Ints4 older;
      Ints4 newer;
      std::memcpy(&older, ring + k[0] - 3, sizeof older);
      std::memcpy(&newer, ring + k[0] - 2, sizeof newer);
      r0 = __builtin_shufflevector(older, older, 3, 2, 1, 0);
      r1 = __builtin_shufflevector(newer, newer, 3, 2, 1, 0);
    } else {
      Ints4 k1 = k + one4;
      k1 = k1 == ring4 ? zero4 : k1;
      r0 = Ints4{ring[k[0]], ring[k[1]], ring[k[2]], ring[k[3]]};
      r1 = Ints4{ring[k1[0]], ring[k1[1]], ring[k1[2]], ring[k1[3]]};
    }
    Lanes4 y = TSY_LANES(r0) + TSY_LANES(r1 - r0) * (q - TSY_LANES(k));
    if constexpr (kLowPass) {
      for (int i = 0; i < 4; ++i) y[i] = LowPassed(y[i], filter, previous);
    } else {
      y = y > -1.0 && y < 1.0 ? zero : y;
    }

    // The mix, as MixStereoFrame works it out. A frame's two samples are
    // one 32-bit word, the left one in its low half.
    Ints4 pairs;
    std::memcpy(&pairs, samples + 2 * j, sizeof pairs);
    Ints4 l = (pairs << 16) >> 16;
    Ints4 r = pairs >> 16;
    if (g.inputGain) {
      l = __builtin_convertvector(TSY_LANES(l) * g.gIn, Ints4);
      r = __builtin_convertvector(TSY_LANES(r) * g.gIn, Ints4);
    }
    const Lanes4 lLanes = TSY_LANES(l);
    const Lanes4 rLanes = TSY_LANES(r);
    Lanes4 outL;
    Lanes4 outR;
    if (g.firstVoice) {
      outL = g.left * y + lLanes * g.gDry;
      outR = g.right * y + rLanes * g.gDry;
    } else {
      outL = g.left * y + lLanes;
      outR = g.right * y + rLanes;
    }
    // TruncateToSample clamps, then truncates; these values lie far inside
    // the 32-bit range (a few times full scale at most), where truncating
    // first and clamping the integer gives the same sample.
    Ints4 sampleL = __builtin_convertvector(outL, Ints4);
    Ints4 sampleR = __builtin_convertvector(outR, Ints4);
    sampleL = sampleL < lowInt ? lowInt : sampleL;
    sampleL = sampleL > highInt ? highInt : sampleL;
    sampleR = sampleR < lowInt ? lowInt : sampleR;
    sampleR = sampleR > highInt ? highInt : sampleR;
    pairs = (sampleL & lowHalf) | (sampleR << 16);
    std::memcpy(samples + 2 * j, &pairs, sizeof pairs);

    Ints4 back = __builtin_convertvector(y * g.feedback, Ints4) + (l + r) / two4;
    back = back < lowInt ? lowInt : back;
    back = back > highInt ? highInt : back;
    // Frame j + i feeds entry write - j - i.
    back = __builtin_shufflevector(back, back, 3, 2, 1, 0);
    std::memcpy(ring + write - static_cast<int32_t>(j) - 3, &back, sizeof back);
  }
#endif
  for (; j < n; ++j) {
    int32_t b = base - static_cast<int32_t>(j);
    if (b < 0) b += kRing;
    double y = DelayedValue(ring, b, offsets[j]);
    if constexpr (kLowPass) {
      y = LowPassed(y, filter, previous);
    } else if (y > -1.0 && y < 1.0) {
      y = 0.0;
    }
    ring[write - static_cast<int32_t>(j)] = MixStereoFrame(samples + 2 * j, y, g);
  }
  yPrev = previous;
}

TSY_VECTOR_CLONES
void StereoPass(int16_t* samples, const double* offsets, int32_t depth, int32_t* ring, int32_t base, int32_t write,
                uint32_t n, const MixGains& gains) {
  double unused = 0.0;
  DelaySetup none = {};
  StereoPassBody<false>(samples, offsets, depth, ring, base, write, n, gains, none, unused);
}

TSY_VECTOR_CLONES
void StereoPassLowPass(int16_t* samples, const double* offsets, int32_t depth, int32_t* ring, int32_t base,
                       int32_t write, uint32_t n, const MixGains& gains, const DelaySetup& lowPass, double& yPrev) {
  StereoPassBody<true>(samples, offsets, depth, ring, base, write, n, gains, lowPass, yPrev);
}

// One channel of n frames, the same way.
void MixMono(int16_t* samples, uint32_t stride, const double* delayed, uint32_t n, const MixGains& g, int32_t* fed) {
  for (uint32_t j = 0; j < n; ++j) {
    int16_t* sample = samples + static_cast<size_t>(j) * stride;
    int32_t x = *sample;
    if (g.inputGain) x = static_cast<int32_t>(x * g.gIn);
    const double y = delayed[j];
    const double out = g.firstVoice ? x * g.gDry + g.wet * y : g.wet * y + x;
    *sample = dsp::TruncateToSample(out);
    fed[j] = dsp::TruncateToSample(y * g.feedback + x);
  }
}

// The values fed back into the ring from the write index down, wrapping.
void FeedRing(int32_t* ring, int32_t& write, const int32_t* fed, uint32_t n) {
  int32_t w = write;
  uint32_t j = 0;
  while (j < n) {
    // Down to entry 0 at most, then on from the ring's end.
    const uint32_t run = std::min(n - j, static_cast<uint32_t>(w) + 1);
    int32_t* to = ring + w;
    for (uint32_t i = 0; i < run; ++i) to[-static_cast<int32_t>(i)] = fed[j + i];
    j += run;
    w -= static_cast<int32_t>(run);
    if (w < 0) w = kRing - 1;
  }
  write = w;
}

// One block of frames in the window (IndependentFrames of them at most).
template <bool kLowPass, typename Sweep>
void VoiceBlock(const DelaySetup& setup, const VoiceRun& run, const MixGains& gains, VoiceState& state,
                const Sweep& sweep, int16_t* samples, uint32_t stride, uint32_t n) {
  double offsets[kBlockFrames] = {};
  double values[kBlockFrames];
  int32_t fed[kBlockFrames];
  int32_t i = state.sweep;
  const int32_t period = state.period;
  const double* row = offsets;
  if constexpr (std::is_same_v<Sweep, TabledSweep>) {
    if (n <= static_cast<uint32_t>(period - i)) row = sweep.Row(i);
  }
  uint32_t j = 0;
  if (row != offsets) {
    i += static_cast<int32_t>(n);
    if (i >= period) i = 0;
  } else {
    while (j < n) {
      // Up to the period's end at most, then on from its start.
      const uint32_t run = std::min(n - j, static_cast<uint32_t>(period - i));
      for (uint32_t k = 0; k < run; ++k) offsets[j + k] = sweep.Offset(i + static_cast<int32_t>(k));
      j += run;
      i += static_cast<int32_t>(run);
      if (i >= period) i = 0;
    }
  }
  state.sweep = i;
  if (run.both && stride == 2) {
    // One pass, in pieces that do not wrap the write index.
    j = 0;
    while (j < n) {
      const uint32_t piece = std::min(n - j, static_cast<uint32_t>(state.write) + 1);
      if constexpr (kLowPass) {
        StereoPassLowPass(samples + 2 * j, row + j, setup.sweepDepth, state.ring, state.base, state.write, piece, gains,
                          setup, state.yPrev);
      } else {
        StereoPass(samples + 2 * j, row + j, setup.sweepDepth, state.ring, state.base, state.write, piece, gains);
      }
      j += piece;
      state.base -= static_cast<int32_t>(piece);
      if (state.base < 0) state.base += kRing;
      state.write -= static_cast<int32_t>(piece);
      if (state.write < 0) state.write = kRing - 1;
    }
    return;
  }
  DelayedValues(state.ring, state.base, row, n, values);
  state.base -= static_cast<int32_t>(n);
  if (state.base < 0) state.base += kRing;
  if constexpr (kLowPass) {
    LowPassDelayed(values, n, setup, state.yPrev);
  } else {
    FlushDelayed(values, n);
  }
  if (run.both) {
    MixStereo(samples, stride, values, n, gains, fed);
  } else {
    MixMono(samples + run.channel, stride, values, n, gains, fed);
  }
  FeedRing(state.ring, state.write, fed, n);
}

// One voice over the range; false when the user cancelled. The loop works
// on local copies: the ring's entries are 32-bit words that the compiler
// must otherwise assume to overlap every counter kept in memory.
template <bool kLowPass, typename Sweep>
bool RunVoice(SoundData* sound, const DelaySetup& sharedSetup, const VoiceRun& sharedRun, VoiceState& sharedState,
              const Sweep& sharedSweep, DelayProgress& sharedProgress) {
  const DelaySetup setup = sharedSetup;
  const VoiceRun run = sharedRun;
  const Sweep sweep = sharedSweep;
  VoiceState state = sharedState;
  DelayProgress progress = sharedProgress;
  const uint32_t end = run.first + run.frames;
  const uint32_t channels = sound->channels;
  // The stereo factors already carry w0, so on the first voice the wet
  // gain enters twice.
  const MixGains gains = {.gIn = setup.gIn,
                          .gDry = setup.gDry,
                          .feedback = setup.feedback,
                          .wet = run.wet,
                          .left = run.firstVoice ? run.left * run.wet : run.left,
                          .right = run.firstVoice ? run.right * run.wet : run.right,
                          .inputGain = run.inputGain,
                          .firstVoice = run.firstVoice};
  bool done = true;
  uint32_t f = run.first;
  while (f != end && done) {
    const uint32_t inWindow = FramesInWindow(sound, f, end - f);
    if (inWindow == 0) {
      done = progress.Step();
      if (done) VoiceFrame<kLowPass>(setup, run, state, sweep, HostFrame{sound, f++});
      continue;
    }
    int16_t* samples = sound->cacheData + (f * channels * 2 - sound->cacheFirst) / 2;
    uint32_t j = 0;
    while (j < inWindow) {
      if (!progress.Report()) {
        done = false;
        break;
      }
      const uint32_t independent = std::min(IndependentFrames(state, setup), kBlockFrames);
      const uint32_t n = std::min(inWindow - j, progress.Room());
      if (independent < kMinBlockFrames) {
        // Frame by frame, each reading what the one before wrote.
        for (uint32_t i = 0; i < n; ++i) {
          VoiceFrame<kLowPass>(setup, run, state, sweep, WindowFrame{samples + (j + i) * channels});
        }
        progress.Take(n);
        j += n;
        continue;
      }
      const uint32_t block = std::min(n, independent);
      VoiceBlock<kLowPass>(setup, run, gains, state, sweep, samples + j * channels, channels, block);
      progress.Take(block);
      j += block;
    }
    if (j > 0) sound->cacheDirty = 1;
    f += j;
  }
  sharedState = state;
  sharedProgress = progress;
  return done;
}

template <typename Sweep>
bool RunVoice(SoundData* sound, const DelaySetup& setup, const VoiceRun& run, VoiceState& state, const Sweep& sweep,
              DelayProgress& progress) {
  if (setup.a != 0.0) return RunVoice<true>(sound, setup, run, state, sweep, progress);
  return RunVoice<false>(sound, setup, run, state, sweep, progress);
}

// Chooses how the sweep is computed: a voice longer than its period gets a
// table of one period when the memory is there.
bool RunSweptVoice(SoundData* sound, const DelaySetup& setup, const VoiceRun& run, VoiceState& state,
                   DelayProgress& progress) {
  if (setup.sweepDepth == 0) return RunVoice(sound, setup, run, state, NoSweep{}, progress);
  const auto period = static_cast<uint32_t>(state.period);
  const ComputedSweep computed = {SineOfPeriod(period), setup.sweepDepth};
  if (!TablesPeriod(run.frames, period)) return RunVoice(sound, setup, run, state, computed, progress);
  const HostBlock table =
      TabulatePeriod(period, 1, [&](uint32_t, uint32_t k) { return computed.Offset(static_cast<int32_t>(k)); });
  // Without the memory the values are computed frame by frame, as they
  // would be anyway.
  if (!table) return RunVoice(sound, setup, run, state, computed, progress);
  return RunVoice(sound, setup, run, state, TabledSweep{table.as<double>()}, progress);
}

}  // namespace

int32_t RunModulatedDelay(SoundData* sound, const ChorusParams* params, uint32_t first, uint32_t frames,
                          const char* name) {
  if (MakeUndoStep(name, sound, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;

  const HostBlock ringMemory = HostBlock::Allocate(kRing * sizeof(int32_t));
  auto* const ring = ringMemory.as<int32_t>();
  if (ring == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  DelaySetup setup;
  double w0 = LevelGain(params->chorusLevel);
  setup.gDry = LevelGain(params->dryLevel);
  setup.gIn = LevelGain(params->inputGain);
  if (params->invert != 0) w0 = -w0;
  double wet = w0;

  setup.periodFactor = params->rate == 0 ? 1.0 : 10.0 / params->rate;
  setup.feedback = params->feedback * 0.01;

  const uint32_t sampleRate = sound->sampleRate;
  setup.a = 0.0;
  if (params->attenuate != 0 && static_cast<int64_t>(sampleRate / 2) > params->attenuateFrequency) {
    setup.a = tsymath::Exp(-dsp::kTwoPi * params->attenuateFrequency / sampleRate);
  }
  setup.b = 1.0 - setup.a;

  setup.delayFrames = static_cast<int32_t>(static_cast<double>(sampleRate) * params->delay * 0.0001);
  setup.sweepDepth = static_cast<int32_t>(params->depth * 0.01 * setup.delayFrames);
  for (int v = 0; v < 3; ++v) {
    setup.leftWet[v] = kModulatedDelayVoices[v].leftWet * w0;
    setup.rightWet[v] = kModulatedDelayVoices[v].rightWet * w0;
  }

  const int32_t voices = params->size;
  ProgressInitEx(nullptr, &ModuleProgress, name, static_cast<uint32_t>(voices > 0 ? voices : 0) * frames);

  const auto [both, channel] = PlanChannels(sound);
  DelayProgress progress;
  bool cancelled = false;
  for (int32_t v = 0; v < voices && v < 3 && !cancelled; ++v) {
    std::memset(ring, 0, kRing * sizeof(int32_t));
    const double delayFactor = kModulatedDelayVoices[v].delayFactor;
    VoiceState state;
    state.ring = ring;
    state.write = 0;
    state.yPrev = 0.0;
    state.sweep = 0;
    state.base = static_cast<int32_t>(delayFactor * setup.delayFrames);
    wet *= 0.9;
    const double period = sampleRate * delayFactor * setup.periodFactor;
    // A sweep shorter than a frame would divide by zero: one frame at least.
    state.period = period >= 1.0 ? (period < 2147483647.0 ? static_cast<int32_t>(period) : 2147483647) : 1;

    const VoiceRun run = {.first = first,
                          .frames = frames,
                          .channel = channel,
                          .both = both,
                          .firstVoice = v == 0,
                          .inputGain = v == 0 && setup.gIn != 1.0,
                          .wet = wet,
                          .left = setup.leftWet[v],
                          .right = setup.rightWet[v]};
    cancelled = !RunSweptVoice(sound, setup, run, state, progress);
  }

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return cancelled ? 1 : 0;
}
