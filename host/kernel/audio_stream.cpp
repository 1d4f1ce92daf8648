// Float audio streams on a sound's samples.
//
// A frame is read as sample / 32768, so -32768 reads as -1.0 and full scale
// stays below 1.0; a write multiplies by 32768, rounds half away from zero
// and limits to -32768..32767 (NaN writes 0). Every 16-bit value survives a
// read and a write unchanged. Reads and writes go through the document's
// coherent access, so they see pending window writes and update the windows.
//
// Results: 0 done; kBadArgument for a bad handle or a seek beyond the end;
// a read that reaches the end answers 0 with a done count below the request
// (the rest of the buffer is zeroed); a write that reaches the end writes
// what fits and answers kNoSpace; kIoError when the file fails.
#include "host/kernel/audio_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/host/tsykrn32.h"
#include "frame/host/win32.h"
#include "host/kernel/document_impl.h"

namespace {

constexpr uint32_t kDefaultBlockFrames = 65536;
constexpr uint32_t kLargestBlockFrames = 1u << 20;

int16_t ToSample(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::round(static_cast<double>(value) * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

bool Usable(const TsAudioStream* stream) { return stream != nullptr && stream->doc != nullptr; }

}  // namespace

extern "C" {

int32_t TsAudioStream_OpenBuffers(TsAudioStream** stream, SoundData* sound, uint32_t bufferFrames) {
  if (stream == nullptr) return tsyhost::kBadArgument;
  *stream = nullptr;
  tsyhost::DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr) return tsyhost::kBadArgument;
  const uint32_t frames = bufferFrames == 0 ? kDefaultBlockFrames : std::min(bufferFrames, kLargestBlockFrames);
  void* memory = GlobalAlloc(GMEM_FIXED, size_t{frames} * d->sound.channels * sizeof(int16_t));
  if (memory == nullptr) return tsyhost::kBadArgument;
  auto* opened = new TsAudioStream;
  opened->doc = d;
  opened->blockFrames = frames;
  opened->memory = memory;
  opened->block = static_cast<int16_t*>(memory);
  d->streams.push_back(opened);
  *stream = opened;
  return 0;
}

int32_t TsAudioStream_Seek(TsAudioStream* stream, uint32_t frame) {
  if (!Usable(stream) || frame > stream->doc->sound.length) return tsyhost::kBadArgument;
  stream->position = frame;
  return 0;
}

int32_t TsAudioStream_Read(TsAudioStream* stream, float* frames, uint32_t count, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!Usable(stream) || (frames == nullptr && count > 0)) return tsyhost::kBadArgument;
  tsyhost::DocumentImpl& d = *stream->doc;
  const uint32_t channels = d.sound.channels;
  const uint64_t length = d.sound.length;
  const uint64_t available = stream->position < length ? length - stream->position : 0;
  const uint64_t total = std::min<uint64_t>(count, available);
  uint64_t finished = 0;
  while (finished < total) {
    const uint64_t n = std::min<uint64_t>(stream->blockFrames, total - finished);
    if (!d.ReadCoherent((stream->position) * channels, n * channels, stream->block)) return tsyhost::kIoError;
    float* out = frames + finished * channels;
    for (uint64_t i = 0; i < n * channels; ++i) out[i] = static_cast<float>(stream->block[i]) * (1.0f / 32768.0f);
    stream->position += n;
    finished += n;
    if (done != nullptr) *done = static_cast<uint32_t>(finished);
  }
  if (finished < count) std::memset(frames + finished * channels, 0, (count - finished) * channels * sizeof(float));
  return 0;
}

int32_t TsAudioStream_Write(TsAudioStream* stream, const float* frames, uint32_t count, uint32_t* done) {
  if (done != nullptr) *done = 0;
  if (!Usable(stream) || (frames == nullptr && count > 0)) return tsyhost::kBadArgument;
  tsyhost::DocumentImpl& d = *stream->doc;
  const uint32_t channels = d.sound.channels;
  const uint64_t length = d.sound.length;
  const uint64_t available = stream->position < length ? length - stream->position : 0;
  const uint64_t total = std::min<uint64_t>(count, available);
  uint64_t finished = 0;
  while (finished < total) {
    const uint64_t n = std::min<uint64_t>(stream->blockFrames, total - finished);
    const float* in = frames + finished * channels;
    for (uint64_t i = 0; i < n * channels; ++i) stream->block[i] = ToSample(in[i]);
    if (!d.WriteCoherent(stream->position * channels, n * channels, stream->block)) return tsyhost::kIoError;
    stream->position += n;
    finished += n;
    if (done != nullptr) *done = static_cast<uint32_t>(finished);
  }
  return finished == count ? 0 : tsyhost::kNoSpace;
}

int32_t TsAudioStream_Close(TsAudioStream* stream) {
  if (stream == nullptr) return tsyhost::kBadArgument;
  if (stream->doc != nullptr) {
    auto& streams = stream->doc->streams;
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
  }
  GlobalFree(stream->memory);
  delete stream;
  return 0;
}

// Bit c for channel c; 2 (both) gives both bits.
uint32_t TsChannelSelectToMask(int32_t channelSelect) {
  if (channelSelect == 0) return 1;
  if (channelSelect == 1) return 2;
  return 3;
}

}  // extern "C"
