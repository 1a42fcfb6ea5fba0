// Names and shell-style patterns that take some entries of a tree.
#include "archive/tree_selection.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.pattern << " ~ " << c.name; }

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, MatchesAsTheShellWouldWithinOneDirectory) {
  EXPECT_EQ(MatchesEntryPattern(GetParam().pattern, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTest,
    ::testing::Values(PatternCase{"docs/a.txt", "docs/a.txt", true}, PatternCase{"docs/a.txt", "docs/a.txtx", false},
                      PatternCase{"docs/*.txt", "docs/a.txt", true}, PatternCase{"docs/*.txt", "docs/.txt", true},
                      PatternCase{"docs/*.txt", "docs/old/c.txt", false}, PatternCase{"*", "docs/a.txt", false},
                      PatternCase{"*/*", "docs/a.txt", true}, PatternCase{"d*s/*a*", "docs/banana", true},
                      PatternCase{"?ocs", "docs", true}, PatternCase{"?", "/", false},
                      PatternCase{"[a-c]*", "b.md", true}, PatternCase{"[!a-c]*", "b.md", false},
                      PatternCase{"[^a-c]*", "d.md", true}, PatternCase{"[]x]", "]", true},
                      PatternCase{"a[", "a[", true}, PatternCase{"\\*", "*", true}, PatternCase{"\\*", "a", false},
                      PatternCase{"docs/", "docs", true}, PatternCase{"*.txt", "a.txt.gz", false}));

// A directory named takes everything below it, and each pattern that takes nothing is told.
TEST(TreeSelectionTest, ADirectoryTakesWhatIsBelowItAndUnusedNamesAreTold) {
  TreeSelection selection({"docs/old", "*.sh", "missing/*"});
  EXPECT_TRUE(selection.Takes("docs/old"));
  EXPECT_TRUE(selection.Takes("docs/old/c.txt"));
  EXPECT_FALSE(selection.Takes("docs/older"));
  EXPECT_FALSE(selection.Takes("docs"));
  EXPECT_TRUE(selection.Takes("setup.sh"));
  EXPECT_EQ(selection.Unmatched(), std::vector<std::string>{"missing/*"});
  EXPECT_TRUE(TreeSelection({}).Takes("anything"));
}

}  // namespace
