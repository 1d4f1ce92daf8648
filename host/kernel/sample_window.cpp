// The sound's sample window and the quick caches: GetSampleValue16,
// SetSampleValue16, FlushBuffer and the QC family.
//
// A window is placed so that a forward walk is served by one load per
// window: it starts at the requested frame. When the request is the frame
// just below the window (a downward walk), or the quick cache was opened
// for a backward walk, the window ends at the requested frame instead.
// Reads at or beyond the sound's end answer 0 and writes there are ignored:
// the file never grows behind the host's back.
#include <unordered_set>

#include "frame/host/tsykrn32.h"
#include "frame/host/win32.h"
#include "host/kernel/document_impl.h"
#include "host/session.h"

namespace tsyhost {

namespace {

std::unordered_set<Window*>& LiveCaches() {
  static std::unordered_set<Window*> caches;
  return caches;
}

// The sample index, or false when the frame or channel is outside the sound.
bool SampleIndex(const DocumentImpl& d, uint32_t frame, uint32_t channel, uint64_t* sample) {
  if (channel >= d.sound.channels || frame >= d.sound.length) return false;
  *sample = uint64_t{frame} * d.sound.channels + channel;
  return true;
}

bool JustBelow(const Window& window, uint64_t sample, uint32_t channels) {
  return window.Valid() && sample < window.FirstSample() && sample + channels >= window.FirstSample();
}

bool Ensure(DocumentImpl& d, Window& window, uint64_t sample) {
  if (window.Holds(sample)) return true;
  return d.Place(window, sample, window.backwards || JustBelow(window, sample, d.sound.channels));
}

}  // namespace

Window* WindowFromCache(const QuickCache* cache) {
  if (cache == nullptr) return nullptr;
  auto* window = static_cast<Window*>(cache->hostWindow);
  if (LiveCaches().count(window) == 0 || window->cache != cache) return nullptr;
  return window;
}

void ReleaseCacheWindow(Window* window) {
  LiveCaches().erase(window);
  if (window->doc != nullptr) window->doc->Unregister(window);
  GlobalFree(window->memory);
  delete window;
}

}  // namespace tsyhost

using tsyhost::DocumentImpl;
using tsyhost::Window;

extern "C" {

int16_t GetSampleValue16(SoundData* sound, uint32_t frame, uint32_t channel, int32_t moveWindow) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  uint64_t sample = 0;
  if (d == nullptr || !tsyhost::SampleIndex(*d, frame, channel, &sample)) return 0;
  Window& window = d->mainWindow;
  if (moveWindow == 0) {
    if (window.Holds(sample)) return window.buffer[sample - window.FirstSample()];
    return d->Peek(sample);
  }
  // The module also calls this to get its window back after writing through
  // a quick cache or reading the temp file into cacheData (which emptied the
  // window, see _lread): changes still pending in the caches it overlaps are
  // written now, and their flush updates the window.
  if (window.Holds(sample)) d->FlushOverlapping(window.FirstSample(), window.Count(), &window);
  if (!tsyhost::Ensure(*d, window, sample)) return 0;
  return window.buffer[sample - window.FirstSample()];
}

void SetSampleValue16(SoundData* sound, uint32_t frame, uint32_t channel, int16_t value) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  uint64_t sample = 0;
  if (d == nullptr || !tsyhost::SampleIndex(*d, frame, channel, &sample)) return;
  Window& window = d->mainWindow;
  if (!tsyhost::Ensure(*d, window, sample)) return;
  window.buffer[sample - window.FirstSample()] = value;
  *window.dirty = 1;
}

void FlushBuffer(SoundData* sound) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d != nullptr) d->Flush(d->mainWindow);
}

int32_t AllocQC(SoundData* sound, QuickCache* cache, int32_t backwards, uint32_t /*frame*/) {
  // The starting frame is only a hint; the first access places the window.
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || cache == nullptr) return 0;
  if (Window* old = tsyhost::WindowFromCache(cache)) {
    if (old->doc != nullptr) old->doc->Flush(*old);
    tsyhost::ReleaseCacheWindow(old);
  }
  cache->first = 0xFFFFFFFFu;
  cache->last = 0;
  cache->dirty = 0;
  cache->buffer = nullptr;
  cache->hostWindow = nullptr;

  const uint32_t channels = d->sound.channels;
  const uint32_t capacity = tsyhost::kWindowSamples / channels * channels;
  void* memory = GlobalAlloc(GMEM_FIXED, size_t{capacity} * 2 * sizeof(int16_t));
  if (memory == nullptr) {
    // Some callers go on without the window and without a word: the run
    // has failed all the same.
    tsyhost::NoteLowMemory();
    return 0;
  }

  auto* window = new Window;
  window->doc = d;
  window->memory = memory;
  window->buffer = static_cast<int16_t*>(memory);
  window->snapshot = window->buffer + capacity;
  window->capacity = capacity;
  window->first = &cache->first;
  window->last = &cache->last;
  window->dirty = &cache->dirty;
  window->backwards = backwards != 0;
  window->cache = cache;
  window->Invalidate();

  cache->channels = channels;
  cache->buffer = window->buffer;
  cache->hostWindow = window;
  tsyhost::LiveCaches().insert(window);
  d->Register(window);
  return 1;
}

int16_t GetSampleValueQC(QuickCache* cache, uint32_t frame, uint32_t channel) {
  Window* window = tsyhost::WindowFromCache(cache);
  if (window == nullptr || window->doc == nullptr) return 0;
  DocumentImpl& d = *window->doc;
  uint64_t sample = 0;
  if (!tsyhost::SampleIndex(d, frame, channel, &sample) || !tsyhost::Ensure(d, *window, sample)) return 0;
  return window->buffer[sample - window->FirstSample()];
}

void SetSampleValueQC(QuickCache* cache, uint32_t frame, uint32_t channel, int16_t value) {
  Window* window = tsyhost::WindowFromCache(cache);
  if (window == nullptr || window->doc == nullptr) return;
  DocumentImpl& d = *window->doc;
  uint64_t sample = 0;
  if (!tsyhost::SampleIndex(d, frame, channel, &sample) || !tsyhost::Ensure(d, *window, sample)) return;
  window->buffer[sample - window->FirstSample()] = value;
  *window->dirty = 1;
}

void FlushBufferQC(QuickCache* cache) {
  Window* window = tsyhost::WindowFromCache(cache);
  if (window != nullptr && window->doc != nullptr) window->doc->Flush(*window);
}

void FreeQC(QuickCache* cache) {
  Window* window = tsyhost::WindowFromCache(cache);
  if (window == nullptr) return;
  if (window->doc != nullptr) window->doc->Flush(*window);
  window->Invalidate();
  cache->buffer = nullptr;
  cache->hostWindow = nullptr;
  tsyhost::ReleaseCacheWindow(window);
}

}  // extern "C"
