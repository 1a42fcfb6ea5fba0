// The opening layer of a strong entry: its payload's sealed chunks opened one by one.
//
// It takes the place of the decrypting layer for an entry of a strong archive: below
// it the file source bounded to the sealed payload, above it the inflating layer when
// the entry is compressed. Each sealed chunk is read whole into one block, opened there
// in place, and delivered; nothing of a chunk reaches the layer above before the whole
// chunk has passed its authentication.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "cipher/sealed_chunks.h"

struct StrongLayer : ByteSource {
  std::uint8_t key[kArchiveKeySize] = {};  // the entry's payload key
  ChunkLayout layout;
  std::uint64_t nextChunk = 0;             // the number of the chunk to open next
  std::uint8_t* chunk = nullptr;           // one sealed chunk, kSealedChunkSize bytes
  std::uint32_t openedCount = 0;           // opened bytes of chunk not yet delivered
  std::uint32_t openedOffset = 0;          // where in chunk they start
  StatusCode failure = Ok;                 // once set, every later read answers it
};

// A payload that fails to open: a changed, missing, moved or added byte anywhere in
// it. The pipeline reports it as it reports any damaged payload (the stub's "damaged").
inline constexpr StatusCode kDamagedPayload = EndOfData;

// A payload of many chunks is opened ahead on several cores when the program may run
// them (strong_ahead.h), in the strong layer's place and answering as it does.
// Re-initialises the one strong layer over params.source, for a sealed payload of
// params.payloadSize bytes under the key params.payloadKey points at, which it copies.
// It clears params.payloadKey and the cipher kind in params.flags, sets
// params.streamEndsPayload (a sealed payload is its stream and nothing more, so the
// inflating layer above reads on after the zlib stream's end and refuses any byte
// there), and becomes params.source. On failure params.source is unchanged (its caller
// closes it):
//   38: no sealed stream has the payload's size;
//   8:  the chunk's block could not be had.
// Reads then fail with 38 at the first chunk that does not open or that the payload
// ends inside, and with that status ever after; a failure below passes through.
StatusCode OpenStrongLayer(PipelineParams& params);
