// Nested progress ranges and the per-cent value they give.
#include "destination/progress_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scratch.h"

namespace {

// One row: the stack as it stands and the per-cent it should give. Each range is written {total,
// done}.
struct PercentCase {
  const char* what;
  std::vector<ProgressRange> ranges;  // bottom first
  unsigned expected;
};

class OverallPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(OverallPercentTest, CarriesTopPercentDownInWholeSteps) {
  ProgressStack stack;
  // Fills a local stack directly, because PushProgress works on the shared one and starts each
  // range with nothing done.
  for (const ProgressRange& range : GetParam().ranges) stack.ranges[stack.count++] = range;
  EXPECT_EQ(OverallPercent(stack), GetParam().expected);
}

// An inner range counts as its share of its own total, added to what the range below has done. In
// the half-done second entry, 50% of 1000 is 500, and 1000 + 500 of 2000 is 75. In the 64-bit row
// the inner total added to UINT64_MAX / 2 would pass the largest value, yet the result must stay
// at 100.
INSTANTIATE_TEST_SUITE_P(
    Progress, OverallPercentTest,
    ::testing::Values(
        PercentCase{"first block of a million", {{1000000, 0}, {1000000, 32768}}, 3},
        PercentCase{"last block of a million", {{1000000, 0}, {1000000, 1000000}}, 100},
        PercentCase{"29 of 3000 stays at 0", {{3000, 0}, {3000, 29}}, 0},
        PercentCase{"30 of 3000 is 1", {{3000, 0}, {3000, 30}}, 1},
        PercentCase{"second of two entries half done", {{2000, 1000}, {1000, 500}}, 75},
        PercentCase{"archive range alone", {{4000000000u, 2000000000u}}, 50},
        PercentCase{"empty entry counts as complete", {{100, 0}, {0, 0}}, 0},
        PercentCase{"empty archive counts as complete", {{0, 0}}, 100},
        PercentCase{"a tree's whole past 4 GiB", {{12000000000u, 6000000000u}, {4000000000u, 2000000000u}}, 66},
        PercentCase{"largest 64-bit sizes without overflow", {{UINT64_MAX, UINT64_MAX / 2}, {UINT64_MAX, UINT64_MAX}}, 100},
        PercentCase{"largest sizes without overflow", {{4294967295u, 0}, {4294967295u, 4294967295u}}, 100}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(ProgressStackTest, AddStopsAtTotal) {
  ProgressStack stack;
  stack.ranges[stack.count++] = {1000, 0};
  AddProgress(stack, 600);
  // 600 + 600 would be 1200, so the second step is cut to the 400 that remain.
  AddProgress(stack, 600);
  EXPECT_EQ(stack.ranges[0].done, 1000u);
  // In 32 bits 1000 + 0xFFFFFFFF wraps to 999, which is below the total and would slip past a
  // check made after the addition.
  AddProgress(stack, 0xFFFFFFFFu);
  EXPECT_EQ(stack.ranges[0].done, 1000u) << "no wrap past 32 bits";
  EXPECT_EQ(OverallPercent(stack), 100u);
}

// The last advance of an extraction lands on the archive's range, which a caller
// without one has not pushed.
TEST(ProgressStackTest, EmptyStackIsLeftAlone) {
  ProgressStack stack;
  AddProgress(stack, 600);
  EXPECT_EQ(stack.count, 0);
  // No range at all gives 0, whereas a single range with a total of 0 gives 100.
  EXPECT_EQ(OverallPercent(stack), 0u);
}

TEST(ProgressStackTest, PushAndPopPairUp) {
  ProgressStack& stack = TheProgressStack();
  // This stack is shared by the whole program. The indexes below hold only if it starts empty, and
  // the pops leave it empty for other tests.
  ASSERT_EQ(stack.count, 0);
  PushProgress(500);
  PushProgress(100);
  EXPECT_EQ(stack.count, 2);
  EXPECT_EQ(stack.ranges[1].total, 100u);
  EXPECT_EQ(stack.ranges[1].done, 0u);
  PopProgress();
  PopProgress();
  EXPECT_EQ(stack.count, 0);
  PopProgress();
  EXPECT_EQ(stack.count, 0) << "popping an empty stack changes nothing";
}


}  // namespace
