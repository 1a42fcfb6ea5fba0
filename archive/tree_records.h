// The records of an archive of many entries (a tree), decoded and encoded field by field.
//
// After the stub's image come the files' payloads, each maybe followed by its piece
// index, then the Catalogue (a header and one record per entry) and last the
// TreeTrailer. The trailer's magic sits where a single entry's ArchiveTrailer has
// "arch", so a reader that knows only single entries finds no archive here.
// docs/format.md describes the layout and what a reader checks.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kTreeMagic = 0x65727476;       // "vtre"
inline constexpr std::uint32_t kCatalogueMagic = 0x74616376;  // "vcat"
inline constexpr std::uint32_t kTreeEntryMagic = 0x746e6576;  // "vent"
inline constexpr std::uint16_t kTreeVersion = 1;

inline constexpr int kTreeTrailerSize = 16;
inline constexpr int kCatalogueHeaderSize = 40;
inline constexpr int kTreeEntryRecordSize = 48;  // the name follows

// The bytes of the catalogue header that its CRC-32 covers: all before the CRC itself.
inline constexpr int kCatalogueHeaderCheckedSize = 32;

enum class TreeEntryKind : std::uint16_t { File = 1, Directory = 2 };

// TreeEntry.flags: only the compression bit is used, where a single entry has it.
inline constexpr std::uint16_t kTreeCompressedFlag = 0x8000;
// TreeEntry.mode: the permission bits, never the set-id or sticky ones.
inline constexpr std::uint16_t kTreePermissionBits = 0777;

struct TreeTrailer {
  std::uint64_t catalogueSize = 0;  // from the catalogue's first byte to the trailer's
  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::uint16_t reserved = 0;
};

struct CatalogueHeader {
  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::uint16_t cipherFlags = 0;  // cipher kind in bits 0-7, as a single entry's entryFlags
  std::uint16_t keyBits = 0;      // as a single entry's; 0 when nothing is encrypted
  std::uint16_t reserved10 = 0;
  std::uint32_t entryCount = 0;   // files and directories
  std::uint64_t totalSize = 0;    // sum of the files' fileSize: the progress bar's whole
  std::uint64_t recordsSize = 0;  // bytes of the records after the header
  std::uint32_t crc = 0;          // CRC-32 of the header's first 32 bytes, then of every record
  std::uint32_t reserved36 = 0;
};

// One record's fixed part; nameLength bytes of name follow it, with no zero byte.
struct TreeEntry {
  std::uint32_t magic = 0;
  std::uint16_t kind = 0;               // a TreeEntryKind
  std::uint16_t flags = 0;              // compressed (bit 15), files only
  std::uint16_t mode = 0;               // permission bits, at most 0777
  std::uint16_t nameLength = 0;         // 1 to 1024
  std::uint32_t fileSize = 0;           // bytes of the extracted file; 0 for a directory
  std::int64_t modifiedSeconds = 0;     // since 1970-01-01 UTC
  std::uint32_t modifiedNanoseconds = 0;
  std::uint32_t pieceIndexSize = 0;     // the file's piece index, just after its payload; 0 for none
  std::uint64_t payloadDistance = 0;    // from the payload's first byte to the catalogue's; 0 for a directory
  std::uint64_t payloadSize = 0;
};

constexpr std::uint8_t CipherKindOf(const CatalogueHeader& header) {
  return static_cast<std::uint8_t>(header.cipherFlags & 0xFF);
}
constexpr bool IsDirectory(const TreeEntry& entry) {
  return entry.kind == static_cast<std::uint16_t>(TreeEntryKind::Directory);
}
constexpr bool IsCompressed(const TreeEntry& entry) { return (entry.flags & kTreeCompressedFlag) != 0; }

TreeTrailer DecodeTreeTrailer(const std::uint8_t bytes[kTreeTrailerSize]);
CatalogueHeader DecodeCatalogueHeader(const std::uint8_t bytes[kCatalogueHeaderSize]);
TreeEntry DecodeTreeEntry(const std::uint8_t bytes[kTreeEntryRecordSize]);

void EncodeTreeTrailer(const TreeTrailer& trailer, std::uint8_t bytes[kTreeTrailerSize]);
void EncodeCatalogueHeader(const CatalogueHeader& header, std::uint8_t bytes[kCatalogueHeaderSize]);
void EncodeTreeEntry(const TreeEntry& entry, std::uint8_t bytes[kTreeEntryRecordSize]);

// Whether the last bytes of a file end an archive of many entries: the trailer's magic
// only; CheckTreeTrailer says whether the rest can be believed.
bool IsTreeTrailer(const std::uint8_t bytes[kTreeTrailerSize]);

// The records a builder writes, magic and version filled in. The header's CRC is the
// builder's to add once all the records are known (CatalogueCrc).
TreeTrailer MakeTreeTrailer(std::uint64_t catalogueSize);
TreeEntry MakeTreeFileEntry(std::uint16_t nameLength, std::uint16_t flags, std::uint16_t mode, std::uint32_t fileSize);
TreeEntry MakeTreeDirectoryEntry(std::uint16_t nameLength, std::uint16_t mode);

// The running CRC-32 of the catalogue: start with 0, then feed the header's first 32
// bytes and each record's bytes (its fixed part and its name) in order.
std::uint32_t CatalogueCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);
