// The names of an archive of many entries: which can be created, and their order.
#include "archive/tree_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace {

// Checks which names can be created, how names sort and how they split into parent and last
// component. A table of NameCase values drives one parameterized test, which expects a null
// problem exactly for the creatable names. The later tests need no table: one compares neighbours
// in a sorted list, the other asks for parents and containment.
struct NameCase {
  std::string what;
  std::string name;
  bool creatable;
};

// Components of those lengths joined by '/'.
std::string Components(std::initializer_list<std::size_t> lengths) {
  std::string name;
  for (const std::size_t length : lengths) {
    if (!name.empty()) name += '/';
    name.append(length, 'n');
  }
  return name;
}

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class TreeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TreeNameTest, ProblemOnlyForNamesThatCannotBeCreated) {
  const char* problem = TreeNameProblem(GetParam().name);
  EXPECT_EQ(problem == nullptr, GetParam().creatable) << (problem ? problem : "no problem");
}

// The two size limits are tested apart. 255+255+255+254+1 bytes and four slashes make 1024; one
// byte more makes 1025 with no component over 255, so only the total can be refused. The zero byte
// needs an explicit length of 3, or the string would end at "a".
INSTANTIATE_TEST_SUITE_P(
    Names, TreeNameTest,
    ::testing::Values(NameCase{"a plain file", "setup.sh", true}, NameCase{"nested", "docs/a/b.txt", true},
                      NameCase{"outside ASCII", "d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.txt", true},
                      NameCase{"a component of 255 bytes", "d/" + std::string(255, 'x'), true},
                      NameCase{"1024 bytes", Components({255, 255, 255, 254, 1}), true},
                      NameCase{"empty", "", false}, NameCase{"absolute", "/etc/passwd", false},
                      NameCase{"parent at the start", "../x", false}, NameCase{"parent inside", "a/../../x", false},
                      NameCase{"parent at the end", "a/..", false}, NameCase{"a dot component", "a/./b", false},
                      NameCase{"a drive", "C:/x", false}, NameCase{"a drive further down", "a/C:x", false},
                      NameCase{"a backslash", "a\\b", false}, NameCase{"an empty component", "a//b", false},
                      NameCase{"a trailing slash", "a/", false}, NameCase{"an escape", "a/\x1b[2J", false},
                      NameCase{"a zero byte", std::string("a\0b", 3), false},
                      NameCase{"a component of 256 bytes", "d/" + std::string(256, 'x'), false},
                      NameCase{"1025 bytes", Components({255, 255, 255, 255, 1}), false}),
    kPrintedCaseName);

TEST(TreeOrderTest, EverythingBelowADirectoryFollowsItBeforeItsNextSibling) {
  // Plain byte order would put "a-b" before "a/b", since '-' is 0x2D and '/' is 0x2F; here the
  // slash must sort lowest. The last name starts with byte 0xC3, which would sort before "a" if
  // compared as a signed char.
  const char* ordered[] = {"a", "a/b", "a/b/c", "a/c", "a-b", "ab", "b", "\xC3\xA9"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(CompareTreeNames(ordered[i], ordered[i + 1]), 0) << ordered[i] << " / " << ordered[i + 1];
    EXPECT_GT(CompareTreeNames(ordered[i + 1], ordered[i]), 0) << ordered[i + 1] << " / " << ordered[i];
  }
  EXPECT_EQ(CompareTreeNames("a/b", "a/b"), 0);
}

TEST(TreeOrderTest, ParentsAndComponents) {
  EXPECT_EQ(ParentOf("a/b/c"), "a/b");
  EXPECT_EQ(ParentOf("top"), "");
  EXPECT_EQ(LastComponentOf("a/b/c"), "c");
  EXPECT_EQ(LastComponentOf("top"), "top");
  EXPECT_TRUE(IsBelow("a/b/c", "a"));
  // A shared prefix is not enough: the byte after "a" must be a slash, and here it is 'b'.
  EXPECT_FALSE(IsBelow("ab/c", "a"));
  EXPECT_FALSE(IsBelow("a", "a"));
}

}  // namespace
