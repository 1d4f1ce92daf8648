/*
 * Turns a transfer curve into a table of linear gains and applies it to a range of a sound, block
 * by block. RunCurveDynamics prepares the state, makes the undo step and then loops: a block is
 * read into the track buffers, its peak selects attack or release, and ApplyCurveBlockGain looks
 * up, smooths and ramps the gain while writing the samples. The track buffers keep the input as
 * read, which lets a clipping block be written a second time. The smoothed gain in a track links
 * one block to the next, so blocks must be handled in order.
 */
#include "effects/dynamics/graphic_dynamics/curve_dynamics.h"

#include <cmath>
#include <cstdint>

#include "effects/dynamics/crossing_block.h"
#include "frame/dsp.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/host_block.h"
#include "frame/math.h"
#include "frame/progress.h"
#include "frame/protocol.h"
#include "frame/sample_window.h"

namespace {

// Limits the smoothed gain before the output gain is applied; the two limits below act on the
// product with the output gain.
constexpr double kGainCeiling = 50.0;
constexpr double kSilentGain = 0.0002;
constexpr double kGainLimit = 5000.0;
// Samples at or beyond this magnitude send the block to the clip fallback.
constexpr int64_t kClipLevel = 32766;
// Frames before the block that glide to the new gain when the clipping
// sample comes too early for a ramp inside the block.
constexpr uint32_t kRerampFrames = 20;

// Only the first pointCount slots are meaningful, and never more than 16.
int32_t UsedPoints(const GraphicDynamicsParams* params) {
  if (params->pointCount < 0) return 0;
  return params->pointCount > kCurveMaxPoints ? kCurveMaxPoints : params->pointCount;
}

// The caller must rule out equal inputs, since the divisor is their difference.
double Slope(const CurvePoint& a, const CurvePoint& b) {
  return static_cast<double>(b.output - a.output) / static_cast<double>(b.input - a.input);
}

// 1 - 0.1^(0.02 / t) for a time t in seconds above 20 ms; shorter times
// reach the target at once.
double SmoothingCoeff(int32_t tenthsOfMs) {
  // A time of 1000 is 0.1 s and gives 1 - 0.1^0.2, about 0.37; after five blocks a tenth of the
  // distance to the target is left.
  const double t = tenthsOfMs * 0.0001;
  return t > 0.02 ? 1.0 - tsymath::Pow(0.1, 0.02 / t) : 1.0;
}

// Level -200 maps to index 200; levels above 0 dB share index 0 and levels below the table share
// its last index.
int32_t TableIndex(int32_t level, int32_t size) {
  int32_t index = -level;
  if (index < 0) index = 0;
  if (index > size - 1) index = size - 1;
  return index;
}

}  // namespace

void SortCurvePoints(GraphicDynamicsParams* params) {
  const int32_t count = UsedPoints(params);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      // The comparison must stay strict: swapping equal inputs would keep the loop running
      // forever.
      if (params->points[i].input > params->points[i + 1].input) {
        const CurvePoint t = params->points[i];
        params->points[i] = params->points[i + 1];
        params->points[i + 1] = t;
        swapped = true;
      }
    }
  }
}

// The knee is the highest middle point where the curve bends from a steeper to a flatter slope.
// With (-840,-840), (-200,-200) and (0,-100), the slope is 1.0 before -200 and 0.5 after it, so
// the answer is -200. If no point qualifies, the next-to-last one is used.
int32_t FindCurveKnee(GraphicDynamicsParams* params) {
  SortCurvePoints(params);
  const int32_t count = UsedPoints(params);
  if (count < 2) return count == 1 ? params->points[0].input : kCurveFloor;
  int32_t knee = count - 2;
  int32_t best = kCurveFloor;
  const CurvePoint* p = params->points;
  for (int32_t j = count - 2; j >= 1; --j) {
    // Points that share an input have no slope; they are never the knee.
    if (p[j + 1].input == p[j].input || p[j].input == p[j - 1].input) continue;
    const double after = Slope(p[j], p[j + 1]);
    const double before = Slope(p[j - 1], p[j]);
    const bool candidate = (after < 1.0 && before >= 0.9) || (after < 1.1 && before >= 1.1);
    if (candidate && p[j].input > best) {
      best = p[j].input;
      knee = j;
    }
  }
  return p[knee].input;
}

