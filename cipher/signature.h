// Ed25519 signatures as minisign makes them: over the BLAKE2b-512 of a message ("ED",
// prehashed), with a global signature over the signature and its trusted comment.
//
// The keys and signatures are minisign's, so that keys its users already have sign and
// check archives, and a detached signature of ours is one that minisign accepts. Over
// libsodium; a program built without it (the Windows stub) has stand-ins that always
// fail, and SignaturesAvailable says false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kSignatureKeyIdSize = 8;
inline constexpr std::size_t kSignaturePublicKeySize = 32;
inline constexpr std::size_t kSignatureSecretKeySize = 64;
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kPrehashSize = 64;

// Whether this program can sign and check signatures (libsodium started).
bool SignaturesAvailable();

// A running BLAKE2b-512 of a message: Add any number of times, then Finish once.
class PrehashStream {
 public:
  PrehashStream();
  void Add(const std::uint8_t* bytes, std::size_t size);
  void Finish(std::uint8_t digest[kPrehashSize]);

 private:
  // libsodium's state, kept opaque so that this header needs no libsodium.
  alignas(64) unsigned char state_[384];
};

// Ed25519 over bytes (a prehash, or the signature and trusted comment of a global
// signature); false when this program cannot sign.
bool SignBytes(const std::uint8_t secretKey[kSignatureSecretKeySize], const std::uint8_t* bytes, std::size_t size,
               std::uint8_t signature[kSignatureSize]);

// Whether signature is publicKey's over bytes.
bool SignatureHolds(const std::uint8_t publicKey[kSignaturePublicKeySize], const std::uint8_t* bytes,
                    std::size_t size, const std::uint8_t signature[kSignatureSize]);

// A new key pair and a random key id; false when this program cannot make one.
bool MakeSignatureKeyPair(std::uint8_t publicKey[kSignaturePublicKeySize],
                          std::uint8_t secretKey[kSignatureSecretKeySize], std::uint8_t keyId[kSignatureKeyIdSize]);

// The key id as minisign shows it: the 8 bytes as one little-endian number in
// hexadecimal capitals, without leading zeros.
std::string KeyIdText(const std::uint8_t keyId[kSignatureKeyIdSize]);

// How minisign keeps a secret key under a password: scrypt (libsodium's
// crypto_pwhash_scryptsalsa208sha256) gives a stream that the key is XORed with, and a
// BLAKE2b-256 checksum tells a wrong password. minisign writes its "sensitive" limits.
inline constexpr std::size_t kScryptSaltSize = 32;
inline constexpr std::uint64_t kScryptSensitiveOps = 33554432;
inline constexpr std::uint64_t kScryptSensitiveMemory = 1073741824;

// size bytes of scrypt over the password; false when the limits cannot be met here.
bool ScryptStream(const std::string& password, const std::uint8_t salt[kScryptSaltSize], std::uint64_t opsLimit,
                  std::uint64_t memoryLimit, std::uint8_t* stream, std::size_t size);
// Plain BLAKE2b-256 of bytes.
void Blake2b256(const std::uint8_t* bytes, std::size_t size, std::uint8_t digest[32]);
// size random bytes.
void FillSignatureRandom(std::uint8_t* bytes, std::size_t size);
