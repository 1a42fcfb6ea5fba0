// Reading an entry's pieces on worker threads.
//
// The main thread does all the talking to the platform: it reads each piece's bytes
// from the archive into a slot, hands the slot to the workers, and takes the slots back
// in piece order to give their content to the consumer. Piece i always uses slot
// i % slotCount, so a slot is free again once the piece slotCount before it has been
// consumed; that bounds the memory and keeps the consumer's order without a queue. The
// slots together stay within kPieceMemoryBudget, whatever the host's cores or the index.
// Workers only compute: decrypt (each under its own copy of the key) or open a strong
// payload's chunks, inflate with libdeflate into the slot's content buffer, and check
// the piece's length and Adler-32 (libdeflate's, which is vectorised; zlib's scalar
// one took a fifth of a check's time).
//
// Every hand-off wakes only the thread that can take it up: a piece put in its slot
// wakes one idle worker, a piece finished wakes the main thread only when that is the
// piece it waits for. Waking every thread at each hand-off made an extraction on every
// core slower than on four.
//
// A piece in the middle of the stream ends with a full flush; the empty final stored
// block appended to it (01 00 00 FF FF) makes it a whole deflate stream, which must
// take exactly its bytes and the five appended ones. The last piece must end the stream
// itself, right before the stream's Adler-32.
#include "archive/piece_workers.h"

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <new>

#include "archive/memory.h"
#include "archive/piece_index_check.h"
#include "platform/kernel/files.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/threads.h"

#ifdef VARKSTONE_WHOLE_BUFFER_INFLATER
#include <libdeflate.h>
#else
// Without libdeflate (the Windows stub) ReadPieces answers ReadSerially before any of this runs.
struct libdeflate_decompressor;
enum libdeflate_result { LIBDEFLATE_SUCCESS, LIBDEFLATE_BAD_DATA };
libdeflate_decompressor* libdeflate_alloc_decompressor() { return nullptr; }
void libdeflate_free_decompressor(libdeflate_decompressor*) {}
libdeflate_result libdeflate_deflate_decompress_ex(libdeflate_decompressor*, const void*, std::size_t, void*,
                                                   std::size_t, std::size_t*, std::size_t*) {
  return LIBDEFLATE_BAD_DATA;
}
std::uint32_t libdeflate_adler32(std::uint32_t, const void*, std::size_t) { return 0; }
#endif

#ifdef VARKSTONE_ZSTD
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include "archive/zstd_source.h"
#else
// Without zstd (the Windows stub) no zstd file passes the catalogue's check.
struct ZSTD_DCtx;
ZSTD_DCtx* ZSTD_createDCtx() { return nullptr; }
std::size_t ZSTD_freeDCtx(ZSTD_DCtx*) { return 0; }
#endif

