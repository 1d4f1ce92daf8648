// Normalize: validation, the peak scan of the temp file, the RMS
// measurement with its weighting filter, the gain and limiter passes and
// the entry procedure.
#include "effects/dynamics/normalize/normalize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "effects/dynamics/graphic_dynamics/curve_dynamics.h"
#include "frame/effect_proc.h"
#include "frame/host/win32.h"
#include "frame/math.h"
#include "frame/progress.h"
#include "frame/sample_window.h"
#include "frame/selection.h"
#include "frame/validate.h"

// Scales a selection so that its peak, or its average level, meets a target. NormalizeRun picks
// the mode: the peak path scans the temp file directly, while the RMS path walks the samples
// through an optional loudness filter and a gated envelope, then applies plain gain, stops with a
// message, or goes through a limiter curve. Both paths can skip measuring by using the peak and
// level kept in NormalizeScan, which a scan-only RMS run fills in. The sound that is measured and
// the sound that is changed are separate arguments, and may be the same one.
NormalizeScanState NormalizeScan;

namespace {

constexpr int32_t kModifyScale = 3;
constexpr char kScanning[] = "Scanning";
// 1 / 2^30: full scale squared of a 16-bit sample is 2^30.
constexpr double kInverseFullScalePower = 9.313225746154785e-10;
constexpr double kFullScalePower = 1073741824.0;
// Stands for "nothing measured". It lies below kQuietestLevel, so NormalizeRms leaves such a sound
// unchanged.
constexpr double kSilentLevel = -96.0;
constexpr double kQuietestLevel = -90.0;

// Chunks of the sample window's size in frames x channels 16-bit samples.
uint32_t ChunkCount(const SoundData* sound, uint32_t frames) {
  // Guards the division below.
  if (sound->cacheSize == 0) return 0;
  // The product is taken in 64 bits because channels * frames * 2 can exceed 32 bits. The division
  // rounds down: 2 channels of 44100 frames are 176400 bytes, which with a 65536-byte window gives
  // 2.
  return static_cast<uint32_t>(uint64_t{sound->channels} * frames * 2 / sound->cacheSize);
}

// 0.1^(1 / n) for a time of ms at rate; a time shorter than one sample
// follows at once.
double Smoothing(uint32_t rate, int32_t ms) {
  // At 44100 Hz, 10 ms is 441 samples and the factor is about 0.9948; after 441 steps a tenth of
  // the original distance is left.
  const auto n = static_cast<int32_t>(static_cast<double>(rate) * ms / 1000.0);
  if (n < 1) return 0.0;
  return tsymath::Pow(0.1, 1.0 / n);
}

}  // namespace

int32_t ValidateNormalize(HWND, NormalizeParams* block) {
  ClampSigned(block->mode, kNormalizeModeRange);
  ClampSigned(block->peakTarget, kNormalizeTargetRange);
  ClampSigned(block->rmsTarget, kNormalizeTargetRange);
  ClampSigned(block->ignoreBelow, kNormalizeIgnoreBelowRange);
  ClampSigned(block->attack, kNormalizeAttackRange);
  ClampSigned(block->release, kNormalizeReleaseRange);
  ClampSigned(block->clipping, kNormalizeClippingRange);
  ClampSigned(block->equalLoudness, kFlagRange);
  ClampSigned(block->useScanLevel, kFlagRange);
  return 1;
}

// The target is in hundredths of a dB, hence 0.01 / 20 = 0.0005 in the exponent. -600 (-6 dB)
// gives 0.50119 * 32767, rounded to 16422.
int32_t PeakTargetValue(int32_t peakTarget) {
  const double value = std::trunc(tsymath::Pow(10.0, peakTarget * 0.0005) * 32767.0 + 0.5);
  return static_cast<int32_t>(std::clamp(value, 0.0, 32767.0));
}

// The factor is 1 / 32768, so a peak of 16384 is about -6.02 dB. Zero has no logarithm and gets
// the silent level.
double PeakLevelDb(int32_t peak) { return peak > 0 ? 20.0 * tsymath::Log10(peak * 3.0517578125e-5) : kSilentLevel; }

