// Small text helpers shared by tsyfx's parsers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/text.h"

namespace tsyfx {

std::string Lower(std::string_view text);
// Without leading and trailing white space.
std::string Trimmed(const std::string& text);
using tsyhost::SplitText;

}  // namespace tsyfx
