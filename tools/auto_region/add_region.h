// The module's one writer of regions: each call closes the current region
// at a frame, so consecutive regions tile the sound. Used by Auto Region
// and by Auto Trim/Crop's phrase function.
#pragma once

#include <cstdint>

#include "frame/records.h"

// Regions added by the current command, and the last frame of the previous
// region (-1 before the first).
extern uint32_t RegionCount;
extern int32_t RegionLastEnd;

// Empties the host's region list and playlist and starts the writer at
// frame 0.
void ResetRegions(SoundData* sound);

// Adds the region from the previous end + 1 to end (inclusive), named
// "Region %03d", and puts it on the playlist. A region of fewer than two
// frames is not added. 0, or 1 when MaxRegions regions exist already.
int32_t AddRegion(SoundData* sound, int32_t end);
