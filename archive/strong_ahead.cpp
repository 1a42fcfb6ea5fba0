// Opening a strong payload ahead, on several cores.
//
// Two runs take turns, as the decrypting layer's do when it runs ahead: the layer above
// is served from the current run while the workers open the other. Only the main thread
// reads from below, so the platform is never called from a worker; a worker claims the
// next chunk of the pending run under the lock, opens it in place without it, and counts
// it done under it again.
#include "archive/strong_ahead.h"

#include <cstring>

#include "archive/memory.h"
#include "archive/strong_layer.h"
#include "platform/kernel/secrets.h"

namespace {

constexpr std::uint32_t kRunBytes = (kChunksPerRun + 1) * kSealedChunkSize;

// Never destroyed: the program may end while a worker waits on its lock and signal.
StrongAheadLayer& TheAheadLayer() {
  static auto* layer = new StrongAheadLayer;
  return *layer;
}

void RunOpener(void* context) {
  auto& self = *static_cast<StrongAheadLayer*>(context);
  for (;;) {
    ChunkRun* run = nullptr;
    std::uint32_t index = 0;
    {
      win::HeldLock held(self.lock);
      while (!self.stopping && (self.pending == nullptr || self.pending->claimed == self.pending->count)) {
        self.changed.Wait(held);
      }
      if (self.stopping) return;
      run = self.pending;
      index = run->claimed++;
    }
    const std::uint64_t number = run->firstChunk + index;
    const std::uint32_t size = SealedChunkSize(self.layout, number);
    const bool opened = OpenChunk(self.key, number, number + 1 == self.layout.chunkCount,
                                  run->bytes + std::size_t{index} * kSealedChunkSize, size);
    win::HeldLock held(self.lock);
    if (!opened && index < run->firstFailed) run->firstFailed = index;
    if (++run->opened == run->count) {
      self.pending = nullptr;
      self.changed.WakeAll();
    }
  }
}

// Reads whole sealed chunks into run from below, the next ones in order, and hands it to
// the workers. A run takes the empty last chunk along with the chunk before it.
void ReadRun(StrongAheadLayer& self, ChunkRun& run) {
  run.firstChunk = self.nextToRead;
  run.count = 0;
  run.readStatus = Ok;
  run.servedChunk = run.servedOffset = 0;
  const std::uint64_t left = self.layout.chunkCount - self.nextToRead;
  const bool lastIsEmpty = self.layout.lastSealedSize == kChunkTagSize;
  const auto wanted = static_cast<std::uint32_t>(
      left <= kChunksPerRun || (left == kChunksPerRun + 1 && lastIsEmpty) ? left : kChunksPerRun);
  for (; run.count < wanted; ++run.count) {
    std::uint8_t* at = run.bytes + std::size_t{run.count} * kSealedChunkSize;
    std::uint32_t size = SealedChunkSize(self.layout, self.nextToRead);
    while (size > 0 && run.readStatus == Ok) {
      const auto piece = static_cast<std::uint16_t>(size < kMaxReadCount ? size : kMaxReadCount);
      run.readStatus = ReadSourceExact(self.lower, at, piece);
      at += piece;
      size -= piece;
    }
    if (run.readStatus != Ok) break;
    ++self.nextToRead;
  }
  win::HeldLock held(self.lock);
  run.claimed = run.opened = 0;
  run.firstFailed = UINT32_MAX;
  self.pending = run.count > 0 ? &run : nullptr;
  self.changed.WakeAll();
}

void AwaitOpened(StrongAheadLayer& self, ChunkRun& run) {
  win::HeldLock held(self.lock);
  while (run.opened != run.count) self.changed.Wait(held);
}

// Whether chunks remain to be read after the run: it was read whole, and more follow.
bool MoreAfter(const StrongAheadLayer& self, const ChunkRun& run) {
  return run.readStatus == Ok && self.nextToRead < self.layout.chunkCount;
}

// Makes the run ahead current, once opened, and reads the next one into the run used up.
void TurnOver(StrongAheadLayer& self) {
  self.current = 1 - self.current;
  ChunkRun& now = self.runs[self.current];
  AwaitOpened(self, now);
  if (MoreAfter(self, now)) ReadRun(self, self.runs[1 - self.current]);
}

void Start(StrongAheadLayer& self) {
  self.started = true;
  self.current = 1;
  ReadRun(self, self.runs[0]);
  TurnOver(self);
}

// The content of the run's chunks, up to the first that failed, delivered in order; then
// that chunk's failure, or the failure below, or the next run.
StatusCode ReadAheadOpened(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<StrongAheadLayer*>(base);
  if (self.failure != Ok) return self.failure;
  if (!self.started) Start(self);
  std::uint16_t delivered = 0;
  while (delivered < count) {
    ChunkRun& run = self.runs[self.current];
    if (run.servedChunk == run.firstFailed) return self.failure = kDamagedPayload;
    if (run.servedChunk < run.count) {
      const std::uint64_t number = run.firstChunk + run.servedChunk;
      const std::uint32_t content = SealedChunkSize(self.layout, number) - kChunkTagSize;
      const std::uint32_t available = content - run.servedOffset;
      const std::uint32_t wanted = count - delivered;
      const std::uint32_t taken = available < wanted ? available : wanted;
      std::memcpy(destination + delivered, run.bytes + std::size_t{run.servedChunk} * kSealedChunkSize + run.servedOffset,
                  taken);
      delivered = static_cast<std::uint16_t>(delivered + taken);
      run.servedOffset += taken;
      if (run.servedOffset == content) {
        ++run.servedChunk;
        run.servedOffset = 0;
      }
      continue;
    }
    if (run.readStatus != Ok) return self.failure = run.readStatus;
    if (run.firstChunk + run.count == self.layout.chunkCount) break;
    TurnOver(self);
  }
  // The empty last chunk, opened with the chunk before it, answers as soon as that one's
  // content is all delivered.
  const ChunkRun& run = self.runs[self.current];
  if (run.servedChunk == run.firstFailed) return self.failure = kDamagedPayload;
  count = delivered;
  return Ok;
}

void ReleaseRuns(StrongAheadLayer& self) {
  for (ChunkRun& run : self.runs) {
    if (run.bytes != nullptr) win::WipeSecret(run.bytes, kRunBytes);
    FreeBlock(run.bytes);
    run = ChunkRun{};
  }
  win::WipeSecret(self.key);
}

void StopOpeners(StrongAheadLayer& self) {
  {
    win::HeldLock held(self.lock);
    self.stopping = true;
    self.changed.WakeAll();
  }
  for (std::uint32_t i = 0; i < self.openers; ++i) self.workers[i].Join();
  self.openers = 0;
}

StatusCode CloseAhead(ByteSource* base) {
  auto& self = *static_cast<StrongAheadLayer*>(base);
  StopOpeners(self);
  ReleaseRuns(self);
  return self.lower->Close(self.lower);
}

}  // namespace

