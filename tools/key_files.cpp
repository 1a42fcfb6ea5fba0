// Secret keys in minisign's file format.
#include "tools/key_files.h"

#include <cstring>
#include <vector>

#include "platform/kernel/secrets.h"

namespace {

constexpr std::size_t kSealedSize = kSignatureKeyIdSize + kSignatureSecretKeySize + 32;  // id, key, checksum
constexpr std::size_t kSecretKeyBytes = 2 + 2 + 2 + kScryptSaltSize + 8 + 8 + kSealedSize;
constexpr std::string_view kSecretComment = "untrusted comment: minisign encrypted secret key";

void Checksum(const std::uint8_t keyId[kSignatureKeyIdSize], const std::uint8_t secret[kSignatureSecretKeySize],
              std::uint8_t checksum[32]) {
  std::uint8_t message[2 + kSignatureKeyIdSize + kSignatureSecretKeySize] = {'E', 'd'};
  std::memcpy(message + 2, keyId, kSignatureKeyIdSize);
  std::memcpy(message + 2 + kSignatureKeyIdSize, secret, kSignatureSecretKeySize);
  Blake2b256(message, sizeof message, checksum);
  win::WipeSecret(message);
}

void Store64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Load64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// The key file's Base64 line: the first line that is not its comment.
std::string_view KeyLine(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.substr(0, 18) != "untrusted comment:") return line;
  }
  return {};
}

}  // namespace

SigningSecretKey::~SigningSecretKey() {
  win::WipeSecret(secret);
  win::WipeSecret(keyId);
}

SigningPublicKey PublicHalf(const SigningSecretKey& key) {
  SigningPublicKey half;
  std::memcpy(half.keyId, key.keyId, kSignatureKeyIdSize);
  std::memcpy(half.key, key.secret + 32, kSignaturePublicKeySize);
  return half;
}

bool SecretKeyFileText(const SigningSecretKey& key, const std::string* password, const ScryptLimits& limits,
                       std::string& text) {
  std::uint8_t bytes[kSecretKeyBytes] = {'E', 'd', 0, 0, 'B', '2'};
  std::uint8_t* sealed = bytes + kSecretKeyBytes - kSealedSize;
  std::memcpy(sealed, key.keyId, kSignatureKeyIdSize);
  std::memcpy(sealed + kSignatureKeyIdSize, key.secret, kSignatureSecretKeySize);
  Checksum(key.keyId, key.secret, sealed + kSignatureKeyIdSize + kSignatureSecretKeySize);
  if (password != nullptr) {
    bytes[2] = 'S';
    bytes[3] = 'c';
    std::uint8_t* salt = bytes + 6;
    FillSignatureRandom(salt, kScryptSaltSize);
    Store64(salt + kScryptSaltSize, limits.ops);
    Store64(salt + kScryptSaltSize + 8, limits.memory);
    std::uint8_t stream[kSealedSize];
    const bool made = ScryptStream(*password, salt, limits.ops, limits.memory, stream, sizeof stream);
    for (std::size_t i = 0; i < kSealedSize; ++i) sealed[i] ^= stream[i];
    win::WipeSecret(stream);
    if (!made) {
      win::WipeSecret(bytes);
      return false;
    }
  }
  text.assign(kSecretComment);
  text += '\n';
  text += EncodeBase64(bytes, sizeof bytes);
  text += '\n';
  win::WipeSecret(bytes);
  return true;
}

bool ParseSecretKeyFile(std::string_view text, const KeyPasswordSource& password, SigningSecretKey& key,
                        std::string& problem) {
  std::vector<std::uint8_t> bytes;
  const bool decoded = DecodeBase64(KeyLine(text), bytes);
  const auto done = [&](bool good, const char* why) {
    win::WipeSecret(bytes.data(), bytes.size());
    if (!good) problem = why;
    return good;
  };
  if (!decoded || bytes.size() != kSecretKeyBytes || bytes[0] != 'E' || bytes[1] != 'd' || bytes[4] != 'B' ||
      bytes[5] != '2') {
    return done(false, "it is not a minisign secret key");
  }
  const bool scrypt = bytes[2] == 'S' && bytes[3] == 'c';
  if (!scrypt && (bytes[2] != 0 || bytes[3] != 0)) return done(false, "its key protection is not one minisign writes");
  std::uint8_t* sealed = bytes.data() + kSecretKeyBytes - kSealedSize;
  if (scrypt) {
    const std::uint8_t* salt = bytes.data() + 6;
    const std::uint64_t ops = Load64(salt + kScryptSaltSize);
    const std::uint64_t memory = Load64(salt + kScryptSaltSize + 8);
    // Beyond minisign's own limits, a key file could make us wait for hours or take all memory.
    if (ops == 0 || ops > kScryptSensitiveOps || memory == 0 || memory > kScryptSensitiveMemory) {
      return done(false, "its scrypt limits are beyond minisign's");
    }
    std::string secret;
    if (!password(secret, problem)) return done(false, problem.c_str());
    std::uint8_t stream[kSealedSize];
    const bool made = ScryptStream(secret, salt, ops, memory, stream, sizeof stream);
    win::WipeSecret(secret);
    for (std::size_t i = 0; i < kSealedSize; ++i) sealed[i] ^= stream[i];
    win::WipeSecret(stream);
    if (!made) return done(false, "the key's password cannot be turned into its key here (scrypt failed)");
  }
  std::uint8_t checksum[32];
  Checksum(sealed, sealed + kSignatureKeyIdSize, checksum);
  const std::uint8_t* stored = sealed + kSignatureKeyIdSize + kSignatureSecretKeySize;
  static constexpr std::uint8_t kNone[32] = {};
  // minisign leaves the checksum of a key without a password as zeros.
  const bool good = std::memcmp(checksum, stored, 32) == 0 || (!scrypt && std::memcmp(stored, kNone, 32) == 0);
  win::WipeSecret(checksum);
  if (!good) return done(false, scrypt ? "wrong password for the key" : "the key file is damaged (its checksum differs)");
  std::memcpy(key.keyId, sealed, kSignatureKeyIdSize);
  std::memcpy(key.secret, sealed + kSignatureKeyIdSize, kSignatureSecretKeySize);
  return done(true, "");
}
