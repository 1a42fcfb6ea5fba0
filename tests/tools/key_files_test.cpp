// Secret key files in minisign's format: written and read back, under a password or not,
// and every way one is refused.
#include "tools/key_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

// Small limits, so that the test takes no second and no gigabyte; the format is the same.
constexpr ScryptLimits kQuick{1 << 15, 1 << 24};

KeyPasswordSource Password(const std::string& given, int* asked = nullptr) {
  return [given, asked](std::string& password, std::string&) {
    if (asked != nullptr) ++*asked;
    password = given;
    return true;
  };
}

struct MadeKey {
  SigningSecretKey key;
  MadeKey() {
    SigningPublicKey half;
    EXPECT_TRUE(MakeSignatureKeyPair(half.key, key.secret, key.keyId));
  }
};

TEST(KeyFilesTest, AKeyComesBackUnderItsPasswordOrWithout) {
  MadeKey made;
  const std::string password = "correct horse";
  for (const bool encrypted : {true, false}) {
    std::string text;
    ASSERT_TRUE(SecretKeyFileText(made.key, encrypted ? &password : nullptr, kQuick, text));
    EXPECT_EQ(text.rfind("untrusted comment: minisign encrypted secret key\n", 0), 0u);
    EXPECT_EQ(text.substr(49, 8), encrypted ? "RWRTY0Iy" : "RWQAAEIy") << "Ed, then Sc or none, then B2";
    int asked = 0;
    SigningSecretKey read;
    std::string problem;
    ASSERT_TRUE(ParseSecretKeyFile(text, Password(password, &asked), read, problem)) << problem;
    EXPECT_EQ(asked, encrypted ? 1 : 0) << "a password is asked only for a key that has one";
    EXPECT_EQ(std::memcmp(read.secret, made.key.secret, sizeof read.secret), 0);
    EXPECT_EQ(std::memcmp(read.keyId, made.key.keyId, sizeof read.keyId), 0);
    EXPECT_EQ(std::memcmp(PublicHalf(read).key, made.key.secret + 32, 32), 0);
  }
}

// Rewrites a key file's Base64 line through change.
std::string Changed(const std::string& text, void (*change)(std::vector<std::uint8_t>&)) {
  const std::size_t start = text.find('\n') + 1;
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(DecodeBase64(text.substr(start, text.size() - start - 1), bytes));
  change(bytes);
  return text.substr(0, start) + EncodeBase64(bytes.data(), bytes.size()) + "\n";
}

struct RefusedKey {
  const char* what;
  bool encrypted;
  void (*change)(std::vector<std::uint8_t>&);
  const char* password;
  const char* problem;
  bool asks;  // whether the password is asked before the refusal
};

class RefusedKeyTest : public ::testing::TestWithParam<RefusedKey> {};

TEST_P(RefusedKeyTest, SaysWhy) {
  MadeKey made;
  const std::string password = "correct horse";
  std::string text;
  ASSERT_TRUE(SecretKeyFileText(made.key, GetParam().encrypted ? &password : nullptr, kQuick, text));
  if (GetParam().change != nullptr) text = Changed(text, GetParam().change);
  int asked = 0;
  SigningSecretKey read;
  std::string problem;
  EXPECT_FALSE(ParseSecretKeyFile(text, Password(GetParam().password, &asked), read, problem));
  EXPECT_EQ(problem, GetParam().problem);
  EXPECT_EQ(asked, GetParam().asks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKeyTest,
    ::testing::Values(
        RefusedKey{"wrong password", true, nullptr, "wrong horse", "wrong password for the key", true},
        RefusedKey{"a public key instead", false, [](std::vector<std::uint8_t>& b) { b.resize(42); }, "",
                   "it is not a minisign secret key", false},
        RefusedKey{"another checksum algorithm", false, [](std::vector<std::uint8_t>& b) { b[4] = 'X'; }, "",
                   "it is not a minisign secret key", false},
        RefusedKey{"an unknown protection", false, [](std::vector<std::uint8_t>& b) { b[2] = 'A'; b[3] = 'r'; }, "",
                   "its key protection is not one minisign writes", false},
        RefusedKey{"scrypt memory beyond minisign's", true, [](std::vector<std::uint8_t>& b) { b[46 + 4] = 0x80; },
                   "correct horse", "its scrypt limits are beyond minisign's", false},
        RefusedKey{"scrypt passes beyond minisign's", true, [](std::vector<std::uint8_t>& b) { b[38 + 5] = 0x10; },
                   "correct horse", "its scrypt limits are beyond minisign's", false},
        RefusedKey{"a changed secret key", false, [](std::vector<std::uint8_t>& b) { b[70] ^= 1; }, "",
                   "the key file is damaged (its checksum differs)", false}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