// Entries hold output minus input. Points (-200,-200) and (0,-100) give table[200] = 0 and
// table[0] = -100, and interpolation gives table[100] = -50, so an input of -100 leaves at -150.
// Entries that no segment covers keep what the caller put there.
void BuildCurveGainTable(double* table, int32_t size, const CurvePoint* points, int32_t count, int32_t autoGain) {
  int32_t highest = kCurveFloor;
  for (int32_t j = 0; j + 1 < count; ++j) {
    const CurvePoint& a = points[j];
    const CurvePoint& b = points[j + 1];
    const int32_t ia = TableIndex(a.input, size);
    const int32_t ib = TableIndex(b.input, size);
    table[ia] = a.output - a.input;
    table[ib] = b.output - b.input;
    if (a.output > highest) highest = a.output;
    if (b.output > highest) highest = b.output;
    // A segment muted at both ends holds the exact floor value at its ends and, through the
    // interpolation, between them too; the later conversion to linear gain tests for that exact
    // value.
    if (a.output == kCurveFloor && b.output == kCurveFloor) {
      table[ia] = kCurveFloor;
      table[ib] = kCurveFloor;
    }
    if (j == 0 && a.output == kCurveFloor && table[ib] < -200) table[ia] = kCurveFloor;
    const int32_t lo = ia < ib ? ia : ib;
    const int32_t hi = ia < ib ? ib : ia;
    const double elo = table[lo];
    const double ehi = table[hi];
    // When both points fall on one index the loop does not run, so hi - lo is never zero as a
    // divisor.
    for (int32_t k = lo + 1; k < hi; ++k) table[k] = elo + (k - lo) * (ehi - elo) / (hi - lo);
  }
  // The curve's highest output is raised to 0 dB.
  if (autoGain == 1 && highest < 0) {
    for (int32_t i = 0; i < size; ++i) table[i] -= highest;
  }
}

// The parameters' times become sample counts: at 44100 Hz an attack of 1000 (100 ms) is 4410
// samples, and the minimum block is 882. FindCurveKnee has to run before the table is built
// because it also sorts the points. firstFrame is left for the caller to set.
void PrepareCurveGainState(CurveGainState* state, GraphicDynamicsParams* params, uint32_t sampleRate) {
  const double rate = sampleRate;
  state->minBlockLength = static_cast<int32_t>(rate * 0.02);
  state->attackLength = static_cast<int32_t>(rate * params->attack * 0.0001);
  state->releaseLength = static_cast<int32_t>(rate * params->release * 0.0001);
  const int32_t knee = FindCurveKnee(params);
  // A knee of -200 (-20 dB) becomes 0.1 * 32767, cut to 3276.
  state->threshold = static_cast<int32_t>(tsymath::Pow(10.0, knee * 0.005) * 32767.0);
  state->releaseCoeff = SmoothingCoeff(params->release);
  state->attackCoeff = SmoothingCoeff(params->attack);
  state->gainCeiling = kGainCeiling;
  state->syncStereo = params->syncStereo;
  state->outputGain = tsymath::Pow(10.0, params->outputGain * 0.005);
  // Auto gain lifts the highest output to 0 dB; the factor brings a full-scale 32767 to about
  // 32111, below the clip level.
  if (params->autoGain == 1) state->outputGain *= 0.98;
  state->tableSize = kCurveTableSize;
  // Zero tenths of a dB is unity gain, so input levels outside the curve's points start out
  // unchanged.
  for (double& e : state->gainTable) e = 0.0;
  BuildCurveGainTable(state->gainTable, kCurveTableSize, params->points, UsedPoints(params), params->autoGain);
  // Must follow the table building, which works in tenths of a dB: -200 becomes 0.1, and an entry
  // still exactly at the floor becomes silence instead of a tiny gain.
  for (double& e : state->gainTable) e = e == kCurveFloor ? 0.0 : tsymath::Pow(10.0, e * 0.005);
}

