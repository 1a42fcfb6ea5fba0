// Finding the archive at the end of the program's own file.
//
// The seeks' results are not examined: each one is followed by a read of a whole
// record and a test of its magic, and an offset that leads before the start or past
// the end of the file shows up there as a short read or a wrong magic.
#include "archive/walk.h"

#include <cstdint>

#include "platform/kernel/files.h"
#include "platform/kernel/module.h"

namespace {

constexpr int kPathSize = 260;
constexpr int kNameSize = 260;

// Moves by a stored offset less the record just read. A distance that the 32-bit
// seek cannot express leads outside the file anyway: go to the end, so that the
// read which follows comes up short.
void SeekRelative(win::HFILE file, std::int32_t storedOffset, int recordSize) {
  const std::int64_t distance = std::int64_t{storedOffset} - recordSize;
  if (distance < INT32_MIN) {
    win::_llseek(file, 0, win::FILE_END);
    return;
  }
  win::_llseek(file, static_cast<win::LONG>(distance), win::FILE_CURRENT);
}

// Follows the three records from the end of the file; on success the file position
// is the first byte of the name.
StatusCode LocateEntry(win::HFILE file, EntryHeader& header) {
  std::uint8_t bytes[kEntryHeaderSize];

  win::_llseek(file, -kTrailerSize, win::FILE_END);
  if (StatusCode status = ReadFileExact(file, bytes, kTrailerSize)) return status;
  const ArchiveTrailer trailer = DecodeTrailer(bytes);
  if (trailer.magic != kArchiveMagic) return BadArchive;

  // The position is now the end of the file, 8 bytes past the trailer's start.
  SeekRelative(file, trailer.recordOffset, kTrailerSize);
  if (StatusCode status = ReadFileExact(file, bytes, kRecordSize)) return status;
  const ArchiveRecord record = DecodeRecord(bytes);
  if (record.magic != kArchiveMagic) return BadArchive;

  SeekRelative(file, record.entryOffset, kRecordSize);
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

StatusCode WalkArchive(EntryVisitor visitor, void* context) {
  char path[kPathSize];
  win::GetModuleFileName(win::ProgramInstance(), path, kPathSize);
  const win::HFILE file = win::_lopen(path, win::OF_READ);
  if (file == win::HFILE_ERROR) return BadArchive;

  const StatusCode status = VisitEntry(file, visitor, context);
  win::_lclose(file);
  return status;
}
