// Tests of the archive key from a password: the limits a reader takes, and what the key depends on.
#include "cipher/password_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using Key = std::array<std::uint8_t, kArchiveKeySize>;

// Cheap limits: the tests' derivations take milliseconds.
constexpr Argon2idLimits kQuick{64, 1};

// One row of the table: limits and whether a reader takes them. The test's name is built from
// what, so it must be unique and made of letters, digits and underscores.
struct LimitsCase {
  const char* what;
  Argon2idLimits limits;
  bool accepted;
};

class Argon2idLimitsTest : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(Argon2idLimitsTest, ReadersTakeOnlyLimitsWithinTheirBounds) {
  const LimitsCase& c = GetParam();
  EXPECT_EQ(Argon2idLimitsProblem(c.limits) == nullptr, c.accepted);
  // Accepted rows end with the verdict. No key is derived for them, so the row with the largest
  // memory and pass count costs nothing.
  if (c.accepted) return;
  // Refused before any memory is asked for: even 4 GiB answers at once.
  Key key{};
  const std::uint8_t salt[kPasswordSaltSize] = {};
  EXPECT_EQ(DerivePasswordKey(reinterpret_cast<const std::uint8_t*>("pw"), 2, salt, c.limits, key.data()), BadArchive);
}

// Each refused row before EveryBitSet puts just one of the two values out of bounds. FourGiB is 4
// * 1024 * 1024 = 4194304 KiB, or 2^32 bytes, which a 32-bit byte count would wrap to 0.
INSTANTIATE_TEST_SUITE_P(
    Strong, Argon2idLimitsTest,
    ::testing::Values(LimitsCase{"Least", {kLeastArgon2idMemoryKiB, kLeastArgon2idPasses}, true},
                      LimitsCase{"Interactive", kInteractiveArgon2idLimits, true},
                      LimitsCase{"Most", {kMostArgon2idMemoryKiB, kMostArgon2idPasses}, true},
                      LimitsCase{"MemoryBelowLeast", {kLeastArgon2idMemoryKiB - 1, 2}, false},
                      LimitsCase{"MemoryOneKiBAboveMost", {kMostArgon2idMemoryKiB + 1, 2}, false},
                      LimitsCase{"FourGiB", {4u * 1024 * 1024, 2}, false},
                      LimitsCase{"NoPass", {1024, 0}, false},
                      LimitsCase{"OnePassTooMany", {1024, kMostArgon2idPasses + 1}, false},
                      LimitsCase{"EveryBitSet", {0xFFFFFFFF, 0xFFFFFFFF}, false}),
    [](const auto& info) { return std::string(info.param.what); });

Key KeyOf(const std::string& password, std::uint8_t saltByte, Argon2idLimits limits = kQuick) {
  std::uint8_t salt[kPasswordSaltSize];
  std::memset(salt, saltByte, sizeof salt);
  Key key{};
  EXPECT_EQ(DerivePasswordKey(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), salt, limits,
                              key.data()),
            Ok);
  return key;
}

TEST(PasswordKeyTest, TheKeyDependsOnThePasswordTheSaltAndTheLimits) {
  // The base case: salt byte 1 and limits {64, 1}. Each EXPECT_NE below changes a single input, so
  // an equal key points at the input that was ignored.
  const Key key = KeyOf("secret", 1);
  EXPECT_EQ(KeyOf("secret", 1), key) << "the same inputs give the same key";
  EXPECT_NE(KeyOf("secreT", 1), key);
  EXPECT_NE(KeyOf("secret", 2), key);
  EXPECT_NE(KeyOf("secret", 1, {128, 1}), key);
  EXPECT_NE(KeyOf("secret", 1, {64, 2}), key);
}

TEST(PasswordKeyTest, PasswordsOfAnyLengthAndByteAreTaken) {
  const std::string longest(255, '\xE9');
  EXPECT_NE(KeyOf(longest, 1), KeyOf(longest.substr(1), 1));
  EXPECT_NE(KeyOf(std::string("a\0b", 3), 1), KeyOf("a", 1)) << "a zero byte is part of the password";
}

// No archive has the empty password (the builder refuses it), and libgcrypt's Argon2id,
// the Windows stub's, takes none: every backend refuses it alike, as a wrong password.
TEST(PasswordKeyTest, TheEmptyPasswordIsAWrongOne) {
  Key key{};
  const std::uint8_t salt[kPasswordSaltSize] = {};
  EXPECT_EQ(DerivePasswordKey(reinterpret_cast<const std::uint8_t*>(""), 0, salt, kQuick, key.data()), BadPassword);
}

}  // namespace
