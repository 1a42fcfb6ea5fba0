// minisign's signatures and key text: Base64, key ids, public key files, the prehash.
#include "cipher/signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "cipher/signature_keys.h"

namespace {

// From RFC 4648, section 10.
TEST(Base64Test, KnownAnswersRoundTrip) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(EncodeBase64(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), encoded);
    std::vector<std::uint8_t> bytes;
    if (encoded.empty()) continue;
    ASSERT_TRUE(DecodeBase64(encoded, bytes)) << encoded;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
  }
  std::vector<std::uint8_t> bytes;
  for (const char* bad : {"", "Zg=", "Z===", "Zg=a", "Zm9v!A==", "Zm=v", "Zm9vYg==Zm9v"}) {
    EXPECT_FALSE(DecodeBase64(bad, bytes)) << bad;
  }
}

// The key ids of keys minisign 0.11 made, as its public key files' comments show them.
TEST(KeyIdTest, IsShownAsMinisignShowsIt) {
  const std::uint8_t first[kSignatureKeyIdSize] = {0x19, 0x79, 0x81, 0x4f, 0xcc, 0x8c, 0x75, 0xed};
  EXPECT_EQ(KeyIdText(first), "ED758CCC4F817919");
  const std::uint8_t leadingZero[kSignatureKeyIdSize] = {0x6c, 0xce, 0x21, 0xc7, 0x8f, 0xad, 0x7f, 0x04};
  EXPECT_EQ(KeyIdText(leadingZero), "47FAD8FC721CE6C");
}

// A public key minisign -G wrote (its "untrusted comment" line and key line).
constexpr const char* kMinisignPublicKey =
    "untrusted comment: minisign public key ED758CCC4F817919\n"
    "RWQZeYFPzIx17X8ibiYXxH1M2/R6L0zyHgO3tYa8OYgMipT6mAfV5cuo\n";

TEST(PublicKeysTest, ReadsMinisignFilesAndTrustedKeyLines) {
  std::vector<SigningPublicKey> keys;
  std::string problem;
  const std::string trusted = std::string("# release keys\r\n") + kMinisignPublicKey +
                              "\nRWQZeYFPzIx17X8ibiYXxH1M2/R6L0zyHgO3tYa8OYgMipT6mAfV5cuo  Ann's laptop\r\n";
  ASSERT_TRUE(ParsePublicKeys(trusted, keys, problem)) << problem;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(KeyIdText(keys[0].keyId), "ED758CCC4F817919");
  EXPECT_EQ(keys[0].comment, "minisign public key ED758CCC4F817919");
  EXPECT_EQ(keys[1].comment, "Ann's laptop");
  EXPECT_EQ(PublicKeyFileText(keys[0]), kMinisignPublicKey) << "written back as minisign writes it";
}

TEST(SignatureTest, PrehashIsBlake2b512AndSignaturesHoldOnlyForTheirBytesAndKey) {
  ASSERT_TRUE(SignaturesAvailable());
  std::vector<std::uint8_t> message(100000);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  PrehashStream stream;
  stream.Add(message.data(), 1);
  stream.Add(message.data() + 1, 65535);
  stream.Add(message.data() + 65536, message.size() - 65536);
  std::uint8_t digest[kPrehashSize];
  stream.Finish(digest);
  std::uint8_t expected[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected, &size, EVP_blake2b512(), nullptr), 1);
  ASSERT_EQ(size, kPrehashSize);
  EXPECT_EQ(std::vector<std::uint8_t>(digest, digest + kPrehashSize), std::vector<std::uint8_t>(expected, expected + size));

  std::uint8_t publicKey[kSignaturePublicKeySize], secretKey[kSignatureSecretKeySize], keyId[kSignatureKeyIdSize];
  std::uint8_t otherPublic[kSignaturePublicKeySize], otherSecret[kSignatureSecretKeySize], otherId[kSignatureKeyIdSize];
  ASSERT_TRUE(MakeSignatureKeyPair(publicKey, secretKey, keyId));
  ASSERT_TRUE(MakeSignatureKeyPair(otherPublic, otherSecret, otherId));
  std::uint8_t signature[kSignatureSize];
  ASSERT_TRUE(SignBytes(secretKey, digest, sizeof digest, signature));
  EXPECT_TRUE(SignatureHolds(publicKey, digest, sizeof digest, signature));
  EXPECT_FALSE(SignatureHolds(otherPublic, digest, sizeof digest, signature));
  digest[63] ^= 1;
  EXPECT_FALSE(SignatureHolds(publicKey, digest, sizeof digest, signature));
}

}  // namespace
