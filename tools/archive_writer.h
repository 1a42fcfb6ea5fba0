// Writing one archive entry after a stub: header, name, payload, record, the piece index
// when there is one, and trailer.
//
// The payload is made as the stub reads it: the content, deflated when compressed (in
// pieces on several threads, tools/parallel_deflate.h); when encrypted, a key-check block
// in front, the whole padded to whole 8-byte blocks and encrypted in CBC mode with a zero
// initialisation vector. A compressed entry of some content gets the index of its pieces
// after the record (archive/piece_index.h), encrypted as the entry is. Memory stays
// bounded whatever the content's size: a few pieces per thread, and the index's 20 bytes
// a piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/records.h"

// The content of one deflated piece (parallel_deflate.h), the last one shorter.
inline constexpr std::size_t kPieceSize = std::size_t{1} << 20;

struct EntryOptions {
  std::string name;              // stored with its zero byte; at most 254 bytes
  bool compress = true;
  std::uint8_t cipherKind = 2;   // 0: not encrypted
  std::uint16_t keyBits = 40;    // 40 lengthens the key-check block by 8 bytes
  int level = 8;                 // zlib level: within 0.5% of 9's size in pieces, at 1.1x to 1.5x its speed
  bool zstd = false;             // compressed as zstd frames at zstd's level (a tree's files only)
  std::string password;          // only used when encrypted
  unsigned threads = 0;          // deflating threads; 0: every core. The output is the same for any number
  std::size_t pieceSize = kPieceSize;  // content of a deflated piece; tests cut smaller ones
  bool pieceIndex = true;        // false leaves the index out: an archive of the base layout alone
  ModeAndTime kept;              // a single entry's mode and time, kept in its header; a tree's files ignore it
};

// Next bytes of the content: the number read, 0 at its end, negative on a read error.
using ContentReader = std::function<long(std::uint8_t* buffer, std::size_t size)>;
// Appends bytes to the output; false when they could not all be written.
using OutputWriter = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;
// Fills bytes with unpredictable values; false when the random source fails.
using RandomFill = std::function<bool(std::uint8_t* bytes, std::size_t size)>;
// Told the bytes of content written so far, now and then, from the thread that writes the
// output (not the caller's when compressing).
using ContentProgress = std::function<void(std::uint64_t contentDone)>;

// What a tree's file took in the output: its payload, then its piece index right after it
// (0 when it has none).
struct WrittenSizes {
  std::uint64_t payloadSize = 0;
  std::uint32_t indexSize = 0;
};

// Appends the payload alone for fileSize bytes of content, as WriteEntry writes it
// after the header and name, for a file of a tree, whose name and place are in the
// catalogue instead; a file of more than one piece gets its piece index right after it
// (no footer: the catalogue's record says its size), encrypted as the payload's chain
// continued. An empty text on success.
std::string WritePayload(const EntryOptions& options, std::uint64_t fileSize, const ContentReader& read,
                         const OutputWriter& write, const RandomFill& random, WrittenSizes& written);

// A strong file's keys (32 bytes each): its EntryPayload and EntryIndex subkeys.
struct SealingKeys {
  const std::uint8_t* payload = nullptr;
  const std::uint8_t* index = nullptr;
};

// Appends a strong archive's payload for fileSize bytes of content: deflated when
// options say so, then sealed in chunks under the payload key; a file of more than one
// piece gets its piece index after it, sealed the same way under the index key.
// options' cipher and password are not read.
std::string WriteSealedPayload(const EntryOptions& options, const SealingKeys& keys, std::uint64_t fileSize,
                               const ContentReader& read, const OutputWriter& write, WrittenSizes& written);

// Appends the entry for fileSize bytes of content. Returns an empty text on success,
// otherwise a one-line reason (the output is then incomplete and must be discarded).
// read is called on the caller's thread; write and random on one thread at a time.
std::string WriteEntry(const EntryOptions& options, std::uint32_t fileSize, const ContentReader& read,
                       const OutputWriter& write, const RandomFill& random, const ContentProgress& progress = nullptr);
