// Multi-Band Dynamics: validation, the entry procedure and the processing.
//
// Per band and 20 ms block: the detector section isolates the band's
// content into the detector buffer; its block peak sets the compressor's
// target gain; the share (1 - g) of the detected content is taken from the
// signal; then the band's gain section boosts or cuts it. Bands run in
// series on the same signal buffer.
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics.h"

#include <cmath>
#include <cstdint>

#include "frame/dsp.h"
#include "frame/effect_proc.h"
#include "frame/host_block.h"
#include "frame/math.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

// A section is eight doubles. Slots 0 and 1 hold the last and the last but one value of the
// recursion, slots 2 and 3 weight them, and the slots from 4 up scale the input and the output.
// Coefficients and history share one array, so a section serves just one channel.
constexpr int32_t kShelfSlots = 8;
constexpr double kDetectorLevel = -25.0;
constexpr double kLowShelfShape = 0.1;
constexpr double kHighShelfShape = 0.3;
constexpr int32_t kProgressEveryBlocks = 10;
constexpr uint32_t kGraphTableBytes = kBandGraphTableEntries * sizeof(int32_t);

// Kept between blocks: SetMode leaves the mode alone while the peak lies between the two levels of
// the band.
enum BandMode : int32_t { MODE_RELEASE = 0, MODE_ATTACK = 2 };

// One band of one channel. The filter histories, the mode and the gain carry over from block to
// block; the other values, apart from the peak, are fixed by PrepareMultiBand.
struct BandState {
  int32_t attackLength;
  int32_t releaseLength;
  double ratio;
  // In sample units, so it compares directly with the block peak.
  double thresholdLevel;
  double closeLevel;
  double releaseCoeff;
  double releaseKeep;  // 1 - releaseCoeff
  double attackCoeff;
  double attackKeep;
  int32_t mode;
  // The gain reached at the end of the previous block, where the next ramp starts.
  double gain;
  double peak;
  int32_t type;
  double detector[kShelfSlots];
  double gainFilter[kShelfSlots];
  int32_t direction;  // 1 boost, -1 cut, 0 none
};

// Everything one channel needs. The two buffers belong to the MultiBandMemory that holds this
// state, so the pointers are valid only as long as it lives.
struct MultiBandState {
  int32_t bands;
  double outputGain;
  int32_t sync;
  uint32_t blockLength;
  double* signal;
  double* detected;
  BandState band[kMultiBandMaxBands];
};

// A state and its two block buffers in host memory, freed together.
struct MultiBandMemory {
  HostBlock self;
  HostBlock signal;
  HostBlock detected;
  MultiBandState* get() const { return self.as<MultiBandState>(); }
};

// Both coefficients of a smoothing time in seconds: the distance to the
// target shrinks to a tenth over the time at 20 ms blocks.
void Smoothing(double seconds, double* coeff, double* keep) {
  *coeff = seconds > 0.02 ? 1.0 - tsymath::Pow(0.1, 0.02 / seconds) : 1.0;
  *keep = 1.0 - *coeff;
}

// Sets up the static boost or cut. A shelf at 0 dB gets no design at all, so its section must not
// be run; direction stays 0 to tell RunMultiBand so.
void DesignBandGain(const BandParams* band, uint32_t rate, BandState* state) {
  // Tenths of a dB to dB: 60 becomes 6.0.
  const double g = band->gain * 0.1;
  // The frequency goes in as a fraction of the sample rate: 1000 Hz at 44100 Hz is about 0.0227.
  const double spec[3] = {band->frequency / static_cast<double>(rate), g,
                          band->type == BAND_LOW_SHELF ? kLowShelfShape : kHighShelfShape};
  state->direction = 0;
  switch (band->type) {
    case BAND_LOW_SHELF:
      if (g > 0) {
        TsSig_FindLowShelfBoostCoeffs(state->gainFilter, spec);
        state->direction = 1;
      } else if (g < 0) {
        TsSig_FindLowShelfCutCoeffs(state->gainFilter, spec);
        state->direction = -1;
      }
      break;
    case BAND_NOTCH: {
      // The width is in tenths of an octave and the section takes its reciprocal in octaves: 20
      // (two octaves) gives 0.5.
      const double bandSpec[3] = {spec[0], g, 10.0 / band->width};
      TsSig_FindBandPassCoeffs(state->gainFilter, bandSpec);
      // A 0 dB band section has an output scale of 0: it gives back its
      // input exactly, so it is not run.
      state->direction = g > 0 ? 1 : (g < 0 ? -1 : 0);
      break;
    }
    default:
      if (g > 0) {
        TsSig_FindHiShelfBoostCoeffs(state->gainFilter, spec);
        state->direction = 1;
      } else if (g < 0) {
        TsSig_FindHiShelfCutCoeffs(state->gainFilter, spec);
        state->direction = -1;
      }
      break;
  }
}