namespace {

constexpr std::uint32_t kBlockSize = 8;
constexpr unsigned kSlotsPerWorker = 2;
// The file calls count in 16 bits; the archive is read in the pipeline's own steps.
constexpr std::uint64_t kLargestRead = 32768;

// Counted by the workers of every reading, so kept apart from any one reading's lock.
std::atomic<unsigned long> handOffWakes{0};

// The bytes of the archive that one piece needs, and where its stream bytes start in them
// once decrypted or opened.
struct PieceInput {
  std::uint64_t readStart = 0;    // in the payload
  std::uint64_t readEnd = 0;
  std::uint32_t dataOffset = 0;   // the piece's first stream byte, from readStart
  bool chainRead = false;         // the first block read is the chaining value, not the piece's
  std::uint64_t firstChunk = 0;   // a strong payload: the chunks read, whole
  std::uint64_t chunkCount = 0;
  std::uint64_t streamBegin = 0;  // the piece's range in the stream: the header with the first
  std::uint64_t streamEnd = 0;    // piece, the Adler-32 with the last
};

// CBC: a block needs only the ciphertext block before it (zero before the first).
void CoverBlocks(std::uint64_t begin, std::uint64_t end, PieceInput& input) {
  const std::uint64_t firstBlock = begin / kBlockSize * kBlockSize;
  input.chainRead = firstBlock >= kBlockSize;
  input.readStart = input.chainRead ? firstBlock - kBlockSize : firstBlock;
  input.readEnd = (end + kBlockSize - 1) / kBlockSize * kBlockSize;
  input.dataOffset = static_cast<std::uint32_t>(begin - input.readStart);
}

// Sealed: the whole chunks that hold the piece's bytes. The last piece takes every chunk
// to the stream's end, an empty last one too, so that the pieces open every chunk.
void CoverChunks(const PiecePlan& plan, std::uint64_t begin, std::uint64_t end, bool last, PieceInput& input) {
  input.firstChunk = begin / kChunkContentSize;
  const std::uint64_t lastChunk = last ? plan.chunks.chunkCount - 1 : (end - 1) / kChunkContentSize;
  input.chunkCount = lastChunk - input.firstChunk + 1;
  input.readStart = input.firstChunk * kSealedChunkSize;
  input.readEnd = lastChunk * kSealedChunkSize + SealedChunkSize(plan.chunks, lastChunk);
  input.dataOffset = static_cast<std::uint32_t>(begin - input.firstChunk * kChunkContentSize);
}

PieceInput InputOf(const PiecePlan& plan, std::uint32_t index) {
  PieceInput input;
  const PieceSpan span = PieceSpanOf(plan.body, plan.head, index);
  input.streamBegin = index == 0 ? 0 : span.streamBegin;
  input.streamEnd = span.last ? plan.head.streamSize : span.streamEnd;
  const std::uint64_t begin = plan.streamStart + input.streamBegin;
  const std::uint64_t end = plan.streamStart + input.streamEnd;
  if (plan.sealedKey != nullptr) {
    CoverChunks(plan, begin, end, span.last, input);
  } else if (plan.key != nullptr) {
    CoverBlocks(begin, end, input);
  } else {
    input.readStart = begin;
    input.readEnd = end;
  }
  return input;
}

std::uint64_t ContentSizeOf(const PiecePlan& plan, std::uint32_t index) {
  const PieceSpan span = PieceSpanOf(plan.body, plan.head, index);
  return span.contentEnd - span.contentBegin;
}

// One piece's buffers and what its worker found.
struct Slot {
  std::uint8_t* input = nullptr;    // the archive's bytes, then decrypted in place
  std::uint8_t* content = nullptr;
  bool done = false;                // the worker has finished with it
  bool good = false;                // it inflated to its content, its Adler-32 agreeing
  std::uint32_t streamAdler = 0;    // the last piece: the stream's own Adler-32
};

struct Shared;

// What a worker holds of its own.
struct Worker {
  Shared* shared = nullptr;
  BulkKey key;
  libdeflate_decompressor* inflater = nullptr;
  ZSTD_DCtx* zstd = nullptr;  // a zstd file's pieces, instead of the inflater
  win::WorkerThread thread;
};

// What the main thread and the workers share; the counters and the slots' flags only
// under lock.
struct Shared {
  const PiecePlan* plan = nullptr;
  Slot* slots = nullptr;
  unsigned slotCount = 0;
  win::ThreadLock lock;
  win::ThreadSignal work;        // a piece to claim (one worker woken), or stopping (all)
  win::ThreadSignal finished;    // the awaited piece is done (the main thread woken)
  std::uint32_t dispatched = 0;  // pieces whose input is in their slot
  std::uint32_t claimed = 0;     // pieces a worker has taken
  std::uint32_t awaited = UINT32_MAX;  // the piece the main thread waits for
  bool stopping = false;
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void DecryptInput(const Worker& worker, const PieceInput& input, std::uint8_t* bytes) {
  std::uint8_t chain[kBlockSize] = {};
  std::uint64_t size = input.readEnd - input.readStart;
  if (input.chainRead) {
    std::memcpy(chain, bytes, kBlockSize);
    bytes += kBlockSize;
    size -= kBlockSize;
  }
  CbcDecryptBlocksUnder(worker.key, bytes, size / kBlockSize, chain);
  win::WipeSecret(chain);
}

// Whether a zstd piece is exactly one frame that the serial reader would take (no
// skippable frame, no window above its limit) and makes exactly its content.
bool ZstdPieceGood(Worker& worker, const std::uint8_t* data, std::uint64_t size, Slot& slot,
                   std::uint64_t contentSize) {
#ifdef VARKSTONE_ZSTD
  return ZstdFrameMakesExactly(worker.zstd, data, size, slot.content, contentSize);
#else
  (void)worker, (void)data, (void)size, (void)slot, (void)contentSize;
  return false;
#endif
}

// Decrypts, inflates and checks piece index in slot; sets slot.good.
void WorkOn(Worker& worker, std::uint32_t index, Slot& slot) {
  const PiecePlan& plan = *worker.shared->plan;
  const PieceInput input = InputOf(plan, index);
  const PieceSpan span = PieceSpanOf(plan.body, plan.head, index);
  if (plan.key != nullptr) DecryptInput(worker, input, slot.input);
  // A chunk that does not open leaves the piece bad: the serial reading then says where.
  if (plan.sealedKey != nullptr &&
      !OpenChunkRun(plan.sealedKey, plan.chunks, input.firstChunk, input.chunkCount, slot.input)) {
    return;
  }

  std::uint8_t* data = slot.input + input.dataOffset;
  std::uint64_t size = input.streamEnd - input.streamBegin;
  // A frame carries its own checksum, which zstd checks; the index's Adler-32 is the builder's note.
  if (plan.zstd) {
    slot.good = ZstdPieceGood(worker, data, size, slot, span.contentEnd - span.contentBegin);
    return;
  }
  if (index == 0) {
    if (!ZlibHeaderReadable(data)) return;
    data += kZlibHeaderSize;
    size -= kZlibHeaderSize;
  }
  if (span.last) {
    size -= kZlibTrailerSize;
    slot.streamAdler = BigEndian32(data + size);
  } else {
    std::memcpy(data + size, kPieceEnding, sizeof kPieceEnding);
    size += sizeof kPieceEnding;
  }
  const std::uint64_t contentSize = span.contentEnd - span.contentBegin;
  std::size_t used = 0;
  std::size_t made = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress_ex(worker.inflater, data, size, slot.content, contentSize, &used, &made);
  slot.good = result == LIBDEFLATE_SUCCESS && used == size && made == contentSize &&
              libdeflate_adler32(1, slot.content, made) == span.adler32;
}

void RunWorker(void* context) {
  Worker& worker = *static_cast<Worker*>(context);
  Shared& shared = *worker.shared;
  for (;;) {
    std::uint32_t index = 0;
    {
      win::HeldLock held(shared.lock);
      while (!shared.stopping && shared.claimed == shared.dispatched) {
        shared.work.Wait(held);
        handOffWakes.fetch_add(1, std::memory_order_relaxed);
      }
      if (shared.stopping) return;
      index = shared.claimed++;
    }
    Slot& slot = shared.slots[index % shared.slotCount];
    WorkOn(worker, index, slot);
    bool awaited = false;
    {
      win::HeldLock held(shared.lock);
      slot.done = true;
      awaited = shared.awaited == index;
    }
    // Shared outlives every worker (they are joined first), so waking after the lock is safe.
    if (awaited) shared.finished.WakeOne();
  }
}

// --- The main thread's side ------------------------------------------------------------

// The buffers for every slot and the workers' own state; false when any is missing
// (what was had is released by Release).
bool TakeSlots(Shared& shared, std::uint64_t largestInput, std::uint64_t largestContent) {
  shared.slots = new (std::nothrow) Slot[shared.slotCount];
  if (shared.slots == nullptr) return false;
  for (unsigned i = 0; i < shared.slotCount; ++i) {
    Slot& slot = shared.slots[i];
    slot.input = static_cast<std::uint8_t*>(AllocBlock(static_cast<std::uint32_t>(largestInput)));
    // An empty piece still gets a block: a null one would mean none could be had.
    slot.content = static_cast<std::uint8_t*>(AllocBlock(static_cast<std::uint32_t>(largestContent + 1)));
    if (slot.input == nullptr || slot.content == nullptr) return false;
  }
  return true;
}

// Gives each worker its own key and inflater; false when an inflater cannot be had.
bool PrepareWorkers(Shared& shared, Worker* workers, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    Worker& worker = workers[i];
    worker.shared = &shared;
    if (shared.plan->key != nullptr) worker.key = *shared.plan->key;
    if (shared.plan->zstd) {
      if ((worker.zstd = ZSTD_createDCtx()) == nullptr) return false;
      continue;
    }
    worker.inflater = libdeflate_alloc_decompressor();
    if (worker.inflater == nullptr) return false;
  }
  return true;
}

// Starts the workers; false when the host gives no thread for one of them.
bool StartWorkers(Worker* workers, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    if (!workers[i].thread.Start(RunWorker, &workers[i])) return false;
  }
  return true;
}

