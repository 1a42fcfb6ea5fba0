// The strong layer: sealed chunks read whole, opened in place, delivered in order.
#include "archive/strong_layer.h"

#include <cstring>

#include "archive/memory.h"
#include "archive/records.h"
#include "archive/strong_ahead.h"
#include "platform/kernel/secrets.h"

namespace {

StrongLayer theStrongLayer;

// Reads size bytes from below into bytes, in reads the layers allow; a payload that ends
// first is damage.
StatusCode ReadSealed(ByteSource* lower, std::uint8_t* bytes, std::uint32_t size) {
  while (size > 0) {
    const auto piece = static_cast<std::uint16_t>(size < kMaxReadCount ? size : kMaxReadCount);
    if (StatusCode status = ReadSourceExact(lower, bytes, piece)) return status;
    bytes += piece;
    size -= piece;
  }
  return Ok;
}

// Reads and opens the next chunk into the block; its content is then waiting there.
StatusCode OpenNextChunk(StrongLayer& self) {
  const std::uint32_t sealedSize = SealedChunkSize(self.layout, self.nextChunk);
  const bool last = self.nextChunk + 1 == self.layout.chunkCount;
  if (StatusCode status = ReadSealed(self.lower, self.chunk, sealedSize)) return status;
  if (!OpenChunk(self.key, self.nextChunk, last, self.chunk, sealedSize)) return kDamagedPayload;
  ++self.nextChunk;
  self.openedOffset = 0;
  self.openedCount = sealedSize - kChunkTagSize;
  return Ok;
}

// An empty last chunk is opened as soon as everything before it is delivered, so that
// a reader of the whole content, even of none, has authenticated the whole payload: it
// would otherwise never ask for the bytes that are nothing but that chunk's tag.
StatusCode OpenEmptyLastChunk(StrongLayer& self) {
  const bool emptyLastNext = self.openedCount == 0 && self.nextChunk + 1 == self.layout.chunkCount &&
                             self.layout.lastSealedSize == kChunkTagSize;
  return emptyLastNext ? OpenNextChunk(self) : Ok;
}

// Delivers opened content, opening chunks as it runs out, until count bytes or the
// last chunk's end.
StatusCode ReadOpened(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<StrongLayer*>(base);
  if (self.failure != Ok) return self.failure;
  std::uint16_t delivered = 0;
  while (delivered < count) {
    if (self.openedCount == 0) {
      if (self.nextChunk == self.layout.chunkCount) break;
      if ((self.failure = OpenNextChunk(self)) != Ok) return self.failure;
      continue;
    }
    const std::uint32_t wanted = count - delivered;
    const std::uint32_t taken = self.openedCount < wanted ? self.openedCount : wanted;
    std::memcpy(destination + delivered, self.chunk + self.openedOffset, taken);
    delivered = static_cast<std::uint16_t>(delivered + taken);
    self.openedOffset += taken;
    self.openedCount -= taken;
  }
  if ((self.failure = OpenEmptyLastChunk(self)) != Ok) return self.failure;
  count = delivered;
  return Ok;
}

// The key and whatever content the block still holds are wiped before it is freed.
StatusCode CloseStrongLayer(ByteSource* base) {
  auto& self = *static_cast<StrongLayer*>(base);
  win::WipeSecret(self.key);
  if (self.chunk != nullptr) {
    win::WipeSecret(self.chunk, kSealedChunkSize);
    FreeBlock(self.chunk);
    self.chunk = nullptr;
  }
  return self.lower->Close(self.lower);
}

}  // namespace

StatusCode OpenStrongLayer(PipelineParams& params) {
  ChunkLayout layout;
  if (!LayoutOfSealedStream(params.payloadSize, layout)) return kDamagedPayload;
  if (OpenStrongAhead(params, params.payloadKey, layout)) {
    params.payloadKey = nullptr;
    params.flags &= static_cast<std::uint16_t>(~kCipherKindMask);
    params.streamEndsPayload = true;
    return Ok;
  }
  auto* chunk = static_cast<std::uint8_t*>(AllocBlock(kSealedChunkSize));
  if (chunk == nullptr) return NoMemory;

  StrongLayer& self = theStrongLayer;
  self.lower = params.source;
  self.Read = ReadOpened;
  self.Close = CloseStrongLayer;
  std::memcpy(self.key, params.payloadKey, kArchiveKeySize);
  self.layout = layout;
  self.nextChunk = 0;
  self.chunk = chunk;
  self.openedCount = 0;
  self.openedOffset = 0;
  self.failure = Ok;
  if (StatusCode status = OpenEmptyLastChunk(self)) {
    win::WipeSecret(self.key);
    FreeBlock(chunk);
    self.chunk = nullptr;
    return status;
  }

  params.payloadKey = nullptr;
  params.flags &= static_cast<std::uint16_t>(~kCipherKindMask);
  params.streamEndsPayload = true;
  params.source = &self;
  return Ok;
}