void RerampPrecedingSamples(SoundData* sound, int64_t from, int64_t to, double s, double e, uint32_t channel,
                            const ChannelGainTrack* second, uint32_t rangeFirst) {
  // from is signed and 64 bits wide because a block near frame 0 makes it negative. If the glide
  // would begin outside the range it is dropped as a whole, not shortened.
  if (sound->selStart > from || static_cast<int64_t>(rangeFirst) > from || s == 0.0 || to <= from) return;
  // These frames were already written with the old gain, so they are scaled by a ratio. With s =
  // 1.0, e = 0.5 and 20 frames the step is -0.025, and the last frame gets 0.525.
  const double step = (e / s - 1.0) / static_cast<double>(to - from);
  double factor = 1.0;
  for (int64_t f = from; f < to; ++f) {
    const uint32_t frame = static_cast<uint32_t>(f);
    WriteSample(sound, frame, channel,
                dsp::ClampToSample(static_cast<int64_t>(ReadSample(sound, frame, channel) * factor)));
    // The second track only signals that channel 1 follows along; its buffer is not read here, as
    // it holds the current block.
    if (second != nullptr) {
      WriteSample(sound, frame, 1, dsp::ClampToSample(static_cast<int64_t>(ReadSample(sound, frame, 1) * factor)));
    }
    factor += step;
  }
}

namespace {

// The gain the curve's table gives a block's peak: its level in tenths of
// a dB (the table's floor below it, 0 dB at most), interpolated between the
// table's entries.
double CurveTableGain(const CurveGainState* state, int32_t peak) {
  // The constant is 1/32768. A peak of 0 has no logarithm and takes the floor; a peak of 1 gives
  // about -903 and is raised to the floor.
  double level = peak >= 1 ? 200.0 * tsymath::Log10(peak * 3.0517578125e-5) : kCurveFloor;
  if (level < kCurveFloor) level = kCurveFloor;
  if (level > 0.0) level = 0.0;

  const int32_t i = static_cast<int32_t>(level);
  double tg = state->gainTable[-i];
  // The cast cuts toward zero, so level -200.4 gives i = -200 and moves 0.4 of the way from entry
  // 200 to entry 201. At the floor itself there is no next entry to read.
  if (level > kCurveFloor) tg += (i - level) * (state->gainTable[-i + 1] - state->gainTable[-i]);
  return tg;
}

// A gain that starts at gain and moves by step per frame until it reaches
// end.
struct GainRamp {
  double gain;
  double step;
  double end;
};

// The first pass over a block (a, and b for channel 1 when both channels
// follow one gain), in runs that the window holds: it stops at the first
// sample that would reach +-32766, with the samples before it written.
// Answers that sample's index, n when none clips.
uint32_t WriteUntilClip(SoundData* sound, const int32_t* a, const int32_t* b, uint32_t blockStart, uint32_t n,
                        uint32_t channel, GainRamp ramp) {
  const uint32_t stride = sound->channels;
  double gain = ramp.gain;
  const double step = ramp.step;
  const double e = ramp.end;
  uint32_t clipAt = n;
  uint32_t k = 0;
  while (k < n && clipAt == n) {
    int16_t* da = nullptr;
    int16_t* db = nullptr;
    uint32_t run = WindowRun(sound, blockStart + k, channel, n - k, &da);
    // With two channels the run shrinks to the frames that the window holds for both.
    if (b != nullptr && run > 0) run = WindowRun(sound, blockStart + k, 1, run, &db);
    // Outside the window, a single frame goes through WriteSample before a run is tried again.
    if (run == 0) {
      const int64_t v = static_cast<int64_t>(a[k] * gain);
      // The test comes before the cast to 16 bits, which a larger value would not survive.
      if (v >= kClipLevel || v <= -kClipLevel) {
        clipAt = k;
        break;
      }
      WriteSample(sound, blockStart + k, channel, static_cast<int16_t>(v));
      if (b != nullptr) {
        const int64_t w = static_cast<int64_t>(b[k] * gain);
        if (w >= kClipLevel || w <= -kClipLevel) {
          clipAt = k;
          break;
        }
        WriteSample(sound, blockStart + k, 1, static_cast<int16_t>(w));
      }
      // The gain stops moving once it reaches or passes the end value, so a ramp shorter than the
      // block is followed by a nearly constant gain.
      if ((step > 0.0 && gain < e) || (step < 0.0 && gain > e)) gain += step;
      ++k;
      continue;
    }
    // The stores below go straight into the window and bypass WriteSample, so the window has to be
    // marked as changed here.
    sound->cacheDirty = 1;
    for (uint32_t j = 0; j < run; ++j, ++k) {
      const int64_t v = static_cast<int64_t>(a[k] * gain);
      if (v >= kClipLevel || v <= -kClipLevel) {
        clipAt = k;
        break;
      }
      da[j * stride] = static_cast<int16_t>(v);
      if (b != nullptr) {
        const int64_t w = static_cast<int64_t>(b[k] * gain);
        // Channel 0 of this frame is already written when channel 1 clips. That does no harm, as
        // the second pass rewrites the whole block from the buffers.
        if (w >= kClipLevel || w <= -kClipLevel) {
          clipAt = k;
          break;
        }
        db[j * stride] = static_cast<int16_t>(w);
      }
      if ((step > 0.0 && gain < e) || (step < 0.0 && gain > e)) gain += step;
    }
  }
  return clipAt;
}

}  // namespace

