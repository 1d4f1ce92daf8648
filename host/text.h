// Small text helpers shared by the host stand-in and tsyfx.
#pragma once

#include <string>
#include <vector>

namespace tsyhost {

// The parts of text between separators: "a,,b" gives "a", "", "b", and an
// empty text one empty part.
inline std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace tsyhost
