// The strong primitives through libsodium.
#include <sodium.h>

#include "cipher/password_key.h"
#include "cipher/strong_primitives.h"
#include "cipher/strong_support.h"

static_assert(kStrongKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES && kStrongKeySize == crypto_kdf_KEYBYTES);
static_assert(kXChaChaNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kPoly1305TagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kKdfContextSize == crypto_kdf_CONTEXTBYTES);
static_assert(sizeof(crypto_generichash_state) <= kBlake2bStateSize && alignof(crypto_generichash_state) <= 64);

// The limits a reader accepts start at libsodium's least, and the builder's at its
// interactive ones.
static_assert(kPasswordSaltSize == crypto_pwhash_argon2id_SALTBYTES);
static_assert(std::size_t{kLeastArgon2idMemoryKiB} * 1024 == crypto_pwhash_argon2id_MEMLIMIT_MIN);
static_assert(kLeastArgon2idPasses == crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(std::size_t{kInteractiveArgon2idLimits.memoryKiB} * 1024 == crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE);
static_assert(kInteractiveArgon2idLimits.passes == crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE);

// sodium_init picks the fastest implementation of every primitive it has, and so links
// X25519 and Salsa20 (some 36 KB of every stub) though nothing here uses either. These
// stand in for those two picks: the primitives we use are picked as before, and the two
// never linked are never called.
extern "C" int _crypto_scalarmult_curve25519_pick_best_implementation() { return 0; }
extern "C" int _crypto_stream_salsa20_pick_best_implementation() { return 0; }

namespace {

crypto_generichash_state* StateOf(unsigned char* bytes) { return reinterpret_cast<crypto_generichash_state*>(bytes); }

}  // namespace

bool StrongCipherReady() {
  // 0 the first time, 1 once started; -1 only when it cannot start at all.
  return sodium_init() >= 0;
}

bool Argon2id(std::uint8_t* out, std::size_t outSize, const std::uint8_t* password, std::size_t passwordLength,
              const std::uint8_t salt[16], std::uint32_t passes, std::uint32_t memoryKiB) {
  if (!StrongCipherReady()) return false;
  // crypto_pwhash fails only when it cannot have the memory the limits ask for.
  return crypto_pwhash(out, outSize, reinterpret_cast<const char*>(password), passwordLength, salt, passes,
                       std::size_t{memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool XChaChaPolySeal(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                     const std::uint8_t* data, std::size_t dataSize, std::uint8_t* bytes, std::size_t size,
                     std::uint8_t tag[kPoly1305TagSize]) {
  if (!StrongCipherReady()) return false;
  return crypto_aead_xchacha20poly1305_ietf_encrypt_detached(bytes, tag, nullptr, bytes, size, data, dataSize, nullptr,
                                                             nonce, key) == 0;
}

bool XChaChaPolyOpen(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                     const std::uint8_t* data, std::size_t dataSize, std::uint8_t* bytes, std::size_t size,
                     const std::uint8_t tag[kPoly1305TagSize]) {
  if (!StrongCipherReady()) return false;
  return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(bytes, nullptr, bytes, size, tag, data, dataSize, nonce,
                                                             key) == 0;
}

void Blake2bStart(unsigned char* state) {
  StrongCipherReady();
  crypto_generichash_init(StateOf(state), nullptr, 0, 32);
}

void Blake2bAdd(unsigned char* state, const std::uint8_t* bytes, std::size_t size) {
  crypto_generichash_update(StateOf(state), bytes, size);
}

void Blake2bEnd(unsigned char* state, std::uint8_t digest[32]) { crypto_generichash_final(StateOf(state), digest, 32); }

void Blake2bDrop(unsigned char*) {}

bool KeyedBlake2b256(const std::uint8_t key[kStrongKeySize], const std::uint8_t* bytes, std::size_t size,
                     std::uint8_t digest[32]) {
  if (!StrongCipherReady()) return false;
  return crypto_generichash(digest, 32, bytes, size, key, kStrongKeySize) == 0;
}

bool KdfSubkey(const std::uint8_t key[kStrongKeySize], const char context[kKdfContextSize], std::uint64_t number,
               std::uint8_t subkey[kStrongKeySize]) {
  if (!StrongCipherReady()) return false;
  return crypto_kdf_derive_from_key(subkey, kStrongKeySize, number, context, key) == 0;
}

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) { return sodium_memcmp(a, b, size) == 0; }
