// Test hooks of the fault sweeps: an allocation or a temp-space request
// made to fail at a counted point, and the live memory blocks, so that a
// suite can walk every such point of a command in turn and see that the
// command reports the fault and frees what it took. Counting is always on
// and costs one atomic increment per point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsyhost {

// The n-th allocation from now fails (0: none fails) and the count starts
// again. Counted are the allocations the module makes through the host:
// GlobalAlloc, GlobalReAlloc, TsSig_PrepareFFT, and the quick caches and
// audio streams, which take their memory with GlobalAlloc.
void FailAllocationAt(uint32_t n);
// Allocations counted since the last FailAllocationAt.
uint32_t AllocationsCounted();

// The n-th temp-space request from now fails as on a full disk (0: none
// fails) and the count starts again. A request is a write that needs new
// space in the temp file: the header and each block of the new temp file
// that InsertSpaceInTmpFile and CutFromTmpFile write, each block of silence
// an insert at the end appends, and frames appended to a sound. A cut at
// the end shortens the file and needs no space.
void FailTempSpaceAt(uint32_t n);
// Temp-space requests counted since the last FailTempSpaceAt.
uint32_t TempSpaceRequestsCounted();

// The n-th insert into or cut from a sound's temp file from now
// (InsertSpaceInTmpFile, CutFromTmpFile) fails for lack of space before it
// starts, as on a full disk, and leaves the sound as it was (0: none
// fails). The host's own inserts and cuts while undoing are not counted.
// Coarser than FailTempSpaceAt: one point per edit, for tsyfx's hook.
void FailTempSpaceAfter(uint32_t n);

// The n-th write of undo data from now fails as on a full disk (0: none
// fails) and the count starts again. Counted are the creation of an undo
// entry's record file, each record appended to it, and the creation and
// each block of a file of saved samples (ranges, the whole sound, the
// frames a cut removes).
void FailUndoDataAt(uint32_t n);
// Undo-data writes counted since the last FailUndoDataAt.
uint32_t UndoDataWritesCounted();

// Global memory blocks allocated and not yet freed.
size_t LiveGlobalBlocks();

// For the host's own services: counts one point and answers true when it
// is the one that must fail.
bool AllocationFails();
bool TempSpaceFails();
bool EditRunsOutOfSpace();
bool UndoDataFails();

}  // namespace tsyhost
