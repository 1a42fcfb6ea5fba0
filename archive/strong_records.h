// The records of a strong archive: the key record that follows the catalogue's header,
// decoded and encoded field by field.
//
// A strong archive is always an archive of many entries (a tree), whose trailer no
// reader of a single entry takes for an archive. Its catalogue header says "strong" in
// the high byte of cipherFlags, which a tree reader that knows no strong archive refuses
// too. Right after that header, before the entries' records and counted among them, comes
// the key record: the password hash's salt and limits, the password check, the tag
// that authenticates the whole catalogue, and the digest of the stub configuration the
// archive was made with, which the tag therefore authenticates too: a stub image put in
// front of another's payloads cannot bring its own command or flags. docs/format.md
// describes the layout.
#pragma once

#include <cstdint>

#include "cipher/keyed_digest.h"
#include "cipher/password_key.h"
#include "common/status.h"

inline constexpr std::uint32_t kKeyRecordMagic = 0x79656b76;  // "vkey"
inline constexpr std::uint16_t kKeyRecordVersion = 2;
// Version 1 (96 bytes, no configuration digest) left the configuration unauthenticated:
// its archives are refused with that reason, never read.
inline constexpr std::uint16_t kUnauthenticatedConfigVersion = 1;
inline constexpr int kKeyRecordSize = 128;

// The catalogue header's cipherFlags of a strong archive: family 1 (strong) in the high
// byte, algorithm 1 (XChaCha20-Poly1305 under an Argon2id key) in the low one.
inline constexpr std::uint16_t kStrongCipherFlags = 0x0101;
inline constexpr std::uint16_t kStrongFamilyMask = 0xFF00;
inline constexpr std::uint16_t kStrongKeyBits = 256;
// KeyRecord.algorithm: Argon2id version 1.3, libsodium's one lane.
inline constexpr std::uint16_t kArgon2idAlgorithm = 1;

// Where the catalogue tag lies in the record: the catalogue's digest reads it as zeros.
inline constexpr int kKeyRecordTagOffset = 64;
inline constexpr int kKeyRecordConfigOffset = 96;

struct KeyRecord {
  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::uint16_t algorithm = 0;                      // a password hash: kArgon2idAlgorithm
  Argon2idLimits limits;                            // memoryKiB, then passes
  std::uint8_t salt[kPasswordSaltSize] = {};        // random per archive
  std::uint8_t passwordCheck[kArchiveKeySize] = {}; // the archive key's PasswordCheck subkey
  std::uint8_t catalogueTag[kBlake2bSize] = {};     // catalogue_tag.h
  std::uint8_t configDigest[kBlake2bSize] = {};     // strong_config.h
};

constexpr bool IsStrongCatalogue(std::uint16_t cipherFlags) { return (cipherFlags & kStrongFamilyMask) != 0; }

KeyRecord DecodeKeyRecord(const std::uint8_t bytes[kKeyRecordSize]);
void EncodeKeyRecord(const KeyRecord& record, std::uint8_t bytes[kKeyRecordSize]);

// What a reader checks of the key record before it asks for a password: Ok, or 126
// with why in problem (a magic, version or algorithm it does not know, a record of
// version 1, whose archives leave the configuration unauthenticated, limits out of the
// bounds any reader keeps).
StatusCode CheckKeyRecord(const KeyRecord& record, const char*& problem);
