// The progress counters of the processing loops, one per rule. Each is
// stepped once per unit of work (a frame, a block or a segment) before the
// unit is done, and reports to the host's progress bar through the one
// module-wide progress block. Step() answers false when the user cancelled.
#pragma once

#include <algorithm>
#include <cstdint>

#include "frame/host/tsyusr32.h"

// The one progress block handed to every host progress call.
extern ProgressBlock ModuleProgress;

// The common progress rule: the counter is tested before it is
// incremented; every 1001 frames the running total grows by 1000 and is
// reported. Step() answers false when the user cancelled.
class ProgressCounter {
 public:
  bool Step() {
    if (count_ >= 1000) {
      count_ = 0;
      total_ += 1000;
      if (ProgressUpdateEx(&ModuleProgress, 0, total_, 1) == 0) return false;
    }
    ++count_;
    return true;
  }
  // Units that can step now without a report; Skip(n) for n up to that
  // many is what n calls of Step() would do.
  uint32_t Quiet() const { return count_ >= 1000 ? 0 : 1000 - count_; }
  void Skip(uint32_t n) { count_ += n; }
  uint32_t total() const { return total_; }

 private:
  uint32_t count_ = 0;
  uint32_t total_ = 0;
};

// The delay and reverb routines' rule, per frame: a counter that starts
// at 1000 and is tested before it is incremented; once it has passed 1000
// it is reset and the frames done so far are reported.
class FrameProgress {
 public:
  // done: frames processed before the current one. False when the user
  // cancelled.
  bool Step(uint32_t done) {
    if (count_ > 1000) {
      count_ = 0;
      if (ProgressUpdateEx(&ModuleProgress, 0, done, 1) == 0) return false;
    }
    ++count_;
    return true;
  }

  // The rule kept frame by frame over a block of count frames from done
  // on: how many of them may be processed, count or, when the user
  // cancelled, the frames before the one at which the cancel came (and
  // *cancelled is set).
  // The frames between two reports only count, so they are counted
  // together.
  uint32_t StepFrames(uint32_t done, uint32_t count, bool* cancelled) {
    for (uint32_t k = 0; k < count;) {
      if (count_ > 1000) {
        if (!Step(done + k)) {
          *cancelled = true;
          return k;
        }
        ++k;
        continue;
      }
      const uint32_t quiet = std::min(count - k, 1001 - count_);
      count_ += quiet;
      k += quiet;
    }
    return count;
  }

 private:
  uint32_t count_ = 1000;
};

// The block engines' rule, per block: the block counter is tested
// before it counts; after more than ten blocks it restarts and the frames
// processed so far are reported. Step() answers false when the user
// cancelled.
class BlockProgress {
 public:
  bool Step(uint32_t processed) {
    if (blocks_ > 10) {
      blocks_ = 0;
      return ProgressUpdateEx(&ModuleProgress, 0, processed, 1) != 0;
    }
    ++blocks_;
    return true;
  }

 private:
  uint32_t blocks_ = 0;
};

// The in-place length-changing runs' rule, per segment: a report on every
// eleventh segment, the first one after the second: the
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
