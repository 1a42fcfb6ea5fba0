// The contents line: name, TAB, size in Kb with its first decimal truncated.
#include "shell/contents_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Formats a name with sizes from zero to the largest 32-bit value and compares the whole line.
struct SizeCase {
  std::uint32_t size;
  const char* shown;
};

class ContentsLineTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ContentsLineTest, ShowsSizeTruncated) {
  char line[kContentsLineSize];
  FormatContentsLine("setup.exe", GetParam().size, line);
  EXPECT_EQ(std::string(line), std::string("setup.exe\t") + GetParam().shown);
}

// Rounding would fail here: 1023 / 1024 is 0.999 and must show 0.9, and 982578 / 1024 is 959.549,
// shown as 959.5.
INSTANTIATE_TEST_SUITE_P(Sizes, ContentsLineTest,
                         ::testing::Values(SizeCase{0, "0.0 Kb"}, SizeCase{1023, "0.9 Kb"}, SizeCase{1024, "1.0 Kb"},
                                           SizeCase{2047, "1.9 Kb"}, SizeCase{982578, "959.5 Kb"},
                                           SizeCase{33554432, "32768.0 Kb"},
                                           SizeCase{4294967295u, "4194303.9 Kb"}));

// Needs 254 characters, a TAB, 12 for the size and the terminator: 268 bytes in the buffer.
TEST(ContentsLineLongNameTest, LongestNameFits) {
  const std::string name(254, 'n');
  char line[kContentsLineSize];
  FormatContentsLine(name.c_str(), 4294967295u, line);
  EXPECT_EQ(std::string(line), name + "\t4194303.9 Kb");
}

}  // namespace
