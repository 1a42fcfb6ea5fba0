// The archive key of a strong archive: Argon2id over the password, with the salt and the
// limits the archive records.
//
// The limits decide the reader's cost, and come from the archive: a reader accepts only
// those between libsodium's least and the most below, so that no archive makes it
// exhaust memory or wait for hours; the builder's least is libsodium's interactive
// limits, its default.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status.h"

inline constexpr std::size_t kArchiveKeySize = 32;
inline constexpr std::size_t kPasswordSaltSize = 16;

struct Argon2idLimits {
  std::uint32_t memoryKiB = 0;  // Argon2id's memory, in KiB
  std::uint32_t passes = 0;     // its passes over that memory (libsodium's opslimit)
};

inline constexpr std::uint32_t kKiBPerMiB = 1024;
// What any reader accepts.
inline constexpr std::uint32_t kLeastArgon2idMemoryKiB = 8;  // libsodium's least, 8192 bytes
inline constexpr std::uint32_t kMostArgon2idMemoryKiB = 1024 * kKiBPerMiB;
inline constexpr std::uint32_t kLeastArgon2idPasses = 1;
inline constexpr std::uint32_t kMostArgon2idPasses = 16;
// What the builder makes: libsodium's interactive limits at least, and by default.
inline constexpr Argon2idLimits kInteractiveArgon2idLimits{64 * kKiBPerMiB, 2};

// Why a reader refuses limits; nullptr when it takes them.
const char* Argon2idLimitsProblem(const Argon2idLimits& limits);

// Derives the archive key. 126 when the limits are refused (Argon2idLimitsProblem), 8
// when Argon2id cannot have its memory or the strong cipher is not in this program, 86
// for an empty password (no archive has one). A wrong password gives a key like any
// other: the password check (its verifier) tells.
StatusCode DerivePasswordKey(const std::uint8_t* password, std::size_t passwordLength,
                             const std::uint8_t salt[kPasswordSaltSize], const Argon2idLimits& limits,
                             std::uint8_t key[kArchiveKeySize]);
