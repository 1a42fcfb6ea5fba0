// The checks of an archive of many entries, in one pass over its catalogue.
//
// Sizes and distances come from the file and may be anything: every sum below is made
// only after a comparison has shown that it cannot wrap.
#include "archive/tree_catalogue_check.h"

#include <algorithm>
#include <cstdint>

#include "archive/piece_index.h"
#include "archive/records.h"
#include "archive/tree_names.h"
#include "archive/zstd_source.h"
#include "cipher/sealed_chunks.h"

namespace {

constexpr std::uint32_t kNanosecondsPerSecond = 1000000000;
constexpr const char* kCrcDiffers = "the catalogue is damaged (its CRC-32 differs)";

}  // namespace

// Replaces a problem remembered earlier. The fault leaves no reliable place to go on from, or is
// the final verdict, so the caller must not continue.
StatusCode CatalogueCheck::Stop(const std::string& why) {
  problem_ = why;
  firstStatus_ = BadArchive;
  return BadArchive;
}

// The first problem wins, since later ones are often its consequences. The pass goes on, because
// the CRC can only be judged once every record has been added.
void CatalogueCheck::Remember(StatusCode status, std::string_view name, const char* why) {
  if (firstStatus_ != Ok) return;
  firstStatus_ = status;
  problem_ = std::string(name) + ": " + why;
}

StatusCode CatalogueCheck::Begin(const TreeTrailer& trailer, std::uint64_t fileLength,
                                 const std::uint8_t header[kCatalogueHeaderSize]) {
  if (trailer.magic != kTreeMagic || trailer.version != kTreeVersion || trailer.reserved != 0) {
    return Stop("the trailer is not one of an archive of many entries");
  }
  if (fileLength < kTreeTrailerSize || trailer.catalogueSize < kCatalogueHeaderSize ||
      trailer.catalogueSize > fileLength - kTreeTrailerSize) {
    return Stop("the catalogue does not lie in the file");
  }
  catalogueStart_ = fileLength - kTreeTrailerSize - trailer.catalogueSize;
  trailer_ = trailer;
  placed_ = true;
  crc_ = CatalogueCrc(0, header, kCatalogueHeaderCheckedSize);
  header_ = DecodeCatalogueHeader(header);
  strong_ = IsStrongCatalogue(header_.cipherFlags);
  if (header_.magic != kCatalogueMagic || (header_.version != kTreeVersion && header_.version != kTreeLinksVersion) ||
      header_.reserved10 != 0 ||
      header_.reserved36 != 0) {
    return Stop("the catalogue's header is damaged");
  }
  if (strong_ && (header_.cipherFlags != kStrongCipherFlags || header_.keyBits != kStrongKeyBits)) {
    return Stop("the archive's encryption is of a kind this program does not know");
  }
  if (CipherKindOf(header_) == 0 && header_.keyBits != 0) return Stop("the catalogue's header is damaged");
  if (header_.recordsSize != trailer.catalogueSize - kCatalogueHeaderSize) {
    return Stop("the catalogue's records do not fill it");
  }
  if (strong_ && header_.recordsSize < kKeyRecordSize) return Stop("the catalogue has no room for its key record");
  if (header_.entryCount == 0) return Stop("the catalogue holds no entry");
  if (strong_) digest_.AddHeader(header);
  return Ok;
}

StatusCode CatalogueCheck::TakeKeyRecord(const std::uint8_t bytes[kKeyRecordSize]) {
  keyRecordTaken_ = true;
  recordsRead_ += kKeyRecordSize;
  crc_ = CatalogueCrc(crc_, bytes, kKeyRecordSize);
  digest_.AddKeyRecord(bytes);
  keyRecord_ = DecodeKeyRecord(bytes);
  const char* problem = nullptr;
  if (CheckKeyRecord(keyRecord_, problem) != Ok) return Stop(problem);
  return Ok;
}

// Equality is enough: NameLengthOf refuses an entry larger than what is left, so recordsRead_
// cannot step over the end.
bool CatalogueCheck::AtEnd() const { return recordsRead_ == header_.recordsSize; }

StatusCode CatalogueCheck::RoomForRecord() {
  if (header_.recordsSize - recordsRead_ >= static_cast<std::uint64_t>(RecordSize())) return Ok;
  return Stop("the records do not end where the catalogue does");
}

void CatalogueCheck::AddUnframed(const std::uint8_t* bytes, std::size_t size) { crc_ = CatalogueCrc(crc_, bytes, size); }

StatusCode CatalogueCheck::Stopped() {
  if (placed_ && crc_ != header_.crc) return Stop(kCrcDiffers);
  return firstStatus_ != Ok ? firstStatus_ : BadArchive;
}

