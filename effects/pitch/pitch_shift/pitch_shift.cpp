// Pitch Shift: the mode list, validation, the run and the entry procedure.
//
//   preserveDuration 1:  mode  0..18  SpliceStretch, keep length, ratio f
//                        mode 19..22  FoldStretch, keep length, ratio f
//                        mode 23..24  SpectralPitchShift, sizes by mode and rate
//   preserveDuration 0:  ResampleRange to trunc(rate / f), rate kept
//                        --> FixListsAndLoops (regions, playlist, loops)
#include "effects/pitch/pitch_shift/pitch_shift.h"

#include <cmath>

#include "effects/pitch/resampling_engine.h"
#include "effects/pitch/spectral_pitch.h"
#include "effects/time/fold_stretch.h"
#include "effects/time/splice_stretch.h"
#include "frame/effect_proc.h"
#include "frame/math.h"
#include "frame/validate.h"

namespace {

constexpr uint32_t kPitchShiftResultFlags = 7;
// The length mode of each row in PitchShiftModeTable; the short name keeps the rows on one line
// each. Modes 0 to 22 therefore change the pitch and not the duration.
constexpr int32_t kA = kStretchKeepLength;

constexpr double kSemitoneUp = 1.05946309436;
// The reciprocal of kSemitoneUp as written above, so the two must change together or equal shifts
// up and down stop cancelling out.
constexpr double kSemitoneDown = 0.9438743126810656;
// One hundredth of the semitone's increase, taken linearly: 1 + 0.05946309436 / 100.
constexpr double kCentStep = 1.0005946309436;

constexpr uint32_t kSpectralLowRateLimit = 30000;

constexpr const char* kSpectralModeNames[] = {"C01. Tessaly 3.0 1", "C02. Tessaly 3.0 2"};

// fftSize, windowSize, analysisHop, synthesisHop, threshold: C01 and C02
// up to 30,000 Hz, then from 30,001 Hz.
constexpr PitchShiftSpectralRow kSpectralRows[2][2] = {
    {{512, 512, 128, 128, 25}, {128, 256, 64, 64, 100}},
    {{1024, 1024, 128, 128, 10}, {256, 256, 64, 64, 40}},
};

// A stored preset may carry any mode; one outside the list runs mode 0.
int32_t UsableMode(int32_t mode) { return mode >= 0 && mode < kPitchModeCount ? mode : 0; }

}  // namespace

// segmentMs, ratio, searchMs, searchStep, fadeMs, lengthMode, acceptLevel, spare7, spare8, blendEdges
const StretchMode PitchShiftModeTable[kPitchFirstSpectralMode] = {
    {"A01. Music 1 (minimum flange, may echo)", {300, 11500, 15, 2, 15, kA, 2500, 300, -100, 0}},
    {"A02. Music 2", {275, 10593, 22, 2, 20, kA, 10000, 300, -100, 0}},
    {"A03. Music 3 (less echo)", {150, 8849, 15, 2, 15, kA, 1500, 300, -100, 0}},
    {"A04. Music 4 (fast, good for bass)", {220, 10310, 15, 4, 15, kA, 1500, 300, -100, 0}},
    {"A05. Music 5", {190, 10310, 15, 2, 15, kA, 1500, 300, -100, 0}},
    {"A06. Music 6", {150, 11500, 15, 3, 10, kA, 1000, 300, -100, 0}},
    {"A07. Speech 1", {90, 19916, 15, 2, 30, kA, 2500, 300, -100, 0}},
    {"A08. Speech 2", {78, 10674, 12, 2, 10, kA, 2000, 300, -200, 0}},
    {"A09. Speech 3 (fast)", {80, 10674, 12, 4, 10, kA, 2000, 300, -200, 0}},
    {"A10. Solo instruments 1", {150, 12131, 25, 2, 30, kA, 2500, 300, -100, 0}},
    {"A11. Solo instruments 2", {130, 11347, 25, 2, 30, kA, 2500, 300, -100, 0}},
    {"A12. Solo instruments 3", {110, 7392, 25, 2, 30, kA, 2500, 300, -100, 0}},
    {"A13. Solo instruments 4", {75, 9215, 10, 2, 10, kA, 1000, 300, -100, 0}},
    {"A14. Solo instruments 5", {90, 10308, 15, 2, 12, kA, 2000, 300, -100, 0}},
    {"A15. Solo instruments 6", {85, 11403, 15, 4, 12, kA, 2000, 300, -100, 0}},
    {"A16. Solo instruments 7 (fast)", {95, 10674, 15, 8, 12, kA, 2000, 300, -100, 0}},
    {"A17. Drums, unpitched (minimum echo)", {30, 11402, 5, 1, 3, kA, 1000, 300, -100, 0}},
    {"A18. Drums (better for toms)", {70, 8853, 9, 2, 8, kA, 2000, 300, -100, 0}},
    {"A19. Drums (tiny echo)", {50, 10676, 7, 2, 8, kA, 1000, 300, -100, 0}},
    {"B01. Music (small changes, slight chorusing)", {52, 9000, 26, 25, 25, kA, 10, 300, 1, 0}},
    {"B02. Lower pitch", {82, 7500, 41, 25, 20, kA, 10, 300, 1, 0}},
    {"B03. Raise pitch", {93, 15000, 31, 50, 50, kA, 10, 300, 1, 0}},
    {"B05. Speech", {50, 7600, 25, 25, 70, kA, 10, 300, 1, 0}},
};

