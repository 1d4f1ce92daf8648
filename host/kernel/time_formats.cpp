// The status texts of positions in the sound's time formats (the formats
// are described in host/kernel/time_formats.h).
#include "host/kernel/time_formats.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frame/host/tsykrn32.h"
#include "host/document.h"
#include "host/kernel/numbers.h"

namespace {

using tsyhost::timefmt::KnownFormat;
using tsyhost::timefmt::kSamples;
using tsyhost::timefmt::kHoursMinutesSeconds;
using tsyhost::timefmt::kSeconds;

// Rounds half up by adding half the rate before dividing, so rate must not be zero. At 44100,
// position 22 gives 0 and 23 gives 1. The 64-bit product keeps positions above 4294967 from
// overflowing.
uint64_t Milliseconds(uint32_t position, uint32_t rate) { return (uint64_t{position} * 1000 + rate / 2) / rate; }

std::string FormatPosition(int32_t format, uint32_t rate, uint32_t position, int32_t flags) {
  const char decimal = tsyhost::GetLocale().decimal;
  char text[64];
  // A null sound arrives here with rate 0; dividing by 1 instead makes each position count as a
  // whole second.
  if (rate == 0) rate = 1;
  switch (KnownFormat(format)) {
    case kHoursMinutesSeconds: {
      const uint64_t ms = Milliseconds(position, rate);
      // Rounding comes before the split, so carries reach every field: 59.9996 s becomes 60000 ms
      // and prints 0:01:00.000. Hours do not wrap.
      std::snprintf(text, sizeof(text), "%llu:%02u:%02u%c%03u", static_cast<unsigned long long>(ms / 3600000),
                    static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60), decimal,
                    static_cast<unsigned>(ms % 1000));
      return text;
    }
    case kSeconds: {
      const uint64_t ms = Milliseconds(position, rate);
      std::snprintf(text, sizeof(text), "%llu%c%03u", static_cast<unsigned long long>(ms / 1000), decimal,
                    static_cast<unsigned>(ms % 1000));
      return text;
    }
    default:
      std::snprintf(text, sizeof(text), "%u", position);
      if ((flags & 1) == 0) PrettyNumber(text);
      return text;
  }
}

}  // namespace

extern "C" {

// format -1: the sound's own. flags bit 0: no thousands separators.
char* TsFormatStatusStringEx(SoundData* sound, char* out, uint32_t position, int32_t format, int32_t flags,
                             int32_t /*isLength*/) {
  if (out == nullptr) return out;
  if (format == -1) format = sound != nullptr ? sound->timeFormat : kSamples;
  const uint32_t rate = sound != nullptr ? sound->sampleRate : 0;
  const std::string text = FormatPosition(format, rate, position, flags);
  // Copies the terminator too. The caller's buffer must have room, as no size is passed; the
  // longest time text, 1193046:28:15.000 at rate 1, takes 18 bytes.
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // extern "C"
