// The spectral pitch engine.
//
//   input --> window (Hann, sinc-folded when longer than N) --> FFT
//         --> per bin: amplitude, frequency from the phase change per hop
//         --> oscillator bank at frequency x P, amplitude ramped over a hop
//         --> output, then the rescale pass to the input's peak
#include "effects/pitch/spectral_pitch.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/protocol.h"

namespace {

constexpr double kTwoPi = 6.28318530718;
constexpr double kPi = 3.14159265356;
constexpr int32_t kTableSize = 8192;
constexpr const char* kSpectralName = "Pitch Shift";
constexpr const char* kRescaleName = "Reconstructing";

// The work storage of one run.
struct SpectralWork {
  double* window = nullptr;
  double* input = nullptr;
  double* transform = nullptr;
  double* bins = nullptr;
  double* output = nullptr;
  double* lastAmplitude = nullptr;
  double* oscPhase = nullptr;
  double* lastPhase = nullptr;
  float* table = nullptr;
};

void FreeWork(SpectralWork* w) {
  std::free(w->window);
  std::free(w->input);
  std::free(w->transform);
  std::free(w->bins);
  std::free(w->output);
  std::free(w->lastAmplitude);
  std::free(w->oscPhase);
  std::free(w->lastPhase);
  std::free(w->table);
  *w = {};
}

template <typename T>
T* AllocZero(int32_t count) {
  return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

bool AllocWork(SpectralWork* w, int32_t n, int32_t nw) {
  w->window = AllocZero<double>(nw);
  w->input = AllocZero<double>(nw);
  w->transform = AllocZero<double>(n);
  w->bins = AllocZero<double>(n + 2);
  w->output = AllocZero<double>(nw);
  w->lastAmplitude = AllocZero<double>(n + 1);
  w->oscPhase = AllocZero<double>(n + 1);
  w->lastPhase = AllocZero<double>(n / 2 + 1);
  w->table = AllocZero<float>(kTableSize);
  return w->window && w->input && w->transform && w->bins && w->output && w->lastAmplitude && w->oscPhase &&
         w->lastPhase && w->table;
}

void ZeroChannelState(SpectralWork* w, int32_t n, int32_t nw) {
  for (int32_t i = 0; i < nw; ++i) w->input[i] = w->output[i] = 0.0;
  for (int32_t i = 0; i < n; ++i) w->transform[i] = 0.0;
  for (int32_t i = 0; i < n + 2; ++i) w->bins[i] = 0.0;
  for (int32_t i = 0; i < n + 1; ++i) w->lastAmplitude[i] = w->oscPhase[i] = 0.0;
  for (int32_t i = 0; i <= n / 2; ++i) w->lastPhase[i] = 0.0;
}

void MakeWindow(double* a, int32_t n, int32_t nw) {
  for (int32_t i = 0; i < nw; ++i) a[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / (nw - 1));
  if (nw > n) {
    for (int32_t i = 0; i < nw; ++i) {
      const double x = i - (nw - 1) / 2.0;
      if (x != 0.0) a[i] *= n * std::sin(kPi * x / n) / (kPi * x);
    }
  }
  double sum = 0.0;
  for (int32_t i = 0; i < nw; ++i) sum += a[i];
  if (sum != 0.0) {
    for (int32_t i = 0; i < nw; ++i) a[i] *= 2.0 / sum;
  }
}

int16_t Limit16(double v) {
  const double t = std::trunc(v);
  if (t > 32767.0) return 32767;
  if (t < -32768.0) return -32768;
  return static_cast<int16_t>(t);
}

// Scales the processed channels by inputPeak / outputPeak in thousandths.
int32_t RescaleRange(SoundData* sound, uint32_t first, uint32_t count, int32_t inputPeak, int32_t outputPeak) {
  if (outputPeak == 0) return 0;
  const int64_t gain = static_cast<int64_t>(std::trunc(static_cast<double>(inputPeak) / outputPeak * 1000.0));
  const uint32_t lo = sound->channelSelect >= 2 ? 0 : static_cast<uint32_t>(sound->channelSelect);
  const uint32_t hi = sound->channelSelect >= 2 ? 1 : lo;
  ProgressInitEx(nullptr, &ModuleProgress, kRescaleName, count);
  uint32_t since = 501;
  for (uint32_t i = 0; i < count; ++i) {
    if (since >= 501) {
      since = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, i, 1) == 0) {
        ProgressEnd(&ModuleProgress);
        return -1;
      }
    } else {
      ++since;
    }
    for (uint32_t ch = lo; ch <= hi; ++ch) {
      int64_t y = static_cast<int64_t>(ReadSample(sound, first + i, ch)) * gain / 1000;
      if (y > 32767) y = 32767;
      if (y < -32768) y = -32768;
      WriteSample(sound, first + i, ch, static_cast<int16_t>(y));
    }
  }
  ProgressEnd(&ModuleProgress);
  return 0;
}

}  // namespace

