// Ed25519 and BLAKE2b-512 over libsodium, as minisign uses them.
#include "cipher/signature.h"

#include <sodium.h>

static_assert(sizeof(crypto_generichash_state) <= 384, "PrehashStream's state holds libsodium's");

bool SignaturesAvailable() { return sodium_init() >= 0; }

PrehashStream::PrehashStream() {
  static_cast<void>(SignaturesAvailable());
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_), nullptr, 0, kPrehashSize);
}

void PrehashStream::Add(const std::uint8_t* bytes, std::size_t size) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_), bytes, size);
}

void PrehashStream::Finish(std::uint8_t digest[kPrehashSize]) {
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_), digest, kPrehashSize);
}

bool SignBytes(const std::uint8_t secretKey[kSignatureSecretKeySize], const std::uint8_t* bytes, std::size_t size,
               std::uint8_t signature[kSignatureSize]) {
  if (!SignaturesAvailable()) return false;
  return crypto_sign_detached(signature, nullptr, bytes, size, secretKey) == 0;
}

bool SignatureHolds(const std::uint8_t publicKey[kSignaturePublicKeySize], const std::uint8_t* bytes,
                    std::size_t size, const std::uint8_t signature[kSignatureSize]) {
  if (!SignaturesAvailable()) return false;
  return crypto_sign_verify_detached(signature, bytes, size, publicKey) == 0;
}

bool MakeSignatureKeyPair(std::uint8_t publicKey[kSignaturePublicKeySize],
                          std::uint8_t secretKey[kSignatureSecretKeySize], std::uint8_t keyId[kSignatureKeyIdSize]) {
  if (!SignaturesAvailable()) return false;
  if (crypto_sign_keypair(publicKey, secretKey) != 0) return false;
  randombytes_buf(keyId, kSignatureKeyIdSize);
  return true;
}

bool ScryptStream(const std::string& password, const std::uint8_t salt[kScryptSaltSize], std::uint64_t opsLimit,
                  std::uint64_t memoryLimit, std::uint8_t* stream, std::size_t size) {
  if (!SignaturesAvailable()) return false;
  return crypto_pwhash_scryptsalsa208sha256(stream, size, password.data(), password.size(), salt, opsLimit,
                                            static_cast<std::size_t>(memoryLimit)) == 0;
}

void Blake2b256(const std::uint8_t* bytes, std::size_t size, std::uint8_t digest[32]) {
  static_cast<void>(SignaturesAvailable());
  crypto_generichash(digest, 32, bytes, size, nullptr, 0);
}

void FillSignatureRandom(std::uint8_t* bytes, std::size_t size) {
  static_cast<void>(SignaturesAvailable());
  randombytes_buf(bytes, size);
}
