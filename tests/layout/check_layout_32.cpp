// Compiled with -m32 by the CI: the offset assertions of the shared records
// only hold, and are only checked, for the 32-bit host.
#include "frame/host/resources.h"
#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/records.h"

static_assert(TSY_LAYOUT_32, "this file must be compiled for a 32-bit target");
