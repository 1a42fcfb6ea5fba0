// Reading an archive of many entries.
#include "archive/tree_walk.h"

#include "archive/tree_catalogue_check.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/files.h"

namespace {

// One read of the file calls, whose counts are 16 bits wide.
constexpr std::uint64_t kBlockSize = 32768;

using BlockDigests = std::vector<std::array<std::uint8_t, kBlake2bSize>>;

// Reads exactly count bytes at position: 0, or 38.
StatusCode ReadExactAt(win::HFILE file, std::uint64_t position, void* buffer, win::UINT count) {
  return win::ReadAt(file, position, buffer, count) == static_cast<int>(count) ? Ok : EndOfData;
}

// The trailer and the file's length, as the last 16 bytes say.
struct CataloguePlace {
  TreeTrailer trailer;
  std::uint64_t fileLength = 0;
};

StatusCode ReadPlace(win::HFILE file, CataloguePlace& place) {
  if (!win::FileLength(file, place.fileLength)) return EndOfData;
  if (place.fileLength < kTreeTrailerSize) return BadArchive;
  std::uint8_t trailerBytes[kTreeTrailerSize];
  if (StatusCode status = ReadExactAt(file, place.fileLength - kTreeTrailerSize, trailerBytes, kTreeTrailerSize)) {
    return status;
  }
  place.trailer = DecodeTreeTrailer(trailerBytes);
  return Ok;
}

// The catalogue's bytes, read forwards in blocks: pass 1 keeps each block's digest as it
// loads it, pass 2 compares each with the one pass 1 kept before handing out any of its
// bytes. Every read lies inside the catalogue, each one at or after the one before.
class CatalogueReader {
 public:
  // Pass 1: digests are filled as the blocks are read.
  static CatalogueReader Keeping(win::HFILE file, const CataloguePlace& place, BlockDigests& digests) {
    return CatalogueReader(file, place, &digests, nullptr);
  }
  // Pass 2: every block must have the digest pass 1 kept.
  static CatalogueReader Comparing(win::HFILE file, const CataloguePlace& place, const BlockDigests& digests) {
    return CatalogueReader(file, place, nullptr, &digests);
  }

  // Whether the trailer puts the catalogue inside the file; nothing can be read otherwise.
  bool placed() const { return start_ < end_; }
  std::uint64_t start() const { return start_; }

  // Exactly count bytes at position: 0; 38 when the file cannot be read; 126 when a
  // block is not the one pass 1 read, or the bytes do not lie in the catalogue.
  StatusCode Read(std::uint64_t position, void* out, std::size_t count) {
    if (position < start_ || position > end_ || count > end_ - position) return BadArchive;
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (count > 0) {
      const std::uint64_t block = (position - start_) / kBlockSize;
      if (!loaded_ || block != block_) {
        if (StatusCode status = Load(block)) return status;
      }
      const std::uint64_t at = position - start_ - block * kBlockSize;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - at));
      std::memcpy(bytes, buffer_.data() + at, take);
      bytes += take;
      position += take;
      count -= take;
    }
    return Ok;
  }

 private:
  CatalogueReader(win::HFILE file, const CataloguePlace& place, BlockDigests* kept, const BlockDigests* expected)
      : file_(file), kept_(kept), expected_(expected) {
    const TreeTrailer& trailer = place.trailer;
    if (place.fileLength < kTreeTrailerSize || trailer.catalogueSize < kCatalogueHeaderSize ||
        trailer.catalogueSize > place.fileLength - kTreeTrailerSize) {
      return;
    }
    end_ = place.fileLength - kTreeTrailerSize;
    start_ = end_ - trailer.catalogueSize;
  }

  // Blocks come in order, none skipped: reads move forwards through the catalogue.
  StatusCode Load(std::uint64_t block) {
    if (loaded_ ? block != block_ + 1 : block != 0) return BadArchive;
    const std::uint64_t from = start_ + block * kBlockSize;
    buffer_.resize(static_cast<std::size_t>(std::min(kBlockSize, end_ - from)));
    if (StatusCode status = ReadExactAt(file_, from, buffer_.data(), static_cast<win::UINT>(buffer_.size()))) {
      return status;
    }
    std::array<std::uint8_t, kBlake2bSize> digest;
    Blake2bStream stream;
    stream.Add(buffer_.data(), buffer_.size());
    stream.Finish(digest.data());
    if (kept_ != nullptr) {
      kept_->push_back(digest);
    } else if (block >= expected_->size() || (*expected_)[block] != digest) {
      return BadArchive;
    }
    block_ = block;
    loaded_ = true;
    return Ok;
  }

  win::HFILE file_;
  BlockDigests* kept_ = nullptr;
  const BlockDigests* expected_ = nullptr;
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t block_ = 0;
  bool loaded_ = false;
};

// Starts check on the trailer and the catalogue's header; position is then the first record's.
StatusCode BeginCatalogue(const CataloguePlace& place, CatalogueReader& reader, CatalogueCheck& check,
                          std::uint64_t& position) {
  // The header is read only once the trailer says where it lies in the file.
  std::uint8_t header[kCatalogueHeaderSize] = {};
  position = reader.start();
  if (reader.placed()) {
    if (StatusCode status = reader.Read(position, header, kCatalogueHeaderSize)) return status;
  }
  position += kCatalogueHeaderSize;
  if (StatusCode status = check.Begin(place.trailer, place.fileLength, header)) return status;
  if (!check.ExpectsKeyRecord()) return Ok;
  std::uint8_t keyRecord[kKeyRecordSize];
  if (StatusCode status = reader.Read(position, keyRecord, kKeyRecordSize)) return status;
  position += kKeyRecordSize;
  return check.TakeKeyRecord(keyRecord);
}

