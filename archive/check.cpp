// Checking an entry without extracting it.
#include "archive/check.h"

#include "archive/content_end.h"
#include "archive/memory.h"
#include "archive/pipeline.h"

namespace {

constexpr std::uint16_t kBlockSize = kContentBlockSize;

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

}  // namespace

StatusCode CheckEntry(win::HFILE file, const EntryHeader& header, const char*, void* password) {
  ByteSource* top = nullptr;
  if (StatusCode status = OpenEntryContent(file, header, static_cast<const char*>(password), top)) return status;
  return CheckContent(header, top);
}

StatusCode CheckContent(const EntryHeader& header, ByteSource* top) {
  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kBlockSize));
  StatusCode status = buffer == nullptr ? NoMemory : ReadContent(top, buffer, header.fileSize);
  if (status == Ok) status = ExpectContentEnd(header, top, buffer);
  FreeBlock(buffer);
  const StatusCode closed = top->Close(top);
  return status != Ok ? status : closed;
}
