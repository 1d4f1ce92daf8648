/*
 * Finds the candidate name closest to a mistyped one by edit distance on lowercased text and wraps
 * it in a hint for an error message.
 */
#include "app/core/suggest.h"

#include <algorithm>

#include "app/core/text.h"

namespace tsyfx {
namespace {

// Edit distance kept in a single row: before row[j] is overwritten, diagonal holds the previous
// row's j - 1 entry and row[j] its j entry.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string Suggest(const std::string& name, const std::vector<std::string>& candidates) {
  const std::string wanted = Lower(name);
  if (wanted.empty()) return {};
  // Seven letters allow 7 / 3 = 2 edits, so bestDistance starts at 3; the strict comparison below
  // lets the earliest candidate win a tie.
  const size_t limit = std::max<size_t>(1, wanted.size() / 3);
  std::string best;
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    const std::string lower = Lower(candidate);
    size_t distance = Distance(wanted, lower);
    // "exp" against "export" is 3 edits, over its limit of 1, but as a prefix it counts as 1.
    if (lower.compare(0, wanted.size(), wanted) == 0 && wanted.size() >= 3) distance = std::min<size_t>(distance, 1);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates) {
  const std::string suggestion = Suggest(name, candidates);
  return suggestion.empty() ? std::string() : "; did you mean '" + suggestion + "'?";
}

}  // namespace tsyfx
