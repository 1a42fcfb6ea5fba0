// The piece index, field by field.
#include "archive/piece_index.h"

#include <zlib.h>

#include <cstring>

namespace {

// Little-endian fields at fixed offsets.
std::uint64_t Load(const std::uint8_t* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void Store(std::uint64_t value, std::uint8_t* bytes, int size) {
  for (int i = 0; i < size; ++i, value >>= 8) bytes[i] = static_cast<std::uint8_t>(value);
}

std::uint32_t Load32(const std::uint8_t* bytes) { return static_cast<std::uint32_t>(Load(bytes, 4)); }

std::uint32_t BodyAdler(const std::uint8_t* body, std::size_t size) {
  return static_cast<std::uint32_t>(adler32(adler32(0, nullptr, 0), body, static_cast<uInt>(size)));
}

const std::uint8_t* EntryAt(const std::uint8_t* body, std::uint32_t i) {
  return body + kPieceIndexHeadSize + kPieceEntrySize * i;
}

// Offsets that start where the stream's and the content's first bytes are and rise
// strictly, each piece's content and deflate data at least a byte long.
bool OffsetsRise(const std::uint8_t* body, const PieceIndexHead& head) {
  if (head.streamSize < kZlibHeaderSize + kZlibTrailerSize) return false;
  for (std::uint32_t i = 0; i < head.pieceCount; ++i) {
    const PieceSpan span = PieceSpanOf(body, head, i);
    if (i == 0 && (span.streamBegin != kZlibHeaderSize || span.contentBegin != 0)) return false;
    if (span.streamBegin >= span.streamEnd || span.contentBegin >= span.contentEnd) return false;
  }
  return true;
}

}  // namespace

BlockFooter DecodeBlockFooter(const std::uint8_t bytes[kBlockFooterSize]) {
  return BlockFooter{Load32(bytes), Load32(bytes + 4), Load32(bytes + 8), Load32(bytes + 12)};
}

void EncodeBlockFooter(const BlockFooter& footer, std::uint8_t bytes[kBlockFooterSize]) {
  Store(footer.magic, bytes, 4);
  Store(footer.bodySize, bytes + 4, 4);
  Store(footer.flags, bytes + 8, 4);
  Store(footer.reserved, bytes + 12, 4);
}

BlockFooter MakePieceIndexFooter(std::uint32_t bodySize, bool encrypted) {
  return BlockFooter{kPieceIndexFooterMagic, bodySize, encrypted ? kBlockEncryptedFlag : 0, 0};
}

bool FooterFitsGap(const BlockFooter& footer, std::uint64_t gapSize, bool entryEncrypted) {
  const bool encrypted = (footer.flags & kBlockEncryptedFlag) != 0;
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
  std::memset(body, 0, PieceIndexStoredSize(head.pieceCount, encrypted));
  Store(head.magic, body, 4);
  Store(head.version, body + 4, 2);
  Store(head.reserved6, body + 6, 2);
  Store(head.pieceCount, body + 8, 4);
  Store(head.reserved12, body + 12, 4);
  Store(head.contentSize, body + 16, 8);
  Store(head.streamSize, body + 24, 8);
  for (std::uint32_t i = 0; i < head.pieceCount; ++i) {
    std::uint8_t* entry = body + kPieceIndexHeadSize + kPieceEntrySize * i;
    Store(pieces[i].streamOffset, entry, 8);
    Store(pieces[i].contentOffset, entry + 8, 8);
    Store(pieces[i].adler32, entry + 16, 4);
  }
  const std::size_t checked = PieceIndexBodySize(head.pieceCount) - kPieceIndexCheckSize;
  Store(BodyAdler(body, checked), body + checked, 4);
}

PieceIndexHead DecodePieceIndexHead(const std::uint8_t* body) {
  PieceIndexHead head;
  head.magic = Load32(body);
  head.version = static_cast<std::uint16_t>(Load(body + 4, 2));
  head.reserved6 = static_cast<std::uint16_t>(Load(body + 6, 2));
  head.pieceCount = Load32(body + 8);
  head.reserved12 = Load32(body + 12);
  head.contentSize = Load(body + 16, 8);
  head.streamSize = Load(body + 24, 8);
  return head;
}

PieceEntry DecodePieceEntry(const std::uint8_t* body, std::uint32_t i) {
  const std::uint8_t* entry = EntryAt(body, i);
  return PieceEntry{Load(entry, 8), Load(entry + 8, 8), Load32(entry + 16)};
}

PieceSpan PieceSpanOf(const std::uint8_t* body, const PieceIndexHead& head, std::uint32_t i) {
  const PieceEntry piece = DecodePieceEntry(body, i);
  PieceSpan span;
  span.streamBegin = piece.streamOffset;
  span.contentBegin = piece.contentOffset;
  span.adler32 = piece.adler32;
  span.last = i + 1 == head.pieceCount;
  if (span.last) {
    span.streamEnd = head.streamSize - kZlibTrailerSize;
    span.contentEnd = head.contentSize;
  } else {
    const PieceEntry next = DecodePieceEntry(body, i + 1);
    span.streamEnd = next.streamOffset;
    span.contentEnd = next.contentOffset;
  }
  return span;
}

bool PieceIndexIsSound(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize) {
  if (bodySize < PieceIndexBodySize(1)) return false;
  const PieceIndexHead head = DecodePieceIndexHead(body);
  if (head.magic != kPieceIndexMagic || head.version != kPieceIndexVersion || head.pieceCount == 0) return false;
  // The count is checked against the size before any piece is looked at, in 64 bits.
  if (std::uint64_t{head.pieceCount} > (bodySize - PieceIndexBodySize(0)) / kPieceEntrySize) return false;
  if (bodySize != PieceIndexStoredSize(head.pieceCount, encrypted)) return false;
  const std::size_t checked = PieceIndexBodySize(head.pieceCount) - kPieceIndexCheckSize;
  if (Load32(body + checked) != BodyAdler(body, checked)) return false;
  return head.contentSize == fileSize && OffsetsRise(body, head);
}
