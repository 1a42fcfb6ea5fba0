// Checking an entry without extracting it.
#include "archive/check.h"

#include "archive/content_end.h"
#include "archive/memory.h"
#include "archive/pipeline.h"

namespace {

constexpr std::uint16_t kBlockSize = kContentBlockSize;

// Reads exactly size bytes of content, counting what is delivered.
StatusCode ReadContent(ByteSource* top, std::uint8_t* buffer, std::uint64_t size) {
  while (size > 0) {
    std::uint16_t count = size < kBlockSize ? static_cast<std::uint16_t>(size) : kBlockSize;
    if (StatusCode status = top->Read(top, buffer, count)) return status;
    if (count == 0) return EndOfData;
    size -= count;
  }
  return Ok;
}

// The pieces' content is only checked, never kept.
StatusCode IgnorePiece(void*, const std::uint8_t*, std::uint32_t, std::uint64_t) { return Ok; }

// Reads the whole content serially and then the stream's end.
StatusCode CheckSerially(const EntryHeader& header, ByteSource* top) {
  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kBlockSize));
  StatusCode status = buffer == nullptr ? NoMemory : ReadContent(top, buffer, header.fileSize);
  if (status == Ok) status = ExpectContentEnd(header, top, buffer);
  FreeBlock(buffer);
  return status;
}

}  // namespace

StatusCode CheckEntry(win::HFILE file, const EntryHeader& header, const char*, void* password) {
  const EntrySource entry = EntrySourceAt(file);
  ByteSource* top = nullptr;
  if (StatusCode status = OpenEntryContent(file, header, static_cast<const char*>(password), top)) return status;
  return CheckContent(header, entry, top);
}

StatusCode CheckContent(const EntryHeader& header, const EntrySource& entry, ByteSource* top) {
  // In pieces when the index allows; otherwise, or once they disagree, the stream decides.
  StatusCode status = Ok;
  const PieceOutcome outcome = ReadEntryInPieces(entry, header, IgnorePiece, nullptr, status);
  if (outcome == PieceOutcome::ReadSerially) status = CheckSerially(header, top);
  const StatusCode closed = top->Close(top);
  return status != Ok ? status : closed;
}
