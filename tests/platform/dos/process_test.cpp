// Ending the process with DOS function 4Ch.
#include "platform/dos/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch.h"

namespace {

class ExitTest : public ::testing::TestWithParam<int> {};

TEST_P(ExitTest, EndsWithTheCode) {
  // EXPECT_EXIT runs the call in a child process, so the test program outlives it. 255 is the
  // largest code a BYTE can carry.
  EXPECT_EXIT(win::dos::Exit(static_cast<win::BYTE>(GetParam())), ::testing::ExitedWithCode(GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Codes, ExitTest, ::testing::Values(0, 1, 125, 255),
                         [](const auto& info) { return "Code" + std::to_string(info.param); });

TEST(ExitOutputTest, BufferedOutputIsWrittenBeforeTheEnd) {
  ScratchDirectory scratch;
  const std::string output = scratch.File("out");
  // The child redirects its own stdout, so the parent's is untouched. The text has no newline and
  // no fflush follows, so it reaches the file through the flush at the end of the process.
  EXPECT_EXIT(
      {
        if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::abort();
        std::fputs("still in the buffer", stdout);  // a file's stream is fully buffered
        win::dos::Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  const Bytes bytes = ReadFileBytes(output);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "still in the buffer");
}

}  // namespace
