// The vectors of the strong primitives: inputs made from their numbers, so that every
// program that links this makes the same ones.
#include "tests/cipher/strong_vectors.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cipher/strong_primitives.h"
#include "cipher/strong_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// size bytes that differ with seed and with their place.
Bytes Made(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 23);
  }
  return bytes;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The bytes of a vector, never a null pointer even when it is empty: libsodium declares
// its buffers never null, as the sealed chunks' always are.
std::uint8_t* At(Bytes& bytes) {
  static std::uint8_t none;
  return bytes.empty() ? &none : bytes.data();
}

std::string Line(const std::string& what, const std::string& result) { return what + ": " + result + "\n"; }

// Argon2id at the least memory, at odd sizes that it rounds, at the builder's default,
// with the shortest password and the longest one, and more passes.
std::string Argon2idVectors() {
  struct Vector {
    std::uint32_t memoryKiB, passes;
    std::size_t passwordLength, outSize;
  };
  const Vector vectors[] = {{8, 1, 1, 32},  {9, 1, 5, 32},     {37, 3, 13, 32},   {256, 2, 255, 32},
                            {1024, 4, 8, 16}, {4100, 1, 1, 64}, {65536, 2, 8, 32}};
  std::string report;
  unsigned seed = 1;
  for (const Vector& v : vectors) {
    const Bytes password = Made(v.passwordLength, seed++);
    const Bytes salt = Made(16, seed++);
    Bytes out(v.outSize);
    const bool made = Argon2id(out.data(), out.size(), password.data(), password.size(), salt.data(), v.passes,
                               v.memoryKiB);
    report += Line("argon2id m=" + std::to_string(v.memoryKiB) + " t=" + std::to_string(v.passes) +
                       " password=" + std::to_string(v.passwordLength) + " out=" + std::to_string(v.outSize),
                   made ? Hex(out.data(), out.size()) : "failed");
  }
  return report;
}

// XChaCha20-Poly1305 over sizes around ChaCha20's 64-byte blocks up to a whole chunk, with
// and without additional data; each opened again, and refused with one bit changed.
std::string XChaChaPolyVectors() {
  const std::size_t sizes[] = {0, 1, 15, 16, 63, 64, 65, 1000, 4096, 65535, 65536};
  std::string report;
  unsigned seed = 100;
  for (const std::size_t size : sizes) {
    for (const std::size_t dataSize : {std::size_t{0}, std::size_t{9}}) {
      const Bytes key = Made(kStrongKeySize, seed++);
      const Bytes nonce = Made(kXChaChaNonceSize, seed++);
      const Bytes data = Made(dataSize, seed++);
      const Bytes plain = Made(size, seed++);
      Bytes bytes = plain;
      std::uint8_t tag[kPoly1305TagSize];
      const std::string what = "xchacha20poly1305 size=" + std::to_string(size) + " data=" + std::to_string(dataSize);
      if (!XChaChaPolySeal(key.data(), nonce.data(), data.data(), data.size(), At(bytes), bytes.size(), tag)) {
        report += Line(what, "failed");
        continue;
      }
      report += Line(what, Hex(bytes.data(), bytes.size()) + " tag " + Hex(tag, sizeof tag));
      const Bytes sealed = bytes;
      const bool opened =
          XChaChaPolyOpen(key.data(), nonce.data(), data.data(), data.size(), At(bytes), bytes.size(), tag);
      report += Line(what + " opened", opened && bytes == plain ? "the content" : "not the content");
      bytes = sealed;
      if (!bytes.empty()) bytes[bytes.size() / 2] ^= 0x10; else tag[0] ^= 0x10;
      const bool refused =
          !XChaChaPolyOpen(key.data(), nonce.data(), data.data(), data.size(), At(bytes), bytes.size(), tag);
      const bool cleared = bytes == Bytes(bytes.size(), 0);
      report += Line(what + " changed", std::string(refused ? "refused" : "opened") + (cleared ? ", cleared" : ", not cleared"));
    }
  }
  return report;
}

// BLAKE2b-256 plain, over a stream in pieces across its 128-byte blocks, and keyed.
std::string Blake2bVectors() {
  std::string report;
  unsigned seed = 300;
  for (const std::size_t size : {0, 1, 127, 128, 129, 1000, 70000}) {
    Bytes bytes = Made(size, seed++);
    alignas(64) unsigned char state[kBlake2bStateSize];
    Blake2bStart(state);
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + at % 200);
      Blake2bAdd(state, bytes.data() + at, piece);
      at += piece;
    }
    std::uint8_t digest[32];
    Blake2bEnd(state, digest);
    report += Line("blake2b-256 size=" + std::to_string(size), Hex(digest, sizeof digest));
    const Bytes key = Made(kStrongKeySize, seed++);
    const bool keyed = KeyedBlake2b256(key.data(), At(bytes), bytes.size(), digest);
    report += Line("keyed blake2b-256 size=" + std::to_string(size), keyed ? Hex(digest, sizeof digest) : "failed");
  }
  // A stream dropped before its end releases what it took (the leak checks see it).
  alignas(64) unsigned char dropped[kBlake2bStateSize];
  Blake2bStart(dropped);
  Blake2bAdd(dropped, reinterpret_cast<const std::uint8_t*>("x"), 1);
  Blake2bDrop(dropped);
  return report;
}

// crypto_kdf for every context the format names, at numbers small and large.
std::string KdfVectors() {
  std::string report;
  unsigned seed = 500;
  for (const char* context : {"vkcheck_", "vkcatalg", "vkpayld_", "vkindex_"}) {
    for (const std::uint64_t number : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x100000005},
                                       std::uint64_t{0xffffffffffffffff}}) {
      const Bytes key = Made(kStrongKeySize, seed++);
      std::uint8_t subkey[kStrongKeySize];
      const bool made = KdfSubkey(key.data(), context, number, subkey);
      report += Line(std::string("kdf ") + context + " " + std::to_string(number),
                     made ? Hex(subkey, sizeof subkey) : "failed");
    }
  }
  const Bytes a = Made(32, 1), b = Made(32, 2);
  report += Line("same bytes", std::string(SameBytes(a.data(), a.data(), 32) ? "same" : "differ") + " " +
                                   (SameBytes(a.data(), b.data(), 32) ? "same" : "differ"));
  return report;
}

}  // namespace

std::string StrongVectorReport() {
  if (!StrongCipherReady()) return "the strong cipher did not start\n";
  return Argon2idVectors() + XChaChaPolyVectors() + Blake2bVectors() + KdfVectors();
}
