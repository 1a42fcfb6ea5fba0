// The archive's records, field by field.
#include "archive/records.h"

namespace {

// Little-endian fields at fixed offsets; a cursor walks the record in field order.
class FieldReader {
 public:
  explicit FieldReader(const std::uint8_t* bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return bytes_[at_++]; }
  std::uint16_t U16() {
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

 private:
  const std::uint8_t* bytes_;
  int at_ = 0;
};

class FieldWriter {
 public:
  explicit FieldWriter(std::uint8_t* bytes) : bytes_(bytes) {}
  void U8(std::uint8_t value) { bytes_[at_++] = value; }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }

 private:
  std::uint8_t* bytes_;
  int at_ = 0;
};

}  // namespace

ArchiveTrailer DecodeTrailer(const std::uint8_t bytes[kTrailerSize]) {
  FieldReader in(bytes);
  ArchiveTrailer trailer;
  trailer.magic = in.U32();
  trailer.recordOffset = in.I32();
  return trailer;
}

ArchiveRecord DecodeRecord(const std::uint8_t bytes[kRecordSize]) {
  FieldReader in(bytes);
  ArchiveRecord record;
  record.magic = in.U32();
  record.recordSize = in.U32();
  record.version = in.U32();
  record.entryCount = in.U32();
  record.entryOffset = in.I32();
  return record;
}

EntryHeader DecodeEntryHeader(const std::uint8_t bytes[kEntryHeaderSize]) {
  FieldReader in(bytes);
  EntryHeader header;
  header.magic = in.U32();
  header.headerSize = in.U32();
  header.version = in.U32();
  header.reserved12 = in.U16();
  header.keyBits = in.U16();
  header.entryFlags = in.U16();
  header.reserved18 = in.U16();
  header.dataOffset = in.U32();
  header.fileSize = in.U32();
  header.reserved28 = in.U32();
  header.reserved32 = in.U32();
  header.nameLength = in.U8();
  return header;
}

void EncodeTrailer(const ArchiveTrailer& trailer, std::uint8_t bytes[kTrailerSize]) {
  FieldWriter out(bytes);
  out.U32(trailer.magic);
  out.I32(trailer.recordOffset);
}

void EncodeRecord(const ArchiveRecord& record, std::uint8_t bytes[kRecordSize]) {
  FieldWriter out(bytes);
  out.U32(record.magic);
  out.U32(record.recordSize);
  out.U32(record.version);
  out.U32(record.entryCount);
  out.I32(record.entryOffset);
}

void EncodeEntryHeader(const EntryHeader& header, std::uint8_t bytes[kEntryHeaderSize]) {
  FieldWriter out(bytes);
  out.U32(header.magic);
  out.U32(header.headerSize);
  out.U32(header.version);
  out.U16(header.reserved12);
  out.U16(header.keyBits);
  out.U16(header.entryFlags);
  out.U16(header.reserved18);
  out.U32(header.dataOffset);
  out.U32(header.fileSize);
  out.U32(header.reserved28);
  out.U32(header.reserved32);
  out.U8(header.nameLength);
}

EntryHeader MakeEntryHeader(std::uint16_t keyBits, std::uint16_t entryFlags, std::uint32_t fileSize,
                            std::uint8_t nameLength) {
  EntryHeader header;
  header.magic = kEntryMagic;
  header.headerSize = kEntryHeaderSize;
  header.version = 0x100;
  header.keyBits = keyBits;
  header.entryFlags = entryFlags;
  header.dataOffset = kEntryHeaderSize + nameLength;
  header.fileSize = fileSize;
  header.nameLength = nameLength;
  return header;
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

ArchiveTrailer MakeArchiveTrailer() { return ArchiveTrailer{kArchiveMagic, -kRecordSize}; }
