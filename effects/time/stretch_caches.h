// The two quick caches of the in-place length-changing runs (Gapper/Snipper
// and the zero-crossing stretcher) and their per-segment progress rule.
// Only one run uses them at a time; each run frees them before it returns.
#pragma once

#include <cstdint>

#include "frame/protocol.h"
#include "frame/records.h"

extern QuickCache StretchReadCache;
extern QuickCache StretchWriteCache;

// A report on every eleventh segment, the first one after the second: the
// counter starts at 10, is tested before it is incremented and restarts at
// 0 after each report. Step() answers false when the user cancelled.
class SegmentProgress {
 public:
  bool Step(uint32_t position) {
    if (count_ > kSegmentsPerReport) {
      count_ = 0;
      return ProgressUpdateEx(&ModuleProgress, 0, position, 1) != 0;
    }
    ++count_;
    return true;
  }

 private:
  static constexpr uint32_t kSegmentsPerReport = 10;
  uint32_t count_ = kSegmentsPerReport;
};
