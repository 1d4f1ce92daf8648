// Did-you-mean: the known name closest to one that was not found.
#pragma once

#include <string>
#include <vector>

namespace tsyfx {

// The candidate nearest to name (without regard to case) when it is near
// enough to be a slip: an edit distance of at most a third of its length
// (at least 1), or name being the start of it. Empty when none is.
std::string Suggest(const std::string& name, const std::vector<std::string>& candidates);

// "; did you mean 'x'?" for Suggest's answer, or empty.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates);

}  // namespace tsyfx
