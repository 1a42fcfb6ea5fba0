// Argon2id through libsodium's crypto_pwhash, within the limits a reader accepts.
#include "cipher/password_key.h"

#include <sodium.h>

#include "cipher/strong_support.h"

static_assert(kArchiveKeySize == crypto_kdf_KEYBYTES, "the archive key is the subkeys' master key");
static_assert(kPasswordSaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(std::size_t{kLeastArgon2idMemoryKiB} * 1024 == crypto_pwhash_argon2id_MEMLIMIT_MIN);
static_assert(kLeastArgon2idPasses == crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(std::size_t{kInteractiveArgon2idLimits.memoryKiB} * 1024 == crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE);
static_assert(kInteractiveArgon2idLimits.passes == crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE);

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
  if (!StrongCipherReady()) return NoMemory;
  // crypto_pwhash fails only when it cannot have the memory the limits ask for.
  const int result = crypto_pwhash(key, kArchiveKeySize, reinterpret_cast<const char*>(password), passwordLength, salt,
                                   limits.passes, std::size_t{limits.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13);
  return result == 0 ? Ok : NoMemory;
}
