// The primitives that the strong encryption is made of, each giving exactly the bytes
// libsodium gives.
//
// password_key, subkeys, sealed_chunks and keyed_digest say what the strong format does
// with them; one backend file fills them in: libsodium where this system's packages have
// it, libgcrypt for the Windows stub (Debian has no libsodium for it). The tests run the
// same vectors through both.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kStrongKeySize = 32;
inline constexpr std::size_t kXChaChaNonceSize = 24;
inline constexpr std::size_t kPoly1305TagSize = 16;
inline constexpr std::size_t kKdfContextSize = 8;

// Argon2id version 1.3 with one lane, as crypto_pwhash_argon2id, of a password of at
// least one byte (libgcrypt's takes no empty one): false only when its memory cannot be had.
bool Argon2id(std::uint8_t* out, std::size_t outSize, const std::uint8_t* password, std::size_t passwordLength,
              const std::uint8_t salt[16], std::uint32_t passes, std::uint32_t memoryKiB);

// XChaCha20-Poly1305 in libsodium's IETF construction, detached: seals size bytes in
// place and writes their tag.
bool XChaChaPolySeal(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                     const std::uint8_t* data, std::size_t dataSize, std::uint8_t* bytes, std::size_t size,
                     std::uint8_t tag[kPoly1305TagSize]);
// Opens in place; bytes that fail their tag are zeros then, as libsodium leaves them.
bool XChaChaPolyOpen(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                     const std::uint8_t* data, std::size_t dataSize, std::uint8_t* bytes, std::size_t size,
                     const std::uint8_t tag[kPoly1305TagSize]);

// A running BLAKE2b-256 (crypto_generichash, no key) in opaque state the caller keeps:
// started once, added to, then ended or dropped exactly once.
inline constexpr std::size_t kBlake2bStateSize = 384;
void Blake2bStart(unsigned char* state);
void Blake2bAdd(unsigned char* state, const std::uint8_t* bytes, std::size_t size);
void Blake2bEnd(unsigned char* state, std::uint8_t digest[32]);
void Blake2bDrop(unsigned char* state);

// BLAKE2b-256 keyed by a 32-byte key (crypto_generichash with that key).
bool KeyedBlake2b256(const std::uint8_t key[kStrongKeySize], const std::uint8_t* bytes, std::size_t size,
                     std::uint8_t digest[32]);

// crypto_kdf_derive_from_key: a 32-byte subkey of key for the context and the number.
bool KdfSubkey(const std::uint8_t key[kStrongKeySize], const char context[kKdfContextSize], std::uint64_t number,
               std::uint8_t subkey[kStrongKeySize]);

// Whether size bytes are equal, in a time that does not depend on where they differ.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size);