// Empty (get() null) when the memory is not there.
MultiBandMemory PrepareMultiBand(SoundData* sound, const MultiBandParams* params) {
  MultiBandMemory memory;
  memory.self = HostBlock::Allocate(sizeof(MultiBandState));
  auto* state = memory.get();
  if (state == nullptr) {
    ShowLowMemory(nullptr, 0);
    return MultiBandMemory();
  }
  const double rate = sound->sampleRate;
  state->bands = params->bands;
  // Tenths of a dB to a factor, 10^(t / 200): 60 gives about 1.995.
  state->outputGain = tsymath::Pow(10.0, params->outputGain * 0.005);
  state->sync = params->syncStereo;
  // At least one frame per block, even at rates below 50 Hz.
  state->blockLength = static_cast<uint32_t>(rate * 0.02);
  // 44100 Hz gives 882 frames. A length of 0 would keep the loop in RunMultiBand from ever
  // advancing.
  if (state->blockLength < 1) state->blockLength = 1;
  memory.signal = HostBlock::Allocate(state->blockLength * sizeof(double));
  state->signal = memory.signal.as<double>();
  // Tried only when the first buffer is there, so the one test of detected below covers both
  // allocations.
  if (state->signal != nullptr) memory.detected = HostBlock::Allocate(state->blockLength * sizeof(double));
  state->detected = memory.detected.as<double>();
  if (state->detected == nullptr) {
    memory = MultiBandMemory();
    ShowLowMemory(nullptr, 0);
    return memory;
  }
  for (int32_t i = 0; i < state->bands && i < kMultiBandMaxBands; ++i) {
    const BandParams& band = params->band[i];
    BandState& b = state->band[i];
    // Times are in units of 0.1 ms: 400 is 0.04 s, which makes a ramp of 1764 frames at 44100 Hz.
    const double a = band.attack * 0.0001;
    const double r = band.release * 0.0001;
    b.attackLength = static_cast<int32_t>(rate * a);
    b.releaseLength = static_cast<int32_t>(rate * r);
    b.ratio = band.amount * 0.1;
    // -120 (-12 dB) gives about 0.2512 x 32767 = 8231. The silent setting becomes a level of 1.0,
    // one sample step, and so never 0, which the gain formula divides by.
    b.thresholdLevel = band.threshold == kBandThresholdSilent ? 1.0 : tsymath::Pow(10.0, band.threshold * 0.005) * 32767.0;
    // Release begins only 15 % below the threshold, which keeps a peak hovering around it from
    // switching the mode at every block.
    b.closeLevel = b.thresholdLevel * 0.85;
    Smoothing(r, &b.releaseCoeff, &b.releaseKeep);
    Smoothing(a, &b.attackCoeff, &b.attackKeep);
    b.mode = MODE_RELEASE;
    b.gain = 1.0;
    b.type = band.type;
    DesignBandDetector(&band, sound->sampleRate, b.detector);
    DesignBandGain(&band, sound->sampleRate, &b);
  }
  return memory;
}

// Detector pass over the block: the band's content into the detector
// buffer and its block peak.
void DetectBand(MultiBandState* state, BandState* band, uint32_t n) {
  double peak = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    // The signal buffer already holds what the earlier bands left, so a band reacts to their
    // output and not to the original sound.
    const double y = RunBandDetector(band->detector, band->type, state->signal[i]);
    if (std::fabs(y) > peak) peak = std::fabs(y);
    state->detected[i] = y;
  }
  band->peak = peak;
}