// Needs the track's peak and mode set for this block. It updates track->gain for the next block
// and ramps the written gain from the old value to the new one. The second track lends only its
// samples; its own gain stays untouched.
void ApplyCurveBlockGain(SoundData* sound, ChannelGainTrack* track, ChannelGainTrack* second,
                         const CurveGainState* state, uint32_t blockStart, uint32_t n, uint32_t channel) {
  const double tg = CurveTableGain(state, track->peak);

  const bool attack = track->mode == CURVE_ATTACK;
  const double c = attack ? state->attackCoeff : state->releaseCoeff;
  const uint32_t rampLength = static_cast<uint32_t>(attack ? (state->attackLength > 0 ? state->attackLength : 0)
                                                           : (state->releaseLength > 0 ? state->releaseLength : 0));
  // With an old gain of 1.0, a target of 0.5 and c = 0.37, the new gain is 0.815.
  double next = track->gain * (1.0 - c) + c * tg;
  if (next > state->gainCeiling) next = state->gainCeiling;

  // The start gain has to be taken before track->gain is replaced below.
  const double s = state->outputGain * track->gain;
  double e = state->outputGain * next;
  track->gain = next;
  // Without this cut a fade toward silence would approach zero without reaching it; clearing the
  // track's gain makes the next block start from silence as well.
  if (e < kSilentGain) {
    e = 0.0;
    track->gain = 0.0;
  }
  if (e > kGainLimit) {
    e = kGainLimit;
    track->gain = kGainLimit;
  }

  double gain = s;
  double step;
  // A block shorter than the ramp still arrives at the new gain by its end, because the step is
  // spread over n; a longer block arrives after rampLength samples and holds.
  if (n < rampLength) {
    step = (e - s) / n;
  } else if (rampLength != 0) {
    step = (e - s) / rampLength;
  } else {
    gain = e;
    step = 0.0;
  }

  const int32_t* a = track->samples;
  const int32_t* b = second != nullptr ? second->samples : nullptr;
  const uint32_t clipAt = WriteUntilClip(sound, a, b, blockStart, n, channel, {gain, step, e});
  if (clipAt == n) return;

  // Clip fallback: redo the block with a ramp that reaches the new gain
  // before the clipping sample.
  gain = s;
  // The redone block goes straight to the table's gain instead of the smoothed one, and the track
  // takes it over so that the next block starts from there.
  if (n < rampLength) {
    e = state->outputGain * tg;
    track->gain = tg;
  }
  // Clipping at sample 500 gives m = 499, so the new gain is reached just before it. Clipping at
  // sample 15 gives m = 14, too short for a ramp: the preceding 20 frames glide instead and the
  // whole block uses the new gain.
  uint32_t m = clipAt > 0 ? clipAt - 1 : 0;
  if (m < kRerampFrames) {
    RerampPrecedingSamples(sound, static_cast<int64_t>(blockStart) - kRerampFrames, blockStart, s, e, channel, second,
                           state->firstFrame);
    m = 0;
  }
  if (m != 0) {
    step = (e - s) / m;
  } else {
    gain = e;
    step = 0.0;
  }
  // Second pass, channel by channel; both follow the same gain.
  const double start = gain;
  // Each call advances the shared gain, so the samples must be requested once each and in
  // ascending order. Values that still exceed 16 bits are clamped here.
  auto ramped = [&](const int32_t* samples) {
    return [&, samples](uint32_t i) {
      const int16_t v = dsp::ClampToSample(static_cast<int64_t>(samples[i] * gain));
      if ((step > 0.0 && gain < e) || (step < 0.0 && gain > e)) gain += step;
      return v;
    };
  };
  WriteChannelRun(sound, blockStart, channel, 0, n, ramped(a));
  if (b != nullptr) {
    // The first channel's pass has moved the gain, so it is rewound to give channel 1 the same
    // ramp.
    gain = start;
    WriteChannelRun(sound, blockStart, 1, 0, n, ramped(b));
  }
}

