// A stream sealed in chunks with XChaCha20-Poly1305, each chunk openable on its own.
//
// The stream is cut into chunks of 64 KiB; every chunk but the last is full and the
// last is shorter (it may be empty), so a sealed stream's size alone tells how many
// chunks it has and where each starts. Each chunk is sealed in place under the stream's
// own key, its tag after it; its nonce is its number, and its additional data its
// number and whether it is the last. A chunk moved, dropped, repeated or added, or the
// stream cut anywhere, therefore fails to open, and any chunk opens without the others,
// in any order.
#pragma once

#include <cstdint>

#include "cipher/password_key.h"

inline constexpr std::uint32_t kChunkContentSize = 65536;
inline constexpr std::uint32_t kChunkTagSize = 16;
inline constexpr std::uint32_t kSealedChunkSize = kChunkContentSize + kChunkTagSize;

// The chunks of a sealed stream, as its size tells them.
struct ChunkLayout {
  std::uint64_t chunkCount = 0;       // at least 1
  std::uint32_t lastSealedSize = 0;   // the last chunk's bytes, its tag included: 16 to 65551
  std::uint64_t contentSize = 0;      // the stream's bytes once opened
};

// The sealed size of contentSize bytes.
constexpr std::uint64_t SealedStreamSize(std::uint64_t contentSize) {
  return contentSize + (contentSize / kChunkContentSize + 1) * kChunkTagSize;
}

// The layout of a sealed stream of sealedSize bytes; false when no stream seals to that
// size (its last chunk would be shorter than a tag).
constexpr bool LayoutOfSealedStream(std::uint64_t sealedSize, ChunkLayout& layout) {
  const auto lastSize = static_cast<std::uint32_t>(sealedSize % kSealedChunkSize);
  if (lastSize < kChunkTagSize) return false;
  layout.chunkCount = sealedSize / kSealedChunkSize + 1;
  layout.lastSealedSize = lastSize;
  layout.contentSize = sealedSize - layout.chunkCount * kChunkTagSize;
  return true;
}

// The sealed size of chunk number index of the layout (a full chunk, or the last one).
constexpr std::uint32_t SealedChunkSize(const ChunkLayout& layout, std::uint64_t index) {
  return index + 1 == layout.chunkCount ? layout.lastSealedSize : kSealedChunkSize;
}

// Seals contentSize bytes (at most kChunkContentSize, less than it when last) in place:
// the tag is written after them, so bytes must have room for contentSize + 16. False
// when the sizes do not fit the rule above or the strong cipher is not in this program.
bool SealChunk(const std::uint8_t key[kArchiveKeySize], std::uint64_t index, bool last, std::uint8_t* bytes,
               std::uint32_t contentSize);

// Opens a sealed chunk of sealedSize bytes in place: its first sealedSize - 16 bytes are
// then its content. False when it fails its authentication (a wrong key, number or
// last flag, any changed byte) or the sizes do not fit; the bytes are then not content.
bool OpenChunk(const std::uint8_t key[kArchiveKeySize], std::uint64_t index, bool last, std::uint8_t* bytes,
               std::uint32_t sealedSize);

// Opens chunks first to first + count - 1 of a stream of the layout, read one after
// another into bytes, each in place, and puts their content together at bytes' start
// (the chunks' full content size apart). False when any fails to open; the bytes are
// then no content.
bool OpenChunkRun(const std::uint8_t key[kArchiveKeySize], const ChunkLayout& layout, std::uint64_t first,
                  std::uint64_t count, std::uint8_t* bytes);
