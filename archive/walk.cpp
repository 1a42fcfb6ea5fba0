// Finding the archive at the end of the program's own file.
//
// Each seek is followed by a read of a whole record and a test of its magic, so an
// offset that leads past the end of the file shows up there as a short read. A seek
// that fails (before the start of the file) leaves the position where it was, where
// other bytes may well pass for a record: it ends the walk itself.
#include "archive/walk.h"

#include <cstdint>

#include "platform/kernel/files.h"
#include "platform/kernel/module.h"

namespace {

constexpr int kNameSize = 260;

// Moves by a stored offset less the record just read: the new position, or
// HFILE_ERROR when it lies before the start of the file or the 32-bit seek cannot
// express the distance.
win::LONG SeekRelative(win::HFILE file, std::int32_t storedOffset, int recordSize) {
  const std::int64_t distance = std::int64_t{storedOffset} - recordSize;
  if (distance < INT32_MIN) return win::HFILE_ERROR;
  return win::_llseek(file, static_cast<win::LONG>(distance), win::FILE_CURRENT);
}

// Follows the trailer to the record; on success the file position is just past the
// record, and recordStart tells where it begins.
StatusCode LocateRecord(win::HFILE file, ArchiveRecord& record, win::LONG& recordStart) {
  std::uint8_t bytes[kRecordSize];
  if (win::_llseek(file, -kTrailerSize, win::FILE_END) == win::HFILE_ERROR) return EndOfData;
  if (StatusCode status = ReadFileExact(file, bytes, kTrailerSize)) return status;
  const ArchiveTrailer trailer = DecodeTrailer(bytes);
  if (trailer.magic != kArchiveMagic) return BadArchive;

  // The position is now the end of the file, 8 bytes past the trailer's start.
  recordStart = SeekRelative(file, trailer.recordOffset, kTrailerSize);
  if (recordStart == win::HFILE_ERROR) return EndOfData;
  if (StatusCode status = ReadFileExact(file, bytes, kRecordSize)) return status;
  record = DecodeRecord(bytes);
  return record.magic == kArchiveMagic ? Ok : BadArchive;
}

// Follows the three records from the end of the file; on success the file position
// is the first byte of the name.
StatusCode LocateEntry(win::HFILE file, EntryHeader& header) {
  ArchiveRecord record;
  win::LONG recordStart = 0;
  if (StatusCode status = LocateRecord(file, record, recordStart)) return status;

  std::uint8_t bytes[kEntryHeaderSize];
  if (SeekRelative(file, record.entryOffset, kRecordSize) == win::HFILE_ERROR) return EndOfData;
  if (StatusCode status = ReadFileExact(file, bytes, kEntryHeaderSize)) return status;
  header = DecodeEntryHeader(bytes);
  if (header.magic != kEntryMagic) return BadArchive;
  return Ok;
}

StatusCode VisitEntry(win::HFILE file, EntryVisitor visitor, void* context) {
  EntryHeader header;
  if (StatusCode status = LocateEntry(file, header)) return status;

  // The terminator is ours: a stored name may lack it, and nameLength may be 0.
  char name[kNameSize];
  if (StatusCode status = ReadFileExact(file, name, header.nameLength)) return status;
  name[header.nameLength] = '\0';

  return visitor(file, header, name, context);
}

}  // namespace

StatusCode ReadFileExact(win::HFILE file, void* buffer, std::uint16_t count) {
  return win::_lread(file, buffer, count) == count ? Ok : EndOfData;
}

StatusCode MeasurePayload(win::HFILE file, std::uint32_t& size) {
  const win::LONG payloadStart = win::_llseek(file, 0, win::FILE_CURRENT);
  if (payloadStart == win::HFILE_ERROR) return EndOfData;
  ArchiveRecord record;
  win::LONG recordStart = 0;
  StatusCode status = LocateRecord(file, record, recordStart);
  if (status == Ok && recordStart < payloadStart) status = EndOfData;
  if (win::_llseek(file, payloadStart, win::FILE_BEGIN) != payloadStart && status == Ok) status = EndOfData;
  if (status == Ok) size = static_cast<std::uint32_t>(recordStart - payloadStart);
  return status;
}

StatusCode WalkArchive(EntryVisitor visitor, void* context) {
  char path[win::kPathSize];
  win::GetModuleFileName(win::ProgramInstance(), path, win::kPathSize);
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) return BadArchive;

  const StatusCode status = VisitEntry(file, visitor, context);
  win::_lclose(file);
  return status;
}
