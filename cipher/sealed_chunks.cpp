// Chunks sealed with XChaCha20-Poly1305 (libsodium's IETF construction), in place.
//
// Every chunk stream has a key of its own (a subkey for one entry's payload), so the
// chunk's number alone is a nonce that never repeats under that key.
#include "cipher/sealed_chunks.h"

#include <cstring>

#include "cipher/strong_primitives.h"
#include "cipher/strong_support.h"

static_assert(kChunkTagSize == kPoly1305TagSize);
static_assert(kArchiveKeySize == kStrongKeySize);

namespace {

constexpr std::size_t kAdditionalDataSize = 9;

// The nonce: the chunk's number, little-endian, then zeros.
void ChunkNonce(std::uint64_t index, std::uint8_t nonce[kXChaChaNonceSize]) {
  for (std::size_t i = 0; i < kXChaChaNonceSize; ++i) {
    nonce[i] = i < 8 ? static_cast<std::uint8_t>(index >> (8 * i)) : 0;
  }
}

// The additional data: the chunk's number, little-endian, then 1 for the last chunk, else 0.
void ChunkAdditionalData(std::uint64_t index, bool last, std::uint8_t data[kAdditionalDataSize]) {
  for (std::size_t i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(index >> (8 * i));
  data[8] = last ? 1 : 0;
}

// A chunk holds a full chunk's content unless it is the last, which holds less.
bool ContentSizeFits(std::uint32_t contentSize, bool last) {
  return last ? contentSize < kChunkContentSize : contentSize == kChunkContentSize;
}

}  // namespace

bool SealChunk(const std::uint8_t key[kArchiveKeySize], std::uint64_t index, bool last, std::uint8_t* bytes,
               std::uint32_t contentSize) {
  if (!ContentSizeFits(contentSize, last) || !StrongCipherReady()) return false;
  std::uint8_t nonce[kXChaChaNonceSize];
  std::uint8_t data[kAdditionalDataSize];
  ChunkNonce(index, nonce);
  ChunkAdditionalData(index, last, data);
  return XChaChaPolySeal(key, nonce, data, sizeof data, bytes, contentSize, bytes + contentSize);
}

bool OpenChunk(const std::uint8_t key[kArchiveKeySize], std::uint64_t index, bool last, std::uint8_t* bytes,
               std::uint32_t sealedSize) {
  if (sealedSize < kChunkTagSize || !ContentSizeFits(sealedSize - kChunkTagSize, last) || !StrongCipherReady()) {
    return false;
  }
  const std::uint32_t contentSize = sealedSize - kChunkTagSize;
  std::uint8_t nonce[kXChaChaNonceSize];
  std::uint8_t data[kAdditionalDataSize];
  ChunkNonce(index, nonce);
  ChunkAdditionalData(index, last, data);
  // A chunk that fails is left as zeros, never as content.
  return XChaChaPolyOpen(key, nonce, data, sizeof data, bytes, contentSize, bytes + contentSize);
}

bool OpenChunkRun(const std::uint8_t key[kArchiveKeySize], const ChunkLayout& layout, std::uint64_t first,
                  std::uint64_t count, std::uint8_t* bytes) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t number = first + i;
    const std::uint32_t sealedSize = SealedChunkSize(layout, number);
    std::uint8_t* sealed = bytes + i * kSealedChunkSize;
    if (!OpenChunk(key, number, number + 1 == layout.chunkCount, sealed, sealedSize)) return false;
    // Content moves down by a tag per chunk before it: never onto a chunk not yet opened.
    std::memmove(bytes + i * kChunkContentSize, sealed, sealedSize - kChunkTagSize);
  }
  return true;
}
