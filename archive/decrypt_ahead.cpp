// Decryption running ahead of inflation.
//
// Two runs take turns: the layer above is served from the current one while the worker
// decrypts the other. Once the current run is used up, the other becomes current and the
// one left is filled from below with the run after it. Each run carries its chaining
// value, the last ciphertext block before it, which is kept as the run before it is read
// and before it is decrypted in place. Only the main thread reads from below, so the
// platform is never called from the worker.
#include "archive/decrypt_ahead.h"

#include <cstring>

#include "archive/memory.h"
#include "cipher/des.h"
#include "platform/kernel/secrets.h"

namespace {

constexpr std::uint32_t kBlockSize = 8;

// Never destroyed: the program may end (exit from a dialog's pump) while its worker
// waits on the layer's lock and signal, which must outlive it.
DecryptAheadLayer& TheAheadLayer() {
  static auto* layer = new DecryptAheadLayer;
  return *layer;
}

void RunDecrypter(void* context) {
  auto& self = *static_cast<DecryptAheadLayer*>(context);
  for (;;) {
    AheadRun* run = nullptr;
    {
      win::HeldLock held(self.lock);
      while (!self.stopping && self.pending == nullptr) self.changed.Wait(held);
      if (self.stopping) return;
      run = self.pending;
    }
    CbcDecryptBlocksUnder(self.key, run->bytes, run->size / kBlockSize, run->chain);
    win::HeldLock held(self.lock);
    run->decrypted = true;
    self.pending = nullptr;
    self.changed.WakeAll();
  }
}

// Whether the data below goes on after run: it was read whole and nothing failed.
bool GoesOn(const AheadRun& run) { return !run.ended && run.status == Ok; }

// Reads the next run from below into run and hands it to the worker.
void ReadAhead(DecryptAheadLayer& self, AheadRun& run) {
  run.size = 0;
  run.served = 0;
  run.status = Ok;
  run.ended = false;
  std::memcpy(run.chain, self.nextChain, kBlockSize);
  while (run.size < kDecryptAheadRun && GoesOn(run)) {
    const std::uint32_t left = kDecryptAheadRun - run.size;
    std::uint16_t count = left < kMaxReadCount ? static_cast<std::uint16_t>(left) : kMaxReadCount;
    const std::uint16_t asked = count;
    run.status = self.lower->Read(self.lower, run.bytes + run.size, count);
    if (run.status != Ok) break;
    run.size += count;
    run.ended = count < asked;
  }
  const std::uint32_t whole = run.size / kBlockSize * kBlockSize;
  if (whole > 0) std::memcpy(self.nextChain, run.bytes + whole - kBlockSize, kBlockSize);
  win::HeldLock held(self.lock);
  run.decrypted = false;
  self.pending = &run;
  self.changed.WakeAll();
}

void AwaitDecrypted(DecryptAheadLayer& self, AheadRun& run) {
  win::HeldLock held(self.lock);
  while (!run.decrypted) self.changed.Wait(held);
}

// Makes the run ahead current and, when the data goes on after it, reads the next one
// into the run just used up.
void TurnOver(DecryptAheadLayer& self) {
  self.current = 1 - self.current;
  AheadRun& now = self.runs[self.current];
  AwaitDecrypted(self, now);
  if (GoesOn(now)) ReadAhead(self, self.runs[1 - self.current]);
}

void Start(DecryptAheadLayer& self) {
  self.started = true;
  self.current = 1;
  ReadAhead(self, self.runs[0]);
  TurnOver(self);
}

// As the decrypting layer answers: count bytes, fewer only where the payload ends on a
// whole block; 38 for a read that reaches a cut block, the status below for one that
// reaches where the layer below failed.
StatusCode ReadAheadDecrypted(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<DecryptAheadLayer*>(base);
  if (!self.started) Start(self);
  std::uint16_t delivered = 0;
  while (delivered < count) {
    AheadRun& run = self.runs[self.current];
    const std::uint32_t available = run.size / kBlockSize * kBlockSize - run.served;
    if (available > 0) {
      const std::uint32_t wanted = count - delivered;
      const std::uint32_t taken = available < wanted ? available : wanted;
      CopyBytes(destination + delivered, run.bytes + run.served, static_cast<std::uint16_t>(taken));
      run.served += taken;
      delivered = static_cast<std::uint16_t>(delivered + taken);
      continue;
    }
    if (run.status != Ok) return run.status;
    if (run.ended) {
      if (run.size % kBlockSize != 0) return EndOfData;
      break;
    }
    TurnOver(self);
  }
  count = delivered;
  return Ok;
}

void ReleaseRuns(DecryptAheadLayer& self) {
  for (AheadRun& run : self.runs) {
    if (run.bytes != nullptr) win::WipeSecret(run.bytes, kDecryptAheadRun);
    FreeBlock(run.bytes);
    run = AheadRun{};
  }
  win::WipeSecret(&self.key, sizeof self.key);
}

StatusCode CloseAhead(ByteSource* base) {
  auto& self = *static_cast<DecryptAheadLayer*>(base);
  {
    win::HeldLock held(self.lock);
    self.stopping = true;
    self.changed.WakeAll();
  }
  self.worker.Join();
  ReleaseRuns(self);
  return self.lower->Close(self.lower);
}

}  // namespace

StatusCode DecryptAheadUnder(ByteSource* blockBuffer) {
  const KeySlots* slots = CurrentKeySlots();
  if (win::WorkerThreadCount() < 2 || slots == nullptr || blockBuffer == nullptr || blockBuffer->lower == nullptr) {
    return Ok;
  }
  DecryptAheadLayer& self = TheAheadLayer();
  self.started = false;
  self.stopping = false;
  self.pending = nullptr;
  std::memcpy(self.nextChain, CurrentChainingValue(), kBlockSize);
  PrepareBulkKey(slots->slot[0], self.key);
  for (AheadRun& run : self.runs) run.bytes = static_cast<std::uint8_t*>(AllocBlock(kDecryptAheadRun));
  const bool held = self.runs[0].bytes != nullptr && self.runs[1].bytes != nullptr;
  // Without a thread the decrypting layer goes on alone; without memory, as anywhere, 8.
  if (!held || !self.worker.Start(RunDecrypter, &self)) {
    ReleaseRuns(self);
    return held ? Ok : NoMemory;
  }
  // The decrypting layer it replaces holds nothing: the block buffer now reads past it.
  self.lower = blockBuffer->lower->lower;
  self.Read = ReadAheadDecrypted;
  self.Close = CloseAhead;
  blockBuffer->lower = &self;
  return Ok;
}
