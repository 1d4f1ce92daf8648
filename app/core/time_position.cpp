#include "app/core/time_position.h"

#include <cctype>
#include <vector>

#include "app/core/text.h"

namespace tsyfx {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "12" or "12.345" as digits x 10^-decimals.
bool ParseDecimal(const std::string& text, uint64_t* digits, int* decimals) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || (!whole.empty() && !AllDigits(whole)) ||
      (!fraction.empty() && !AllDigits(fraction)) || fraction.size() > 9 || whole.size() > 9) {
    return false;
  }
  *digits = std::stoull(whole.empty() ? "0" : whole);
  for (const char c : fraction) *digits = *digits * 10 + static_cast<uint64_t>(c - '0');
  *decimals = static_cast<int>(fraction.size());
  return true;
}

uint64_t Power10(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

std::optional<TimePosition> ParseTimePosition(const std::string& text) {
  TimePosition position;
  if (AllDigits(text)) {
    if (text.size() > 12) return std::nullopt;
    position.frames = true;
    position.frame = std::stoull(text);
    return position;
  }
  auto seconds = [&](const std::string& number, int scaleExponent) {
    if (!ParseDecimal(number, &position.digits, &position.decimals)) return false;
    position.decimals += scaleExponent;  // ms: the digits are thousandths more
    return true;
  };
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
    if (!seconds(text.substr(0, text.size() - 2), 3)) return std::nullopt;
    return position;
  }
  if (text.size() > 1 && text.back() == 's') {
    if (!seconds(text.substr(0, text.size() - 1), 0)) return std::nullopt;
    return position;
  }
  // [hours:]minutes:seconds
  const std::vector<std::string> parts = SplitText(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  uint64_t leading = 0;  // whole minutes
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!AllDigits(parts[i]) || parts[i].size() > 6) return std::nullopt;
    const uint64_t value = std::stoull(parts[i]);
    if (i > 0 && value >= 60) return std::nullopt;  // minutes after hours
    leading = leading * 60 + value;
  }
  if (!seconds(parts.back(), 0)) return std::nullopt;
  if (position.digits >= 60 * Power10(position.decimals)) return std::nullopt;
  position.digits += leading * 60 * Power10(position.decimals);
  return position;
}

uint64_t FrameAt(const TimePosition& position, uint32_t rate) {
  if (position.frames) return position.frame;
  // digits x rate / unit, half away from zero (the times are not negative),
  // exact in 64 bits (no 32-bit target has a wider type): with digits =
  // q x unit + r and rate = high x 2^16 + low, r x high = qh x unit + rh,
  // so digits x rate = (q x rate + qh x 2^16) x unit + rh x 2^16 + r x low,
  // where r < unit <= 10^12 keeps every product below 2^57.
  const uint64_t unit = Power10(position.decimals);
  const uint64_t q = position.digits / unit, r = position.digits % unit;
  const uint64_t high = rate >> 16, low = rate & 0xFFFFu;
  const uint64_t qh = r * high / unit, rh = r * high % unit;
  return q * rate + (qh << 16) + ((rh << 16) + r * low + unit / 2) / unit;
}

}  // namespace tsyfx
