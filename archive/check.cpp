// Checking an entry without extracting it.
#include "archive/check.h"

#include <zlib.h>

#include "archive/memory.h"
#include "archive/pipeline.h"
#include "archive/inflate_source.h"

namespace {

constexpr std::uint16_t kBlockSize = 32768;

// Reads exactly size bytes of content, counting what is delivered.
StatusCode ReadContent(ByteSource* top, std::uint8_t* buffer, std::uint32_t size) {
  while (size > 0) {
    std::uint16_t count = size < kBlockSize ? static_cast<std::uint16_t>(size) : kBlockSize;
    if (StatusCode status = top->Read(top, buffer, count)) return status;
    if (count == 0) return EndOfData;
    size -= count;
  }
  return Ok;
}

// After the content, the stream must end right there; inflate verifies the check
// value only on the call that reports the end, so one more read is needed.
StatusCode ExpectStreamEnd(ByteSource* top, std::uint8_t* buffer) {
  std::uint16_t count = kBlockSize;
  if (StatusCode status = top->Read(top, buffer, count)) return status;
  if (count > 0) return StatusFromInflater(Z_DATA_ERROR);
  return InflateStreamEnded() ? Ok : EndOfData;
}

}  // namespace

StatusCode CheckEntry(win::HFILE file, const EntryHeader& header, const char*, void* password) {
  PipelineParams params;
  params.file = file;
  params.flags = header.entryFlags;
  params.password = static_cast<const char*>(password);
  params.keyBits = header.keyBits;
  ByteSource* top = nullptr;
  if (StatusCode status = BuildPipeline(params, top)) return status;

  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kBlockSize));
  StatusCode status = buffer == nullptr ? NoMemory : ReadContent(top, buffer, header.fileSize);
  if (status == Ok && IsCompressed(header)) status = ExpectStreamEnd(top, buffer);
  FreeBlock(buffer);
  const StatusCode closed = top->Close(top);
  return status != Ok ? status : closed;
}
