// The program segment prefix and the DOS-style environment block it leads to.
#include "platform/kernel/environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/kernel/host_state.h"

extern char** environ;

namespace {

// The environment block of the current task, as the program reaches it: the word at
// 0x2C of the prefix, little-endian, turned into an address.
const char* CurrentBlock() {
  const win::BYTE* prefix = win::GetCurrentPDB();
  const win::WORD segment = static_cast<win::WORD>(prefix[0x2C] | prefix[0x2D] << 8);
  return win::SegmentAddress(segment);
}

std::vector<std::string> Strings(const char* block) {
  std::vector<std::string> strings;
  for (; *block != '\0'; block += std::strlen(block) + 1) strings.emplace_back(block);
  return strings;
}

// The program's own search: the first string whose first four bytes are exactly
// "TEMP" and whose fifth is "=".
const char* TempValue(const char* block) {
  for (; *block != '\0'; block += std::strlen(block) + 1) {
    if (std::strncmp(block, "TEMP", 4) == 0 && block[4] == '=') return block + 5;
  }
  return nullptr;
}

class EnvironmentBlockTest : public ::testing::Test {
 protected:
  ScopedEnvironment environment;
};

TEST_F(EnvironmentBlockTest, HoldsTheProcessEnvironmentInOrder) {
  environment.Set("VARKSTONE_SAMPLE", "a value with spaces=and equals");
  const char* block = CurrentBlock();
  ASSERT_NE(block, nullptr);
  std::vector<std::string> expected;
  for (char** variable = environ; *variable != nullptr; ++variable) expected.emplace_back(*variable);
  const std::vector<std::string> strings = Strings(block);
  EXPECT_EQ(strings, expected);

  std::size_t length = 0;
  for (const std::string& text : strings) length += text.size() + 1;
  EXPECT_EQ(block[length], '\0') << "an empty string ends the block";
}

TEST_F(EnvironmentBlockTest, TempIsFoundCaseSensitively) {
  environment.Unset("TEMP");
  environment.Set("temp", "C:\\lower");
  environment.Set("TEMPDIR", "C:\\longer");
  EXPECT_EQ(TempValue(CurrentBlock()), nullptr) << "neither temp nor TEMPDIR is TEMP";

  environment.Set("TEMP", "C:\\TMP");
  const char* value = TempValue(CurrentBlock());
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "C:\\TMP");
}

TEST_F(EnvironmentBlockTest, EarlierBlockStaysAsItWasAfterAChange) {
  environment.Set("TEMP", "first");
  const char* before = CurrentBlock();
  EXPECT_EQ(CurrentBlock(), before) << "an unchanged environment keeps its block";

  environment.Set("TEMP", "second");
  const char* after = CurrentBlock();
  EXPECT_NE(after, before);
  EXPECT_STREQ(TempValue(after), "second");
  EXPECT_STREQ(TempValue(before), "first") << "the old address still reads its snapshot";
}

TEST(SegmentAddressTest, WordsThatNameNoBlockGiveNull) {
  EXPECT_EQ(win::SegmentAddress(0), nullptr);
  EXPECT_EQ(win::SegmentAddress(0xFFFF), nullptr);
}

}  // namespace
