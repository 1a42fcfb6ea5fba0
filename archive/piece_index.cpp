// The piece index, field by field.
#include "archive/piece_index.h"

#include <zlib.h>

#include <cstring>

#include "archive/fields.h"

namespace {

// Turns block footers, index heads and piece entries into little-endian bytes and back, and judges
// whether a stored index can be believed. Writing goes from a head and its entries through
// EncodePieceIndex, which seals the body with an Adler-32. Reading starts with the footer, then
// checks the body as a whole; the piece decoders do no bounds checks, so PieceIndexIsSound has to
// pass before their results are relied on. Nothing is kept between calls: each one works on the
// bytes it is given.
std::uint32_t Load32(const std::uint8_t* bytes) { return LittleEndianReader(bytes).U32(); }

std::uint32_t BodyAdler(const std::uint8_t* body, std::size_t size) {
  return static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), body, static_cast<uInt>(size)));
}

const std::uint8_t* EntryAt(const std::uint8_t* body, std::uint32_t i) {
  return body + kPieceIndexHeadSize + kPieceEntrySize * i;
}

// Offsets that start where the stream's and the content's first bytes are and rise
// strictly, each piece's content and deflate data at least a byte long.
bool OffsetsRise(const std::uint8_t* body, const PieceIndexHead& head) {
  const bool zstd = head.version == kZstdPieceIndexVersion;
  const std::uint64_t first = zstd ? 0 : kZlibHeaderSize;
  if (head.streamSize < first + (zstd ? 0 : kZlibTrailerSize)) return false;
  for (std::uint32_t i = 0; i < head.pieceCount; ++i) {
    const PieceSpan span = PieceSpanOf(body, head, i);
    if (i == 0 && (span.streamBegin != first || span.contentBegin != 0)) return false;
    if (span.streamBegin >= span.streamEnd || span.contentBegin >= span.contentEnd) return false;
  }
  return true;
}

}  // namespace

BlockFooter DecodeBlockFooter(const std::uint8_t bytes[kBlockFooterSize]) {
  LittleEndianReader in(bytes);
  BlockFooter footer;
  footer.magic = in.U32();
  footer.bodySize = in.U32();
  footer.flags = in.U32();
  footer.reserved = in.U32();
  return footer;
}

void EncodeBlockFooter(const BlockFooter& footer, std::uint8_t bytes[kBlockFooterSize]) {
  LittleEndianWriter out(bytes);
  out.U32(footer.magic);
  out.U32(footer.bodySize);
  out.U32(footer.flags);
  out.U32(footer.reserved);
}

// FooterFitsGap compares bodySize with the gap in the file, so it has to be the stored size,
// padding included.
BlockFooter MakePieceIndexFooter(std::uint32_t bodySize, bool encrypted) {
  return BlockFooter{kPieceIndexFooterMagic, bodySize, encrypted ? kBlockEncryptedFlag : 0, 0};
}

bool FooterFitsGap(const BlockFooter& footer, std::uint64_t gapSize, bool entryEncrypted) {
  const bool encrypted = (footer.flags & kBlockEncryptedFlag) != 0;
  // The sum is made in 64 bits, so a bodySize near the 32-bit limit cannot wrap into a match. Two
  // encrypted pieces take 76 bytes, stored as 80, and so need a gap of 96.
  return footer.magic == kPieceIndexFooterMagic && gapSize == std::uint64_t{footer.bodySize} + kBlockFooterSize &&
         encrypted == entryEncrypted && (!encrypted || footer.bodySize % 8 == 0);
}

PieceIndexHead MakePieceIndexHead(std::uint32_t pieceCount, std::uint64_t contentSize, std::uint64_t streamSize) {
  PieceIndexHead head;
  head.magic = kPieceIndexMagic;
  head.version = kPieceIndexVersion;
  head.pieceCount = pieceCount;
  head.contentSize = contentSize;
  head.streamSize = streamSize;
  return head;
}

