/*
 * Lets a chosen operation fail on purpose: a setter arms one of four independent counters with a
 * number, and the matching query counts each call and answers true on that one. The counters are
 * atomic, so calls from several threads each get their own number.
 */
#include "host/faults.h"

#include <atomic>

namespace tsyhost {
namespace {

// One counted kind of point: the count since the hook was set and the point
// that fails (0: none).
struct FaultPoint {
  std::atomic<uint32_t> count{0};
  std::atomic<uint32_t> failing{0};

  void Arm(uint32_t n) {
    failing.store(n);
    count.store(0);
  }
  // The count starts at 1 after Arm: with Arm(3) the third call answers true and the fourth false
  // again.
  bool Reached() {
    const uint32_t n = count.fetch_add(1) + 1;
    const uint32_t f = failing.load();
    return f != 0 && n == f;
  }
};

FaultPoint& Allocations() {
  static FaultPoint point;
  return point;
}

FaultPoint& TempSpace() {
  static FaultPoint point;
  return point;
}

FaultPoint& Edits() {
  static FaultPoint point;
  return point;
}

FaultPoint& UndoData() {
  static FaultPoint point;
  return point;
}

}  // namespace

void FailAllocationAt(uint32_t n) { Allocations().Arm(n); }
uint32_t AllocationsCounted() { return Allocations().count.load(); }
bool AllocationFails() { return Allocations().Reached(); }

void FailTempSpaceAt(uint32_t n) { TempSpace().Arm(n); }
uint32_t TempSpaceRequestsCounted() { return TempSpace().count.load(); }
bool TempSpaceFails() { return TempSpace().Reached(); }

// Arms the counter behind EditRunsOutOfSpace, separate from the one FailTempSpaceAt sets.
void FailTempSpaceAfter(uint32_t n) { Edits().Arm(n); }
bool EditRunsOutOfSpace() { return Edits().Reached(); }

void FailUndoDataAt(uint32_t n) { UndoData().Arm(n); }
uint32_t UndoDataWritesCounted() { return UndoData().count.load(); }
bool UndoDataFails() { return UndoData().Reached(); }

}  // namespace tsyhost
