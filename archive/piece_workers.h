// Reading an entry's pieces on worker threads: each piece decrypted, inflated and checked
// on its own, its content handed in order to a consumer on the main thread.
#pragma once

#include <cstdint>

#include "archive/piece_index.h"
#include "cipher/cbc_bulk.h"
#include "cipher/sealed_chunks.h"
#include "common/status.h"
#include "platform/kernel/types.h"

// Where the pieces lie and how to read them: everything checked against the archive
// before the workers start (piece_reading.cpp).
struct PiecePlan {
  win::HFILE file = win::HFILE_ERROR;  // the archive, open for reading
  std::uint64_t payloadStart = 0;      // the payload's first byte in the file
  std::uint32_t streamStart = 0;       // the zlib stream's first byte in the payload (after a key check)
  const std::uint8_t* body = nullptr;  // the index's decrypted body, sound (PieceIndexIsSound)
  PieceIndexHead head;                 // decoded from it
  const BulkKey* key = nullptr;        // a DES-encrypted payload's key, else null
  // A strong payload: the zlib stream sealed in chunks of this layout under this key
  // (kArchiveKeySize bytes); its stream offsets are the opened stream's.
  const std::uint8_t* sealedKey = nullptr;
  ChunkLayout chunks;
};

// Reads exactly count bytes of the file at position: 0, 39 when a read fails, 38 when
// the file ends first.
StatusCode ReadBytesAt(win::HFILE file, std::uint64_t position, std::uint8_t* bytes, std::uint64_t count);

// The largest piece a plan may hold, in content and in stream bytes: the buffers of a
// few pieces per worker must stay small whatever an index claims.
inline constexpr std::uint64_t kLargestPiece = 16u << 20;

// What the main thread does with each piece's content, in order: offset is where it
// starts in the content. 0 to go on; any other status ends the reading with it.
using PieceContentConsumer = StatusCode (*)(void* context, const std::uint8_t* content, std::uint32_t size,
                                     std::uint64_t offset);

enum class PieceOutcome {
  Read,          // every piece arrived whole and checked, the stream's Adler-32 too
  Failed,        // status says why: the consumer's, a read of the archive (39), no memory (8)
  ReadSerially,  // the index disagrees with the stream, or the workers could not be had
};

// Reads the plan's pieces on `workers` threads (at least 1) while the main thread reads
// the archive and runs consumer. Memory: two pieces' input and content per worker, from
// the global heap; without it Failed with 8, as any reading without its memory; without
// threads ReadSerially. status is set for Failed.
PieceOutcome ReadPieces(const PiecePlan& plan, unsigned workers, PieceContentConsumer consumer, void* context,
                        StatusCode& status);
