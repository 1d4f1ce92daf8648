// Small text helpers shared by tsyfx's parsers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsyfx {

std::string Lower(std::string_view text);
// Without leading and trailing white space.
std::string Trimmed(const std::string& text);
// The parts between separators ("a,,b" gives "a", "", "b"; "" gives "").
std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace tsyfx