// Modes 0 to 22 take their text from the stretch table, which ends there, and 23 and 24 from
// kSpectralModeNames. The range tests must come before the indexing, because a block can hold a
// mode outside the list: the built-in presets store 123, which gets null here although ShiftFrames
// runs it as mode 0.
const char* PitchShiftModeName(int32_t mode) {
  if (mode >= 0 && mode < kPitchFirstSpectralMode) return PitchShiftModeTable[mode].name;
  if (mode >= kPitchFirstSpectralMode && mode < kPitchModeCount)
    return kSpectralModeNames[mode - kPitchFirstSpectralMode];
  return nullptr;
}

PitchShiftSpectralRow PitchShiftSpectralSizes(int32_t mode, uint32_t sampleRate) {
  const int high = sampleRate > kSpectralLowRateLimit ? 1 : 0;
  // Every mode other than 23 gets the C02 sizes, so callers pass 23 or 24 only. At 44,100 Hz mode
  // 23 gives {1024, 1024, 128, 128, 10}.
  return kSpectralRows[high][mode == kPitchFirstSpectralMode ? 0 : 1];
}

// The semitone limit depends on preserveDuration: 20 semitones become 12 with it and stay 20
// without it. The mode is left as it is; UsableMode deals with it when the block is run.
int32_t ValidatePitchShift(HWND, PitchShiftParams* block) {
  ClampSigned(block->cents, kPitchShiftCentsRange);
  const int32_t limit = block->preserveDuration != 0 ? kSemitonesKeepLength : kSemitonesResampled;
  ClampSigned(block->semitones, -limit, limit);
  return 1;
}

double PitchShiftFactor(const PitchShiftParams* block) {
  const int32_t s = block->semitones;
  // A negative s is negated so that the exponent is positive in both branches. 7 semitones give
  // about 1.4983, -7 about 0.6674.
  double f = s >= 0 ? tsymath::Pow(kSemitoneUp, s) : tsymath::Pow(kSemitoneDown, -static_cast<double>(s));
  // The field counts tenths of a cent, so 250 becomes the exponent 25 and multiplies f by about
  // 1.0150.
  f *= tsymath::Pow(kCentStep, block->cents * 0.1);
  return f;
}

