// The archive's records, field by field.
#include "archive/records.h"

#include <zlib.h>

#include "archive/fields.h"

namespace {

constexpr int kSecondsBits = 34;
constexpr int kModeShift = 34;
constexpr int kMarkerShift = 43;
constexpr std::uint64_t kMarker = 0b10110;
constexpr int kCheckShift = 48;
constexpr std::uint64_t kSecondsMask = (std::uint64_t{1} << kSecondsBits) - 1;
constexpr std::uint64_t kKeptMask = (std::uint64_t{1} << kCheckShift) - 1;

// The check value over the low 48 bits: the CRC-32 of their six bytes, low 16 bits.
std::uint64_t CheckValueOf(std::uint64_t kept) {
  std::uint8_t bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(kept >> (8 * i));
  return crc32(crc32(0, nullptr, 0), bytes, sizeof bytes) & 0xFFFF;
}

}  // namespace

// Turns the archive's trailer, record and entry header into structs and back, and builds new ones
// with their fixed fields filled in. The fields are packed little-endian with no names or tags, so
// the order of the reader's and writer's calls is the layout itself: each decoder and its encoder
// must change together. Nothing here checks a magic, size or version; a caller has to do so before
// relying on decoded values.
ArchiveTrailer DecodeTrailer(const std::uint8_t bytes[kTrailerSize]) {
  LittleEndianReader in(bytes);
  ArchiveTrailer trailer;
  trailer.magic = in.U32();
  trailer.recordOffset = in.I32();
  return trailer;
}

ArchiveRecord DecodeRecord(const std::uint8_t bytes[kRecordSize]) {
  LittleEndianReader in(bytes);
  ArchiveRecord record;
  record.magic = in.U32();
  record.recordSize = in.U32();
  record.version = in.U32();
  record.entryCount = in.U32();
  record.entryOffset = in.I32();
  return record;
}

EntryHeader DecodeEntryHeader(const std::uint8_t bytes[kEntryHeaderSize]) {
  LittleEndianReader in(bytes);
  EntryHeader header;
  header.magic = in.U32();
  header.headerSize = in.U32();
  header.version = in.U32();
  // The number in a reserved field's name is its byte offset: three U32 fields come before this
  // one, 3 * 4 = 12. They are decoded so that encoding the header again keeps their values.
  header.reserved12 = in.U16();
  header.keyBits = in.U16();
  header.entryFlags = in.U16();
  header.reserved18 = in.U16();
  header.dataOffset = in.U32();
  header.fileSize = in.U32();
  header.reserved28 = in.U32();
  header.reserved32 = in.U32();
  // The one-byte length at offset 36 limits a name to 255 bytes.
  header.nameLength = in.U8();
  return header;
}

void EncodeTrailer(const ArchiveTrailer& trailer, std::uint8_t bytes[kTrailerSize]) {
  LittleEndianWriter out(bytes);
  out.U32(trailer.magic);
  out.I32(trailer.recordOffset);
}

void EncodeRecord(const ArchiveRecord& record, std::uint8_t bytes[kRecordSize]) {
  LittleEndianWriter out(bytes);
  out.U32(record.magic);
  out.U32(record.recordSize);
  out.U32(record.version);
  out.U32(record.entryCount);
  out.I32(record.entryOffset);
}

bool EncodeEntryHeader(const EntryHeader& header, std::uint8_t bytes[kEntryHeaderSize]) {
  if (header.fileSize > kLargestEntryFileSize) return false;
  LittleEndianWriter out(bytes);
  out.U32(header.magic);
  out.U32(header.headerSize);
  out.U32(header.version);
  out.U16(header.reserved12);
  out.U16(header.keyBits);
  out.U16(header.entryFlags);
  out.U16(header.reserved18);
  out.U32(header.dataOffset);
  out.U32(static_cast<std::uint32_t>(header.fileSize));
  out.U32(header.reserved28);
  out.U32(header.reserved32);
  out.U8(header.nameLength);
  return true;
}

EntryHeader MakeEntryHeader(std::uint16_t keyBits, std::uint16_t entryFlags, std::uint32_t fileSize,
                            std::uint8_t nameLength) {
  EntryHeader header;
  header.magic = kEntryMagic;
  header.headerSize = kEntryHeaderSize;
  header.version = 0x100;
  header.keyBits = keyBits;
  header.entryFlags = entryFlags;
  // Counts the header and the name after it: a 10-byte name gives kEntryHeaderSize + 10.
  header.dataOffset = kEntryHeaderSize + nameLength;
  header.fileSize = fileSize;
  header.nameLength = nameLength;
  return header;
}

ModeAndTime ModeAndTimeOf(const EntryHeader& header) {
  const std::uint64_t value = std::uint64_t{header.reserved32} << 32 | header.reserved28;
  const std::uint64_t kept = value & kKeptMask;
  if ((kept >> kMarkerShift) != kMarker || (value >> kCheckShift) != CheckValueOf(kept)) return ModeAndTime{};
  std::int64_t seconds = static_cast<std::int64_t>(kept & kSecondsMask);
  if (seconds > kLatestKeptTime) seconds -= std::int64_t{1} << kSecondsBits;
  return ModeAndTime{true, static_cast<std::uint16_t>((kept >> kModeShift) & 0777), seconds};
}

void KeepModeAndTime(EntryHeader& header, const ModeAndTime& kept) {
  header.reserved28 = 0;
  header.reserved32 = 0;
  if (!kept.present) return;
  const std::int64_t seconds = kept.seconds < kEarliestKeptTime ? kEarliestKeptTime
                               : kept.seconds > kLatestKeptTime ? kLatestKeptTime
                                                                : kept.seconds;
  const std::uint64_t value = (static_cast<std::uint64_t>(seconds) & kSecondsMask) |
                              std::uint64_t{kept.mode & 0777u} << kModeShift | kMarker << kMarkerShift;
  const std::uint64_t checked = value | CheckValueOf(value) << kCheckShift;
  header.reserved28 = static_cast<std::uint32_t>(checked);
  header.reserved32 = static_cast<std::uint32_t>(checked >> 32);
}

ArchiveRecord MakeArchiveRecord(std::int32_t entryOffset) {
  ArchiveRecord record;
  record.magic = kArchiveMagic;
  record.recordSize = kRecordSize;
  record.version = 0x100;
  record.entryCount = 1;
  record.entryOffset = entryOffset;
  return record;
}

// The offset is negative, one record's length back: five four-byte fields make it -20.
ArchiveTrailer MakeArchiveTrailer() { return ArchiveTrailer{kArchiveMagic, -kRecordSize}; }
