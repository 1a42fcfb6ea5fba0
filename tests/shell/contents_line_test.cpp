// The contents line: name, TAB, size in Kb with its first decimal truncated.
#include "shell/contents_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SizeCase {
  std::uint64_t size;
  const char* shown;
};

class ContentsLineTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ContentsLineTest, ShowsSizeTruncated) {
  char line[kContentsLineSize];
  FormatContentsLine("setup.exe", GetParam().size, line);
  EXPECT_EQ(std::string(line), std::string("setup.exe\t") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ContentsLineTest,
                         ::testing::Values(SizeCase{0, "0.0 Kb"}, SizeCase{1023, "0.9 Kb"}, SizeCase{1024, "1.0 Kb"},
                                           SizeCase{2047, "1.9 Kb"}, SizeCase{982578, "959.5 Kb"},
                                           SizeCase{33554432, "32768.0 Kb"},
                                           SizeCase{4294967295u, "4194303.9 Kb"}, SizeCase{4294967296u, "4194304.0 Kb"},
                                           SizeCase{(5ull << 30) + 1023, "5242880.9 Kb"}));

// Needs 254 characters, a TAB, 12 for the size and the terminator: 268 bytes in the buffer.
TEST(ContentsLineLongNameTest, LongestNameFits) {
  const std::string name(254, 'n');
  char line[kContentsLineSize];
  FormatContentsLine(name.c_str(), 4294967295u, line);
  EXPECT_EQ(std::string(line), name + "\t4194303.9 Kb");
}

}  // namespace

namespace {

TEST(ContentsCountTest, CountsInNumberAndSizesAsTheLines) {
  struct Case {
    std::uint32_t files, directories;
    std::uint64_t total;
    const char* shown;
  };
  const Case cases[] = {
      {1, 1, 1023, "1 file, 1 directory, 0.9 Kb in all"},
      {0, 2, 0, "0 files, 2 directories, 0.0 Kb in all"},
      {3, 0, 12800, "3 files, 0 directories, 12.5 Kb in all"},
      {4000000000u, 7, 0x10000000000ull, "4000000000 files, 7 directories, 1073741824.0 Kb in all"},
  };
  for (const Case& c : cases) {
    char line[kContentsLineSize];
    FormatContentsCount(c.files, c.directories, c.total, line);
    EXPECT_STREQ(line, c.shown);
  }
}

}  // namespace
