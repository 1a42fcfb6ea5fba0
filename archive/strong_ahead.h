// Opening a strong payload ahead, on several cores: while the layers above take one run
// of chunks, workers open the next run's chunks at once, each on its own.
//
// It answers every read exactly as the strong layer (strong_layer.h) does: the same
// bytes, and 38 at the first chunk that does not open, nothing of that chunk delivered.
// A run of chunks is served only once every chunk of it has been opened, and an empty
// last chunk always shares a run with the chunk before it, so that reading the content
// to its end has checked the whole payload.
#pragma once

#include <cstdint>

#include "archive/byte_source.h"
#include "cipher/sealed_chunks.h"
#include "platform/kernel/threads.h"

inline constexpr std::uint32_t kChunksPerRun = 32;
inline constexpr std::uint32_t kMostOpeners = 8;

// Up to kChunksPerRun + 1 sealed chunks read from below, opened in place by the workers.
struct ChunkRun {
  std::uint8_t* bytes = nullptr;  // (kChunksPerRun + 1) * kSealedChunkSize
  std::uint64_t firstChunk = 0;   // the number of its first chunk
  std::uint32_t count = 0;        // chunks in it
  std::uint32_t claimed = 0;      // chunks a worker has taken (under the layer's lock)
  std::uint32_t opened = 0;       // chunks a worker is done with (under the lock)
  std::uint32_t firstFailed = UINT32_MAX;  // the first chunk that did not open (under the lock)
  StatusCode readStatus = Ok;     // the layer below's, when it failed while the run was read
  std::uint32_t servedChunk = 0;  // the chunk being served, and how far
  std::uint32_t servedOffset = 0;
};

struct StrongAheadLayer : ByteSource {
  std::uint8_t key[kArchiveKeySize] = {};
  ChunkLayout layout;
  std::uint64_t nextToRead = 0;  // the next chunk to read from below
  ChunkRun runs[2];
  int current = 0;
  bool started = false;
  StatusCode failure = Ok;       // once set, every later read answers it
  win::ThreadLock lock;
  win::ThreadSignal changed;
  ChunkRun* pending = nullptr;   // the run the workers open, under lock
  bool stopping = false;
  std::uint32_t openers = 0;
  win::WorkerThread workers[kMostOpeners];
};

// Takes the place of the strong layer over params.source when the payload has more than
// one run of chunks and win::WorkerThreadCount() gives more than one thread: key (copied)
// and layout as OpenStrongLayer has them. True when it did, params.source then being
// the layer; false, with nothing changed, when the strong layer is to read serially.
bool OpenStrongAhead(PipelineParams& params, const std::uint8_t key[kArchiveKeySize], const ChunkLayout& layout);
