// The two quick caches of the in-place length-changing runs (Gapper/Snipper
// and the zero-crossing stretcher).
// Only one run uses them at a time; each run frees them before it returns.
#pragma once

#include <cstdint>

#include "frame/protocol.h"
#include "frame/records.h"

extern QuickCache StretchReadCache;
extern QuickCache StretchWriteCache;
