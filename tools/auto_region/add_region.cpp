/*
 * Turns successive end frames into host regions and playlist entries, with two globals carrying
 * the count and last end between calls, so ResetRegions must come first.
 */
#include "tools/auto_region/add_region.h"

#include <cstdio>

#include "frame/host/tsykrn32.h"
#include "frame/module.h"

uint32_t RegionCount = 0;
int32_t RegionLastEnd = -1;

void ResetRegions(SoundData* sound) {
  edlDeleteAll(sound);
  plDeleteAll(sound);
  RegionLastEnd = -1;
  RegionCount = 0;
}

int32_t AddRegion(SoundData* sound, int32_t end) {
  if (MaxRegions <= RegionCount) return 1;
  const int64_t start = int64_t{RegionLastEnd} + 1;
  // A skipped frame joins the next region because RegionLastEnd stays put: after a reset, end 0
  // adds nothing and end 99 then gives 0 to 99.
  if (int64_t{end} - start <= 0) return 0;

  RegionEntry entry{};
  entry.words[0] = 1;
  entry.words[1] = RegionCount;
  entry.words[2] = static_cast<uint32_t>(start);
  entry.words[3] = static_cast<uint32_t>(end);
  entry.words[4] = 1;
  entry.words[8] = 1;
  entry.words[9] = 60;
  char name[32];
  std::snprintf(name, sizeof(name), "Region %03u", static_cast<unsigned>(RegionCount + 1));
  edlAddEntry(sound, &entry, name);
  edlCopyTopl(sound, RegionCount, -1);

  RegionLastEnd = end;
  ++RegionCount;
  return 0;
}
