// The sound's time formats, shared by the status texts that the kernel
// writes (host/kernel/time_formats.cpp) and the position entry of the user
// interface that reads them back (host/ui/position_entry.cpp).
//
// Formats: 0 samples ("1,234,567", with the locale's thousands separator
// unless flags bit 0 is set); 1 h:m:s.ms ("0:01:23.456"); 2 seconds
// ("83.456"); both times with the locale's decimal separator and rounded to
// the nearest millisecond. Any other format is shown as samples. Lengths
// are shown like positions. The parser reads what the formatter writes:
// for samples the text gives the position back exactly; for the times the
// nearest frame of the millisecond, so format -> parse -> format gives the
// same text (and positions on whole milliseconds come back exactly).
#pragma once

#include <cstdint>

namespace tsyhost::timefmt {

inline constexpr int32_t kSamples = 0;
inline constexpr int32_t kHoursMinutesSeconds = 1;
inline constexpr int32_t kSeconds = 2;

inline int32_t KnownFormat(int32_t format) {
  return format == kHoursMinutesSeconds || format == kSeconds ? format : kSamples;
}

}  // namespace tsyhost::timefmt
