// The records of an archive of many entries, field by field.
#include "archive/tree_records.h"

#include <zlib.h>

#include "archive/fields.h"

namespace {

// Both versions of an entry record begin with these fields: magic, kind, flags, mode and
// the name's length; then a word of their own (version 1: the file's size, 2: the extra
// bytes' length), then the time and the payload's place, which ReadRecordPlace reads.
void ReadRecordHead(LittleEndianReader& in, TreeEntry& entry) {
  entry.magic = in.U32();
  entry.kind = in.U16();
  entry.flags = in.U16();
  entry.mode = in.U16();
  entry.nameLength = in.U16();
}

void ReadRecordPlace(LittleEndianReader& in, TreeEntry& entry) {
  entry.modifiedSeconds = in.I64();
  entry.modifiedNanoseconds = in.U32();
  entry.pieceIndexSize = in.U32();
  entry.payloadDistance = in.U64();
  entry.payloadSize = in.U64();
}

void WriteRecordHead(LittleEndianWriter& out, const TreeEntry& entry) {
  out.U32(entry.magic);
  out.U16(entry.kind);
  out.U16(entry.flags);
  out.U16(entry.mode);
  out.U16(entry.nameLength);
}

void WriteRecordPlace(LittleEndianWriter& out, const TreeEntry& entry) {
  out.I64(entry.modifiedSeconds);
  out.U32(entry.modifiedNanoseconds);
  out.U32(entry.pieceIndexSize);
  out.U64(entry.payloadDistance);
  out.U64(entry.payloadSize);
}

}  // namespace

// Each read moves the reader on by the field's width, so the order of the calls is the layout: 8 +
// 4 + 2 + 2 bytes make the 16 of a trailer. Nothing is judged here; a wrong magic or version comes
// back as it stands, for the caller to refuse.
TreeTrailer DecodeTreeTrailer(const std::uint8_t bytes[kTreeTrailerSize]) {
  LittleEndianReader in(bytes);
  TreeTrailer trailer;
  trailer.catalogueSize = in.U64();
  trailer.magic = in.U32();
  trailer.version = in.U16();
  trailer.reserved = in.U16();
  return trailer;
}

// The fields fill 40 bytes without gaps, and the two reserved ones carry their offsets in their
// names: 4 + 2 + 2 + 2 puts reserved10 at byte 10.
CatalogueHeader DecodeCatalogueHeader(const std::uint8_t bytes[kCatalogueHeaderSize]) {
  LittleEndianReader in(bytes);
  CatalogueHeader header;
  header.magic = in.U32();
  header.version = in.U16();
  header.cipherFlags = in.U16();
  header.keyBits = in.U16();
  header.reserved10 = in.U16();
  header.entryCount = in.U32();
  header.totalSize = in.U64();
  header.recordsSize = in.U64();
  header.crc = in.U32();
  header.reserved36 = in.U32();
  return header;
}

TreeEntry DecodeTreeEntry(const std::uint8_t* bytes, std::uint16_t version) {
  if (version != kTreeLinksVersion) return DecodeTreeEntry(bytes);
  LittleEndianReader in(bytes);
  TreeEntry entry;
  ReadRecordHead(in, entry);
  entry.extraLength = in.U32();
  ReadRecordPlace(in, entry);
  entry.fileSize = in.U64();
  entry.linkedEntry = in.U32();
  entry.userId = in.U32();
  entry.groupId = in.U32();
  entry.reserved68 = in.U32();
  return entry;
}

TreeEntry DecodeTreeEntry(const std::uint8_t bytes[kTreeEntryRecordSize]) {
  LittleEndianReader in(bytes);
  TreeEntry entry;
  ReadRecordHead(in, entry);
  entry.fileSize = in.U32();
  ReadRecordPlace(in, entry);
  return entry;
}

// Must write the same fields in the same order and widths as DecodeTreeTrailer reads them; a
// change to one needs the same change to the other.
void EncodeTreeTrailer(const TreeTrailer& trailer, std::uint8_t bytes[kTreeTrailerSize]) {
  LittleEndianWriter out(bytes);
  out.U64(trailer.catalogueSize);
  out.U32(trailer.magic);
  out.U16(trailer.version);
  out.U16(trailer.reserved);
}

