// The command line's progress line: the figures it shows, its width, and its pace.
#include "shell/progress_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace {

// 64 bits wide because the cases multiply it: 4000 * kMiB is 4194304000, more than a signed 32-bit
// int holds.
constexpr std::uint64_t kMiB = 1 << 20;

// The figures are the bytes done, the bytes in all and the milliseconds elapsed, in that order.
struct LineCase {
  const char* what;
  ProgressFigures figures;
  const char* text;  // what follows the bar
};

class ProgressTextTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressTextTest, ShowsPerCentBytesRateAndTimeLeft) {
  const std::string line = FormatProgressLine(GetParam().figures, 120);
  const std::size_t afterBar = line.find("] ");
  // Without this stop, npos + 2 would wrap round to 1 and the comparison below would run on a
  // meaningless piece of the line.
  ASSERT_NE(afterBar, std::string::npos) << line;
  EXPECT_EQ(line.substr(afterBar + 2), GetParam().text);
}

// In "steady", 10 MiB in 2000 ms make 5 MiB/s, and the remaining 20 MiB take 4 seconds. The
// percentage is cut, not rounded: 5 of 30 is 16.7 and shows as 16. A rate appears from 1000 ms on,
// and a total of 0 counts as finished, which avoids a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Figures, ProgressTextTest,
    ::testing::Values(
        LineCase{"at the start", {0, 30 * kMiB, 0}, "  0%  0 B of 30.0 MiB  --/s  --:-- left"},
        LineCase{"rate unknown in the first second", {5 * kMiB, 30 * kMiB, 999}, " 16%  5.0 MiB of 30.0 MiB  --/s  --:-- left"},
        LineCase{"steady", {10 * kMiB, 30 * kMiB, 2000}, " 33%  10.0 MiB of 30.0 MiB  5.0 MiB/s  0:04 left"},
        LineCase{"hours left", {1 * kMiB, 4000 * kMiB, 1000}, "  0%  1.0 MiB of 3.9 GiB  1.0 MiB/s  1:06:39 left"},
        LineCase{"small sizes in bytes and KiB", {512, 3000, 2000}, " 17%  512 B of 2.9 KiB  256 B/s  0:10 left"},
        LineCase{"finished", {30 * kMiB, 30 * kMiB, 3000}, "100%  30.0 MiB of 30.0 MiB  10.0 MiB/s  done in 0:03"},
        LineCase{"finished quickly", {30 * kMiB, 30 * kMiB, 300}, "100%  30.0 MiB of 30.0 MiB  done"},
        LineCase{"empty entry", {0, 0, 0}, "100%  0 B of 0 B  done"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(ProgressLineTest, BarFillsWithThePerCentAndKeepsItsWidth) {
  const std::string start = FormatProgressLine({0, 100, 5000}, 120);
  const std::string half = FormatProgressLine({50, 100, 5000}, 120);
  const std::string end = FormatProgressLine({100, 100, 5000}, 120);
  const std::size_t width = start.find(']');
  EXPECT_EQ(half.find(']'), width);
  EXPECT_EQ(end.find(']'), width) << "the bar stays put while the figures change length";
  EXPECT_EQ(start.substr(0, 3), "[--");
  EXPECT_EQ(end.substr(0, 3), "[##");
  // The bracket's index is width, so width - 1 cells lie between the brackets; for an odd number
  // the half is rounded down.
  EXPECT_EQ(std::count(half.begin(), half.begin() + width, '#'), (width - 1) / 2);
}

TEST(ProgressLineTest, NeverWiderThanTheTerminal) {
  for (const int columns : {200, 80, 40, 20, 1, 0}) {
    // The line must stay at least one column short of the terminal's width. For 1 and 0 columns
    // that leaves an empty string.
    const std::string line = FormatProgressLine({10 * kMiB, 30 * kMiB, 2000}, columns);
    EXPECT_LT(static_cast<int>(line.size()), columns > 0 ? columns : 1) << columns << " columns: " << line;
  }
  EXPECT_EQ(FormatProgressLine({10 * kMiB, 30 * kMiB, 2000}, 40).find('['), std::string::npos)
      << "no room for a bar: the figures alone";
}

TEST(ProgressPacerTest, AtMostTenTimesASecondButTheFirstAndLastAlways) {
  ProgressPacer pacer;
  EXPECT_TRUE(pacer.Due(5, false)) << "the first";
  // Times are in milliseconds, counted from the last call that was granted. 104 is 99 after 5 and
  // refused, 105 is exactly 100 and granted. The refused call at 50 must not move that mark, or
  // 105 would come too early.
  EXPECT_FALSE(pacer.Due(50, false));
  EXPECT_FALSE(pacer.Due(104, false));
  EXPECT_TRUE(pacer.Due(105, false));
  EXPECT_TRUE(pacer.Due(106, true)) << "the last";
}

}  // namespace
