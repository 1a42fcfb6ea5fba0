// The strong primitives through libgcrypt, for a system whose packages have no libsodium.
//
// libgcrypt has Argon2id, ChaCha20-Poly1305 (RFC 8439) and BLAKE2b; what libsodium builds
// on top of them is rebuilt here from libsodium's definitions, so that every byte is the
// same (tests/cipher/strong_backends_test.cpp runs the same vectors through both):
// - XChaCha20 is ChaCha20-Poly1305 under the subkey HChaCha20 makes of the key and the
//   nonce's first 16 bytes, with 4 zero bytes and the nonce's last 8 as its nonce.
//   HChaCha20 is ChaCha20's block function without its final addition of the input;
//   libgcrypt gives the block with that addition (the key stream of a block whose
//   counter and nonce words are the 16 bytes), and the addition is taken off again.
// - crypto_kdf is BLAKE2b whose parameter block carries a salt (the subkey's number) and
//   a personalisation (the context), which libgcrypt's BLAKE2b cannot be given: that one
//   compression of one block (the key) is ours.
#include <gcrypt.h>

#include <cstring>

#include "cipher/strong_primitives.h"
#include "cipher/strong_support.h"

static_assert(sizeof(gcry_md_hd_t) <= kBlake2bStateSize);

namespace {

std::uint32_t Load32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void Store32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Load64(const std::uint8_t* bytes) {
  return std::uint64_t{Load32(bytes)} | std::uint64_t{Load32(bytes + 4)} << 32;
}

// Clears what held a secret; the compiler may not drop the stores.
void Wipe(void* bytes, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
  while (size-- > 0) *p++ = 0;
}

// HChaCha20 of key and 16 bytes (libsodium's crypto_core_hchacha20).
bool HChaCha20(const std::uint8_t key[kStrongKeySize], const std::uint8_t in[16], std::uint8_t out[kStrongKeySize]) {
  static const std::uint8_t kSigma[16] = {'e', 'x', 'p', 'a', 'n', 'd', ' ', '3', '2', '-', 'b', 'y', 't', 'e', ' ', 'k'};
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_STREAM, 0) != 0) return false;
  // A 16-byte IV fills the block's counter and nonce words, in that order.
  std::uint8_t block[64] = {};
  const bool made = gcry_cipher_setkey(cipher, key, kStrongKeySize) == 0 && gcry_cipher_setiv(cipher, in, 16) == 0 &&
                    gcry_cipher_encrypt(cipher, block, sizeof block, nullptr, 0) == 0;
  gcry_cipher_close(cipher);
  if (made) {
    for (int i = 0; i < 4; ++i) {
      Store32(out + 4 * i, Load32(block + 4 * i) - Load32(kSigma + 4 * i));
      Store32(out + 16 + 4 * i, Load32(block + 48 + 4 * i) - Load32(in + 4 * i));
    }
  }
  Wipe(block, sizeof block);
  return made;
}

// A ChaCha20-Poly1305 handle for the nonce: the HChaCha20 subkey, the IETF nonce, the
// additional data already authenticated. nullptr when libgcrypt cannot give one.
gcry_cipher_hd_t XChaChaPolyHandle(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                                   const std::uint8_t* data, std::size_t dataSize) {
  std::uint8_t subkey[kStrongKeySize];
  std::uint8_t ietfNonce[12] = {};
  std::memcpy(ietfNonce + 4, nonce + 16, 8);
  gcry_cipher_hd_t cipher = nullptr;
  bool made = HChaCha20(key, nonce, subkey) &&
              gcry_cipher_open(&cipher, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305, 0) == 0;
  made = made && gcry_cipher_setkey(cipher, subkey, sizeof subkey) == 0 &&
         gcry_cipher_setiv(cipher, ietfNonce, sizeof ietfNonce) == 0 &&
         gcry_cipher_authenticate(cipher, data, dataSize) == 0;
  Wipe(subkey, sizeof subkey);
  if (!made && cipher != nullptr) {
    gcry_cipher_close(cipher);
    cipher = nullptr;
  }
  return cipher;
}

// The BLAKE2b compression of one 128-byte block into h (RFC 7693, section 3.2).
void Blake2bCompress(std::uint64_t h[8], const std::uint8_t block[128], std::uint64_t counted, bool last);