void EncodePieceIndex(const PieceIndexHead& head, const PieceEntry* pieces, std::uint8_t* body, bool encrypted) {
  // Clears the padding too, which no later write touches.
  std::memset(body, 0, PieceIndexStoredSize(head.pieceCount, encrypted));
  LittleEndianWriter out(body);
  out.U32(head.magic);
  out.U16(head.version);
  out.U16(head.reserved6);
  out.U32(head.pieceCount);
  out.U32(head.reserved12);
  out.U64(head.contentSize);
  out.U64(head.streamSize);
  for (std::uint32_t i = 0; i < head.pieceCount; ++i) {
    LittleEndianWriter entry(body + kPieceIndexHeadSize + kPieceEntrySize * i);
    entry.U64(pieces[i].streamOffset);
    entry.U64(pieces[i].contentOffset);
    entry.U32(pieces[i].adler32);
  }
  // The check value covers all that precedes it but not itself or the padding: with two pieces it
  // covers 72 bytes and sits at 72 to 75.
  const std::size_t checked = PieceIndexBodySize(head.pieceCount) - kPieceIndexCheckSize;
  LittleEndianWriter(body + checked).U32(BodyAdler(body, checked));
}

PieceIndexHead DecodePieceIndexHead(const std::uint8_t* body) {
  LittleEndianReader in(body);
  PieceIndexHead head;
  head.magic = in.U32();
  head.version = in.U16();
  head.reserved6 = in.U16();
  head.pieceCount = in.U32();
  head.reserved12 = in.U32();
  head.contentSize = in.U64();
  head.streamSize = in.U64();
  return head;
}

PieceEntry DecodePieceEntry(const std::uint8_t* body, std::uint32_t i) {
  LittleEndianReader in(EntryAt(body, i));
  PieceEntry piece;
  piece.streamOffset = in.U64();
  piece.contentOffset = in.U64();
  piece.adler32 = in.U32();
  return piece;
}

PieceSpan PieceSpanOf(const std::uint8_t* body, const PieceIndexHead& head, std::uint32_t i) {
  const PieceEntry piece = DecodePieceEntry(body, i);
  PieceSpan span;
  span.streamBegin = piece.streamOffset;
  span.contentBegin = piece.contentOffset;
  span.adler32 = piece.adler32;
  span.last = i + 1 == head.pieceCount;
  if (span.last) {
    span.streamEnd = head.streamSize - (head.version == kZstdPieceIndexVersion ? 0 : kZlibTrailerSize);
    span.contentEnd = head.contentSize;
  } else {
    const PieceEntry next = DecodePieceEntry(body, i + 1);
    span.streamEnd = next.streamOffset;
    span.contentEnd = next.contentOffset;
  }
  return span;
}

bool PieceIndexIsSound(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize) {
  return PieceIndexIsSoundFor(body, bodySize, encrypted, fileSize, false);
}

bool PieceIndexIsSoundFor(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize,
                          bool zstd) {
  if (bodySize < PieceIndexBodySize(1)) return false;
  const PieceIndexHead head = DecodePieceIndexHead(body);
  const std::uint16_t version = zstd ? kZstdPieceIndexVersion : kPieceIndexVersion;
  if (head.magic != kPieceIndexMagic || head.version != version || head.pieceCount == 0) return false;
  // The count is checked against the size before any piece is looked at, in 64 bits.
  if (std::uint64_t{head.pieceCount} > (bodySize - PieceIndexBodySize(0)) / kPieceEntrySize) return false;
  if (bodySize != PieceIndexStoredSize(head.pieceCount, encrypted)) return false;
  const std::size_t checked = PieceIndexBodySize(head.pieceCount) - kPieceIndexCheckSize;
  if (Load32(body + checked) != BodyAdler(body, checked)) return false;
  return head.contentSize == fileSize && OffsetsRise(body, head);
}
