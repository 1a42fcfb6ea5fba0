// Reading an archive of many entries.
#include "archive/tree_walk.h"

#include "archive/tree_catalogue_check.h"

#include <cstring>

#include "platform/kernel/files.h"

namespace {

// Reads exactly count bytes at position: 0, or 38.
StatusCode ReadExactAt(win::HFILE file, std::uint64_t position, void* buffer, win::UINT count) {
  return win::ReadAt(file, position, buffer, count) == static_cast<int>(count) ? Ok : EndOfData;
}

// Starts check on the file's trailer and catalogue header; position is then the first record's.
StatusCode BeginCatalogue(win::HFILE file, CatalogueCheck& check, std::uint64_t& position) {
  std::uint64_t length = 0;
  if (!win::FileLength(file, length)) return EndOfData;
  if (length < kTreeTrailerSize) return BadArchive;
  std::uint8_t trailerBytes[kTreeTrailerSize];
  if (StatusCode status = ReadExactAt(file, length - kTreeTrailerSize, trailerBytes, kTreeTrailerSize)) return status;
  const TreeTrailer trailer = DecodeTreeTrailer(trailerBytes);
  // The header is read only once the trailer says where it lies in the file.
  std::uint8_t header[kCatalogueHeaderSize] = {};
  if (trailer.catalogueSize >= kCatalogueHeaderSize && trailer.catalogueSize <= length - kTreeTrailerSize) {
    position = length - kTreeTrailerSize - trailer.catalogueSize;
    if (StatusCode status = ReadExactAt(file, position, header, kCatalogueHeaderSize)) return status;
  }
  position += kCatalogueHeaderSize;
  if (StatusCode status = check.Begin(trailer, length, header)) return status;
  if (!check.ExpectsKeyRecord()) return Ok;
  std::uint8_t keyRecord[kKeyRecordSize];
  if (StatusCode status = ReadExactAt(file, position, keyRecord, kKeyRecordSize)) return status;
  position += kKeyRecordSize;
  return check.TakeKeyRecord(keyRecord);
}

// Frames the record at position and hands it to check; position moves past it.
StatusCode NextRecord(win::HFILE file, CatalogueCheck& check, std::uint64_t& position, std::string& name) {
  std::uint8_t record[kTreeEntryRecordSize];
  if (StatusCode status = ReadExactAt(file, position, record, kTreeEntryRecordSize)) return status;
  std::uint16_t nameLength = 0;
  if (StatusCode status = check.NameLengthOf(record, nameLength)) return status;
  name.resize(nameLength);
  if (StatusCode status = ReadExactAt(file, position + kTreeEntryRecordSize, name.data(), nameLength)) return status;
  position += kTreeEntryRecordSize + nameLength;
  return check.Next(record, name);
}

}  // namespace

bool EndsAsTree(win::HFILE file) {
  std::uint64_t length = 0;
  std::uint8_t bytes[kTreeTrailerSize];
  return win::FileLength(file, length) && length >= kTreeTrailerSize &&
         ReadExactAt(file, length - kTreeTrailerSize, bytes, kTreeTrailerSize) == Ok && IsTreeTrailer(bytes);
}

StatusCode CheckTree(win::HFILE file, TreeSummary& summary, std::string& problem) {
  CatalogueCheck check;
  std::uint64_t position = 0;
  std::string name;
  StatusCode status = BeginCatalogue(file, check, position);
  summary = TreeSummary{};
  summary.imageEnd = check.catalogueStart();
  while (status == Ok && !check.AtEnd()) {
    status = NextRecord(file, check, position, name);
    if (status != Ok || IsDirectory(check.entry())) continue;
    if (summary.files++ > 0) continue;
    summary.imageEnd = summary.firstFileStart = check.payloadStart();
    summary.firstFile = check.entry();
  }
  if (status == Ok) status = check.Finish();
  if (status == Ok && check.strong()) {
    summary.strong = true;
    summary.keyRecord = check.keyRecord();
    std::memcpy(summary.digest, check.digest(), kBlake2bSize);
  }
  problem = check.problem();
  if (status == EndOfData && problem.empty()) problem = "the catalogue cannot be read";
  summary.header = check.header();
  return status;
}

StatusCode VisitTree(win::HFILE file, TreeVisitor visitor, void* context) {
  CatalogueCheck check;
  std::uint64_t position = 0;
  std::string name;
  StatusCode status = BeginCatalogue(file, check, position);
  for (std::uint32_t index = 0; status == Ok && !check.AtEnd(); ++index) {
    if ((status = NextRecord(file, check, position, name)) != Ok) break;
    const TreeVisit visit{check.header(), check.entry(), name, check.payloadStart(), index};
    status = visitor(file, visit, context);
  }
  return status;
}

EntryHeader TreeFileAsEntry(const CatalogueHeader& header, const TreeEntry& entry) {
  // A strong file's kind stands for "encrypted" only: its payload key picks the strong layer (pipeline.h).
  const auto flags = static_cast<std::uint16_t>(CipherKindOf(header) | (IsCompressed(entry) ? kCompressedFlag : 0));
  return MakeEntryHeader(header.keyBits, flags, entry.fileSize, 0);
}