// Both channels' detector passes in one loop: the two recursions are
// independent, so each hides the other's latency.
void DetectBandPair(MultiBandState* one, BandState* b1, MultiBandState* two, BandState* b2, uint32_t n) {
  double peak1 = 0.0;
  double peak2 = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const double y1 = RunBandDetector(b1->detector, b1->type, one->signal[i]);
    const double y2 = RunBandDetector(b2->detector, b2->type, two->signal[i]);
    if (std::fabs(y1) > peak1) peak1 = std::fabs(y1);
    if (std::fabs(y2) > peak2) peak2 = std::fabs(y2);
    one->detected[i] = y1;
    two->detected[i] = y2;
  }
  b1->peak = peak1;
  b2->peak = peak2;
}

// With a threshold level of 1000, a peak of 1000 switches to attack, 900 keeps the current mode
// and 849 switches to release.
void SetMode(BandState* band, double peak) {
  if (band->thresholdLevel <= peak) {
    band->mode = MODE_ATTACK;
  } else if (band->closeLevel > peak) {
    band->mode = MODE_RELEASE;
  }
}

// Turns the block peak into a target gain, moves the band's gain one smoothing step towards it,
// and ramps over the block while taking (1 - g) of the detected content out of the signal. If
// second is given, it gets the very same gain curve. Needs the detector pass and SetMode to have
// run for this block.
void ApplyBandDynamics(MultiBandState* state, BandState* band, MultiBandState* second, uint32_t n) {
  const double peak = band->peak;
  double tg = 1.0;
  // A ratio of 0 or a silent block would divide by zero below; the target then stays at 1.
  if (band->ratio != 0.0 && peak != 0.0 && band->thresholdLevel != 0.0) {
    // Equals T x (P / T)^(1 / ratio) / P. For T = 1000, P = 4000 and ratio 2 the peak should come
    // out at 2000, so the gain is 0.5.
    tg = band->thresholdLevel * tsymath::Pow(10.0, tsymath::Log10(peak / band->thresholdLevel) / band->ratio) / peak;
  }
  if (tg < 0.0) tg = 0.0;
  // Below the threshold the formula asks for a boost: T = 1000, P = 250 and ratio 2 give 2.0.
  // Limiting it to 1 leaves quiet content as it is.
  if (tg > 1.0) tg = 1.0;
  // Exactly 1, free of the rounding of logarithm and power, so that a 1:1 band settles at no
  // change.
  if (band->ratio == 1.0) tg = 1.0;
  // High ratios are made steeper than the formula: a gain of 0.8 becomes 0.64 above 30 and 0.4096
  // above 40. At exactly 50 (an amount of 500) whatever falls below 0.5 is muted.
  if (band->ratio > 30.0) tg *= tg;
  if (band->ratio > 40.0) tg *= tg;
  if (band->ratio == 50.0 && tg < 0.5) tg = 0.0;

  double target = 0.0;
  int32_t ramp = 0;
  // The target is the gain at the end of this block and not tg itself. With a 40 ms attack the
  // coefficient is about 0.684, so going from 1.0 towards 0.5 ends this block at about 0.658.
  if (band->mode == MODE_ATTACK) {
    target = band->attackKeep * band->gain + band->attackCoeff * tg;
    ramp = band->attackLength;
  } else {
    target = band->releaseKeep * band->gain + band->releaseCoeff * tg;
    ramp = band->releaseLength;
  }
  double g = band->gain;
  double step = 0.0;
  // Compared in 64 bits, since int32_t against uint32_t would be compared as unsigned. A ramp
  // longer than the block is spread over the whole block, a shorter one ends after its own length
  // and then holds, and a length of 0 jumps at once.
  if (ramp > static_cast<int64_t>(n)) {
    step = (target - g) / n;
  } else if (ramp != 0) {
    step = (target - g) / ramp;
  } else {
    g = target;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // At g = 1 nothing is taken away, at g = 0 all of the detected content.
    state->signal[i] -= (1.0 - g) * state->detected[i];
    if (second != nullptr) second->signal[i] -= (1.0 - g) * second->detected[i];
    // The direction test ends the ramp at the target, at most a step beyond it through rounding.
    if ((step > 0.0 && g < target) || (step < 0.0 && g > target)) g += step;
  }
  // Stores the target and not g, so rounding in the ramp does not build up over the blocks.
  band->gain = target;
}