constexpr std::uint64_t kBlake2bIv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                         0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                         0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

constexpr std::uint8_t kBlake2bSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

constexpr std::uint64_t RotateRight(std::uint64_t value, int bits) { return value >> bits | value << (64 - bits); }

void Blake2bCompress(std::uint64_t h[8], const std::uint8_t block[128], std::uint64_t counted, bool last) {
  std::uint64_t m[16];
  std::uint64_t v[16];
  for (int i = 0; i < 16; ++i) m[i] = Load64(block + 8 * i);
  for (int i = 0; i < 8; ++i) {
    v[i] = h[i];
    v[i + 8] = kBlake2bIv[i];
  }
  v[12] ^= counted;  // the high word of the count stays 0: one block is all this hashes
  if (last) v[14] = ~v[14];
  const auto mix = [&v](int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
    v[a] += v[b] + x;
    v[d] = RotateRight(v[d] ^ v[a], 32);
    v[c] += v[d];
    v[b] = RotateRight(v[b] ^ v[c], 24);
    v[a] += v[b] + y;
    v[d] = RotateRight(v[d] ^ v[a], 16);
    v[c] += v[d];
    v[b] = RotateRight(v[b] ^ v[c], 63);
  };
  for (const auto& s : kBlake2bSigma) {
    mix(0, 4, 8, 12, m[s[0]], m[s[1]]);
    mix(1, 5, 9, 13, m[s[2]], m[s[3]]);
    mix(2, 6, 10, 14, m[s[4]], m[s[5]]);
    mix(3, 7, 11, 15, m[s[6]], m[s[7]]);
    mix(0, 5, 10, 15, m[s[8]], m[s[9]]);
    mix(1, 6, 11, 12, m[s[10]], m[s[11]]);
    mix(2, 7, 8, 13, m[s[12]], m[s[13]]);
    mix(3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
  Wipe(m, sizeof m);
  Wipe(v, sizeof v);
}

gcry_md_hd_t& HandleOf(unsigned char* state) { return *reinterpret_cast<gcry_md_hd_t*>(state); }

}  // namespace

bool StrongCipherReady() {
  // libgcrypt is started once, before any other call of it; C++ starts a local static
  // once even when threads ask at the same time. Nothing here needs its secure memory.
  static const bool ready = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

bool Argon2id(std::uint8_t* out, std::size_t outSize, const std::uint8_t* password, std::size_t passwordLength,
              const std::uint8_t salt[16], std::uint32_t passes, std::uint32_t memoryKiB) {
  if (!StrongCipherReady()) return false;
  // The output's size, the passes, the memory in KiB and one lane, as libsodium's.
  unsigned long parameters[4] = {static_cast<unsigned long>(outSize), passes, memoryKiB, 1};
  static const char kNoPassword = 0;
  gcry_kdf_hd_t kdf = nullptr;
  if (gcry_kdf_open(&kdf, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, parameters, 4,
                    passwordLength > 0 ? static_cast<const void*>(password) : &kNoPassword, passwordLength, salt, 16,
                    nullptr, 0, nullptr, 0) != 0) {
    return false;
  }
  // Its memory is taken by compute: the only way it fails for limits a reader takes.
  const bool made = gcry_kdf_compute(kdf, nullptr) == 0 && gcry_kdf_final(kdf, outSize, out) == 0;
  gcry_kdf_close(kdf);
  return made;
}

bool XChaChaPolySeal(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                     const std::uint8_t* data, std::size_t dataSize, std::uint8_t* bytes, std::size_t size,
                     std::uint8_t tag[kPoly1305TagSize]) {
  if (!StrongCipherReady()) return false;
  gcry_cipher_hd_t cipher = XChaChaPolyHandle(key, nonce, data, dataSize);
  if (cipher == nullptr) return false;
  const bool sealed =
      gcry_cipher_encrypt(cipher, bytes, size, nullptr, 0) == 0 && gcry_cipher_gettag(cipher, tag, kPoly1305TagSize) == 0;
  gcry_cipher_close(cipher);
  return sealed;
}

bool XChaChaPolyOpen(const std::uint8_t key[kStrongKeySize], const std::uint8_t nonce[kXChaChaNonceSize],
                     const std::uint8_t* data, std::size_t dataSize, std::uint8_t* bytes, std::size_t size,
                     const std::uint8_t tag[kPoly1305TagSize]) {
  if (!StrongCipherReady()) return false;
  gcry_cipher_hd_t cipher = XChaChaPolyHandle(key, nonce, data, dataSize);
  if (cipher == nullptr) return false;
  // libgcrypt checks the tag after decrypting: bytes that fail it are cleared, as
  // libsodium clears them, so that no unauthenticated content is ever left.
  const bool opened = gcry_cipher_decrypt(cipher, bytes, size, nullptr, 0) == 0 &&
                      gcry_cipher_checktag(cipher, tag, kPoly1305TagSize) == 0;
  gcry_cipher_close(cipher);
  if (!opened) Wipe(bytes, size);
  return opened;
}

void Blake2bStart(unsigned char* state) {
  gcry_md_hd_t& digest = HandleOf(state);
  digest = nullptr;
  // Without its memory the digest is all zeros, which no tag matches.
  if (StrongCipherReady() && gcry_md_open(&digest, GCRY_MD_BLAKE2B_256, 0) != 0) digest = nullptr;
}

void Blake2bAdd(unsigned char* state, const std::uint8_t* bytes, std::size_t size) {
  if (HandleOf(state) != nullptr) gcry_md_write(HandleOf(state), bytes, size);
}

void Blake2bEnd(unsigned char* state, std::uint8_t digest[32]) {
  gcry_md_hd_t& handle = HandleOf(state);
  std::memset(digest, 0, 32);
  if (handle == nullptr) return;
  if (const unsigned char* made = gcry_md_read(handle, GCRY_MD_BLAKE2B_256)) std::memcpy(digest, made, 32);
  gcry_md_close(handle);
  handle = nullptr;
}

void Blake2bDrop(unsigned char* state) {
  gcry_md_hd_t& handle = HandleOf(state);
  if (handle != nullptr) gcry_md_close(handle);
  handle = nullptr;
}

bool KeyedBlake2b256(const std::uint8_t key[kStrongKeySize], const std::uint8_t* bytes, std::size_t size,
                     std::uint8_t digest[32]) {
  if (!StrongCipherReady()) return false;
  gcry_md_hd_t handle = nullptr;
  if (gcry_md_open(&handle, GCRY_MD_BLAKE2B_256, 0) != 0) return false;
  bool made = gcry_md_setkey(handle, key, kStrongKeySize) == 0;
  if (made) {
    gcry_md_write(handle, bytes, size);
    const unsigned char* result = gcry_md_read(handle, GCRY_MD_BLAKE2B_256);
    made = result != nullptr;
    if (made) std::memcpy(digest, result, 32);
  }
  gcry_md_close(handle);
  return made;
}

bool KdfSubkey(const std::uint8_t key[kStrongKeySize], const char context[kKdfContextSize], std::uint64_t number,
               std::uint8_t subkey[kStrongKeySize]) {
  // The parameter block: a 32-byte digest under a 32-byte key, fan-out and depth 1, the
  // number as the salt's first 8 bytes and the context as the personalisation's, the rest
  // zeros. The message is empty, so the only block is the key, padded with zeros.
  std::uint64_t h[8];
  for (int i = 0; i < 8; ++i) h[i] = kBlake2bIv[i];
  h[0] ^= 0x01010000 ^ (kStrongKeySize << 8) ^ kStrongKeySize;
  h[4] ^= number;
  h[6] ^= Load64(reinterpret_cast<const std::uint8_t*>(context));
  std::uint8_t block[128] = {};
  std::memcpy(block, key, kStrongKeySize);
  Blake2bCompress(h, block, sizeof block, true);
  for (int i = 0; i < 4; ++i) {
    Store32(subkey + 8 * i, static_cast<std::uint32_t>(h[i]));
    Store32(subkey + 8 * i + 4, static_cast<std::uint32_t>(h[i] >> 32));
  }
  Wipe(block, sizeof block);
  Wipe(h, sizeof h);
  return true;
}

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}
