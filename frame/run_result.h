// The results of an entry procedure and of a processing routine, as the
// host reads them.
#pragma once

#include <cstdint>

// Done, also when there was nothing to do.
inline constexpr int32_t kResultDone = 0;
// The dialog was cancelled, the block rejected, the user said No, or a
// resource ran out.
inline constexpr int32_t kResultFailed = -1;
// The user cancelled the progress bar; what was processed stays.
inline constexpr int32_t kResultStopped = 1;
// Cancelled inside a host temp-file insert or cut (passed through), or at
// the progress bar of the splice stretch engine, Gapper/Snipper and
// Normalize's scan of the temp file.
inline constexpr int32_t kResultCancelled = -20;
// The undo step was cancelled: nothing changed, and resultFlags is left
// alone.
inline constexpr int32_t kResultUndoCancelled = -21;
// Find only: nothing found.
inline constexpr int32_t kResultNotFound = 101;
