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
// The catalogue's version when any entry needs what version 1 cannot say: a link, another
// name of a file, a file of 4 GiB or more, a file with holes, a directory's sticky bit.
// Its records have a longer fixed part, and a reader of version 1 refuses the catalogue.
inline constexpr std::uint16_t kTreeLinksVersion = 2;

inline constexpr int kTreeTrailerSize = 16;
inline constexpr int kCatalogueHeaderSize = 40;
inline constexpr int kTreeEntryRecordSize = 48;  // the name follows
inline constexpr int kTreeEntryRecordSizeV2 = 72;  // the name and the record's extra bytes follow
inline constexpr int kLargestTreeEntryRecordSize = kTreeEntryRecordSizeV2;

// The fixed part of a record in a catalogue of this version (1 or 2).
constexpr int TreeEntryRecordSize(std::uint16_t version) {
  return version == kTreeLinksVersion ? kTreeEntryRecordSizeV2 : kTreeEntryRecordSize;
}

// The bytes of the catalogue header that its CRC-32 covers: all before the CRC itself.
inline constexpr int kCatalogueHeaderCheckedSize = 32;

// SymbolicLink and HardLink come only in a catalogue of version 2.
enum class TreeEntryKind : std::uint16_t { File = 1, Directory = 2, SymbolicLink = 3, HardLink = 4 };

// TreeEntry.flags: the compression bit, where a single entry has it; in version 2 also
// the bit of a file whose extra bytes are its data map (the rest are holes).
inline constexpr std::uint16_t kTreeCompressedFlag = 0x8000;
// Beside the compression bit: the content is zstd frames rather than a zlib stream.
// Readers before it refuse the bit as an unknown flag (126), in either version.
inline constexpr std::uint16_t kTreeZstdFlag = 0x4000;
inline constexpr std::uint16_t kTreeSparseFlag = 0x0001;
// A file that hard links after it name again: the reader keeps hold of it until then.
inline constexpr std::uint16_t kTreeLinkedLaterFlag = 0x0002;
// TreeEntry.mode: the permission bits, never the set-id ones; a directory of a version 2
// catalogue may also have the sticky bit.
inline constexpr std::uint16_t kTreePermissionBits = 0777;
inline constexpr std::uint16_t kTreeStickyBit = 01000;

// A symbolic link's target: 1 to this many bytes, no zero byte.
inline constexpr std::uint32_t kMaxLinkTargetBytes = 4095;
// A data map: pairs of 64-bit offset and length, at most this many bytes.
inline constexpr std::uint32_t kDataMapPairSize = 16;
inline constexpr std::uint32_t kMaxDataMapBytes = 65536;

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

// One record's fixed part; nameLength bytes of name follow it, with no zero byte, and
// then (version 2) extraLength bytes: a link's target or a file's data map.
struct TreeEntry {
  std::uint32_t magic = 0;
  std::uint16_t kind = 0;               // a TreeEntryKind
  std::uint16_t flags = 0;              // compressed (bit 15) and sparse (bit 0), files only
  std::uint16_t mode = 0;               // permission bits, at most 0777 (a directory's sticky bit in version 2)
  std::uint16_t nameLength = 0;         // 1 to 1024
  std::uint64_t fileSize = 0;           // bytes of the extracted file, holes included; 0 for anything else
  std::uint32_t extraLength = 0;        // version 2: bytes after the name
  std::uint32_t linkedEntry = 0;        // version 2, a hard link: the number of the file it names again;
                                        // a file linked later: how many hard links name it
  std::int64_t modifiedSeconds = 0;     // since 1970-01-01 UTC
  std::uint32_t modifiedNanoseconds = 0;
  std::uint32_t pieceIndexSize = 0;     // the file's piece index, just after its payload; 0 for none
  std::uint64_t payloadDistance = 0;    // from the payload's first byte to the catalogue's; 0 for a directory
  std::uint64_t payloadSize = 0;
  std::uint32_t userId = 0;             // version 2: the owner as the builder's system numbers it
  std::uint32_t groupId = 0;
  std::uint32_t reserved68 = 0;         // version 2: 0
  // Not a field of the record: the bytes of a file's content as its payload holds it,
  // fileSize or, with holes, the sum of its data ranges. The reader's check fills it in.
  std::uint64_t contentSize = 0;
};