StatusCode CatalogueCheck::NameLengthOf(const std::uint8_t* record, std::uint16_t& nameLength) {
  const TreeEntry entry = DecodeTreeEntry(record, header_.version);
  if (entry.magic != kTreeEntryMagic) return Stop("entry " + std::to_string(entriesRead_ + 1) + " is damaged");
  if (entry.nameLength == 0 || entry.nameLength > kMaxTreeNameBytes) {
    return Stop("entry " + std::to_string(entriesRead_ + 1) + " has a name of " + std::to_string(entry.nameLength) +
                " bytes");
  }
  // The extra bytes are held in memory whole: a link's target or a data map, each bounded.
  if (entry.extraLength > std::max(kMaxLinkTargetBytes, kMaxDataMapBytes) ||
      header_.recordsSize - recordsRead_ <
          static_cast<std::uint64_t>(RecordSize()) + entry.nameLength + entry.extraLength) {
    return Stop("entry " + std::to_string(entriesRead_ + 1) + " runs past the catalogue's end");
  }
  nameLength = entry.nameLength;
  extraLength_ = entry.extraLength;
  return Ok;
}

StatusCode CatalogueCheck::Next(const std::uint8_t* record, std::string_view name, std::string_view extra) {
  std::uint16_t nameLength = 0;
  if (StatusCode status = NameLengthOf(record, nameLength)) return status;
  if (name.size() != nameLength || extra.size() != extraLength_) {
    return Stop("entry " + std::to_string(entriesRead_ + 1) + " lost its name");
  }
  entry_ = DecodeTreeEntry(record, header_.version);
  const auto recordSize = static_cast<std::size_t>(RecordSize());
  recordsRead_ += recordSize + nameLength + extra.size();
  const auto* nameBytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto* extraBytes = reinterpret_cast<const std::uint8_t*>(extra.data());
  crc_ = CatalogueCrc(crc_, record, recordSize);
  crc_ = CatalogueCrc(crc_, nameBytes, name.size());
  crc_ = CatalogueCrc(crc_, extraBytes, extra.size());
  if (strong_) {
    digest_.AddRecordBytes(record, recordSize);
    digest_.AddRecordBytes(nameBytes, name.size());
    digest_.AddRecordBytes(extraBytes, extra.size());
  }
  if (++entriesRead_ > header_.entryCount) Remember(BadArchive, name, "more entries than the catalogue counts");

  if (const char* problem = names_.Problem(name)) Remember(CreateFailed, name, problem);
  CheckFields(name);
  CheckKind(name, extra);
  if (IsTreeFile(entry_) && (entry_.flags & kTreeLinkedLaterFlag) != 0) linkable_[entriesRead_ - 1] = entry_.linkedEntry;
  if (IsTreeFile(entry_)) {
    anyFile_ = true;
    if (sizesRead_ > UINT64_MAX - entry_.fileSize) Remember(BadArchive, name, "the sizes add up beyond any file");
    sizesRead_ += entry_.fileSize;
    CheckPayload(name);
  } else {
    payloadStart_ = 0;
  }
  CheckPlace(name);
  return Ok;
}

// The fields of the record alone.
void CatalogueCheck::CheckFields(std::string_view name) {
  const bool links = header_.version == kTreeLinksVersion;
  const bool known = IsTreeFile(entry_) || IsDirectory(entry_) || (links && (IsSymbolicLink(entry_) || IsHardLink(entry_)));
  if (!known) Remember(BadArchive, name, "an entry of an unknown kind");
  const std::uint16_t fileFlags = static_cast<std::uint16_t>(
      (links ? kTreeCompressedFlag | kTreeSparseFlag | kTreeLinkedLaterFlag : kTreeCompressedFlag) | kTreeZstdFlag);
  // zstd names how a compressed file is compressed: alone it is a flag without a meaning.
  // A DES-encrypted tree keeps zlib, as its key search (varkstone-recover) knows only that.
  const bool desEncrypted = !strong_ && (header_.cipherFlags & kCipherKindMask) != 0;
  const bool zstdAlone = (entry_.flags & kTreeZstdFlag) != 0 && (!IsCompressed(entry_) || desEncrypted);
  if ((entry_.flags & ~fileFlags) != 0 || zstdAlone || (!IsTreeFile(entry_) && entry_.flags != 0)) {
    Remember(BadArchive, name, "unknown flags");
  } else if (IsZstdCompressed(entry_) && !ZstdReadable()) {
    Remember(BadArchive, name, "compressed with zstd, which this stub cannot read");
  }
  const std::uint16_t modeBits = links && IsDirectory(entry_) ? kTreePermissionBits | kTreeStickyBit : kTreePermissionBits;
  if ((entry_.mode & ~modeBits) != 0) Remember(BadArchive, name, "a mode beyond the permission bits");
  if ((IsSymbolicLink(entry_) || IsHardLink(entry_)) && entry_.mode != 0) Remember(BadArchive, name, "a link with a mode");
  if (entry_.modifiedNanoseconds >= kNanosecondsPerSecond) Remember(BadArchive, name, "a time out of range");
  if (!IsTreeFile(entry_) &&
      (entry_.fileSize != 0 || entry_.payloadDistance != 0 || entry_.payloadSize != 0 || entry_.pieceIndexSize != 0)) {
    Remember(BadArchive, name, IsDirectory(entry_) ? "a directory with content" : "a link with content");
  }
  if (entry_.reserved68 != 0) Remember(BadArchive, name, "a reserved field is not 0");
  // A file named again later counts its further names there; anything else has none.
  const bool counts = IsTreeFile(entry_) && (entry_.flags & kTreeLinkedLaterFlag) != 0;
  if (counts ? entry_.linkedEntry == 0 : !IsHardLink(entry_) && entry_.linkedEntry != 0) {
    Remember(BadArchive, name, "a link number on what is no link");
  }
}

