// Envelope: validation, processing and the entry procedure.
//
//   x[f] --> blocks ending at zero crossings (10 ms .. 1000 samples), peak p
//        --> target T = curve level at the block's end (16-bit units)
//        --> g glides toward T (smooth) or is T --> y[f] = x[f] * g / p
//
// Positions of the converted curve are frames, levels 16-bit units
// (100 % = 32767). A block quieter than 300 is raised to 300 at most.
#include "effects/dynamics/envelope/envelope.h"

#include <cmath>
#include <cstdlib>

#include "effects/dynamics/envelope/envelope_wave.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/selection.h"
#include "frame/validate.h"

namespace {

constexpr int32_t kFullScale = 32767;
constexpr int32_t kQuietPeak = 300;
constexpr uint32_t kLongestBlock = 1000;
constexpr uint32_t kBlocksPerReport = 10;
constexpr double kMinBlockSeconds = 0.01;
// Samples of a block kept between its two passes; a longer block (10 ms at
// rates above 819.2 kHz) reads the rest again.
constexpr uint32_t kHeldSamples = 8192;

// The line of the current segment at frame e. A curve walked faster than
// its points (several points inside one block) would extend the line past
// its end; the level stays within the curve's axis.
int32_t TargetLevel(const EnvelopePoint& from, const EnvelopePoint& to, uint32_t e) {
  double level = to.level;
  if (to.position != from.position) {
    const double along = (static_cast<double>(e) - from.position) / (static_cast<double>(to.position) - from.position);
    level = from.level + std::trunc(along * (static_cast<double>(to.level) - from.level));
  }
  if (level < 0.0) return 0;
  if (level > kFullScale) return kFullScale;
  return static_cast<int32_t>(level);
}

int16_t Limit(int64_t value) {
  if (value > kFullScale) return kFullScale;
  if (value < -kFullScale) return -kFullScale;
  return static_cast<int16_t>(value);
}

struct EnvelopeRun {
  uint32_t first;
  uint32_t end;       // first frame after the range
  uint32_t minBlock;  // m
  int64_t a;          // weight of the target, in 10000ths
  int64_t b;          // weight of the previous gain
  int16_t previous = 0;
  uint32_t processed = 0;
  int16_t held[kHeldSamples];
};

// One channel. false when the user cancelled.
bool EnvelopeChannel(SoundData* sound, uint32_t channel, const EnvelopeParams* block, EnvelopeRun* run) {
  int64_t g = 0;
  uint32_t counter = 0;
  uint32_t segment = 0;  // from point segment to point segment + 1
  uint32_t frame = run->first;
  while (frame < run->end) {
    if (counter > kBlocksPerReport) {
      counter = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, run->processed, 1) == 0) return false;
    } else {
      ++counter;
    }

    const uint32_t blockFirst = frame;
    int32_t peak = 0;
    uint32_t length = 0;
    while (frame < run->end) {
      const int16_t s = ReadSample(sound, frame, channel);
      if (length < kHeldSamples) run->held[length] = s;
      ++frame;
      ++length;
      peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
      const bool crossing = s < 0 && run->previous >= 0;
      run->previous = s;
      if (length >= run->minBlock && (crossing || length >= kLongestBlock)) break;
    }
    const uint32_t e = frame;

    if (static_cast<int64_t>(e) >= block->points[segment + 1].position && segment + 2 < block->count) ++segment;
    run->processed += length;

    int32_t target = TargetLevel(block->points[segment], block->points[segment + 1], e);
    if (peak < kQuietPeak && target > kQuietPeak) target = kQuietPeak;

    // s x g / p truncated: |s x g| < 2^31 and p < 2^16, so the quotient in
    // double is never rounded across an integer and truncates exactly.
    const double divisor = peak;
    for (uint32_t f = blockFirst; f < e; ++f) {
      g = target * run->a / 10000 + g * run->b / 10000;
      const uint32_t i = f - blockFirst;
      const int16_t s = i < kHeldSamples ? run->held[i] : ReadSample(sound, f, channel);
      const int64_t out = peak != 0 ? static_cast<int64_t>(static_cast<double>(s * g) / divisor) : s;
      WriteSample(sound, f, channel, Limit(out));
    }
  }
  return true;
}

}  // namespace

int32_t ValidateEnvelope(HWND, EnvelopeParams* block) {
  ClampUnsigned(block->count, kEnvelopePointCountRange);
  for (uint32_t i = 0; i < block->count; ++i) {
    ClampSigned(block->points[i].position, kEnvelopePositionRange);
    ClampSigned(block->points[i].level, kEnvelopeLevelRange);
  }
  block->points[block->count - 1].position = kEnvelopeMaxPosition;
  return 1;
}

void ConvertEnvelopePoints(EnvelopeParams* block, uint32_t first, uint32_t frames) {
  for (uint32_t i = 0; i < block->count && i < kEnvelopeMaxPoints; ++i) {
    EnvelopePoint& p = block->points[i];
    p.level = static_cast<int32_t>(int64_t{p.level} * kFullScale / kEnvelopeMaxLevel);
    p.position = static_cast<int32_t>(int64_t{p.position} * frames / kEnvelopeMaxPosition + first);
  }
}