bool OpenStrongAhead(PipelineParams& params, const std::uint8_t key[kArchiveKeySize], const ChunkLayout& layout) {
  // A payload of a run or two has nothing to overlap; most files of a tree are such, and
  // asking the system for its processors each time would cost a call per file.
  if (layout.chunkCount <= kChunksPerRun + 1) return false;
  const win::UINT threads = win::WorkerThreadCount();
  if (threads < 2) return false;
  StrongAheadLayer& self = TheAheadLayer();
  for (ChunkRun& run : self.runs) run.bytes = static_cast<std::uint8_t*>(AllocBlock(kRunBytes));
  if (self.runs[0].bytes == nullptr || self.runs[1].bytes == nullptr) {
    ReleaseRuns(self);
    return false;
  }
  std::memcpy(self.key, key, kArchiveKeySize);
  self.layout = layout;
  self.nextToRead = 0;
  self.current = 0;
  self.started = false;
  self.failure = Ok;
  self.pending = nullptr;
  self.stopping = false;
  self.openers = 0;
  const std::uint32_t wanted = threads < kMostOpeners ? threads : kMostOpeners;
  while (self.openers < wanted && self.workers[self.openers].Start(RunOpener, &self)) ++self.openers;
  if (self.openers == 0) {
    ReleaseRuns(self);
    return false;
  }
  self.lower = params.source;
  self.Read = ReadAheadOpened;
  self.Close = CloseAhead;
  params.source = &self;
  return true;
}