// Reads from the file's current position, so the caller must seek first. The outputs are written
// only on success; a cancel or a failed read leaves them alone.
int32_t ScanFilePeak(HFILE file, int16_t* buffer, uint32_t bufferSize, uint32_t samples, uint32_t firstIndex,
                     uint32_t step, int32_t* smallest, int32_t* largest, ProgressCallbackFn callback) {
  int32_t low = 32767;
  int32_t high = -32767;
  uint64_t bytes = uint64_t{samples} * 2;
  // Whole samples only.
  const uint32_t capacity = bufferSize & ~1u;
  // A step of 0 would never move past the first sample.
  if (step == 0) step = 1;
  if (bytes > 0 && capacity == 0) return kResultFailed;
  auto chunk = static_cast<uint32_t>(std::min<uint64_t>(bytes, capacity));
  if (callback != nullptr && chunk > 0) {
    // The first call announces the number of chunks, rounded up to include a partial last one;
    // later calls report each chunk. A return of 0 from either cancels.
    if (callback(0, static_cast<uint32_t>((bytes + chunk - 1) / chunk)) == 0) return kResultCancelled;
  }
  // The next sample to look at, counted from the start of the chunk; the
  // walk goes on across chunk edges.
  uint32_t next = firstIndex;
  uint32_t index = 0;
  while (bytes > 0) {
    if (callback != nullptr && callback(1, index) == 0) return kResultCancelled;
    ++index;
    // A short read counts as failure, as the rest of the buffer would hold old data.
    if (_lread(file, buffer, chunk) != chunk) return kResultFailed;
    const uint32_t count = chunk / 2;
    for (; next < count; next += step) {
      const int32_t value = buffer[next];
      low = std::min(low, value);
      high = std::max(high, value);
    }
    // Rebases the position onto the next chunk, which keeps the channel right even if a chunk
    // holds an odd number of samples. With a count of 5, a start of 1 and a step of 2, the walk
    // looks at 1 and 3 and stops at 5, which becomes index 0 of the next chunk.
    next -= count;
    bytes -= chunk;
    if (bytes < chunk) chunk = static_cast<uint32_t>(bytes);
  }
  *smallest = low;
  *largest = high;
  return 0;
}

