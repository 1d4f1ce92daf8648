#include "effects/dynamics/gain_engine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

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

// End gains below this are written as exact silence; above the limit they
// are held there.
constexpr double kSilentGain = 0.0002;
constexpr double kGainLimit = 5000.0;
// Gain changes smaller than this are applied without a ramp.
constexpr double kConstantGainTolerance = 0.0005;

// The gain that maps the peak onto T x (P / T)^(1 / R), limited by the
// ceiling; a ratio of exactly 1.0 is unity whatever the ceiling.
double TargetGain(const GainState* state, int32_t peak) {
  double tg;
  if (state->curveThreshold != 0 && peak != 0 && state->ratio != 0.0) {
    const double t = state->curveThreshold;
    tg = t * tsymath::Pow(10.0, tsymath::Log10(peak / t) / state->ratio) / peak;
  } else {
    tg = state->closedGain;
  }
  if (state->gainCeiling < tg) tg = state->gainCeiling;
  if (state->ratio == 1.0) tg = 1.0;
  return tg;
}

// Every sample s becomes trunc(s x em / 1000).
void WriteConstantGain(SoundData* sound, const int32_t* samples, uint32_t from, uint32_t to, uint32_t blockStart,
                       uint32_t channel, int64_t em) {
  if (em <= 65534) {
    // The product of a 16-bit sample and em then fits 32 bits.
    const auto em32 = static_cast<int32_t>(em);
    WriteChannelRun(sound, blockStart, channel, from, to,
                    [&](uint32_t i) { return dsp::ClampToSample(samples[i] * em32 / 1000); });
  } else {
    WriteChannelRun(sound, blockStart, channel, from, to,
                    [&](uint32_t i) { return dsp::ClampToSample(samples[i] * em / 1000); });
  }
}

}  // namespace

uint32_t MaxGainBlockLength(uint32_t sampleRate) { return static_cast<uint32_t>(sampleRate * 0.03); }

void AdvanceGateState(GateControl* control, GateTimers* timers, int32_t peak, int32_t n) {
  switch (control->gateState) {
    case GATE_CLOSED:
      if (peak >= control->openLevel) {
        control->gateState = GATE_OPENING;
        timers->opening = n;
      }
      break;
    case GATE_OPENING:
      timers->opening += n;
      if (peak <= control->closeLevel) {
        control->gateState = GATE_CLOSED;
      } else if (timers->opening >= control->attackLength) {
        control->gateState = GATE_OPEN;
      }
      break;
    case GATE_OPEN:
      if (peak <= control->closeLevel) {
        control->gateState = GATE_CLOSING;
        timers->closing = n;
      }
      break;
    case GATE_CLOSING:
      timers->closing += n;
      if (peak >= control->openLevel) {
        control->gateState = GATE_OPEN;
      } else if (timers->closing >= control->holdLength) {
        control->gateState = GATE_CLOSED;
      }
      break;
    default:
      break;
  }
}

