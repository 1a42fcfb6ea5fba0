// The end of an entry's content.
#include "archive/content_end.h"

#include <zlib.h>

#include "archive/inflate_source.h"
#include "archive/zstd_source.h"

StatusCode ExpectContentEnd(const EntryHeader& header, ByteSource* top, std::uint8_t* buffer) {
  if (!IsCompressed(header)) return Ok;
  std::uint16_t count = kContentBlockSize;
  if (StatusCode status = top->Read(top, buffer, count)) return status;
  if (count > 0) return StatusFromInflater(Z_DATA_ERROR);
  return InflateStreamEnded(top) || ZstdStreamEnded(top) ? Ok : EndOfData;
}
