// The quick caches shared by the in-place length-changing runs.
#include "effects/time/stretch_caches.h"

QuickCache StretchReadCache;
QuickCache StretchWriteCache;