namespace {

// Works on 32 bits, so -32768 becomes 32768 without overflow.
int32_t Magnitude(int32_t s) { return s < 0 ? -s : s; }

// The next block of both channels of a stereo sound from *position into the
// two tracks' buffers: minLength frames (maxLength at most), or what is left
// of the range. Answers its length; each track's peak is its channel's
// largest magnitude.
uint32_t ReadStereoBlock(const CrossingBlocks& blocks, ChannelGainTrack (&tracks)[2], uint32_t* position) {
  SoundData* sound = blocks.sound;
  const uint32_t end = blocks.end;
  uint32_t pos = *position;
  uint32_t n = 0;
  tracks[0].peak = 0;
  tracks[1].peak = 0;
  // The buffers hold maxLength samples, so the block must not be longer than that.
  const uint32_t length = blocks.minLength < blocks.maxLength ? blocks.minLength : blocks.maxLength;
  // Stores one frame and tells whether the block is complete. The test follows the store, so even
  // a length of 0 yields one frame and the caller's loop moves on.
  auto take = [&](int32_t left, int32_t right) {
    tracks[0].samples[n] = left;
    tracks[1].samples[n] = right;
    if (Magnitude(left) > tracks[0].peak) tracks[0].peak = Magnitude(left);
    if (Magnitude(right) > tracks[1].peak) tracks[1].peak = Magnitude(right);
    ++pos;
    ++n;
    return pos >= end || n >= length;
  };
  // The block's first frame brings the window to the block.
  const int32_t left = ReadSample(sound, pos, 0);
  bool ended = take(left, ReadSample(sound, pos, 1));
  while (!ended) {
    int16_t* d0 = nullptr;
    int16_t* d1 = nullptr;
    uint32_t run = WindowRun(sound, pos, 0, end - pos < length - n ? end - pos : length - n, &d0);
    if (run > 0) run = WindowRun(sound, pos, 1, run, &d1);
    if (run == 0) {
      const int32_t l = ReadAheadSample(sound, pos, 0);
      ended = take(l, ReadAheadSample(sound, pos, 1));
      continue;
    }
    const uint32_t stride = sound->channels;
    // The end test is part of the loop condition because take moves pos and n, which bound the
    // buffers.
    for (uint32_t k = 0; k < run && !ended; ++k) ended = take(d0[k * stride], d1[k * stride]);
  }
  *position = pos;
  return n;
}

}  // namespace

