// ByteSource, the shape of every pipeline layer, and the parameter block that builds a pipeline.
//
// A layer reads from the one below it ("lower") and carries its two operations in
// itself. Closing a layer releases what it holds and closes the layer below, so
// closing the top closes the whole pipeline.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "platform/kernel/types.h"

inline constexpr std::uint16_t kMaxReadCount = 32768;

struct ByteSource {
  // Delivers up to count bytes (at most 32768) into destination and sets count to the
  // number delivered. The full count unless the data ends first; then what is left,
  // possibly nothing, with status 0. On a non-zero status count is not to be used.
  using ReadOperation = StatusCode (*)(ByteSource* self, std::uint8_t* destination,
                                       std::uint16_t& count);
  using CloseOperation = StatusCode (*)(ByteSource* self);

  ByteSource* lower = nullptr;  // who I read from; null for the file source
  ReadOperation Read = nullptr;
  CloseOperation Close = nullptr;
};

// A file source without a bound: it delivers the file to its end.
inline constexpr std::uint64_t kWholeRestOfFile = UINT64_MAX;

// A file source that reads from the file position on, as a single entry's does, rather
// than at a position of its own.
inline constexpr std::uint64_t kAtFilePosition = UINT64_MAX;

// What the pipeline builder is given. Each creation step takes source as the layer
// below it, writes itself back into source and clears the flag bits it serves.
struct PipelineParams {
  win::HFILE file = win::HFILE_ERROR;            // the archive, positioned at the first payload byte
  std::uint64_t payloadSize = kWholeRestOfFile;  // what the file source delivers before its data ends
  std::uint64_t position = kAtFilePosition;      // where the payload starts, for reads at a 64-bit position
  ByteSource* source = nullptr;                  // the top of the pipeline built so far
  std::uint16_t flags = 0;                       // entryFlags; cipher kind and compression still to serve
  const char* password = nullptr;                // zero-terminated; only read when the entry is encrypted
  std::uint16_t keyBits = 0;                     // as the entry header records it
  std::uint16_t keyCheckSize = 0;                // set by the decrypting layer: the bytes its key check took
  const std::uint8_t* payloadKey = nullptr;      // an entry of a strong archive: its payload key (32 bytes)
  bool streamEndsPayload = false;                // set by the strong layer: nothing may follow the zlib stream
  bool zstd = false;                             // the compression bit stands for zstd frames, not a zlib stream
  std::uint64_t contentSize = 0;                 // the entry's fileSize: where zstd frames must end
};

// Reads exactly count bytes: the source's status if non-zero, 38 if fewer arrived, else 0.
StatusCode ReadSourceExact(ByteSource* source, std::uint8_t* destination, std::uint16_t count);
