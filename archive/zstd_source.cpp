// The zstd layer.
//
// Compressed input comes from lower 32768 bytes at a time into the layer's own buffer;
// zstd writes straight into the caller's destination. ZSTD_decompressStream returns 0
// exactly when it has finished a frame and flushed all of it, and never runs on into the
// next frame in the same call, so "a frame has just ended" is known after every call:
// the frames end where one ends with contentSize bytes made.
#include "archive/zstd_source.h"

#include <zlib.h>

#include "archive/memory.h"
#include "archive/records.h"

#ifdef VARKSTONE_ZSTD
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_createDCtx_advanced: the layers' own heap
#include <zstd.h>
#include <zstd_errors.h>

#include <limits>

namespace {

constexpr std::uint16_t kInputBufferSize = 32768;

struct ZstdSource : ByteSource {
  ZSTD_DCtx* context = nullptr;
  std::uint8_t* inputBuffer = nullptr;  // kInputBufferSize bytes of compressed input from lower
  ZSTD_inBuffer input{};                // points into inputBuffer
  std::uint64_t contentSize = 0;        // what the frames must make
  std::uint64_t produced = 0;           // made so far
  bool frameDone = false;               // the last call ended a frame (none has begun since)
  bool lowerEnded = false;              // lower delivered nothing: no more input will come
  bool ended = false;                   // the frames have ended, nothing wrong after them
  bool endsPayload = false;             // nothing may follow the frames in lower
  StatusCode failure = Ok;              // once set, every later read answers it
};

ZstdSource theZstdSource;

// zstd's memory requests go to the same heap as the layers' own blocks.
void* AllocForZstd(void*, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  return AllocBlock(static_cast<std::uint32_t>(size));
}

void FreeForZstd(void*, void* block) { FreeBlock(block); }

// zstd's error as the inflater's statuses say it: out of memory, or damaged data.
StatusCode StatusOf(std::size_t result) {
  return ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? StatusFromInflater(Z_MEM_ERROR)
                                                                   : StatusFromInflater(Z_DATA_ERROR);
}

// Asks lower for a fresh block of input; delivered is 0 when its data has ended.
StatusCode Refill(ZstdSource& self, std::uint16_t& delivered) {
  delivered = kInputBufferSize;
  if (StatusCode status = self.lower->Read(self.lower, self.inputBuffer, delivered)) return status;
  self.input = ZSTD_inBuffer{self.inputBuffer, delivered, 0};
  if (delivered == 0) self.lowerEnded = true;
  return Ok;
}

// A sealed payload holds its frames and nothing more: what input is left, or what lower
// still delivers, is refused. Reading lower to its end opens every chunk after the frames.
StatusCode ExpectNothingAfter(ZstdSource& self) {
  if (self.input.pos < self.input.size) return StatusFromInflater(Z_DATA_ERROR);
  if (self.lowerEnded) return Ok;
  std::uint16_t delivered = 0;
  if (StatusCode status = Refill(self, delivered)) return status;
  return delivered > 0 ? StatusFromInflater(Z_DATA_ERROR) : Ok;
}

// Decompresses into output until it is full, the frames end or the input does.
StatusCode Fill(ZstdSource& self, ZSTD_outBuffer& output) {
  for (;;) {
    if (self.frameDone && self.produced + output.pos == self.contentSize) {
      if (self.endsPayload && (self.failure = ExpectNothingAfter(self)) != Ok) return self.failure;
      self.ended = true;
      return Ok;
    }
    if (output.pos == output.size) return Ok;
    if (self.input.pos == self.input.size) {
      if (self.lowerEnded) return Ok;
      std::uint16_t delivered = 0;
      if (StatusCode status = Refill(self, delivered)) return status;
      if (delivered == 0) return Ok;
    }
    const std::size_t result = ZSTD_decompressStream(self.context, &output, &self.input);
    if (ZSTD_isError(result)) return StatusOf(result);
    self.frameDone = result == 0;
    // More content than the record says is damage, whatever the frames claim.
    if (self.produced + output.pos > self.contentSize) return StatusFromInflater(Z_DATA_ERROR);
  }
}

StatusCode ReadZstd(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<ZstdSource*>(base);
  if (self.failure != Ok) return self.failure;
  if (self.ended) {
    count = 0;
    return Ok;
  }
  ZSTD_outBuffer output{destination, count, 0};
  const StatusCode status = Fill(self, output);
  self.produced += output.pos;
  count = static_cast<std::uint16_t>(output.pos);
  return status;
}

StatusCode CloseZstd(ByteSource* base) {
  auto& self = *static_cast<ZstdSource*>(base);
  ZSTD_freeDCtx(self.context);
  self.context = nullptr;
  FreeBlock(self.inputBuffer);
  self.inputBuffer = nullptr;
  return self.lower->Close(self.lower);
}

}  // namespace