// Both allocations come before the undo step, so running out of memory leaves the samples
// untouched. The points are sorted even if the run is then cancelled.
int32_t RunCurveDynamics(SoundData* sound, GraphicDynamicsParams* params, uint32_t first, uint32_t count,
                         const char* caption) {
  const HostBlock stateMemory = HostBlock::Allocate(sizeof(CurveGainState));
  if (!stateMemory) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  auto* state = stateMemory.as<CurveGainState>();
  PrepareCurveGainState(state, params, sound->sampleRate);
  state->firstFrame = first;

  // A mono sound has only channel 0, whatever the channel choice says.
  const bool stereo = sound->channelSelect >= 2 && sound->channels >= 2;
  // 30 ms is 1323 samples at 44100 Hz; very low rates are raised to 1 so that a block can hold a
  // sample.
  uint32_t maxLength = static_cast<uint32_t>(sound->sampleRate * 0.03);
  if (maxLength < 1) maxLength = 1;
  HostBlock buffers[2];
  buffers[0] = HostBlock::Allocate(maxLength * sizeof(int32_t));
  bool allocated = static_cast<bool>(buffers[0]);
  if (allocated && stereo) {
    buffers[1] = HostBlock::Allocate(maxLength * sizeof(int32_t));
    allocated = static_cast<bool>(buffers[1]);
  }
  if (!allocated) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  int32_t result = 0;
  // The undo step has to be made before the first block is written.
  if (MakeUndoStep(caption, sound, first, count) == UndoStep::kCancelled) {
    result = kResultUndoCancelled;
  } else {
    ProgressInitEx(nullptr, &ModuleProgress, caption, count);
    // The second buffer is empty in a single-channel run, where the second track is not used.
    ChannelGainTrack tracks[2] = {
        {CURVE_RELEASE, 1.0, 0, buffers[0].as<int32_t>()},
        {CURVE_RELEASE, 1.0, 0, buffers[1].as<int32_t>()},
    };
    const uint32_t minLength = state->minBlockLength > 0 ? static_cast<uint32_t>(state->minBlockLength) : 0;
    const uint32_t channel = !stereo && sound->channels >= 2 && sound->channelSelect == 1 ? 1 : 0;
    const uint32_t end = first + count;
    const CrossingBlocks blocks = {sound, maxLength, minLength, end};
    // Lives outside the loop because ReadCrossingBlock takes it by pointer and carries it from one
    // block to the next.
    int32_t previous = 0;
    uint32_t processed = 0;
    BlockProgress progress;
    uint32_t pos = first;
    while (pos < end) {
      if (!progress.Step(processed)) {
        result = 1;
        break;
      }

      const uint32_t blockStart = pos;
      uint32_t n = 0;
      if (!stereo) {
        ChannelGainTrack& t = tracks[0];
        n = ReadCrossingBlock(blocks, t.samples, channel, &pos, &previous, &t.peak);
        t.mode = t.peak >= state->threshold ? CURVE_ATTACK : CURVE_RELEASE;
        ApplyCurveBlockGain(sound, &t, nullptr, state, blockStart, n, channel);
      } else {
        n = ReadStereoBlock(blocks, tracks, &pos);
        if (state->syncStereo != 0) {
          // The louder channel decides for both: peaks of 4000 and 9000 give one gain based on
          // 9000, which keeps the balance between the channels.
          if (tracks[1].peak > tracks[0].peak) tracks[0].peak = tracks[1].peak;
          tracks[0].mode = tracks[0].peak >= state->threshold ? CURVE_ATTACK : CURVE_RELEASE;
          ApplyCurveBlockGain(sound, &tracks[0], &tracks[1], state, blockStart, n, 0);
        } else {
          // Unlinked channels have their own mode and gain. Both were read before either is
          // written, so the order does not affect the input.
          for (uint32_t c = 0; c < 2; ++c) {
            tracks[c].mode = tracks[c].peak >= state->threshold ? CURVE_ATTACK : CURVE_RELEASE;
            ApplyCurveBlockGain(sound, &tracks[c], nullptr, state, blockStart, n, c);
          }
        }
      }
      processed += n;
    }
    ProgressEnd(&ModuleProgress);
  }

  // Also reached after a cancel, so that blocks already written are not left in the window.
  FlushBuffer(sound);
  return result;
}