constexpr std::uint8_t CipherKindOf(const CatalogueHeader& header) {
  return static_cast<std::uint8_t>(header.cipherFlags & 0xFF);
}
constexpr bool IsDirectory(const TreeEntry& entry) {
  return entry.kind == static_cast<std::uint16_t>(TreeEntryKind::Directory);
}
constexpr bool IsCompressed(const TreeEntry& entry) { return (entry.flags & kTreeCompressedFlag) != 0; }
constexpr bool IsZstdCompressed(const TreeEntry& entry) {
  return IsCompressed(entry) && (entry.flags & kTreeZstdFlag) != 0;
}
constexpr bool IsTreeFile(const TreeEntry& entry) { return entry.kind == static_cast<std::uint16_t>(TreeEntryKind::File); }
constexpr bool IsSymbolicLink(const TreeEntry& entry) {
  return entry.kind == static_cast<std::uint16_t>(TreeEntryKind::SymbolicLink);
}
constexpr bool IsHardLink(const TreeEntry& entry) { return entry.kind == static_cast<std::uint16_t>(TreeEntryKind::HardLink); }
constexpr bool IsSparse(const TreeEntry& entry) { return IsTreeFile(entry) && (entry.flags & kTreeSparseFlag) != 0; }

TreeTrailer DecodeTreeTrailer(const std::uint8_t bytes[kTreeTrailerSize]);
CatalogueHeader DecodeCatalogueHeader(const std::uint8_t bytes[kCatalogueHeaderSize]);
// A record's fixed part as a catalogue of version 1 has it (48 bytes), or of version 2 (72).
TreeEntry DecodeTreeEntry(const std::uint8_t bytes[kTreeEntryRecordSize]);
TreeEntry DecodeTreeEntry(const std::uint8_t* bytes, std::uint16_t version);

void EncodeTreeTrailer(const TreeTrailer& trailer, std::uint8_t bytes[kTreeTrailerSize]);
void EncodeCatalogueHeader(const CatalogueHeader& header, std::uint8_t bytes[kCatalogueHeaderSize]);
// Version 1's fixed part: fileSize must fit 32 bits, and nothing of version 2 is written.
void EncodeTreeEntry(const TreeEntry& entry, std::uint8_t bytes[kTreeEntryRecordSize]);
void EncodeTreeEntry(const TreeEntry& entry, std::uint8_t* bytes, std::uint16_t version);

// One range of a sparse file's data: the bytes between them are holes (zeros).
struct DataRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
DataRange DecodeDataRange(const std::uint8_t bytes[kDataMapPairSize]);
void EncodeDataRange(const DataRange& range, std::uint8_t bytes[kDataMapPairSize]);

// Whether the last bytes of a file end an archive of many entries: the trailer's magic
// only; CheckTreeTrailer says whether the rest can be believed.
bool IsTreeTrailer(const std::uint8_t bytes[kTreeTrailerSize]);

// The records a builder writes, magic and version filled in. The header's CRC is the
// builder's to add once all the records are known (CatalogueCrc).
TreeTrailer MakeTreeTrailer(std::uint64_t catalogueSize);
TreeEntry MakeTreeFileEntry(std::uint16_t nameLength, std::uint16_t flags, std::uint16_t mode, std::uint64_t fileSize);
TreeEntry MakeTreeDirectoryEntry(std::uint16_t nameLength, std::uint16_t mode);
TreeEntry MakeTreeSymbolicLinkEntry(std::uint16_t nameLength, std::uint32_t targetLength);
TreeEntry MakeTreeHardLinkEntry(std::uint16_t nameLength, std::uint32_t linkedEntry);

// Whether a catalogue holding the entry must be of version 2 (owners aside: the writer
// decides on those).
bool NeedsLinksVersion(const TreeEntry& entry);

// The running CRC-32 of the catalogue: start with 0, then feed the header's first 32
// bytes and each record's bytes (its fixed part and its name) in order.
std::uint32_t CatalogueCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);