namespace {

// The selection, or the whole sound when selStart or selEnd is negative; a
// selection that ends before it starts holds nothing.
std::optional<FrameRange> PitchShiftFrames(const SoundData* sound) {
  if (sound->selStart < 0 || sound->selEnd < 0) return WholeSound(sound);
  // selEnd is inclusive, so an end just before the start is an empty selection. The zero length
  // makes ShiftFrames return 0 without touching the sound.
  if (sound->selEnd < sound->selStart) return FrameRange{static_cast<uint32_t>(sound->selStart), 0};
  return SelectedFrames(sound);
}

// The common run of the command and the preview: it resets the list record, works out the factor
// and hands the frames to one engine. The reset stands before the early returns so that they too
// leave a neutral record.
int32_t ShiftFrames(SoundData* sound, const PitchShiftParams* block, uint32_t first, uint32_t count) {
  // A run that moves nothing leaves a record that moves nothing, rather
  // than the previous command's.
  ModuleListFix = {};
  ModuleListFix.mode = 2;
  ModuleListFix.ratio = 1.0;
  const double f = PitchShiftFactor(block);
  if (f == 1.0) return 0;
  if (count == 0) return 0;

  if (block->preserveDuration != 0) {
    // Resolved before any table is indexed, since validation lets a mode such as 123 through.
    const int32_t mode = UsableMode(block->mode);
    if (mode >= kPitchFirstSpectralMode) {
      const PitchShiftSpectralRow row = PitchShiftSpectralSizes(mode, sound->sampleRate);
      const SpectralParams spectral = {row.fftSize, row.windowSize, row.analysisHop, row.synthesisHop,
                                       f,           row.threshold};
      return SpectralPitchShift(sound, &spectral, first, count);
    }
    // A copy, because the table is constant and shared by all runs; the ratio and blendEdges
    // stored in the row are replaced below.
    StretchParams params = PitchShiftModeTable[mode].params;
    // The stretch engines take the ratio in ten-thousandths, rounded to nearest: 1.498307 gives
    // 14983.07, plus 0.5, truncated to 14983.
    params.ratio = static_cast<int32_t>(std::trunc(f * 10000.0 + 0.5));
    params.blendEdges = block->blendEdges;
    if (mode >= kPitchFirstFoldMode) return FoldStretch(sound, &params, first, count, kPitchShiftName);
    return SpliceStretch(sound, &params, first, count, kPitchShiftName);
  }

  // Only resampling changes the length, so the keep-length engines above never reach this
  // question. It also comes after the tests for a factor of 1 and an empty range, so a run with
  // nothing to do doesn't ask.
  if ((sound->flags & SoundData::kFlagNoListFix) == 0 && ConfirmBothChannels(sound, kPitchShiftName) != 0)
    return kResultFailed;
  ResampleParams resample = {};
  // A higher pitch needs fewer frames: 44,100 Hz with f = 1.498307 gives 29,433. The sound's
  // sampleRate is deliberately not set to this value; playing the converted frames at the old rate
  // is what shifts the pitch.
  resample.newRate = static_cast<uint32_t>(std::trunc(sound->sampleRate / f));
  resample.antiAlias = block->antiAlias;
  resample.rateOnly = 0;
  return ResampleRange(sound, &resample, first, count, kPitchShiftName);
}

}  // namespace

// Does not validate the block; callers do that first, as RunPitchShiftPreview does.
int32_t PitchShiftRange(SoundData* sound, const PitchShiftParams* block) {
  const FrameRange range = *PitchShiftFrames(sound);
  return ShiftFrames(sound, block, range.first, range.frames);
}

// Validation clamps the caller's block in place. Without a preview sound the answer is 0, the same
// as for a failed run.
int32_t RunPitchShiftPreview(HWND dialog, PitchShiftParams* block) {
  ValidatePitchShift(dialog, block);
  const PresetDialogBlock* request = DialogBlock(dialog);
  SoundData* preview = request != nullptr ? request->preview : nullptr;
  if (preview == nullptr) return 0;
  ProgressPrepare(dialog, &ModuleProgress, nullptr, 0, kDialogProgressFlags);
  const int32_t result = PitchShiftRange(preview, block);
  // Runs whatever the result, to pair with ProgressPrepare; an early return between the two would
  // break that.
  ProgressUnprepare(&ModuleProgress);
  // Turns the engines' convention, 0 for success, into the dialog's, 1 for success.
  return result == 0 ? 1 : 0;
}

namespace {

// The nothingToDo test looks at the two fields, while ShiftFrames tests the factor itself, which
// also covers the preview, as that does not go through this record. listsMoved is true only for a
// resampling run that succeeded, because the other engines leave the length alone.
const EffectCommand<PitchShiftParams> kPitchShiftCommand = {
    .dialogId = kPitchShiftDialogId,
    .name = kPitchShiftName,
    .dialogProc = PitchShiftDlgProc,
    .helpId = 2013,
    .format = kPitchShiftFormat,
    .dialogFlags = kDialogFlagPreview,
    .dialog = &PitchShiftDialog,
    .resultFlags = kPitchShiftResultFlags,
    .nothingToDo = [](const PitchShiftParams* block) { return block->semitones == 0 && block->cents == 0; },
    .range = PitchShiftFrames,
    .process = [](SoundData* sound, PitchShiftParams* block, uint32_t first,
                  uint32_t frames) { return ShiftFrames(sound, block, first, frames); },
    // Resampled, the range changed its length; the run asks its own question.
    .listsMoved = [](const SoundData*, const PitchShiftParams* block,
                     int32_t result) { return block->preserveDuration == 0 && result == 0; },
};

}  // namespace

int32_t PitchShiftProc(SoundData* sound) { return RunEffectProc(sound, kPitchShiftCommand); }