// Finds the peak, from NormalizeScan or by a file scan, then scales by target / peak. The undo
// step is made only once a change is known to be needed.
int32_t NormalizePeak(SoundData* change, SoundData* scan, int32_t peakTarget, int32_t useScanLevel,
                      const char* caption) {
  const auto range = SelectedFrames(change);
  if (!range) return 0;
  const auto [first, frames] = *range;
  uint32_t chunks = ChunkCount(change, frames);

  int32_t peak = 0;
  if (NormalizeScan.peak >= 0 && (NormalizeScan.valid == 1 || useScanLevel != 0)) {
    peak = NormalizeScan.peak;
  } else {
    const auto scanRange = SelectedFrames(scan);
    if (!scanRange) return 0;
    const auto [scanFirst, scanFrames] = *scanRange;
    // The scan reads the file itself, so changes still held in the sample window have to reach it
    // first.
    FlushBuffer(scan);
    const HFILE file = _lopen(scan->tempFileName, OF_READWRITE);
    if (file == HFILE_ERROR) return kResultFailed;
    chunks = ChunkCount(scan, scanFrames);
    ProgressInitEx(nullptr, &ModuleProgress, kScanning, chunks);
    int32_t result = kResultFailed;
    int32_t smallest = 0;
    int32_t largest = 0;
    const int64_t offset = int64_t{scanFirst} * scan->channels * 2 + scan->dataOffset;
    // An offset that does not fit a LONG fails this comparison too, and result keeps its initial
    // kResultFailed.
    if (_llseek(file, static_cast<LONG>(offset), 0) == offset) {
      // One channel of a stereo sound is every other sample.
      const ChannelPlan plan = PlanChannels(scan);
      const bool oneOfTwo = scan->channels == 2 && !plan.both;
      const uint32_t firstIndex = oneOfTwo ? plan.channel : 0;
      const uint32_t step = oneOfTwo ? 2 : 1;
      result = ScanFilePeak(file, scan->cacheData, scan->cacheSize, scan->channels * scanFrames, firstIndex, step,
                            &smallest, &largest, ProgressCallback);
    }
    _lclose(file);
    // The scan read through the sample window's memory: reload it.
    GetSampleValue16(scan, 0, 0, 1);
    ProgressEnd(&ModuleProgress);
    if (result == kResultFailed) return kResultFailed;
    // A cancelled scan has changed nothing and made no undo step, so it returns the same code as a
    // cancelled undo.
    if (result != 0) return kResultUndoCancelled;
    // -32768 has no positive 16-bit counterpart; treating it as 32767 keeps the peak in the range
    // of the target value.
    if (smallest == -32768) smallest = 32767;
    if (largest == -32768) largest = 32767;
    peak = std::max(std::abs(smallest), std::abs(largest));
  }

  const int32_t target = PeakTargetValue(peakTarget);
  // Silence would mean dividing by zero, and a peak already on target needs no pass.
  if (peak == 0 || peak == target) return 0;
  if (MakeUndoStep(caption, change, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;
  ProgressInitEx(nullptr, &ModuleProgress, caption, chunks);
  const int32_t result =
      SampleModify(change, kModifyScale, first, frames, change->channelSelect, target, peak, ProgressCallback);
  ProgressEnd(&ModuleProgress);
  return result;
}

// Corner frequencies are passed as fractions of the sample rate, and a rate of 0 is replaced by 1
// to keep the divisions defined. The arrays filled here hold the running filter state as well as
// the coefficients.
void DesignLoudnessWeighting(LoudnessWeighting* weighting, uint32_t sampleRate) {
  const double rate = sampleRate > 0 ? sampleRate : 1.0;
  const double bandPass[3] = {3000.0 / rate, 14.0, 1.0};
  const double hiShelf[3] = {200.0 / rate, 14.0, 0.3};
  const double lowShelf[3] = {6000.0 / rate, 14.0, 0.1};
  TsSig_FindBandPassCoeffs(weighting->bandPass, bandPass);
  TsSig_FindHiShelfCutCoeffs(weighting->hiShelfCut, hiShelf);
  TsSig_FindLowShelfCutCoeffs(weighting->lowShelfCut, lowShelf);
}

namespace {

// The weighting's step, built into the measuring loop, where the filter
// states stay in registers from one sample to the next.
[[gnu::always_inline]] inline double WeightStep(LoudnessWeighting* weighting, double x) {
  // Three second-order sections run in series. In each array, slots 0 and 1 hold the previous two
  // internal values, so the output must be computed before they are shifted.
  double* ls = weighting->lowShelfCut;
  const double w = x * ls[4] - ls[3] * ls[1] + ls[2] * ls[0];
  ls[1] = ls[0];
  ls[0] = w;

  double* hs = weighting->hiShelfCut;
  const double v = w * hs[5] - hs[3] * hs[1] + hs[2] * hs[0];
  // The second difference cancels a constant input once the section has settled.
  const double y = v - 2.0 * hs[0] + hs[1];
  hs[1] = hs[0];
  hs[0] = v;

  double* bp = weighting->bandPass;
  const double u = y * bp[4] - bp[3] * bp[1] + bp[2] * bp[0];
  const double out = (u - bp[0]) * bp[5] + y;
  bp[1] = bp[0];
  bp[0] = u;
  return out;
}

}  // namespace

double WeightLoudness(LoudnessWeighting* weighting, double x) { return WeightStep(weighting, x); }

// Smooths the power of each frame and averages only the envelope values above the threshold, so
// quiet passages do not pull the level down. Returns 1 if cancelled, with the outputs not written.
int32_t MeasureRmsLevel(SoundData* sound, const NormalizeParams* block, int32_t* peakOut, double* rmsOut) {
  const auto range = SelectedFrames(sound);
  if (!range) {
    *peakOut = 0;
    *rmsOut = kSilentLevel;
    return 0;
  }
  const uint32_t first = range->first;
  const uint32_t frames = range->frames;
  ProgressInitEx(nullptr, &ModuleProgress, kScanning, frames);
  LoudnessWeighting weighting[2];
  DesignLoudnessWeighting(&weighting[0], sound->sampleRate);
  // Each channel needs its own filter state; the copy is made before any sample has passed
  // through.
  weighting[1] = weighting[0];
  const double attack = Smoothing(sound->sampleRate, block->attack);
  const double release = Smoothing(sound->sampleRate, block->release);
  // Tenths of a dB as a power ratio: -450 gives 10^-4.5 of full scale. With a threshold of 0.0 the
  // strict comparison below still leaves out pure silence.
  const double threshold =
      block->ignoreBelow == kIgnoreBelowSilent ? 0.0 : tsymath::Pow(10.0, block->ignoreBelow * 0.01) * kFullScalePower;
  const ChannelPlan plan = PlanChannels(sound);
  const bool both = plan.both;
  const uint32_t channel = plan.channel;
  const bool weighted = block->equalLoudness != 0;

  double envelope = 0.0;
  double sum = 0.0;
  uint32_t count = 0;
  int32_t peak = 0;
  // One frame of the measurement: the left (or only) sample, and the right
  // one when both channels are measured.
  auto measure = [&](int32_t sample, int32_t right) {
    peak = std::max(peak, std::abs(sample));
    const double x = weighted ? WeightStep(&weighting[0], sample) : sample;
    double p = x * x;
    if (both) {
      peak = std::max(peak, std::abs(right));
      const double xr = weighted ? WeightStep(&weighting[1], right) : right;
      // The mean of the two powers: if one channel is silent, the result is half the other's
      // power, about 3 dB lower.
      p = (xr * xr + p) * 0.5;
    }
    if (envelope > p) {
      envelope = release * envelope + (1.0 - release) * p;
    } else {
      envelope = attack * envelope + (1.0 - attack) * p;
    }
    if (envelope > threshold) {
      sum += envelope;
      ++count;
    }
  };
  // The samples are taken from the sound's window where it holds them; a
  // frame outside it is read with ReadSample, which moves the window there.
  // Nothing is written during the scan, so these are the values that the
  // host's reads that leave the window in place would give.
  ProgressCounter progress;
  // For a single channel both pointers cover the same samples, and measure ignores its second
  // argument.
  const uint32_t second = both ? 1 : channel;
  const uint32_t stride = sound->channels;
  for (uint32_t i = 0; i < frames;) {
    const uint32_t frame = first + i;
    int16_t* data = nullptr;
    int16_t* other = nullptr;
    const uint32_t run = std::min(WindowRun(sound, frame, channel, frames - i, &data),
                                  WindowRun(sound, frame, second, frames - i, &other));
    if (run == 0) {
      if (!progress.Step()) {
        ProgressEnd(&ModuleProgress);
        return 1;
      }
      const int32_t sample = ReadSample(sound, frame, channel);
      measure(sample, both ? ReadSample(sound, frame, 1) : 0);
      ++i;
      continue;
    }
    for (uint32_t k = 0; k < run; ++k) {
      if (!progress.Step()) {
        ProgressEnd(&ModuleProgress);
        return 1;
      }
      measure(data[k * stride], other[k * stride]);
    }
    i += run;
  }
  ProgressEnd(&ModuleProgress);
  *peakOut = peak;
  *rmsOut = count != 0 ? 10.0 * tsymath::Log10(sum / count * kInverseFullScalePower) : kSilentLevel;
  return 0;
}

// The gain becomes a whole number of ten-thousandths, so +6 dB is 19952 / 10000 and anything below
// -80 dB becomes 0. The clamp keeps the conversion to int32_t defined for very large gains.
int32_t ApplyGainDb(SoundData* sound, uint32_t first, uint32_t frames, double gainDb, const char* caption) {
  if (MakeUndoStep(caption, sound, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;
  ProgressInitEx(nullptr, &ModuleProgress, caption, frames);
  const double factor = std::trunc(tsymath::Pow(10.0, gainDb * 0.05) * 10000.0);
  const auto scale = static_cast<int32_t>(std::clamp(factor, 0.0, 2147483647.0));
  const int32_t result =
      SampleModify(sound, kModifyScale, first, frames, sound->channelSelect, scale, 10000, ProgressCallback);
  ProgressEnd(&ModuleProgress);
  return result;
}

void BuildLimiterParams(double gainDb, GraphicDynamicsParams* params) {
  const double level = std::clamp(std::trunc(-gainDb * 10.0 - 0.5), static_cast<double>(kCurveFloor), 0.0);
  const auto limit = static_cast<int32_t>(level);
  *params = {};
  params->outputGain = 0;
  params->release = 500;
  params->attack = 50;
  params->autoGain = 1;
  params->syncStereo = 1;
  params->pointCount = 3;
  params->points[0] = {kCurveFloor, kCurveFloor};
  params->points[1] = {limit, limit};
  params->points[2] = {0, limit};
}

int32_t LimitWithGain(SoundData* sound, uint32_t first, uint32_t frames, double gainDb, const char* caption) {
  GraphicDynamicsParams params;
  BuildLimiterParams(gainDb, &params);
  return RunCurveDynamics(sound, &params, first, frames, caption);
}

int32_t NormalizeRms(SoundData* change, SoundData* scan, NormalizeParams* block, const char* caption) {
  int32_t peak = 0;
  double rms = kSilentLevel;
  // A scan-only run skips the stored result, because its purpose is to measure afresh and replace
  // it.
  if (block->clipping != CLIP_SCAN_ONLY && NormalizeScan.peak >= 0 &&
      (NormalizeScan.valid != 0 || block->useScanLevel != 0)) {
    peak = NormalizeScan.peak;
    rms = NormalizeScan.rmsLevel;
  } else {
    const int32_t measured = MeasureRmsLevel(scan, block, &peak, &rms);
    if (measured != 0) return measured;
  }

  if (block->clipping == CLIP_SCAN_ONLY) {
    NormalizeScan.peak = peak;
    NormalizeScan.rmsLevel = rms;
    return 0;
  }
  if (peak == 0 || rms < kQuietestLevel) return 0;

  const auto range = SelectedFrames(change);
  if (!range) return 0;
  const auto [first, frames] = *range;
  const double peakLevel = PeakLevelDb(peak);
  const double gain = block->rmsTarget * 0.01 - rms;
  // Plain gain fits while it does not exceed the headroom. With a peak of -6.02 dB, an RMS of -20
  // dB and a target of -1200 (-12 dB), the gain is 8 dB and would clip by 1.98 dB; only
  // CLIP_SATURATE applies it regardless.
  if (-peakLevel >= gain || block->clipping == CLIP_SATURATE) return ApplyGainDb(change, first, frames, gain, caption);

  switch (block->clipping) {
    case CLIP_STOP: {
      auto over = static_cast<long>((gain + peakLevel) * 10.0);
      // An overshoot under a tenth of a dB is shown as 0.1 instead of 0.0.
      if (over == 0) over = 1;
      char format[64];
      InternationalizeFmtEx(format, "%s%ld#%ld dB", '#', ',', '!');
      char text[64];
      std::snprintf(text, sizeof(text), format, over < 0 ? "-" : "", std::labs(over) / 10, std::labs(over) % 10);
      TsMsgBox(nullptr, 64, "The process will stop. A clip of %s would occur.", text);
      return kResultFailed;
    }
    case CLIP_PEAK_0DB:
      // Gives up the RMS target and raises the peak to just under full scale.
      return ApplyGainDb(change, first, frames, -peakLevel - 0.0001, caption);
    default:
      return LimitWithGain(change, first, frames, gain, caption);
  }
}

int32_t NormalizeRun(SoundData* change, SoundData* scan, NormalizeParams* block, const char* caption) {
  if (block->mode == kNormalizeModePeak) {
    return NormalizePeak(change, scan, block->peakTarget, block->useScanLevel, caption);
  }
  return NormalizeRms(change, scan, block, caption);
}

// The frame range is ignored because the passes look up the selection themselves.
int32_t NormalizeSelection(SoundData* sound, NormalizeParams* block, uint32_t, uint32_t) {
  return NormalizeRun(sound, sound, block, kNormalizeName);
}

namespace {

const EffectCommand<NormalizeParams> kNormalizeCommand = {
    .dialogId = kNormalizeDialogId,
    .name = kNormalizeName,
    .dialogProc = NormalizeDlgProc,
    .helpId = 2113,
    .format = kNormalizeFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &NormalizeDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

int32_t NormalizeProc(SoundData* sound) { return RunEffectProc(sound, kNormalizeCommand); }
