// Which entries a run takes when the person names some: names and shell-style patterns.
//
// A pattern is matched against an entry's whole name in the archive, as tar and unzip
// match theirs: '*' stands for any run of characters and '?' for one, '[...]' for one of
// a set ("[a-c]", "[!x]" or "[^x]" for any but x), and '\' makes the next character
// plain. None of them matches a '/', so "docs/*.txt" takes the text files in docs and
// not those in docs/old. An entry is taken when a pattern matches its name or the name
// of a directory above it: a directory named takes everything below it. A trailing '/'
// in a pattern is ignored, so "docs/" names the directory docs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether pattern matches the whole of name.
bool MatchesEntryPattern(std::string_view pattern, std::string_view name);

class TreeSelection {
 public:
  // Every entry when names is empty.
  explicit TreeSelection(std::vector<std::string> names);

  // Whether the entry of that name is taken; each pattern that takes it is noted as used.
  bool Takes(std::string_view name);

  bool TakesEverything() const { return patterns_.empty(); }

  // The names given that took no entry, in the order given.
  std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> patterns_;
  std::vector<bool> used_;
};