// Debian's libzstd also reads the frames of zstd before 1.0 (versions 0.5 to 0.7), whose
// decoders are some 90 KB of every stub. No archive holds such a frame: these refusals
// stand in for those decoders, so that one is damaged data like any other bytes that are
// no frame of ours. Defined here, in the object that the pipeline always links, they are
// there before libzstd's decompressor asks for them, and the linker takes none of the old
// decoders from the library. Each "context" is a token that is never read.
extern "C" {

namespace {
char refusedContext;
constexpr std::size_t kPrefixUnknown = static_cast<std::size_t>(-static_cast<long>(ZSTD_error_prefix_unknown));
constexpr unsigned long long kContentSizeError = 0ULL - 2;
}  // namespace

#define VARKSTONE_REFUSE_LEGACY_ZSTD(v)                                                                             \
  void* ZSTD##v##_createDCtx() { return &refusedContext; }                                                        \
  std::size_t ZSTD##v##_freeDCtx(void*) { return 0; }                                                             \
  std::size_t ZSTD##v##_decompress_usingDict(void*, void*, std::size_t, const void*, std::size_t, const void*,    \
                                             std::size_t) {                                                       \
    return kPrefixUnknown;                                                                                        \
  }                                                                                                               \
  void ZSTD##v##_findFrameSizeInfoLegacy(const void*, std::size_t, std::size_t* compressedSize,                   \
                                         unsigned long long* contentBound) {                                      \
    *compressedSize = kPrefixUnknown;                                                                             \
    *contentBound = kContentSizeError;                                                                            \
  }                                                                                                               \
  std::size_t ZSTD##v##_getFrameParams(void*, const void*, std::size_t) { return kPrefixUnknown; }                \
  void* ZBUFF##v##_createDCtx() { return &refusedContext; }                                                       \
  std::size_t ZBUFF##v##_freeDCtx(void*) { return 0; }                                                            \
  std::size_t ZBUFF##v##_decompressInitDictionary(void*, const void*, std::size_t) { return 0; }                  \
  std::size_t ZBUFF##v##_decompressContinue(void*, void*, std::size_t* made, const void*, std::size_t* used) {    \
    *made = 0;                                                                                                    \
    *used = 0;                                                                                                    \
    return kPrefixUnknown;                                                                                        \
  }

VARKSTONE_REFUSE_LEGACY_ZSTD(v05)
VARKSTONE_REFUSE_LEGACY_ZSTD(v06)
VARKSTONE_REFUSE_LEGACY_ZSTD(v07)
#undef VARKSTONE_REFUSE_LEGACY_ZSTD

}  // extern "C"

bool ZstdReadable() { return true; }

bool ZstdFrameMakesExactly(ZSTD_DCtx* context, const std::uint8_t* data, std::uint64_t size, std::uint8_t* content,
                           std::uint64_t contentSize) {
  ZSTD_frameHeader frame;
  if (ZSTD_getFrameHeader(&frame, data, size) != 0 || frame.frameType != ZSTD_frame) return false;
  if (frame.windowSize > (std::uint64_t{1} << kZstdWindowLogMax)) return false;
  if (ZSTD_findFrameCompressedSize(data, size) != size) return false;
  const std::size_t made = ZSTD_decompressDCtx(context, content, contentSize, data, size);
  return !ZSTD_isError(made) && made == contentSize;
}

bool ZstdFramesMakeExactly(ZSTD_DCtx* context, const std::uint8_t* data, std::uint64_t size, std::uint8_t* content,
                           std::uint64_t contentSize) {
  std::uint64_t made = 0;
  while (size > 0) {
    const std::size_t frameSize = ZSTD_findFrameCompressedSize(data, size);
    const unsigned long long frameContent = ZSTD_getFrameContentSize(data, size);
    if (ZSTD_isError(frameSize) || frameContent > contentSize - made) return false;  // an unknown size too
    if (!ZstdFrameMakesExactly(context, data, frameSize, content + made, frameContent)) return false;
    made += frameContent;
    data += frameSize;
    size -= frameSize;
  }
  return made == contentSize && made != 0;
}

StatusCode CreateZstdSource(PipelineParams& params) {
  params.flags &= static_cast<std::uint16_t>(~kCompressedFlag);
  ZstdSource& self = theZstdSource;
  self = ZstdSource{};
  self.lower = params.source;
  self.Read = ReadZstd;
  self.Close = CloseZstd;
  self.contentSize = params.contentSize;
  self.endsPayload = params.streamEndsPayload;

  self.inputBuffer = static_cast<std::uint8_t*>(AllocBlock(kInputBufferSize));
  if (self.inputBuffer == nullptr) return NoMemory;
  params.source = &self;
  self.context = ZSTD_createDCtx_advanced(ZSTD_customMem{AllocForZstd, FreeForZstd, nullptr});
  if (self.context == nullptr) return StatusFromInflater(Z_MEM_ERROR);
  const std::size_t set = ZSTD_DCtx_setParameter(self.context, ZSTD_d_windowLogMax, kZstdWindowLogMax);
  return ZSTD_isError(set) ? StatusOf(set) : Ok;
}

bool ZstdStreamEnded(const ByteSource* source) {
  // The layer is known by its read operation.
  return source != nullptr && source->Read == ReadZstd && static_cast<const ZstdSource*>(source)->ended;
}

#else

bool ZstdReadable() { return false; }

// Never reached: the catalogue's check refuses a zstd file in a build without zstd.
StatusCode CreateZstdSource(PipelineParams&) { return BadArchive; }

bool ZstdStreamEnded(const ByteSource*) { return false; }

#endif
