// Regions, playlist and sampler loops, and how they follow length changes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/host/tsykrn32.h"
#include "host/kernel/document_impl.h"

namespace {

using tsyhost::DocumentImpl;
using tsyhost::Region;
using tsyhost::SampleLoop;

// Bits FixListsAndLoops answers, to be ORed into resultFlags.
constexpr uint32_t kRegionsChanged = 0x40;
constexpr uint32_t kPlaylistChanged = 0x80;
constexpr uint32_t kLoopsChanged = 0x200;

uint32_t ClampToFrame(int64_t position) {
  return static_cast<uint32_t>(std::clamp<int64_t>(position, 0, 0xFFFFFFFFLL));
}

// How a length change moves an inclusive range [first, last] of frames.
// Answers false when nothing of the range is left.
struct PositionMap {
  int32_t mode = 0;
  int64_t start = 0;
  int64_t count = 0;
  int64_t newCount = 0;  // mode 2

  int64_t Scale(int64_t p) const {
    if (p < start) return p;
    if (p < start + count) {
      // offset x newCount / count, rounded half up, in 64 bits: with
      // newCount = a x count + b, the product is offset x a x count +
      // offset x b, where offset x b < count^2 < 2^64 and offset x a <
      // newCount.
      const auto offset = static_cast<uint64_t>(p - start);
      const auto c = static_cast<uint64_t>(count);
      const auto a = static_cast<uint64_t>(newCount) / c;
      const auto b = static_cast<uint64_t>(newCount) % c;
      const uint64_t quotient = offset * a + offset * b / c;
      const uint64_t remainder = offset * b % c;
      return start + static_cast<int64_t>(quotient + (remainder * 2 >= c ? 1 : 0));
    }
    return p + (newCount - count);
  }

  bool Map(uint32_t* first, uint32_t* last) const {
    const int64_t a = *first;
    const int64_t b = *last;
    int64_t mappedFirst = a;
    int64_t mappedLast = b;
    if (mode == 1) {
      // count frames at start were cut: later frames move back, a range
      // that loses its first frames begins at start, one that loses its
      // last frames ends just before start.
      if (a >= start && b < start + count) return false;
      mappedFirst = a < start ? a : (a < start + count ? start : a - count);
      mappedLast = b < start ? b : (b < start + count ? start - 1 : b - count);
    } else {
      mappedFirst = Scale(a);
      mappedLast = Scale(b);
    }
    if (mappedLast < mappedFirst) return false;
    *first = ClampToFrame(mappedFirst);
    *last = ClampToFrame(mappedLast);
    return true;
  }
};

// The range's new length in mode 2. Callers store the ratio of the range
// or of the whole sound, and the shift as a signed change or as a positive
// count either way, sometimes one frame off the ratio. So: the ratio says
// whether the range grew; round(count x ratio) gives the new count when the
// shift agrees with it within a frame or is 0; when they disagree and the
// ratio is that of the whole sound (now `length` frames), the shift is the
// change.
int64_t NewRangeCount(const ListFixRecord& record, uint32_t length) {
  const int64_t count = record.count;
  const double ratio = std::isfinite(record.ratio) && record.ratio >= 0.0 ? record.ratio : 1.0;
  if (count == 0) return std::max<int64_t>(record.shift, 0);
  const int64_t byRatio = std::llround(static_cast<double>(count) * ratio) - count;
  if (record.shift == 0) return count + byRatio;
  const int64_t magnitude = std::llabs(static_cast<int64_t>(record.shift));
  const int64_t sign = ratio > 1.0 ? 1 : (ratio < 1.0 ? -1 : (record.shift > 0 ? 1 : -1));
  const int64_t byShift = sign * magnitude;
  int64_t delta = byRatio;
  if (std::llabs(byRatio - byShift) > 1 && std::llround(static_cast<double>(length - byShift) * ratio) == length) {
    delta = byShift;
  }
  return std::max<int64_t>(count + delta, 0);
}

}  // namespace