void StopWorkers(Shared& shared, Worker* workers, unsigned count) {
  {
    win::HeldLock held(shared.lock);
    shared.stopping = true;
    shared.work.WakeAll();
  }
  for (unsigned i = 0; i < count; ++i) {
    workers[i].thread.Join();
    if (workers[i].inflater != nullptr) libdeflate_free_decompressor(workers[i].inflater);
    ZSTD_freeDCtx(workers[i].zstd);
    win::WipeSecret(&workers[i].key, sizeof workers[i].key);
  }
}

void Release(Shared& shared) {
  if (shared.slots == nullptr) return;
  for (unsigned i = 0; i < shared.slotCount; ++i) {
    FreeBlock(shared.slots[i].input);
    FreeBlock(shared.slots[i].content);
  }
  delete[] shared.slots;
  shared.slots = nullptr;
}

// Reads the archive's bytes for piece index into its slot: Read, Failed (39 for a read
// error) or ReadSerially when the archive ends first.
PieceOutcome FillSlot(const PiecePlan& plan, std::uint32_t index, Slot& slot, StatusCode& status) {
  const PieceInput input = InputOf(plan, index);
  const StatusCode read =
      ReadBytesAt(plan.file, plan.payloadStart + input.readStart, slot.input, input.readEnd - input.readStart);
  if (read == EndOfData) return PieceOutcome::ReadSerially;
  if (read != Ok) {
    status = read;
    return PieceOutcome::Failed;
  }
  slot.done = false;
  slot.good = false;
  return PieceOutcome::Read;
}