void ApplyBlockGain(SoundData* sound, const int32_t* samples, const GateControl* control, GainState* state,
                    uint32_t blockStart, uint32_t count, int32_t peak, uint32_t channel) {
  const double tg = TargetGain(state, peak);
  const double g = state->currentGain;

  double next;
  int32_t rampLength;
  switch (control->gateState) {
    case GATE_CLOSED:
      next = state->closedGain * state->releaseCoeff + g * (1.0 - state->releaseCoeff);
      rampLength = control->releaseLength;
      break;
    case GATE_OPENING:
      next = tg * state->openingCoeff + g * (1.0 - state->openingCoeff);
      rampLength = control->attackLength;
      break;
    case GATE_CLOSING:
      next = tg * state->releaseCoeff + g * (1.0 - state->releaseCoeff);
      rampLength = control->releaseLength;
      break;
    default:  // GATE_OPEN and the unused state 1
      next = tg * state->openCoeff + g * (1.0 - state->openCoeff);
      rampLength = control->attackLength;
      break;
  }
  if (state->gainCeiling < next) next = state->gainCeiling;

  const double s = state->outputGain * g;
  double e = state->outputGain * next;
  state->currentGain = next;
  if (e < kSilentGain) {
    e = 0.0;
    state->currentGain = 0.0;
  }
  if (e > kGainLimit) {
    e = kGainLimit;
    state->currentGain = kGainLimit;
  }

  const int64_t em = static_cast<int64_t>(e * 1000.0);
  if (std::fabs(s - e) < kConstantGainTolerance) {
    WriteConstantGain(sound, samples, 0, count, blockStart, channel, em);
    return;
  }

  // A negative ramp length is no ramp at all.
  const uint32_t length = rampLength > 0 ? static_cast<uint32_t>(rampLength) : 0;
  const uint32_t n = length > count ? count : length;
  const double span = std::fabs(e - s);
  const int64_t k = static_cast<int64_t>(n / span);
  if (k >= 1) {
    // Integer ramp: the gain m / k runs from S to E in steps of 1 / k.
    const int64_t d = s < e ? 1 : -1;
    int64_t m = static_cast<int64_t>(k * s);
    WriteChannelRun(sound, blockStart, channel, 0, n, [&](uint32_t i) {
      const int16_t v = dsp::ClampToSample(samples[i] * m / k);
      m += d;
      return v;
    });
  } else {
    // Steep ramp: fewer than one sample per thousandth of gain.
    const double step = n != 0 ? (e - s) / n : 0.0;
    double gain = s;
    WriteChannelRun(sound, blockStart, channel, 0, n, [&](uint32_t i) {
      const int16_t v = dsp::ClampToSample(static_cast<int64_t>(samples[i] * gain));
      gain += step;
      return v;
    });
  }
  if (length <= count) WriteConstantGain(sound, samples, length, count, blockStart, channel, em);
}

int32_t RunGainEngine(SoundData* sound, GateControl* control, GainState* state, uint32_t start, uint32_t length,
                      const char* caption) {
  if (MakeUndoStep(caption, sound, start, length) == UndoStep::kCancelled) return kResultUndoCancelled;

  // The buffer holds at least one sample, and no block grows past it even
  // if a caller asks for a minimum above the maximum.
  uint32_t maxLength = MaxGainBlockLength(sound->sampleRate);
  if (maxLength < 1) maxLength = 1;
  const HostBlock memory = HostBlock::Allocate(maxLength * sizeof(int32_t));
  int32_t* buffer = memory.as<int32_t>();
  if (buffer == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  const uint32_t minLength = control->minBlockLength > 0 ? static_cast<uint32_t>(control->minBlockLength) : 0;

  uint32_t firstChannel = 0;
  uint32_t lastChannel = 1;
  uint32_t total = 2 * length;
  if (sound->channelSelect < 2) {
    firstChannel = lastChannel = sound->channelSelect == 1 ? 1 : 0;
    total = length;
  }
  // A mono sound has only channel 0, whatever the channel choice says.
  if (sound->channels < 2) {
    firstChannel = lastChannel = 0;
    total = length;
  }
  ProgressInitEx(nullptr, &ModuleProgress, caption, total);

  const uint32_t end = start + length;
  const CrossingBlocks blocks = {sound, maxLength, minLength, end};
  int32_t previous = 0;
  uint32_t processed = 0;
  GateTimers timers{0, 0};
  int32_t result = 0;
  for (uint32_t channel = firstChannel; channel <= lastChannel && result == 0; ++channel) {
    control->gateState = GATE_CLOSED;
    state->currentGain = 0.0;
    BlockProgress progress;
    uint32_t pos = start;
    while (pos < end) {
      if (!progress.Step(processed)) {
        result = 1;
        break;
      }

      const uint32_t blockStart = pos;
      int32_t peak = 0;
      const uint32_t n = ReadCrossingBlock(blocks, buffer, channel, &pos, &previous, &peak);
      processed += n;

      AdvanceGateState(control, &timers, peak, static_cast<int32_t>(n));
      ApplyBlockGain(sound, buffer, control, state, blockStart, n, peak, channel);
    }
  }

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return result;
}