// What each kind holds after its name, and what a file's content is.
void CatalogueCheck::CheckKind(std::string_view name, std::string_view extra) {
  entry_.contentSize = IsTreeFile(entry_) ? entry_.fileSize : 0;
  if (IsSymbolicLink(entry_)) {
    if (extra.empty() || extra.size() > kMaxLinkTargetBytes || extra.find('\0') != std::string_view::npos) {
      Remember(BadArchive, name, "a link without a target it can have");
    }
    return;
  }
  if (IsSparse(entry_)) return CheckDataMap(name, extra);
  if (!extra.empty()) Remember(BadArchive, name, "bytes after its name that it cannot have");
  if (IsHardLink(entry_)) {
    const auto found = linkable_.find(entry_.linkedEntry);
    if (found == linkable_.end() || found->second == 0) {
      Remember(BadArchive, name, "a hard link to no file before it");
    } else if (--found->second == 0) {
      linkable_.erase(found);
    }
  }
}

// A sparse file's data ranges: in order, none empty, none touching the one before (a
// hole lies between), all inside the file; its content is their bytes, back to back.
void CatalogueCheck::CheckDataMap(std::string_view name, std::string_view extra) {
  if (extra.size() % kDataMapPairSize != 0) return Remember(BadArchive, name, "a data map that is not whole ranges");
  std::uint64_t end = 0;
  std::uint64_t content = 0;
  for (std::size_t at = 0; at < extra.size(); at += kDataMapPairSize) {
    const DataRange range = DecodeDataRange(reinterpret_cast<const std::uint8_t*>(extra.data() + at));
    if (range.length == 0 || range.offset < end || (at != 0 && range.offset == end) ||
        range.offset > entry_.fileSize || range.length > entry_.fileSize - range.offset) {
      return Remember(BadArchive, name, "a data map out of order or beyond the file");
    }
    end = range.offset + range.length;
    content += range.length;
  }
  entry_.contentSize = content;
}

// A file's payload and index: inside the file, after the one before, framed as its flags say.
void CatalogueCheck::CheckPayload(std::string_view name) {
  if (entry_.payloadDistance > catalogueStart_ || entry_.payloadSize > entry_.payloadDistance ||
      entry_.pieceIndexSize > entry_.payloadDistance - entry_.payloadSize) {
    Remember(BadArchive, name, "its payload lies outside the archive");
    return;
  }
  payloadStart_ = catalogueStart_ - entry_.payloadDistance;
  if (payloadStart_ < payloadsEnd_) Remember(BadArchive, name, "its payload overlaps the one before");
  if (strong_ && payloadSeen_ && payloadStart_ > payloadsEnd_) {
    Remember(BadArchive, name, "bytes lie between its payload and the one before");
  }
  payloadSeen_ = true;
  payloadsEnd_ = payloadStart_ + entry_.payloadSize + entry_.pieceIndexSize;  // at most catalogueStart_
  if (strong_) {
    CheckSealedPayload(name);
  } else if (CipherKindOf(header_) != 0) {
    if (entry_.payloadSize % kCipherBlockSize != 0 || entry_.payloadSize < kShortestEncryptedPayload ||
        entry_.pieceIndexSize % kCipherBlockSize != 0) {
      Remember(BadArchive, name, "its encrypted payload is not whole blocks");
    }
  } else if (!IsCompressed(entry_) && entry_.payloadSize != entry_.contentSize) {
    Remember(BadArchive, name, "its stored payload is not the file's size");
  }
}