// Runs the static section in place. The coefficients differ between boost and cut, and so do the
// shelf's output formulas, so direction must be the one DesignBandGain set.
void FilterBandGain(double* signal, BandState* band, uint32_t n) {
  double* c = band->gainFilter;
  switch (band->type) {
    case BAND_LOW_SHELF:
      for (uint32_t i = 0; i < n; ++i) {
        const double x = signal[i];
        // Both sums have the same terms; only the order of the additions differs, which can change
        // the last bits of the result.
        const double w =
            band->direction < 0 ? c[4] * x - c[3] * c[1] + c[2] * c[0] : c[2] * c[0] - c[3] * c[1] + c[4] * x;
        c[1] = c[0];
        c[0] = w;
        signal[i] = band->direction < 0 ? (x - w) * c[7] + x * c[6] : w * c[7] + x * c[6];
      }
      break;
    case BAND_NOTCH:
      for (uint32_t i = 0; i < n; ++i) {
        const double x = signal[i];
        const double u = c[4] * x - c[3] * c[1] + c[2] * c[0];
        // Uses the difference to the previous recursion value, so the history may be shifted only
        // after this line.
        signal[i] = (u - c[0]) * c[5] + x;
        c[1] = c[0];
        c[0] = u;
      }
      break;
    default:
      for (uint32_t i = 0; i < n; ++i) {
        const double x = signal[i];
        const double v = c[5] * x + c[2] * c[0] - c[3] * c[1];
        // The second difference of the recursion removes low frequencies; it needs both old
        // values, so the shift comes last here too.
        signal[i] = (v - 2.0 * c[0] + c[1]) * c[7] + c[6] * x;
        c[1] = c[0];
        c[0] = v;
      }
      break;
  }
}

// Each channel runs through its own section, because the history in it belongs to that channel;
// secondBand must be set whenever second is.
void ApplyBandGainFilter(MultiBandState* state, BandState* band, MultiBandState* second, BandState* secondBand,
                         uint32_t n) {
  FilterBandGain(state->signal, band, n);
  if (second != nullptr) FilterBandGain(second->signal, secondBand, n);
}

}  // namespace

// Clears the whole section first, so the recursion starts from silence; designing a section again
// also drops its history.
void DesignBandDetector(const BandParams* band, uint32_t sampleRate, double* section) {
  const double fraction = band->frequency / static_cast<double>(sampleRate);
  for (int32_t i = 0; i < kShelfSlots; ++i) section[i] = 0.0;
  switch (band->type) {
    case BAND_LOW_SHELF: {
      const double spec[3] = {fraction, kDetectorLevel, kLowShelfShape};
      TsSig_FindLowShelfCutCoeffs(section, spec);
      break;
    }
    case BAND_NOTCH: {
      const double spec[3] = {fraction, kDetectorLevel, 10.0 / band->width};
      TsSig_FindBandPassCoeffs(section, spec);
      break;
    }
    default: {
      const double spec[3] = {fraction, kDetectorLevel, kHighShelfShape};
      TsSig_FindHiShelfCutCoeffs(section, spec);
      break;
    }
  }
}

// Returns the band's content rather than a filtered signal. The type must be the one the section
// was designed for, since it decides which slots are read.
double RunBandDetector(double* c, int32_t type, double x) {
  switch (type) {
    case BAND_LOW_SHELF: {
      const double y = c[2] * c[0] - c[3] * c[1] + c[4] * x;
      c[1] = c[0];
      c[0] = y;
      return y;
    }
    case BAND_NOTCH: {
      const double u = c[2] * c[0] - c[3] * c[1] + c[4] * x;
      // The difference is the reverse of the one in FilterBandGain, so y is the input minus what
      // that filter would give with this section: the part the band cut takes away.
      const double y = (c[0] - u) * c[5];
      c[1] = c[0];
      c[0] = u;
      return y;
    }
    default: {
      const double v = c[2] * c[0] - c[3] * c[1] + c[5] * x;
      // The second difference keeps what lies above the corner; c[0] and c[1] must still be the
      // old values.
      const double y = v - 2.0 * c[0] + c[1];
      c[1] = c[0];
      c[0] = v;
      return y;
    }
  }
}

