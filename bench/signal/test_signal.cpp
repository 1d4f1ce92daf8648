// Writes the benchmark's test file: a deterministic 16-bit WAV of tones,
// noise bursts, sweeps, level steps and silences, repeating every 20 s, so
// that commands whose cost depends on the content (gates, searches,
// stretchers that look for splice points) meet every kind of signal.
//
//   tsy_test_signal OUTPUT SECONDS [CHANNELS] [RATE]
//
// Channels 1 or 2 (default 2), rate default 44100. The noise comes from a
// fixed linear congruential generator, so every run writes the same bytes.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCycle = 20.0;  // seconds of one round of every kind of signal

struct Noise {
  uint32_t state = 0x2545F491u;
  // Uniform in -1..1.
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// One sample of the signal at time t (s) for channel ch; phase is the sweep's
// running phase in cycles, advanced by the caller.
double Signal(double t, int ch, double sweepPhase, Noise& noise) {
  const double u = std::fmod(t, kCycle);
  const double side = ch == 0 ? 1.0 : 0.8;
  if (u < 4.0) {  // tones: a chord with a slow tremolo, the channels a fifth apart
    const double f = ch == 0 ? 220.0 : 330.0;
    return side * (0.30 * std::sin(2 * kPi * f * t) + 0.15 * std::sin(2 * kPi * 2.5 * f * t) +
                   0.05 * std::sin(2 * kPi * 7.0 * f * t)) *
           (0.8 + 0.2 * std::sin(2 * kPi * 3.0 * t));
  }
  if (u < 5.0) return 0.0;  // silence
  if (u < 9.0) {            // noise bursts: 250 ms on, 250 ms off, rising levels
    const double v = u - 5.0;
    const double within = std::fmod(v, 0.5);
    const double level = 0.1 + 0.2 * std::floor(v / 0.5) / 8.0;
    const double n = noise.Next();
    return within < 0.25 ? side * level * n : 0.0;
  }
  if (u < 10.0) return 0.0;  // silence
  if (u < 15.0) {            // sweep, 20 Hz to 20 kHz, logarithmic
    return side * 0.5 * std::sin(2 * kPi * sweepPhase);
  }
  if (u < 19.0) {  // level steps of a 1 kHz tone: -48 dB to 0 dB in 6 dB steps
    const double step = std::floor((u - 15.0) / 0.5);
    const double level = std::pow(10.0, (-48.0 + 6.0 * step) / 20.0) * 0.98;
    return side * level * std::sin(2 * kPi * 1000.0 * t + ch * 0.5);
  }
  return 0.0;  // silence
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tsy_test_signal OUTPUT SECONDS [CHANNELS] [RATE]\n");
    return 2;
  }
  const double seconds = std::atof(argv[2]);
  const int channels = argc > 3 ? std::atoi(argv[3]) : 2;
  const int rate = argc > 4 ? std::atoi(argv[4]) : 44100;
  if (seconds <= 0 || (channels != 1 && channels != 2) || rate < 1000 || rate > 192000) {
    std::fprintf(stderr, "tsy_test_signal: bad arguments\n");
    return 2;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "tsy_test_signal: cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const int64_t frames = static_cast<int64_t>(seconds * rate);
  constexpr int64_t kChunk = 65536;
  std::vector<int16_t> buffer(kChunk * channels);
  Noise noise;
  double sweepPhase = 0.0;
  for (int64_t first = 0; first < frames; first += kChunk) {
    const int64_t count = std::min(kChunk, frames - first);
    for (int64_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(first + i) / rate;
      const double u = std::fmod(t, kCycle);
      if (u >= 10.0 && u < 15.0) {
        sweepPhase += 20.0 * std::pow(1000.0, (u - 10.0) / 5.0) / rate;
      } else {
        sweepPhase = 0.0;
      }
      for (int ch = 0; ch < channels; ++ch) {
        const double v = Signal(t, ch, sweepPhase, noise);
        buffer[i * channels + ch] = static_cast<int16_t>(std::lrint(v * 32767.0));
      }
    }
    if (sf_writef_short(file, buffer.data(), count) != count) {
      std::fprintf(stderr, "tsy_test_signal: write failed\n");
      sf_close(file);
      return 1;
    }
  }
  sf_close(file);
  return 0;
}
