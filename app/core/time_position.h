// Positions in a sound written as a time or a frame number: "12.5s",
// "250ms", "1:30.5" (minutes:seconds), "0:01:30.500" (hours:minutes:seconds)
// or "4410" (frames).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tsyfx {

struct TimePosition {
  bool frames = false;  // a frame number, not a time
  uint64_t frame = 0;   // frames: the frame
  // times: the time in seconds as digits x 10^-decimals
  uint64_t digits = 0;
  int decimals = 0;
};

// None when text is none of the forms (minutes and seconds of a colon form
// below 60, at most 9 decimals).
std::optional<TimePosition> ParseTimePosition(const std::string& text);

// The frame at a time (the time times the rate, rounded half away from zero),
// or the frame number itself.
uint64_t FrameAt(const TimePosition& position, uint32_t rate);

}  // namespace tsyfx