int32_t ValidateMultiBand(HWND, MultiBandParams* block) {
  ClampSigned(block->bands, kMultiBandBandsRange);
  ClampSigned(block->outputGain, kMultiBandOutputGainRange);
  ClampSigned(block->syncStereo, kFlagRange);
  ClampSigned(block->applyToAll, kFlagRange);
  // Covers the entries beyond the band count as well, since raising the count in the dialog brings
  // them into use.
  for (BandParams& band : block->band) {
    ClampSigned(band.gain, kBandGainRange);
    ClampSigned(band.frequency, kBandFrequencyRange);
    ClampSigned(band.width, kBandWidthRange);
    ClampSigned(band.threshold, kBandThresholdRange);
    ClampSigned(band.amount, kBandAmountRange);
    ClampSigned(band.attack, kBandAttackRange);
    ClampSigned(band.release, kBandReleaseRange);
    ClampSigned(band.type, kBandTypeRange);
  }
  return 1;
}

// Works in place, block by block: read, run all bands in series, apply the output gain, write
// back. All memory is obtained before the undo step, so running out of it leaves the sound
// untouched.
int32_t RunMultiBand(SoundData* sound, const MultiBandParams* params, uint32_t first, uint32_t frames,
                     const char* caption) {
  const auto [both, channel] = PlanChannels(sound);
  const MultiBandMemory oneMemory = PrepareMultiBand(sound, params);
  MultiBandState* one = oneMemory.get();
  if (one == nullptr) return kResultFailed;
  MultiBandMemory twoMemory;
  MultiBandState* two = nullptr;
  if (both) {
    // The second channel needs filter histories and gains of its own, even when the gain curve is
    // shared.
    twoMemory = PrepareMultiBand(sound, params);
    two = twoMemory.get();
    if (two == nullptr) return kResultFailed;
  }
  if (MakeUndoStep(caption, sound, first, frames) == UndoStep::kCancelled) {
    FlushBuffer(sound);
    return kResultUndoCancelled;
  }
  ProgressInitEx(nullptr, &ModuleProgress, caption, frames);

  int32_t result = 0;
  int32_t counter = 0;
  uint32_t done = 0;
  const int32_t bands = one->bands;
  while (done < frames) {
    // The counter has to reach 11 first, so progress is reported on every twelfth block, about 240
    // ms of sound. On a cancel the blocks already written stay changed.
    if (counter > kProgressEveryBlocks) {
      counter = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, done, 1) == 0) {
        result = 1;
        break;
      }
    } else {
      ++counter;
    }
    // The last block takes what is left: 2000 frames in blocks of 882 run as 882, 882 and 236.
    const uint32_t n = frames - done < one->blockLength ? frames - done : one->blockLength;
    const uint32_t start = first + done;
    for (uint32_t i = 0; i < n; ++i) one->signal[i] = ReadSample(sound, start + i, channel);
    if (both) {
      for (uint32_t i = 0; i < n; ++i) two->signal[i] = ReadSample(sound, start + i, 1);
    }

    for (int32_t k = 0; k < bands; ++k) {
      BandState* b1 = &one->band[k];
      BandState* b2 = both ? &two->band[k] : nullptr;
      if (both) {
        DetectBandPair(one, b1, two, b2, n);
      } else {
        DetectBand(one, b1, n);
      }
      const bool synced = both && one->sync != 0;
      // Synced channels follow the louder one: its peak goes into the first channel's band, whose
      // mode and gain then drive both. The second channel's own mode and gain are not used.
      if (synced && b2->peak > b1->peak) b1->peak = b2->peak;
      SetMode(b1, b1->peak);
      ApplyBandDynamics(one, b1, synced ? two : nullptr, n);
      if (b1->direction != 0) ApplyBandGainFilter(one, b1, synced ? two : nullptr, b2, n);
      if (both && !synced) {
        SetMode(b2, b2->peak);
        ApplyBandDynamics(two, b2, nullptr, n);
        if (b2->direction != 0) ApplyBandGainFilter(two, b2, nullptr, nullptr, n);
      }
    }

    for (uint32_t i = 0; i < n; ++i)
      WriteSample(sound, start + i, channel, dsp::AddHalfToSample(one->signal[i] * one->outputGain));
    if (both) {
      for (uint32_t i = 0; i < n; ++i)
        WriteSample(sound, start + i, 1, dsp::AddHalfToSample(two->signal[i] * two->outputGain));
    }
    done += n;
  }

  ProgressEnd(&ModuleProgress);
  FlushBuffer(sound);
  return result;
}

