// BLAKE2b-256, plain over a stream of any length and keyed over a digest: the tag that
// authenticates a strong archive's catalogue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/password_key.h"

inline constexpr std::size_t kBlake2bSize = 32;

// A running plain BLAKE2b-256: Add any number of times, then Finish once.
class Blake2bStream {
 public:
  Blake2bStream();
  ~Blake2bStream();
  // One stream, one digest: a backend's state may hold what only one owner may release.
  Blake2bStream(const Blake2bStream&) = delete;
  Blake2bStream& operator=(const Blake2bStream&) = delete;
  void Add(const std::uint8_t* bytes, std::size_t size);
  // Adds size zero bytes (a field that the digest reads as zeros).
  void AddZeros(std::size_t size);
  void Finish(std::uint8_t digest[kBlake2bSize]);

 private:
  // The backend's state (cipher/strong_primitives.h), kept opaque so that this header
  // needs neither library.
  alignas(64) unsigned char state_[384];
};

// BLAKE2b-256 of bytes keyed by key; false only when the strong cipher is not here.
bool KeyedBlake2b(const std::uint8_t key[kArchiveKeySize], const std::uint8_t* bytes, std::size_t size,
                  std::uint8_t tag[kBlake2bSize]);

// Whether two 32-byte values are equal, in a time that does not depend on where they differ.
bool SameSecretBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size);
