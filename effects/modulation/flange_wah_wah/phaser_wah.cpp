// Phaser and wah-wah: a second-order all-pass section whose centre
// frequency sweeps up and down between lo and hi, mixed with the dry signal.
//
//   x --+------------------------------------------(*dry)--+--> out
//       |                                                  |
//       +--> v = x + a1 y1 - a2 y2 --> ap = a2 v - a1 y1 + y2
//                                        |
//       phaser: o = (ap + x) / 2         |
//       wah-wah: o = x - ap  -------------+--(*wet)--------+
//
// a1 = 2 r cos(2 pi f), a2 = e^(-2 pi f / Q), r = e^(-pi f / Q), with f
// read from tables of N steps between lo and hi (fractions of the sample
// rate) and interpolated as the sweep position t moves through them at
// N / N0 steps a frame, N0 frames being half a sweep period. The mix is in
// integers: percentages with 100000 as unity.
#include <cmath>
#include <cstdint>

#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"
#include "frame/dsp.h"
#include "frame/host/tsykrn32.h"
#include "frame/host_block.h"
#include "frame/math.h"
#include "frame/protocol.h"
#include "frame/selection.h"

namespace {

using dsp::kPi;
using dsp::kTwoPi;
constexpr uint32_t kMaxTableSteps = 2000;
constexpr int64_t kUnity = 100000;

struct AllPassState {
  double y1 = 0.0;
  double y2 = 0.0;
};

// Truncated toward zero into a range that the integer mix cannot overflow.
inline int64_t TruncateWide(double value) {
  if (!(value > -1e12)) return value != value ? 0 : -1000000000000;
  if (value > 1e12) return 1000000000000;
  return static_cast<int64_t>(value);
}

inline int16_t FilterSample(int32_t x, double a1, double a2, bool wah, AllPassState& state, int64_t dry, int64_t wet) {
  const double v = x + a1 * state.y1 - a2 * state.y2;
  const double ap = a2 * v - a1 * state.y1 + state.y2;
  state.y2 = state.y1;
  state.y1 = v;
  const double o = wah ? x - ap : (ap + x) * 0.5;
  // 64-bit products: with a gain of up to +12 dB a 32-bit product would overflow.
  return dsp::ClampToSample(x * dry / kUnity + TruncateWide(o) * wet / kUnity);
}

}  // namespace

PhaserWahSweep FindPhaserWahSweep(const FlangeParams* block, uint32_t sampleRate) {
  PhaserWahSweep sweep;
  const double fc = static_cast<double>(block->centerFrequency) / sampleRate;
  const double r = block->resonance - 50.0;
  sweep.resonance = 1.0 + 0.008 * r * r;
  if (block->resonance < 50) sweep.resonance = 1.0 / sweep.resonance;
  const double d = block->depth - 50.0;
  double v = 1.0 + 0.002 * d * d;
  if (block->depth > 50) v = 1.0 / v;
  sweep.span = tsymath::Pow(2.0, 1.0 / v);
  sweep.lo = fc / sweep.span;
  sweep.hi = sweep.span * fc;
  if (sweep.hi < sweep.lo) {
    sweep.hi = sweep.lo;
  } else if (sweep.hi > 0.5) {
    sweep.hi = 0.5;
  }
  return sweep;
}

void FillPhaserWahTables(const PhaserWahSweep& sweep, uint32_t n, double* a1, double* a2) {
  const double step = (sweep.hi - sweep.lo) / n;
  const double thetaStep = kTwoPi * step;
  double f = sweep.lo;
  double theta = kTwoPi * sweep.lo;
  for (uint32_t j = 0; j < n; ++j) {
    const double r = tsymath::Exp(-kPi * f / sweep.resonance);
    a1[j] = 2.0 * r * tsymath::Cos(theta);
    a2[j] = tsymath::Exp(-kTwoPi * f / sweep.resonance);
    f += step;
    theta += thetaStep;
  }
}

int32_t RunPhaserWah(SoundData* sound, const FlangeParams* block, uint32_t first, uint32_t frames, const char* name) {
  const int64_t wet = TsGetPercentFromdB(block->wetLevel, 3, 1, 0);
  const int64_t dry = TsGetPercentFromdB(block->dryLevel, 3, 1, 0);

  // Half a sweep period in frames; the tables hold at most 2000 steps of it.
  const int64_t rate = block->rate > 0 ? block->rate : 1;
  int64_t halfPeriod = static_cast<int64_t>(sound->sampleRate) * 10 / (rate * 2);
  if (halfPeriod < 1) halfPeriod = 1;
  const auto n = static_cast<uint32_t>(halfPeriod < kMaxTableSteps ? halfPeriod : kMaxTableSteps);

  const HostBlock memory1 = HostBlock::Allocate(n * sizeof(double));
  const HostBlock memory2 = HostBlock::Allocate(n * sizeof(double));
  double* table1 = memory1.as<double>();
  double* table2 = memory2.as<double>();
  if (table1 == nullptr || table2 == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }

  if (MakeUndoStep(name, sound, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;

  const auto [both, channel] = PlanChannels(sound);
  ProgressInitEx(nullptr, &ModuleProgress, name, frames);

  FillPhaserWahTables(FindPhaserWahSweep(block, sound->sampleRate), n, table1, table2);

  const bool wah = block->mode == kModeWahWah;
  const auto last = static_cast<int32_t>(n) - 1;
  AllPassState left;
  AllPassState right;
  double t = 0.0;
  double dt = static_cast<double>(n) / static_cast<double>(halfPeriod);

  bool cancelled = false;
  uint32_t counter = 1000;
  const uint32_t end = first + frames;
  for (uint32_t f = first; f != end; ++f) {
    if (counter > 1000) {
      counter = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, f - first, 1) == 0) {
        cancelled = true;
        break;
      }
    }
    ++counter;

    // The module's fast path on the sample window: the same samples as the
    // host's own reads and writes, without a call for each one.
    const int32_t x = ReadSample(sound, f, channel);
    const int32_t xRight = both ? ReadSample(sound, f, 1) : 0;

    auto i0 = static_cast<int32_t>(t);
    if (i0 < 0) i0 = 0;
    if (i0 > last) i0 = last;
    const int32_t i1 = i0 + 1 > last ? last : i0 + 1;
    double a1 = table1[i0];
    double a2 = table2[i0];
    if (t != i0) {
      const double weight = t - i0;
      a1 += (table1[i1] - table1[i0]) * weight;
      a2 += (table2[i1] - table2[i0]) * weight;
    }
    t += dt;
    if (t >= last) {
      t = last;
      dt = -dt;
    } else if (t <= 0.0) {
      t = 0.0;
      dt = -dt;
    }

    WriteSample(sound, f, channel, FilterSample(x, a1, a2, wah, left, dry, wet));
    if (both) WriteSample(sound, f, 1, FilterSample(xRight, a1, a2, wah, right, dry, wet));
  }

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return cancelled ? 1 : 0;
}