extern "C" {

uint32_t Info_GetCount(HANDLE list) {
  const auto* handle = static_cast<const tsyhost::RegionListHandle*>(list);
  if (handle == nullptr || handle->magic != tsyhost::RegionListHandle().magic || handle->doc == nullptr) return 0;
  return static_cast<uint32_t>(handle->doc->regions.size());
}

// Empties the region list; the playlist, whose entries point into it, goes too.
void edlDeleteAll(SoundData* sound) {
  if (DocumentImpl* d = tsyhost::ImplFromSound(sound)) {
    d->regions.clear();
    d->playlist.clear();
  }
}

void plDeleteAll(SoundData* sound) {
  if (DocumentImpl* d = tsyhost::ImplFromSound(sound)) d->playlist.clear();
}

// Answers the new region's index, or -1 when the entry is unusable.
int32_t edlAddEntry(SoundData* sound, const RegionEntry* entry, const char* name) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || entry == nullptr || entry->words[2] > entry->words[3]) return -1;
  Region region;
  region.first = entry->words[2];
  region.last = entry->words[3];
  region.name = name != nullptr ? name : "";
  std::copy(std::begin(entry->words), std::end(entry->words), region.entry.begin());
  d->regions.push_back(std::move(region));
  return static_cast<int32_t>(d->regions.size() - 1);
}

// Places region `region` on the playlist at `position` (-1 or beyond the
// end: appended). 0 done, -1 no such region.
int32_t edlCopyTopl(SoundData* sound, uint32_t region, int32_t position) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || region >= d->regions.size()) return -1;
  if (position < 0 || static_cast<size_t>(position) >= d->playlist.size()) {
    d->playlist.push_back(region);
  } else {
    d->playlist.insert(d->playlist.begin() + position, region);
  }
  return 0;
}

const uint8_t* GetPcmRiffLoop(SoundData* sound) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || d->loops.empty() || d->samplerChunk.size() < 36 + 24) return nullptr;
  return d->samplerChunk.data() + 36;
}

// Mode 1: record.count frames at record.start were cut. Mode 2: the range
// [start, start + count) became NewRangeCount frames; positions before it
// stay, inside it scale from start, after it move by the change. `last`
// marks the last fix of a sequence; the lists are fixed at once either way.
uint32_t FixListsAndLoops(SoundData* sound, const ListFixRecord* record, int32_t /*last*/) {
  DocumentImpl* d = tsyhost::ImplFromSound(sound);
  if (d == nullptr || record == nullptr || (record->mode != 1 && record->mode != 2)) return 0;
  PositionMap map;
  map.mode = record->mode;
  map.start = record->start;
  map.count = record->count;
  if (map.mode == 1 && map.count == 0) return 0;
  // Mode 2 with an empty range: frames were added at start and everything
  // from start on moves by them.
  if (map.mode == 2) map.newCount = NewRangeCount(*record, d->sound.length);

  uint32_t result = 0;
  std::vector<int64_t> renumber(d->regions.size(), -1);
  std::vector<Region> kept;
  for (size_t i = 0; i < d->regions.size(); ++i) {
    Region region = d->regions[i];
    if (map.count == 0) {
      if (region.first >= map.start) region.first = ClampToFrame(int64_t{region.first} + map.newCount);
      if (region.last >= map.start) region.last = ClampToFrame(int64_t{region.last} + map.newCount);
    } else if (!map.Map(&region.first, &region.last)) {
      result |= kRegionsChanged;
      continue;
    }
    if (region.first != d->regions[i].first || region.last != d->regions[i].last) result |= kRegionsChanged;
    renumber[i] = static_cast<int64_t>(kept.size());
    kept.push_back(std::move(region));
  }
  d->regions = std::move(kept);

  std::vector<uint32_t> playlist;
  for (uint32_t index : d->playlist) {
    if (index >= renumber.size() || renumber[index] < 0) continue;
    playlist.push_back(static_cast<uint32_t>(renumber[index]));
  }
  if (playlist != d->playlist) result |= kPlaylistChanged;
  d->playlist = std::move(playlist);

  std::vector<SampleLoop> loops;
  for (SampleLoop loop : d->loops) {
    const SampleLoop before = loop;
    if (map.count == 0) {
      if (loop.start >= map.start) loop.start = ClampToFrame(int64_t{loop.start} + map.newCount);
      if (loop.end >= map.start) loop.end = ClampToFrame(int64_t{loop.end} + map.newCount);
    } else if (!map.Map(&loop.start, &loop.end)) {
      result |= kLoopsChanged;
      continue;
    }
    if (loop.start != before.start || loop.end != before.end) result |= kLoopsChanged;
    loops.push_back(loop);
  }
  d->loops = std::move(loops);
  if ((result & kLoopsChanged) != 0) d->RebuildSamplerChunk();
  return result;
}

}  // extern "C"
