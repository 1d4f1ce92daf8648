// The spectral pitch engine: a phase vocoder with oscillator-bank
// resynthesis that shifts the pitch of a range without changing its length,
// then scales the range so that its peak equals the input's.
#pragma once

#include <cstdint>

#include "frame/records.h"

#pragma pack(push, 4)
struct SpectralParams {
  int32_t fftSize;       // N, even
  int32_t windowSize;    // analysis window length, may exceed N
  int32_t analysisHop;   // samples between analysis frames
  int32_t synthesisHop;  // output samples per frame (equal to the analysis hop)
  double pitchFactor;    // above 1 raises the pitch
  int32_t threshold;     // thousandths: bins below this amplitude are silenced
};
#pragma pack(pop)
static_assert(sizeof(SpectralParams) == 28);

// The oscillator bank's forms, which add the same terms in the same order:
// the widest that the processor runs (the default), eight or four
// oscillators a vector, or one at a time. Chooses the form of the runs that
// follow; answers false (and keeps the form) when the processor has no
// such vector unit or the build leaves it out.
enum class SpectralBankForm : int32_t { kWidest, kEight, kFour, kPlain };
bool ChooseSpectralBankForm(SpectralBankForm form);

// The threads that the runs that follow start besides the calling one:
// analysers, which transform frames ahead of the oscillator bank (up to
// 4); trackers, which take a slice of the bins each from frame to frame
// (phase changes, amplitudes, the oscillators' positions; up to 2); bank
// threads, which run the banks of frames in turn ahead of the writing of
// their samples (up to 4). Negative: as many as the processor's cores
// suggest (the default; none on a single core). The output is the same
// with any.
struct SpectralThreads {
  int32_t analysers;
  int32_t trackers;
  int32_t banks;
};
inline constexpr SpectralThreads kSpectralThreadsByCores = {-1, -1, -1};
void ChooseSpectralThreads(SpectralThreads threads);

// Processes frames first .. first + count - 1 in place. 0 done, 1 cancelled
// in the main pass, -1 out of memory or cancelled while rescaling, -21 the
// undo preparation was cancelled.
int32_t SpectralPitchShift(SoundData* sound, const SpectralParams* params, uint32_t first, uint32_t count);