void EncodeCatalogueHeader(const CatalogueHeader& header, std::uint8_t bytes[kCatalogueHeaderSize]) {
  LittleEndianWriter out(bytes);
  out.U32(header.magic);
  out.U16(header.version);
  out.U16(header.cipherFlags);
  out.U16(header.keyBits);
  out.U16(header.reserved10);
  out.U32(header.entryCount);
  out.U64(header.totalSize);
  out.U64(header.recordsSize);
  out.U32(header.crc);
  out.U32(header.reserved36);
}

void EncodeTreeEntry(const TreeEntry& entry, std::uint8_t* bytes, std::uint16_t version) {
  if (version != kTreeLinksVersion) return EncodeTreeEntry(entry, bytes);
  LittleEndianWriter out(bytes);
  WriteRecordHead(out, entry);
  out.U32(entry.extraLength);
  WriteRecordPlace(out, entry);
  out.U64(entry.fileSize);
  out.U32(entry.linkedEntry);
  out.U32(entry.userId);
  out.U32(entry.groupId);
  out.U32(entry.reserved68);
}

DataRange DecodeDataRange(const std::uint8_t bytes[kDataMapPairSize]) {
  LittleEndianReader in(bytes);
  DataRange range;
  range.offset = in.U64();
  range.length = in.U64();
  return range;
}

void EncodeDataRange(const DataRange& range, std::uint8_t bytes[kDataMapPairSize]) {
  LittleEndianWriter out(bytes);
  out.U64(range.offset);
  out.U64(range.length);
}

void EncodeTreeEntry(const TreeEntry& entry, std::uint8_t bytes[kTreeEntryRecordSize]) {
  LittleEndianWriter out(bytes);
  WriteRecordHead(out, entry);
  out.U32(static_cast<std::uint32_t>(entry.fileSize));
  WriteRecordPlace(out, entry);
}

// Compares the magic alone, so true does not mean that the version or the catalogue's size is
// acceptable.
bool IsTreeTrailer(const std::uint8_t bytes[kTreeTrailerSize]) { return DecodeTreeTrailer(bytes).magic == kTreeMagic; }

TreeTrailer MakeTreeTrailer(std::uint64_t catalogueSize) { return TreeTrailer{catalogueSize, kTreeMagic, kTreeVersion, 0}; }

TreeEntry MakeTreeFileEntry(std::uint16_t nameLength, std::uint16_t flags, std::uint16_t mode, std::uint64_t fileSize) {
  TreeEntry entry;
  entry.magic = kTreeEntryMagic;
  entry.kind = static_cast<std::uint16_t>(TreeEntryKind::File);
  entry.flags = flags;
  entry.mode = mode;
  entry.nameLength = nameLength;
  entry.fileSize = fileSize;
  return entry;
}

TreeEntry MakeTreeDirectoryEntry(std::uint16_t nameLength, std::uint16_t mode) {
  TreeEntry entry = MakeTreeFileEntry(nameLength, 0, mode, 0);
  entry.kind = static_cast<std::uint16_t>(TreeEntryKind::Directory);
  return entry;
}

TreeEntry MakeTreeSymbolicLinkEntry(std::uint16_t nameLength, std::uint32_t targetLength) {
  TreeEntry entry = MakeTreeFileEntry(nameLength, 0, 0, 0);
  entry.kind = static_cast<std::uint16_t>(TreeEntryKind::SymbolicLink);
  entry.extraLength = targetLength;
  return entry;
}

TreeEntry MakeTreeHardLinkEntry(std::uint16_t nameLength, std::uint32_t linkedEntry) {
  TreeEntry entry = MakeTreeFileEntry(nameLength, 0, 0, 0);
  entry.kind = static_cast<std::uint16_t>(TreeEntryKind::HardLink);
  entry.linkedEntry = linkedEntry;
  return entry;
}

bool NeedsLinksVersion(const TreeEntry& entry) {
  return IsSymbolicLink(entry) || IsHardLink(entry) || entry.fileSize > UINT32_MAX || entry.extraLength != 0 ||
         (entry.flags & kTreeSparseFlag) != 0 || (entry.mode & kTreeStickyBit) != 0;
}

std::uint32_t CatalogueCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  // zlib's crc32 takes at most a uInt at a time, and answers a null buffer with its
  // initial value, which would drop what came before.
  if (size == 0) return crc;
  constexpr std::size_t kStep = 1u << 30;
  uLong running = crc;
  for (; size > kStep; bytes += kStep, size -= kStep) running = ::crc32(running, bytes, kStep);
  return static_cast<std::uint32_t>(::crc32(running, bytes, static_cast<uInt>(size)));
}