int32_t SpectralPitchShift(SoundData* sound, const SpectralParams* params, uint32_t first, uint32_t count) {
  if (CreateUndo(kSpectralName, sound, first, count, 2) == 2) {
    FlushBuffer(sound);
    return -21;
  }
  const int32_t n = params->fftSize / 2 * 2;
  const int32_t nw = params->windowSize;
  const int32_t d = params->analysisHop;
  const int32_t hop = params->synthesisHop;
  const double p = params->pitchFactor;
  const int32_t n2 = n / 2;
  const double rate = sound->sampleRate;
  if (n < 2 || nw < 2 || d < 1 || hop < 1 || d > nw || !(p > 0.0)) return -1;

  const bool both = sound->channelSelect >= 2;
  const uint32_t firstChannel = both ? 0 : static_cast<uint32_t>(sound->channelSelect);
  const uint32_t lastChannel = both ? 1 : firstChannel;
  const uint32_t total = both ? 2 * count : count;
  ProgressInitEx(nullptr, &ModuleProgress, kSpectralName, total);

  SpectralWork w;
  if (!AllocWork(&w, n, nw)) {
    FreeWork(&w);
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }
  MakeWindow(w.window, n, nw);
  void* fft = TsSig_PrepareFFT(0, n, 0);
  if (fft == nullptr) {
    FreeWork(&w);
    ShowLowMemory(nullptr, 0);
    ProgressEnd(&ModuleProgress);
    return -1;
  }
  int32_t inputPeak = 0;
  int32_t outputPeak = 0;
  const uint64_t end = static_cast<uint64_t>(first) + count;

  for (uint32_t ch = firstChannel; ch <= lastChannel; ++ch) {
    uint64_t inFrame = first;
    uint64_t outFrame = first;
    int32_t marker = -1;  // none
    int64_t t = -nw;
    ZeroChannelState(&w, n, nw);
    int32_t oscillators = n2;
    double incrementScale = 0.0;
    double incrementLimit = 0.0;
    double binWidth = 0.0;
    double changeScale = 0.0;
    bool firstFrame = true;
    bool exhausted = false;
    const uint32_t base = (both && ch == 1) ? count : 0;
    while (!exhausted) {
      if (ProgressUpdateEx(&ModuleProgress, 0, static_cast<uint32_t>(inFrame - first) + base, 1) == 0) {
        FreeWork(&w);
        TsSig_UnprepareFFT(fft);
        ProgressEnd(&ModuleProgress);
        FlushBuffer(sound);
        return 1;
      }
      t += d;

      // Shift in D new samples (zeros once the range is spent).
      if (marker < 0) marker = nw;
      for (int32_t i = 0; i + d < nw; ++i) w.input[i] = w.input[i + d];
      if (marker == nw) {
        for (int32_t place = nw - d; place < nw; ++place) {
          if (inFrame < end) {
            const int16_t s = ReadSample(sound, static_cast<uint32_t>(inFrame), ch);
            w.input[place] = s;
            if (std::abs(static_cast<int32_t>(s)) > inputPeak) inputPeak = std::abs(static_cast<int32_t>(s));
          }
          ++inFrame;
          if (inFrame > end) {
            marker = place;
            break;
          }
        }
      }
      if (marker < nw) {
        for (int32_t place = marker; place < nw; ++place) w.input[place] = 0.0;
        marker -= d;
      }
      if (marker <= 0) exhausted = true;

      // Fold the windowed frame into N points, rotated so that the window's
      // centre is the phase reference: the bins of one steady partial then
      // drive their oscillators in phase (with the window's start as the
      // reference, neighbouring bins would run half a cycle apart and a
      // steady tone would largely cancel itself).
      for (int32_t i = 0; i < n; ++i) w.transform[i] = 0.0;
      int64_t start = t + nw / 2;
      while (start < 0) start += n;
      int32_t pos = static_cast<int32_t>(start % n);
      for (int32_t i = 0; i < nw; ++i) {
        w.transform[pos] += w.input[i] * w.window[i];
        if (++pos == n) pos = 0;
      }
      TsSig_FFT(fft, w.transform, n, 1.0);

      if (firstFrame) {
        binWidth = rate / (2.0 * n2);
        changeScale = rate / (d * kTwoPi);
      }
      for (int32_t k = 0; k <= n2; ++k) {
        const double re = k == n2 ? w.transform[1] : w.transform[2 * k];
        const double im = (k == 0 || k == n2) ? 0.0 : w.transform[2 * k + 1];
        const double amplitude = std::hypot(re, im);
        double change = 0.0;
        if (amplitude != 0.0) {
          const double phase = -std::atan2(im, re);
          change = phase - w.lastPhase[k];
          w.lastPhase[k] = phase;
          while (change > kPi) change -= kTwoPi;
          while (change < -kPi) change += kTwoPi;
        }
        w.bins[2 * k] = amplitude;
        w.bins[2 * k + 1] = change * changeScale + k * binWidth;
      }

      if (firstFrame) {
        for (int32_t i = 0; i < kTableSize; ++i)
          w.table[i] = static_cast<float>(n2 * std::cos(i * kTwoPi / kTableSize));
        oscillators = p > 1.0 ? static_cast<int32_t>(std::trunc(n2 / p)) : n2;
        incrementScale = p / rate * kTableSize;
        incrementLimit = rate * 0.5 - 1.0;
        firstFrame = false;
      }
      const double threshold = params->threshold / 1000.0;
      for (int32_t k = 0; k < oscillators; ++k) {
        double amplitude = w.bins[2 * k];
        double increment = w.bins[2 * k + 1] * incrementScale;
        if (increment > incrementLimit) {
          increment = incrementLimit;
          amplitude = 0.0;
        }
        if (amplitude < threshold) amplitude = 0.0;
        w.bins[2 * k + 1] = increment;
        double a = w.lastAmplitude[k];
        const double step = (amplitude - a) / hop;
        double position = w.oscPhase[k];
        if (position < 0.0) position = 0.0;
        if (position >= kTableSize) position = kTableSize - 1;
        if (a != 0.0 || step != 0.0) {
          for (int32_t i = 0; i < hop && i < nw; ++i) {
            int32_t index = static_cast<int32_t>(position);
            if (index < 0) index = 0;
            if (index > kTableSize - 1) index = kTableSize - 1;
            w.output[i] += a * w.table[index];
            position += increment;
            while (position >= kTableSize) position -= kTableSize;
            while (position < 0.0) position += kTableSize;
            a += step;
          }
        }
        w.lastAmplitude[k] = amplitude;
        w.oscPhase[k] = position > kTableSize - 1 ? kTableSize - 1 : position;
      }

      // Shift out I samples: written once the frame's centre has reached
      // the range; a frame before that belongs before the range and is let
      // go (every frame's I samples leave the buffer).
      const int64_t outTime = t + nw / 2 + d;
      if (outTime >= 0) {
        for (int32_t i = 0; i < hop && i < nw && outFrame < end; ++i) {
          const int16_t v = Limit16(w.output[i]);
          WriteSample(sound, static_cast<uint32_t>(outFrame), ch, v);
          if (std::abs(static_cast<int32_t>(v)) > outputPeak) outputPeak = std::abs(static_cast<int32_t>(v));
          ++outFrame;
        }
      }
      const int32_t keep = nw > hop ? nw - hop : 0;
      for (int32_t i = 0; i < keep; ++i) w.output[i] = w.output[i + hop];
      for (int32_t i = keep; i < nw; ++i) w.output[i] = 0.0;
    }
  }
  ProgressEnd(&ModuleProgress);
  const int32_t result = RescaleRange(sound, first, count, inputPeak, outputPeak);
  FreeWork(&w);
  TsSig_UnprepareFFT(fft);
  FlushBuffer(sound);
  return result;
}