int32_t ProcessMultiBand(SoundData* sound, MultiBandParams* block, uint32_t first, uint32_t frames) {
  return RunMultiBand(sound, block, first, frames, kMultiBandName);
}

namespace {

const EffectCommand<MultiBandParams> kMultiBandCommand = {
    .dialogId = kMultiBandDialogId,
    .name = kMultiBandName,
    .dialogProc = MultiBandDlgProc,
    .helpId = 2018,
    .format = kMultiBandFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &MultiBandDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

// The common dialog steps with the graph table around them; the range is
// the whole sound when "Apply to all" is set.
int32_t MultiBandProc(SoundData* sound) {
  HostBlock table = HostBlock::Allocate(kGraphTableBytes);
  auto* entries = table.as<int32_t>();
  if (entries == nullptr) {
    ShowLowMemory(nullptr, 0);
    return kResultFailed;
  }
  SetBandGraphTable(entries);
  MultiBandParams block;
  const int32_t accepted = RunEffectDialog(sound, kMultiBandCommand, &block);
  // Cleared before the memory is freed, so the graph cannot paint from a table that is gone.
  SetBandGraphTable(nullptr);
  table.Free();
  if (accepted != 0) return kResultFailed;

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  int32_t result = 0;
  if (block.applyToAll != 0) {
    if (sound->length > 0) result = RunMultiBand(sound, &block, 0, sound->length, kMultiBandName);
  } else if (const auto range = SelectedFrames(sound)) {
    result = RunMultiBand(sound, &block, range->first, range->frames, kMultiBandName);
  }
  ProgressUnprepare(&ModuleProgress);
  // A run cancelled midway has already rewritten some blocks and is flagged too; a cancel at the
  // undo step happens before any sample is written.
  if (result != kResultUndoCancelled) sound->resultFlags = kResultFlagsRewrite;
  return result;
}

int32_t MeasureBandThreshold(SoundData* sound, MultiBandParams* block, int32_t band, const char* caption) {
  if (band < 0 || band >= kMultiBandMaxBands) return -1;
  BandParams* params = &block->band[band];
  double first[kShelfSlots];
  double second[kShelfSlots];
  // Two sections from the same band, one for each channel's history.
  DesignBandDetector(params, sound->sampleRate, first);
  DesignBandDetector(params, sound->sampleRate, second);
  const auto [both, channel] = PlanChannels(sound);
  // A negative start counts as 0 and an end before the start as an empty selection, which leaves
  // the maximum at 0 and gives the silent threshold.
  const int32_t start = sound->selStart < 0 ? 0 : sound->selStart;
  const int32_t end = sound->selEnd < start ? start : sound->selEnd;
  ProgressInitEx(nullptr, &ModuleProgress, caption, static_cast<uint32_t>(end - start));

  double maximum = 0.0;
  ProgressCounter progress;
  for (int32_t frame = start; frame < end; ++frame) {
    // A cancel returns before the threshold is stored, so the old value stays.
    if (!progress.Step()) {
      ProgressEnd(&ModuleProgress);
      return -1;
    }
    const double y = RunBandDetector(first, params->type, ReadSample(sound, static_cast<uint32_t>(frame), channel));
    if (std::fabs(y) > maximum) maximum = std::fabs(y);
    if (both) {
      const double x = std::fabs(static_cast<double>(ReadSample(sound, static_cast<uint32_t>(frame), 1)));
      const double y2 = RunBandDetector(second, params->type, x);
      if (std::fabs(y2) > maximum) maximum = std::fabs(y2);
    }
  }
  int32_t threshold = kBandThresholdSilent;
  if (maximum != 0.0) {
    // The factor is 1 / 32768. A peak of 16384 gives -60.2, cut to -60, and with the 6 dB taken
    // off -120.
    threshold = static_cast<int32_t>(200.0 * tsymath::Log10(maximum * 3.0517578125e-5)) - 60;
    if (threshold < kBandThresholdSilent) threshold = kBandThresholdSilent;
    // Reached only when the filtered peak lies more than 6 dB above full scale.
    if (threshold > 0) threshold = 0;
  }
  params->threshold = threshold;
  ProgressEnd(&ModuleProgress);
  return 0;
}
