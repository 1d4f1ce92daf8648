/*
 * Synthesizes the fallback sound sample by sample and hands it to a temp-file Document.
 * CreateDefaultSound walks the frames in chunks, sums the voices of the chord for each frame,
 * scales the sum by Envelope and appends the chunk as interleaved 16-bit stereo. A failure to
 * create or append is thrown as a kFile Error, so a caller gets a complete document or none.
 */
#include "app/core/default_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/core/error.h"

namespace tsyfx {
namespace {

struct Voice {
  double frequency;  // Hz
  double level;      // of full scale
  double pan;        // 0 left .. 1 right
};

// A3, C#4, E4 and A4.
constexpr Voice kChord[] = {
    {220.0, 0.20, 0.35},
    {277.18, 0.14, 0.65},
    {329.63, 0.12, 0.25},
    {440.0, 0.08, 0.75},
};

// Attack, decay to the sustain level, release to silence at the end.
double Envelope(uint32_t frame) {
  constexpr double kAttack = 0.02 * kDefaultSoundRate;
  constexpr double kDecay = 0.3 * kDefaultSoundRate;
  constexpr double kRelease = 0.6 * kDefaultSoundRate;
  constexpr double kSustain = 0.6;
  const double t = frame;
  const double end = kDefaultSoundFrames;
  double level;
  if (t < kAttack) {
    level = t / kAttack;
  } else if (t < kAttack + kDecay) {
    level = 1.0 - (1.0 - kSustain) * (t - kAttack) / kDecay;
  } else {
    level = kSustain;
  }
  // The release starts at frame 132300 - 26460 = 105840, and multiplying keeps it continuous with
  // the sustain level.
  if (t > end - kRelease) level *= std::max(0.0, (end - t) / kRelease);
  return level;
}

}  // namespace

std::unique_ptr<tsyhost::Document> CreateDefaultSound(const std::string& tempDir) {
  tsyhost::DocumentFormat format;
  format.sampleRate = kDefaultSoundRate;
  format.channels = 2;
  format.bitsPerSample = 16;
  std::string error;
  auto document = tsyhost::Document::Create(format, &error, tempDir);
  if (!document) throw Error(ExitStatus::kFile, "cannot create the temp file: " + error);

  constexpr uint32_t kChunk = 4096;
  std::vector<int16_t> buffer(kChunk * 2);
  for (uint32_t first = 0; first < kDefaultSoundFrames; first += kChunk) {
    // The last chunk is short: 132300 - 32 * 4096 = 1228 frames.
    const uint32_t frames = std::min(kChunk, kDefaultSoundFrames - first);
    for (uint32_t i = 0; i < frames; ++i) {
      const uint32_t frame = first + i;
      const double envelope = Envelope(frame);
      double left = 0.0;
      double right = 0.0;
      for (const Voice& voice : kChord) {
        const double s = voice.level * std::sin(2.0 * std::numbers::pi * voice.frequency * frame / kDefaultSoundRate);
        left += s * (1.0 - voice.pan);
        right += s * voice.pan;
      }
      buffer[2 * i] = static_cast<int16_t>(std::lround(32767.0 * envelope * left));
      buffer[2 * i + 1] = static_cast<int16_t>(std::lround(32767.0 * envelope * right));
    }
    if (!document->AppendFrames(buffer.data(), frames, &error)) {
      throw Error(ExitStatus::kFile, "cannot write the temp file: " + error);
    }
  }
  return document;
}

}  // namespace tsyfx
