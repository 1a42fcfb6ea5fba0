// The stub's bare image.
#include "tools/stub_image.h"

#include <cstring>

#include "archive/records.h"

namespace {

// The position offset bytes from base, when it lies inside size bytes with room for
// a record of recordSize.
bool Inside(std::int64_t base, std::int64_t offset, int recordSize, std::size_t size, std::int64_t& position) {
  position = base + offset;
  return position >= 0 && position + recordSize <= static_cast<std::int64_t>(size);
}

}  // namespace

std::size_t BareImageSize(const std::vector<std::uint8_t>& stub) {
  const std::size_t size = stub.size();
  if (size < static_cast<std::size_t>(kTrailerSize)) return size;
  const std::int64_t trailerAt = static_cast<std::int64_t>(size) - kTrailerSize;
  const ArchiveTrailer trailer = DecodeTrailer(stub.data() + trailerAt);
  std::int64_t recordAt = 0;
  if (trailer.magic != kArchiveMagic || !Inside(trailerAt, trailer.recordOffset, kRecordSize, size, recordAt)) {
    return size;
  }
  const ArchiveRecord record = DecodeRecord(stub.data() + recordAt);
  std::int64_t entryAt = 0;
  if (record.magic != kArchiveMagic || !Inside(recordAt, record.entryOffset, kEntryHeaderSize, size, entryAt)) {
    return size;
  }
  if (DecodeEntryHeader(stub.data() + entryAt).magic != kEntryMagic) return size;
  return static_cast<std::size_t>(entryAt);
}

bool IsProgramImage(const std::vector<std::uint8_t>& stub) {
  return (stub.size() >= 4 && std::memcmp(stub.data(), "\x7F" "ELF", 4) == 0) || IsWindowsImage(stub);
}

// A Windows program starts with the old MZ header, whose word at 0x3C leads to "PE\0\0".
bool IsWindowsImage(const std::vector<std::uint8_t>& stub) {
  if (stub.size() < 0x40 || stub[0] != 'M' || stub[1] != 'Z') return false;
  const std::size_t header = stub[0x3C] | stub[0x3D] << 8 | stub[0x3E] << 16 | static_cast<std::size_t>(stub[0x3F]) << 24;
  return header <= stub.size() - 4 && std::memcmp(stub.data() + header, "PE\0\0", 4) == 0;
}
