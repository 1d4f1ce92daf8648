// Position entry in the sound's time formats: the parser of the status
// texts and the step sizes of a position spinner (the formats are described
// in host/kernel/time_formats.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "host/kernel/numbers.h"
#include "host/kernel/time_formats.h"

namespace {

using tsyhost::timefmt::KnownFormat;
using tsyhost::timefmt::kSamples;
using tsyhost::timefmt::kSeconds;

// Spinner steps of the time formats: a millisecond and a second; of the
// sample format: 1 and 1000 samples.
constexpr uint32_t kSampleSmallStep = 1;
constexpr uint32_t kSampleLargeStep = 1000;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Seconds as whole + fraction digits to the nearest frame (half up), exact:
// seconds x rate, plus the fraction 0.d1..dn times rate by long
// multiplication from the last digit. What carries out of the n fraction
// digits is the whole frames; the first of the n digits left behind says
// whether the rest is half a frame or more.
bool SecondsToFrames(uint64_t seconds, const std::string& fraction, uint32_t rate, uint32_t* result) {
  constexpr uint64_t kMaxFrames = 0xFFFFFFFFu;
  const std::string digits = fraction.substr(0, 18);
  if (rate != 0 && seconds > kMaxFrames / rate) return false;
  uint64_t carry = 0;
  unsigned leading = 0;
  for (auto c = digits.rbegin(); c != digits.rend(); ++c) {
    const uint64_t t = static_cast<uint64_t>(*c - '0') * rate + carry;  // below 10 x 2^32
    leading = static_cast<unsigned>(t % 10);
    carry = t / 10;
  }
  const uint64_t frames = seconds * rate + carry + (leading >= 5 ? 1 : 0);
  if (frames > kMaxFrames) return false;
  *result = static_cast<uint32_t>(frames);
  return true;
}

bool ParseSeconds(const char* text, uint64_t* seconds, std::string* fraction) {
  tsyhost::DecimalText number;
  if (!tsyhost::ParseDecimal(text, false, &number) || number.negative) return false;
  if (number.whole.size() > 12) return false;
  *seconds = number.whole.empty() ? 0 : std::stoull(number.whole);
  *fraction = number.fraction;
  return true;
}

// [[h:]m:]s[.fraction]; the minutes and seconds after a colon are below 60.
bool ParseClock(const char* text, uint64_t* seconds, std::string* fraction) {
  std::string all = text;
  const size_t from = all.find_first_not_of(" \t");
  const size_t to = all.find_last_not_of(" \t");
  if (from == std::string::npos) return false;
  all = all.substr(from, to - from + 1);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = all.find(':', start)) != std::string::npos; start = colon + 1) {
    parts.push_back(all.substr(start, colon - start));
  }
  parts.push_back(all.substr(start));
  if (parts.size() > 3) return false;
  uint64_t lastSeconds = 0;
  if (!ParseSeconds(parts.back().c_str(), &lastSeconds, fraction)) return false;
  if (parts.size() > 1 && (lastSeconds >= 60 || parts.back().find_first_of("0123456789") != 0)) return false;
  uint64_t total = lastSeconds;
  uint64_t unit = 60;
  for (size_t i = parts.size() - 1; i-- > 0; unit *= 60) {
    if (!AllDigits(parts[i])) return false;
    const uint64_t value = std::stoull(parts[i]);
    if (i > 0 && value >= 60) return false;
    total += value * unit;
  }
  *seconds = total;
  return true;
}

}  // namespace

extern "C" {

void pcmFillPosFmt(SoundData* sound, PositionFormat* format) {
  if (format == nullptr) return;
  std::memset(format, 0, sizeof(*format));
  if (sound == nullptr) return;
  format->format = sound->timeFormat;
  format->sampleRate = sound->sampleRate;
  format->channels = sound->channels;
  format->length = sound->length;
  format->tempo = sound->tempo;
  format->timeSignature = sound->timeSignature;
}

// 0 when the text is a position in the format (result in frames); -1 when
// it is not, leaving *result unchanged. Positions and lengths read alike.
int32_t ParsePositionStringEx(const char* text, const PositionFormat* format, uint32_t* result, int32_t /*isLength*/) {
  if (text == nullptr || format == nullptr) return -1;
  uint32_t frames = 0;
  const int32_t kind = KnownFormat(format->format);
  if (kind == kSamples) {
    if (myatodw(text, &frames) != 0) return -1;
    tsyhost::DecimalText number;
    if (!tsyhost::ParseDecimal(text, false, &number) || !number.fraction.empty()) return -1;
  } else {
    uint64_t seconds = 0;
    std::string fraction;
    const bool parsed =
        kind == kSeconds ? ParseSeconds(text, &seconds, &fraction) : ParseClock(text, &seconds, &fraction);
    if (!parsed || format->sampleRate == 0 || !SecondsToFrames(seconds, fraction, format->sampleRate, &frames)) {
      return -1;
    }
  }
  if (result != nullptr) *result = frames;
  return 0;
}

void GetStatusFormatStrings(int32_t format, char* name, char* shortName) {
  static const char* const kNames[] = {"samples", "h:m:s.ms", "seconds"};
  static const char* const kShortNames[] = {"smp", "hms", "sec"};
  const int32_t kind = KnownFormat(format);
  if (name != nullptr) std::strcpy(name, kNames[kind]);
  if (shortName != nullptr) std::strcpy(shortName, kShortNames[kind]);
}

// The same steps up and down and at every position.
void GetPositionIncValuesEx(const PositionFormat* format, uint32_t* smallStep, uint32_t* largeStep,
                            int32_t /*direction*/, uint32_t /*position*/, int32_t /*reserved*/) {
  uint32_t small = kSampleSmallStep;
  uint32_t large = kSampleLargeStep;
  if (format != nullptr && KnownFormat(format->format) != kSamples && format->sampleRate != 0) {
    small = std::max<uint32_t>(1, (format->sampleRate + 500) / 1000);
    large = format->sampleRate;
  }
  if (smallStep != nullptr) *smallStep = small;
  if (largeStep != nullptr) *largeStep = large;
}

}  // extern "C"