// Fills every free slot with the pieces that come next.
PieceOutcome DispatchAhead(Shared& shared, std::uint32_t consumed, StatusCode& status) {
  const PiecePlan& plan = *shared.plan;
  for (;;) {
    std::uint32_t next = 0;
    {
      win::HeldLock held(shared.lock);
      next = shared.dispatched;
    }
    if (next == plan.head.pieceCount || next - consumed == shared.slotCount) return PieceOutcome::Read;
    const PieceOutcome filled = FillSlot(plan, next, shared.slots[next % shared.slotCount], status);
    if (filled != PieceOutcome::Read) return filled;
    {
      win::HeldLock held(shared.lock);
      ++shared.dispatched;
    }
    shared.work.WakeOne();
  }
}

Slot& AwaitSlot(Shared& shared, std::uint32_t index) {
  Slot& slot = shared.slots[index % shared.slotCount];
  win::HeldLock held(shared.lock);
  shared.awaited = index;
  while (!slot.done) shared.finished.Wait(held);
  return slot;
}

// Consumes every piece in order as its worker finishes it.
PieceOutcome ConsumeInOrder(Shared& shared, PieceContentConsumer consumer, void* context, StatusCode& status) {
  const PiecePlan& plan = *shared.plan;
  uLong combined = adler32(0, nullptr, 0);
  for (std::uint32_t index = 0; index < plan.head.pieceCount; ++index) {
    const PieceOutcome dispatched = DispatchAhead(shared, index, status);
    if (dispatched != PieceOutcome::Read) return dispatched;
    Slot& slot = AwaitSlot(shared, index);
    if (!slot.good) return PieceOutcome::ReadSerially;
    const PieceSpan span = PieceSpanOf(plan.body, plan.head, index);
    const std::uint64_t size = span.contentEnd - span.contentBegin;
    combined = adler32_combine(combined, span.adler32, static_cast<z_off_t>(size));
    if (span.last && !plan.zstd && combined != slot.streamAdler) return PieceOutcome::ReadSerially;
    status = consumer(context, slot.content, static_cast<std::uint32_t>(size), span.contentBegin);
    if (status != Ok) return PieceOutcome::Failed;
  }
  return PieceOutcome::Read;
}

}  // namespace

