// The inflating layer.
//
// Compressed input comes from lower 32768 bytes at a time into the layer's own
// buffer; inflate writes straight into the caller's destination, so content is
// never copied between layers. inflate returns with output space left only once it
// has used all its input, so a refill never discards unread input.
#include "archive/inflate_source.h"

#include <limits>

#include "archive/memory.h"
#include "archive/records.h"

namespace {

constexpr std::uint16_t kInputBufferSize = 32768;
constexpr int kWindowBits = 15;  // the zlib format, windows of up to 32768 bytes

InflateSource theInflateSource;

// zlib's memory requests go to the same heap as the layers' own blocks.
voidpf AllocForInflater(voidpf, uInt items, uInt size) {
  const std::uint64_t bytes = std::uint64_t{items} * size;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  return AllocBlock(static_cast<std::uint32_t>(bytes));
}

void FreeForInflater(voidpf, voidpf block) { FreeBlock(block); }

// Asks lower for a fresh block of input; delivered is 0 when its data has ended.
StatusCode Refill(InflateSource& self, std::uint16_t& delivered) {
  delivered = kInputBufferSize;
  if (StatusCode status = self.lower->Read(self.lower, self.inputBuffer, delivered)) return status;
  self.stream.next_in = self.inputBuffer;
  self.stream.avail_in = delivered;
  return Ok;
}

// A sealed payload holds its stream and nothing more (the builder writes nothing after
// it): what input is left, or what lower still delivers, is refused. Reading lower to
// its end opens every chunk after the stream, so none is left unchecked either.
StatusCode ExpectNothingAfter(InflateSource& self) {
  if (self.stream.avail_in > 0) return StatusFromInflater(Z_DATA_ERROR);
  std::uint16_t delivered = 0;
  if (StatusCode status = Refill(self, delivered)) return status;
  return delivered > 0 ? StatusFromInflater(Z_DATA_ERROR) : Ok;
}

StatusCode Inflate(InflateSource& self) {
  const int result = inflate(&self.stream, Z_NO_FLUSH);
  if (result == Z_STREAM_END) {
    if (self.endsPayload) {
      if ((self.failure = ExpectNothingAfter(self)) != Ok) return self.failure;
    }
    self.streamEnded = 1;
    return Ok;
  }
  // No archive carries a preset dictionary: a header that asks for one is as damaged as
  // any other, not a result of its own.
  if (result == Z_NEED_DICT) return StatusFromInflater(Z_DATA_ERROR);
  return result == Z_OK ? Ok : StatusFromInflater(result);
}

StatusCode Fill(InflateSource& self) {
  for (;;) {
    if (self.stream.avail_in > 0) {
      if (StatusCode status = Inflate(self)) return status;
    }
    if (self.stream.avail_out == 0 || self.streamEnded) return Ok;
    std::uint16_t delivered = 0;
    if (StatusCode status = Refill(self, delivered)) return status;
    if (delivered == 0) return Ok;
  }
}

StatusCode ReadInflated(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<InflateSource*>(base);
  if (self.failure != Ok) return self.failure;
  // Nothing wanted, nothing done: inflate would call an empty output an error.
  if (count == 0 || self.streamEnded) {
    count = 0;
    return Ok;
  }
  self.stream.next_out = destination;
  self.stream.avail_out = count;
  const StatusCode status = Fill(self);
  count = static_cast<std::uint16_t>(count - self.stream.avail_out);
  return status;
}

// Tolerates an inflater whose initialisation failed: inflateEnd then refuses quietly.
StatusCode CloseInflated(ByteSource* base) {
  auto& self = *static_cast<InflateSource*>(base);
  inflateEnd(&self.stream);
  FreeBlock(self.inputBuffer);
  self.inputBuffer = nullptr;
  return self.lower->Close(self.lower);
}

}  // namespace

StatusCode CreateInflateSource(PipelineParams& params) {
  params.flags &= static_cast<std::uint16_t>(~kCompressedFlag);
  InflateSource& self = theInflateSource;
  self.lower = params.source;
  self.Read = ReadInflated;
  self.Close = CloseInflated;
  self.streamEnded = 0;
  self.endsPayload = params.streamEndsPayload;
  self.failure = Ok;
  self.stream = z_stream{};
  self.stream.zalloc = AllocForInflater;
  self.stream.zfree = FreeForInflater;

  self.inputBuffer = static_cast<std::uint8_t*>(AllocBlock(kInputBufferSize));
  if (self.inputBuffer == nullptr) return NoMemory;
  const int result = inflateInit2(&self.stream, kWindowBits);
  params.source = &self;
  return result == Z_OK ? Ok : StatusFromInflater(result);
}

bool InflateStreamEnded(const ByteSource* source) {
  // The layer is known by its read operation: only an inflating layer reads inflated.
  return source != nullptr && source->Read == ReadInflated &&
         static_cast<const InflateSource*>(source)->streamEnded != 0;
}
