// Wiping secrets: every byte a string's storage holds, and no copy left in freed memory as a secret grows.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/secrets.h"
#include "tests/support/freed_memory.h"

namespace {

constexpr char kSecret[] = "Q7#zX!9vK@2mW$4pL8&nR3^tY6*bD1%ge5+";

TEST(SecretsTest, AWipedStringHoldsNoByteOfItsTextInItsWholeStorage) {
  std::string text(kSecret);
  text.resize(3);  // the rest of the text lingers beyond the end
  const char* storage = text.data();
  const std::size_t capacity = text.capacity();
  win::WipeSecret(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), storage) << "the storage is kept, to be reused";
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(storage[i], '\0') << "byte " << i;
}

// Read a character at a time, a secret's storage grows several times. A plain append
// frees each smaller storage with a prefix in it; AppendSecret wipes it first.
struct GrowthCase {
  const char* name;
  void (*append)(std::string&, char);
  bool leavesCopies;
};

void PrintTo(const GrowthCase& c, std::ostream* out) { *out << c.name; }

class SecretGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(SecretGrowthTest, FreedStorageHoldsNoPartOfTheSecretOnlyWhenAppendedAsASecret) {
  FreedMemoryWatch watch(kSecret);
  {
    std::string read;
    for (const char* c = kSecret; *c != '\0'; ++c) GetParam().append(read, *c);
    EXPECT_EQ(read, kSecret);
    win::WipeSecret(read);
  }
  EXPECT_EQ(watch.BlocksHoldingTheSecret() > 0, GetParam().leavesCopies) << watch.BlocksHoldingTheSecret();
}

INSTANTIATE_TEST_SUITE_P(
    Appends, SecretGrowthTest,
    ::testing::Values(GrowthCase{"AppendSecret", win::AppendSecret, false},
                      // The watch itself is seen to work: the plain way leaves copies.
                      GrowthCase{"PushBack", [](std::string& text, char c) { text.push_back(c); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