int32_t ProcessEnvelope(SoundData* sound, uint32_t first, uint32_t frames, const EnvelopeParams* block) {
  if (MakeUndoStep(kEnvelopeName, sound, first, frames) == UndoStep::kCancelled) return kResultUndoCancelled;

  // A mono sound has channel 0 only, whatever the channel choice says.
  const bool both = sound->channelSelect >= 2 && sound->channels >= 2;
  const uint32_t channel = sound->channelSelect == 1 && sound->channels >= 2 ? 1 : 0;
  ProgressInitEx(nullptr, &ModuleProgress, kEnvelopeName, both ? 2 * frames : frames);

  EnvelopeRun run;
  run.first = first;
  run.end = first + frames;
  // Below 100 Hz a 10 ms block would hold no sample at all.
  run.minBlock = std::max<uint32_t>(1, static_cast<uint32_t>(sound->sampleRate * kMinBlockSeconds));
  if (block->smooth != 0) {
    // Over one minimum block the distance to the target shrinks to a tenth.
    run.a = static_cast<int64_t>((1.0 - tsymath::Pow(0.1, 1.0 / run.minBlock)) * 10000.0);
    run.b = 10000 - run.a;
  } else {
    run.a = 10000;
    run.b = 0;
  }

  if (!EnvelopeChannel(sound, channel, block, &run)) return 1;
  if (both && !EnvelopeChannel(sound, 1, block, &run)) return 1;

  FlushBuffer(sound);
  ProgressEnd(&ModuleProgress);
  return 0;
}

int32_t RunEnvelopePreview(HWND dialog, EnvelopeParams* block) {
  if (ValidateEnvelope(dialog, block) == 0) return 0;
  const PresetDialogBlock* request = DialogBlock(dialog);
  if (request == nullptr || request->sound == nullptr || request->preview == nullptr) return 0;
  SoundData* preview = request->preview;
  const auto excerpt = SelectedFrames(preview);
  if (!excerpt) return 0;
  int32_t first = 0;
  int32_t last = 0;
  if (!EnvelopeWaveRange(request->sound, &first, &last)) return 0;

  const EnvelopeParams kept = *block;
  // The curve spans the edited selection; the excerpt ends earlier, so the
  // curve is cut where the excerpt ends.
  const int64_t n = int64_t{last} - first + 1;
  const int64_t previewEnd = preview->selEnd;
  uint32_t count = block->count;
  for (uint32_t i = 0; i < block->count; ++i) {
    EnvelopePoint& p = block->points[i];
    const int64_t y = int64_t{p.level} * kFullScale / kEnvelopeMaxLevel;
    const int64_t x = int64_t{p.position} * n / kEnvelopeMaxPosition + preview->selStart;
    if (x > previewEnd && i > 0) {
      const EnvelopePoint& before = block->points[i - 1];
      const double x0 = before.position;
      const double y0 = before.level;
      double cut = static_cast<double>(y);
      if (static_cast<double>(x) != x0) {
        cut = std::trunc(y0 +
                         (static_cast<double>(previewEnd) - x0) * (static_cast<double>(y) - y0) /
                             (static_cast<double>(x) - x0) +
                         1.0);
      }
      p.position = static_cast<int32_t>(previewEnd);
      p.level = static_cast<int32_t>(std::min<double>(std::max(cut, 0.0), kFullScale));
      count = i + 1;
      break;
    }
    p.level = static_cast<int32_t>(y);
    p.position = static_cast<int32_t>(std::min<int64_t>(x, previewEnd));
  }
  block->count = std::max<uint32_t>(count, 2);

  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  const uint32_t from = excerpt->first;
  const uint32_t frames = excerpt->frames;
  const int32_t result = ProcessEnvelope(preview, from, frames, block);
  ProgressUnprepare(&ModuleProgress);
  *block = kept;
  return result == 0 ? 1 : 0;
}

namespace {

const EffectCommand<EnvelopeParams> kEnvelopeCommand = {
    .dialogId = kEnvelopeDialogId,
    .name = kEnvelopeName,
    .dialogProc = EnvelopeDlgProc,
    .helpId = 2008,
    .format = kEnvelopeFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &EnvelopeDialog,
    .resultFlags = kResultFlagsRewrite,
};

}  // namespace

// Its own order after the dialog: without a selection the whole sound, and
// the curve converted to frames and 16-bit levels of that range.
int32_t EnvelopeProc(SoundData* sound) {
  EnvelopeParams block;
  if (RunEffectDialog(sound, kEnvelopeCommand, &block) != 0) return kResultFailed;
  int32_t first = 0;
  int32_t last = 0;
  if (!EnvelopeWaveRange(sound, &first, &last)) return 0;
  const auto start = static_cast<uint32_t>(first);
  const uint32_t frames = static_cast<uint32_t>(last - first) + 1;
  ConvertEnvelopePoints(&block, start, frames);

  ProgressPrepare(nullptr, &ModuleProgress, nullptr, 0, 0);
  const int32_t result = ProcessEnvelope(sound, start, frames, &block);
  ProgressUnprepare(&ModuleProgress);
  if (result != kResultUndoCancelled) sound->resultFlags = kResultFlagsRewrite;
  return result;
}