// A strong file's payload: a sealed stream (sealed_chunks.h), the content's size when
// stored. Its piece index, when it has one, is sealed too and opened whole whenever the
// file is read (so never larger than a reader holds), and only a compressed file has one:
// a reader would leave any other unread and so unauthenticated.
void CatalogueCheck::CheckSealedPayload(std::string_view name) {
  ChunkLayout layout;
  ChunkLayout indexLayout;
  if (!LayoutOfSealedStream(entry_.payloadSize, layout)) {
    Remember(BadArchive, name, "its sealed payload has a size no sealed stream has");
  } else if (!IsCompressed(entry_) && layout.contentSize != entry_.contentSize) {
    Remember(BadArchive, name, "its stored payload is not the file's size");
  } else if (entry_.pieceIndexSize != 0 && !IsCompressed(entry_)) {
    Remember(BadArchive, name, "a piece index for content that is stored");
  } else if (entry_.pieceIndexSize != 0 && (!LayoutOfSealedStream(entry_.pieceIndexSize, indexLayout) ||
                                            entry_.pieceIndexSize > kLargestIndexBody)) {
    Remember(BadArchive, name, "its sealed piece index has a size this reader does not take");
  }
}

// Its place in the tree: after the name before, its parent a directory of the archive.
void CatalogueCheck::CheckPlace(std::string_view name) {
  // The first entry has no predecessor, so it counts as in order without a comparison against the
  // empty previous_.
  const int order = entriesRead_ == 1 ? -1 : CompareTreeNames(previous_, name);
  if (order == 0) {
    Remember(BadArchive, name,
             previousIsDirectory_ == IsDirectory(entry_) ? "the name appears twice" : "a file and a directory share the name");
  } else if (order > 0) {
    Remember(BadArchive, name, "the entries are out of order");
  }
  // The lengths mark prefixes of deepestDirectory_, one for each open directory, outermost first.
  // Directories that do not contain this name are closed for good, so everything below a directory
  // must follow it without interruption. With d and its subdirectory e open, a file directly in d
  // closes e and leaves d to match its parent.
  while (!directoryLengths_.empty() &&
         !IsBelow(name, std::string_view(deepestDirectory_).substr(0, directoryLengths_.back()))) {
    directoryLengths_.pop_back();
  }
  const std::string_view parent = ParentOf(name);
  const std::string_view above =
      directoryLengths_.empty() ? std::string_view() : std::string_view(deepestDirectory_).substr(0, directoryLengths_.back());
  // With no directory open, above is empty, so only a name without a parent passes. The comparison
  // must come before the assignment below, which overwrites the text that above points into.
  if (parent != above) Remember(BadArchive, name, "its directory is not an entry before it");
  if (IsDirectory(entry_)) {
    // The new name lies below the directories still open, so their lengths remain valid prefixes
    // of it.
    deepestDirectory_.assign(name);
    directoryLengths_.push_back(name.size());
  }
  previous_.assign(name);
  previousIsDirectory_ = IsDirectory(entry_);
}

// The digest of a strong catalogue ends with the trailer; the payloads lie back to back
// up to the catalogue, so that no byte between them goes unauthenticated.
StatusCode CatalogueCheck::FinishDigest() {
  std::uint8_t trailer[kTreeTrailerSize];
  EncodeTreeTrailer(trailer_, trailer);
  digest_.AddTrailer(trailer);
  // The value is kept in digestValue_; it is not compared with the key record's tag here.
  digest_.Finish(digestValue_);
  if (payloadSeen_ && payloadsEnd_ != catalogueStart_) return Stop("bytes lie between the last payload and the catalogue");
  return Ok;
}

StatusCode CatalogueCheck::Finish() {
  if (crc_ != header_.crc) return Stop(kCrcDiffers);
  if (firstStatus_ != Ok) return firstStatus_;
  if (strong_) {
    if (StatusCode status = FinishDigest()) return status;
  }
  if (entriesRead_ != header_.entryCount) return Stop("the catalogue counts " + std::to_string(header_.entryCount) +
                                                      " entries and holds " + std::to_string(entriesRead_));
  if (sizesRead_ != header_.totalSize) return Stop("the files' sizes do not add up to the catalogue's total");
  if (!anyFile_ && CipherKindOf(header_) != 0) return Stop("an archive without files is encrypted");
  if (!linkable_.empty()) return Stop("a file counts more further names than hard links name it");
  return Ok;
}
