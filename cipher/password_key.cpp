// Argon2id within the limits a reader accepts.
#include "cipher/password_key.h"

#include "cipher/strong_primitives.h"
#include "cipher/strong_support.h"

static_assert(kArchiveKeySize == kStrongKeySize, "the archive key is the subkeys' master key");

const char* Argon2idLimitsProblem(const Argon2idLimits& limits) {
  if (limits.memoryKiB < kLeastArgon2idMemoryKiB) return "its password hash asks for less memory than Argon2id needs";
  if (limits.memoryKiB > kMostArgon2idMemoryKiB) return "its password hash asks for more than 1024 MiB of memory";
  if (limits.passes < kLeastArgon2idPasses) return "its password hash asks for no pass";
  if (limits.passes > kMostArgon2idPasses) return "its password hash asks for more than 16 passes";
  return nullptr;
}

StatusCode DerivePasswordKey(const std::uint8_t* password, std::size_t passwordLength,
                             const std::uint8_t salt[kPasswordSaltSize], const Argon2idLimits& limits,
                             std::uint8_t key[kArchiveKeySize]) {
  if (Argon2idLimitsProblem(limits) != nullptr) return BadArchive;
  // The builder makes no archive with an empty password, so an empty one opens none; it
  // is refused before Argon2id, which libgcrypt's would refuse too.
  if (passwordLength == 0) return BadPassword;
  if (!StrongCipherReady()) return NoMemory;
  return Argon2id(key, kArchiveKeySize, password, passwordLength, salt, limits.passes, limits.memoryKiB) ? Ok : NoMemory;
}