bool ZlibHeaderReadable(const std::uint8_t header[2]) {
  const unsigned method = header[0] & 0x0F;
  const unsigned windowBits = (header[0] >> 4) + 8;
  return method == Z_DEFLATED && windowBits <= 15 && (header[1] & 0x20) == 0 &&
         (std::uint32_t{header[0]} << 8 | header[1]) % 31 == 0;
}

StatusCode ReadBytesAt(win::HFILE file, std::uint64_t position, std::uint8_t* bytes, std::uint64_t count) {
  while (count > 0) {
    const auto step = static_cast<win::UINT>(count < kLargestRead ? count : kLargestRead);
    const int read = win::ReadAt(file, position, bytes, step);
    if (read == win::HFILE_ERROR) return DiskFull;
    if (read == 0) return EndOfData;
    bytes += read;
    position += static_cast<std::uint64_t>(read);
    count -= static_cast<std::uint64_t>(read);
  }
  return Ok;
}

unsigned long PieceHandOffWakes() { return handOffWakes.load(std::memory_order_relaxed); }

SlotShare ShareSlots(unsigned workers, std::uint32_t pieceCount, std::uint64_t slotBytes) {
  std::uint64_t slots = std::uint64_t{workers == 0 ? 1 : workers} * kSlotsPerWorker;
  if (slots > pieceCount) slots = pieceCount;
  if (slotBytes > 0 && slots > kPieceMemoryBudget / slotBytes) slots = kPieceMemoryBudget / slotBytes;
  if (slots == 0) slots = 1;
  SlotShare share;
  share.slots = static_cast<unsigned>(slots);
  share.workers = workers == 0 ? 1 : workers < share.slots ? workers : share.slots;
  return share;
}

PieceOutcome ReadPieces(const PiecePlan& plan, unsigned workers, PieceContentConsumer consumer, void* context,
                        StatusCode& status) {
#ifndef VARKSTONE_WHOLE_BUFFER_INFLATER
  return PieceOutcome::ReadSerially;
#endif
  std::uint64_t largestInput = 0;
  std::uint64_t largestContent = 0;
  for (std::uint32_t i = 0; i < plan.head.pieceCount; ++i) {
    const PieceInput input = InputOf(plan, i);
    const std::uint64_t inputSize = input.readEnd - input.readStart + sizeof kPieceEnding;
    if (inputSize > largestInput) largestInput = inputSize;
    if (ContentSizeOf(plan, i) > largestContent) largestContent = ContentSizeOf(plan, i);
  }
  const SlotShare share = ShareSlots(workers, plan.head.pieceCount, largestInput + largestContent + 1);
  workers = share.workers;

  Shared shared;
  shared.plan = &plan;
  shared.slotCount = share.slots;
  Worker* pool = new (std::nothrow) Worker[workers];
  PieceOutcome outcome = PieceOutcome::Failed;
  status = NoMemory;
  if (pool != nullptr && TakeSlots(shared, largestInput, largestContent) && PrepareWorkers(shared, pool, workers)) {
    // Without threads the serial reading still can be had.
    outcome = StartWorkers(pool, workers) ? ConsumeInOrder(shared, consumer, context, status) : PieceOutcome::ReadSerially;
  }
  if (pool != nullptr) StopWorkers(shared, pool, workers);
  delete[] pool;
  Release(shared);
  return outcome;
}
