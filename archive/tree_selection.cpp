// Which entries a run takes when the person names some.
#include "archive/tree_selection.h"

namespace {

enum class SetAnswer { NoSet, Holds, Lacks };

// Whether the set that begins at pattern[at] (just past its '[') holds c, with at left
// past its ']'. A '[' with no ']' after it is no set, and stands for itself.
SetAnswer SetHolds(std::string_view pattern, std::size_t& at, char c) {
  std::size_t i = at;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool held = false;
  // A ']' first in the set is one of its members.
  for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = pattern[i];
    if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      i += 2;
      high = pattern[i];
      if (high == '\\' && i + 1 < pattern.size()) high = pattern[++i];
    }
    if (low <= c && c <= high) held = true;
    ++i;
  }
  if (i >= pattern.size()) return SetAnswer::NoSet;
  at = i + 1;
  return held != negated ? SetAnswer::Holds : SetAnswer::Lacks;
}

// Whether pattern[p] and what follows it as one unit (a character, '?', a set, an
// escaped character) takes c, which is no '/'; next is where the pattern goes on.
bool TakesOne(std::string_view pattern, std::size_t p, char c, std::size_t& next) {
  next = p + 1;
  switch (pattern[p]) {
    case '?': return true;
    case '[': {
      std::size_t at = p + 1;
      const SetAnswer answer = SetHolds(pattern, at, c);
      if (answer == SetAnswer::NoSet) return c == '[';
      next = at;
      return answer == SetAnswer::Holds;
    }
    case '\\':
      if (p + 1 < pattern.size()) {
        next = p + 2;
        return pattern[p + 1] == c;
      }
      return c == '\\';
    default: return pattern[p] == c;
  }
}

bool Matches(std::string_view pattern, std::string_view name) {
  // The classic backtracking over the last '*': each star is retried one character
  // further only while no '/' is passed.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    std::size_t next = 0;
    const bool slashes = p < pattern.size() && pattern[p] == '/' && name[n] == '/';
    if (slashes || (p < pattern.size() && name[n] != '/' && TakesOne(pattern, p, name[n], next))) {
      p = slashes ? p + 1 : next;
      ++n;
      continue;
    }
    if (starP == std::string_view::npos || name[starN] == '/') return false;
    p = starP;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesEntryPattern(std::string_view pattern, std::string_view name) {
  while (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
  return Matches(pattern, name);
}

TreeSelection::TreeSelection(std::vector<std::string> names)
    : patterns_(std::move(names)), used_(patterns_.size(), false) {}

bool TreeSelection::Takes(std::string_view name) {
  if (patterns_.empty()) return true;
  bool taken = false;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    // The name itself, then each directory above it, shortest last.
    for (std::string_view above = name; !above.empty();) {
      if (MatchesEntryPattern(patterns_[i], above)) {
        taken = true;
        used_[i] = true;
        break;
      }
      const std::size_t slash = above.rfind('/');
      above = slash == std::string_view::npos ? std::string_view() : above.substr(0, slash);
    }
  }
  return taken;
}

std::vector<std::string> TreeSelection::Unmatched() const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!used_[i]) unmatched.push_back(patterns_[i]);
  }
  return unmatched;
}
