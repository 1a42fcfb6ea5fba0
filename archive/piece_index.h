// The piece index: where each independently deflated piece of a compressed entry starts,
// encoded and decoded field by field, little-endian (docs/format.md has the layout).
//
// The index lives between the ArchiveRecord and the ArchiveTrailer, where a reader of the
// base layout never looks: its body, then a block footer just before the trailer. Decoding
// works on the body's bytes in place and allocates nothing, so the stub's reader can keep
// the (decrypted) body in a block of its own and take one piece at a time from it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kPieceIndexFooterMagic = 0x78697076;  // "vpix"
inline constexpr std::uint32_t kPieceIndexMagic = 0x78646970;        // "pidx"
inline constexpr std::uint16_t kPieceIndexVersion = 1;
// The index of a zstd file: its pieces are whole zstd frames, the first at stream offset
// 0, the last ending at streamSize (there is no header or check value around them).
inline constexpr std::uint16_t kZstdPieceIndexVersion = 2;
inline constexpr std::uint32_t kBlockEncryptedFlag = 0x1;

inline constexpr int kBlockFooterSize = 16;
inline constexpr std::size_t kPieceIndexHeadSize = 32;
inline constexpr std::size_t kPieceEntrySize = 20;
inline constexpr std::size_t kPieceIndexCheckSize = 4;
inline constexpr std::uint64_t kZlibHeaderSize = 2;   // where the first piece's deflate data starts
inline constexpr std::uint64_t kZlibTrailerSize = 4;  // the stream's Adler-32, after the last piece

// The largest index body (as stored) our reader holds: the index of 1 MiB pieces of a
// 4 GiB file is under 100 KiB.
inline constexpr std::uint32_t kLargestIndexBody = 1u << 20;

// An extension block's footer, the 16 bytes just before the ArchiveTrailer.
struct BlockFooter {
  std::uint32_t magic = 0;
  std::uint32_t bodySize = 0;  // bytes of the body just before the footer
  std::uint32_t flags = 0;     // kBlockEncryptedFlag when the body is encrypted
  std::uint32_t reserved = 0;
};

// The index body's fixed fields, before the pieces.
struct PieceIndexHead {
  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::uint16_t reserved6 = 0;
  std::uint32_t pieceCount = 0;  // at least 1
  std::uint32_t reserved12 = 0;
  std::uint64_t contentSize = 0;  // the header's fileSize
  std::uint64_t streamSize = 0;   // the whole zlib stream, its header and Adler-32 included
};

// One piece as stored: where it starts in the zlib stream and in the content.
struct PieceEntry {
  std::uint64_t streamOffset = 0;
  std::uint64_t contentOffset = 0;
  std::uint32_t adler32 = 0;  // of the piece's content alone
};

// A piece's extent, with its end taken from the next piece (or the stream's end).
struct PieceSpan {
  std::uint64_t streamBegin = 0;
  std::uint64_t streamEnd = 0;
  std::uint64_t contentBegin = 0;
  std::uint64_t contentEnd = 0;
  std::uint32_t adler32 = 0;
  bool last = false;  // ends with the stream's final block; the others end with a full flush
};

// The body's bytes for pieceCount pieces, its own check value included; an encrypted body
// is zero-padded to whole cipher blocks.
constexpr std::size_t PieceIndexBodySize(std::uint32_t pieceCount) {
  return kPieceIndexHeadSize + kPieceEntrySize * pieceCount + kPieceIndexCheckSize;
}
constexpr std::size_t PieceIndexStoredSize(std::uint32_t pieceCount, bool encrypted) {
  return encrypted ? (PieceIndexBodySize(pieceCount) + 7) / 8 * 8 : PieceIndexBodySize(pieceCount);
}

BlockFooter DecodeBlockFooter(const std::uint8_t bytes[kBlockFooterSize]);
void EncodeBlockFooter(const BlockFooter& footer, std::uint8_t bytes[kBlockFooterSize]);
BlockFooter MakePieceIndexFooter(std::uint32_t bodySize, bool encrypted);

// Whether footer introduces a piece index that fills the gap between the record's end and
// the trailer's start exactly (gapSize bytes, the footer included), encrypted or not as
// the entry is; anything else means the entry has no index.
bool FooterFitsGap(const BlockFooter& footer, std::uint64_t gapSize, bool entryEncrypted);

PieceIndexHead MakePieceIndexHead(std::uint32_t pieceCount, std::uint64_t contentSize, std::uint64_t streamSize);

// Writes the body (head, pieces and the check value) into PieceIndexStoredSize bytes of
// body, the padding zeroed.
void EncodePieceIndex(const PieceIndexHead& head, const PieceEntry* pieces, std::uint8_t* body, bool encrypted);

// The fields of a body at least kPieceIndexHeadSize bytes long, unchecked.
PieceIndexHead DecodePieceIndexHead(const std::uint8_t* body);
// Piece i of a body whose head says it has more than i pieces, unchecked.
PieceEntry DecodePieceEntry(const std::uint8_t* body, std::uint32_t i);
// Piece i's extent, from it and its successor; unchecked like DecodePieceEntry.
PieceSpan PieceSpanOf(const std::uint8_t* body, const PieceIndexHead& head, std::uint32_t i);

// The checks the body can answer alone: its size for its piece count (padded when
// encrypted), magic, version, its own Adler-32, offsets that start at 2 and 0 and rise
// strictly to below the stream's Adler-32 and the content's end, and a contentSize that
// is the header's fileSize. A body that fails any of them is no index.
bool PieceIndexIsSound(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize);
// The same for a file compressed as zstd says (zstd: version 2 alone, else version 1 alone),
// a zstd index's first piece at 0 and its last ending at streamSize.
bool PieceIndexIsSoundFor(const std::uint8_t* body, std::size_t bodySize, bool encrypted, std::uint64_t fileSize,
                          bool zstd);