// Frames the record at position and hands it to check; position moves past it.
StatusCode NextRecord(CatalogueReader& reader, CatalogueCheck& check, std::uint64_t& position, std::string& name,
                      std::string& extra) {
  if (StatusCode status = check.RoomForRecord()) return status;
  std::uint8_t record[kLargestTreeEntryRecordSize];
  const auto recordSize = static_cast<std::size_t>(check.RecordSize());
  if (StatusCode status = reader.Read(position, record, recordSize)) return status;
  std::uint16_t nameLength = 0;
  if (StatusCode status = check.NameLengthOf(record, nameLength)) return status;
  name.resize(nameLength);
  extra.resize(check.ExtraLength());
  if (StatusCode status = reader.Read(position + recordSize, name.data(), nameLength)) return status;
  if (StatusCode status = reader.Read(position + recordSize + nameLength, extra.data(), extra.size())) return status;
  position += recordSize + nameLength + extra.size();
  return check.Next(record, name, extra);
}

// After pass 1 stopped at a record it could not frame: the rest of the catalogue goes
// into the CRC-32, which wins when it differs. The rest is read straight from the file,
// since nothing of it is used. 38 when it cannot be read.
StatusCode StopWithCrc(win::HFILE file, CatalogueCheck& check) {
  std::uint8_t block[4096];
  for (std::uint64_t at = check.UnframedFrom(); at < check.CatalogueEnd();) {
    const auto count = static_cast<win::UINT>(std::min<std::uint64_t>(sizeof block, check.CatalogueEnd() - at));
    if (StatusCode status = ReadExactAt(file, at, block, count)) return status;
    check.AddUnframed(block, count);
    at += count;
  }
  return check.Stopped();
}

}  // namespace

bool EndsAsTree(win::HFILE file) {
  std::uint64_t length = 0;
  std::uint8_t bytes[kTreeTrailerSize];
  return win::FileLength(file, length) && length >= kTreeTrailerSize &&
         ReadExactAt(file, length - kTreeTrailerSize, bytes, kTreeTrailerSize) == Ok && IsTreeTrailer(bytes);
}

StatusCode CheckTree(win::HFILE file, TreeSummary& summary, std::string& problem) {
  summary = TreeSummary{};
  CataloguePlace place;
  StatusCode status = ReadPlace(file, place);
  CatalogueReader reader = CatalogueReader::Keeping(file, place, summary.blockDigests);
  CatalogueCheck check;
  std::uint64_t position = 0;
  std::string name;
  std::string extra;
  if (status == Ok) status = BeginCatalogue(place, reader, check, position);
  summary.imageEnd = check.catalogueStart();
  while (status == Ok && !check.AtEnd()) {
    status = NextRecord(reader, check, position, name, extra);
    if (status != Ok || !IsTreeFile(check.entry())) continue;
    if (summary.files++ > 0) continue;
    summary.imageEnd = summary.firstFileStart = check.payloadStart();
    summary.firstFile = check.entry();
  }
  if (status == Ok) {
    status = check.Finish();
  } else if (status == BadArchive && check.Placed()) {
    const StatusCode stopped = StopWithCrc(file, check);
    if (stopped != EndOfData) status = stopped;
  }
  if (status == Ok && check.strong()) {
    summary.strong = true;
    summary.keyRecord = check.keyRecord();
    std::memcpy(summary.digest, check.digest(), kBlake2bSize);
  }
  problem = check.problem();
  if (status == EndOfData && problem.empty()) problem = "the catalogue cannot be read";
  summary.header = check.header();
  summary.trailer = place.trailer;
  summary.fileLength = place.fileLength;
  return status;
}

StatusCode VisitTree(win::HFILE file, const TreeSummary& summary, TreeVisitor visitor, void* context) {
  const CataloguePlace place{summary.trailer, summary.fileLength};
  CatalogueReader reader = CatalogueReader::Comparing(file, place, summary.blockDigests);
  CatalogueCheck check;
  std::uint64_t position = 0;
  std::string name;
  std::string extra;
  StatusCode status = BeginCatalogue(place, reader, check, position);
  for (std::uint32_t index = 0; status == Ok && !check.AtEnd(); ++index) {
    if ((status = NextRecord(reader, check, position, name, extra)) != Ok) break;
    const TreeVisit visit{check.header(), check.entry(), name, check.payloadStart(), index, extra};
    status = visitor(file, visit, context);
  }
  return status;
}

EntryHeader TreeFileAsEntry(const CatalogueHeader& header, const TreeEntry& entry) {
  // A strong file's kind stands for "encrypted" only: its payload key picks the strong layer (pipeline.h).
  const auto flags = static_cast<std::uint16_t>(CipherKindOf(header) | (IsCompressed(entry) ? kCompressedFlag : 0));
  EntryHeader asEntry = MakeEntryHeader(header.keyBits, flags, 0, 0);
  asEntry.fileSize = entry.contentSize;  // any size: the pipeline's sizes are 64 bits
  asEntry.zstd = IsZstdCompressed(entry);
  return asEntry;
}
