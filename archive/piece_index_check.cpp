// The piece index against its stream.
#include "archive/piece_index_check.h"

#include <zlib.h>

namespace {

constexpr std::size_t kOutputChunk = 16384;
// inflate's data_type: the unused bits of the last byte (0-7), 64 in the final block, 128
// when it waits for a block header.
constexpr int kBoundaryBits = 128 | 64 | 7;
constexpr int kAtBlockBoundary = 128;

// Feeds input to a raw inflater until it is used up or the stream ends, counting the
// output and taking its Adler-32; Z_STREAM_END, Z_OK when it wants more, or an error.
// With Z_BLOCK inflate stops at each block boundary, so that when the input runs out
// just after one, data_type says so.
int InflateInto(z_stream& stream, const std::uint8_t* input, std::size_t size, int flush, std::uint64_t& produced,
                std::uint32_t& adler) {
  std::uint8_t output[kOutputChunk];
  stream.next_in = const_cast<std::uint8_t*>(input);
  stream.avail_in = static_cast<uInt>(size);
  int result = Z_OK;
  do {
    stream.next_out = output;
    stream.avail_out = sizeof output;
    result = inflate(&stream, flush);
    const std::size_t made = sizeof output - stream.avail_out;
    produced += made;
    adler = static_cast<std::uint32_t>(adler32(adler, output, static_cast<uInt>(made)));
    if (result == Z_BUF_ERROR && stream.avail_in == 0) return Z_OK;
  } while (result == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
  return result;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

bool PieceInflatesAlone(const std::uint8_t* data, std::size_t size, const PieceSpan& span) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  std::uint64_t produced = 0;
  std::uint32_t adler = static_cast<std::uint32_t>(adler32(0, nullptr, 0));
  int result = InflateInto(stream, data, size, span.last ? Z_NO_FLUSH : Z_BLOCK, produced, adler);
  // A middle piece ends with a full flush: on a block boundary, byte-aligned, the stream
  // still open; a final block there would end the serial reading early.
  if (!span.last) {
    const bool flushed = result == Z_OK && (stream.data_type & kBoundaryBits) == kAtBlockBoundary;
    result = flushed ? InflateInto(stream, kPieceEnding, sizeof kPieceEnding, Z_NO_FLUSH, produced, adler)
                     : Z_DATA_ERROR;
  }
  const bool ended = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return ended && produced == span.contentEnd - span.contentBegin && adler == span.adler32;
}

std::uint32_t CombinedAdler(const std::uint8_t* body, const PieceIndexHead& head) {
  uLong adler = adler32(0, nullptr, 0);
  for (std::uint32_t i = 0; i < head.pieceCount; ++i) {
    const PieceSpan span = PieceSpanOf(body, head, i);
    adler = adler32_combine(adler, span.adler32, static_cast<z_off_t>(span.contentEnd - span.contentBegin));
  }
  return static_cast<std::uint32_t>(adler);
}

IndexVerdict CheckPieceIndex(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize,
                             const std::uint8_t* stream, std::size_t streamSize) {
  if (!PieceIndexIsSound(body, bodySize, encrypted, fileSize)) return IndexVerdict::Unsound;
  const PieceIndexHead head = DecodePieceIndexHead(body);
  if (head.streamSize != streamSize) return IndexVerdict::Disagrees;
  for (std::uint32_t i = 0; i < head.pieceCount; ++i) {
    const PieceSpan span = PieceSpanOf(body, head, i);
    const auto size = static_cast<std::size_t>(span.streamEnd - span.streamBegin);
    if (!PieceInflatesAlone(stream + span.streamBegin, size, span)) return IndexVerdict::Disagrees;
  }
  const bool adlerAgrees = BigEndian32(stream + streamSize - kZlibTrailerSize) == CombinedAdler(body, head);
  return adlerAgrees ? IndexVerdict::Agrees : IndexVerdict::Disagrees;
}
