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
  bool zstd = false;                   // each piece is one zstd frame, the stream no zlib stream
};

// A zlib header that the serial reader takes: deflate, a window it allows, no preset
// dictionary, its check bits right.
bool ZlibHeaderReadable(const std::uint8_t header[2]);

// Reads exactly count bytes of the file at position: 0, 39 when a read fails, 38 when
// the file ends first.
StatusCode ReadBytesAt(win::HFILE file, std::uint64_t position, std::uint8_t* bytes, std::uint64_t count);

// The largest piece a plan may hold, in content and in stream bytes: twice the builder's
// 1 MiB, so that a slot's buffers stay small whatever an index claims. An index of larger
// pieces is read serially, which needs no more than its layers' few blocks.
inline constexpr std::uint64_t kLargestPiece = 2u << 20;
// A zstd file's pieces: the builder's are 4 MiB, as zstd finds much more in 4 MiB than in
// 1 (a quarter less on text), and a frame of 4 MiB that does not compress is a little larger.
inline constexpr std::uint64_t kLargestZstdPiece = 4u << 20;
inline constexpr std::uint64_t kLargestZstdPieceFrame = kLargestZstdPiece + (64u << 10);

// The most the slots of one reading hold together, however many workers the host runs:
// the builder's pieces fill two slots for each of about fifteen workers. Fewer slots are
// taken, and so fewer workers run, when the pieces are larger.
inline constexpr std::uint64_t kPieceMemoryBudget = 64u << 20;

// How a reading shares out its memory: the workers it runs and the slots they fill in turn.
struct SlotShare {
  unsigned workers = 0;
  unsigned slots = 0;
};

// For `workers` wanted over pieceCount pieces whose slot takes slotBytes: two slots a
// worker, never more slots than pieces, nor more than kPieceMemoryBudget holds (but at
// least one), and no more workers than slots.
SlotShare ShareSlots(unsigned workers, std::uint32_t pieceCount, std::uint64_t slotBytes);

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
// the archive and runs consumer. Memory: the slots ShareSlots gives, each one piece's
// input and content, from the global heap; without it Failed with 8, as any reading
// without its memory; without threads ReadSerially. status is set for Failed.
PieceOutcome ReadPieces(const PiecePlan& plan, unsigned workers, PieceContentConsumer consumer, void* context,
                        StatusCode& status);

// The times a worker woke to a hand-off since the program started: how tests tell that a
// piece handed to the workers wakes one of them, not every one (so at most one wake for
// each piece, and one for each worker at the end).
unsigned long PieceHandOffWakes();
