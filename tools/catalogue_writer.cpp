// Writing the catalogue and trailer of an archive of many entries.
#include "tools/catalogue_writer.h"

#include <utility>

CatalogueWriter::CatalogueWriter(std::uint8_t cipherKind, std::uint16_t keyBits) {
  header_.magic = kCatalogueMagic;
  header_.version = kTreeVersion;
  header_.cipherFlags = cipherKind;
  header_.keyBits = cipherKind == 0 ? 0 : keyBits;
}

void CatalogueWriter::Add(TreeEntry entry, const std::string& name, TreeTime modified, std::uint64_t payloadStart,
                          std::string extra) {
  entry.modifiedSeconds = modified.seconds;
  entry.modifiedNanoseconds = modified.nanoseconds;
  entry.extraLength = static_cast<std::uint32_t>(extra.size());
  header_.entryCount += 1;
  header_.totalSize += entry.fileSize;
  header_.recordsSize += name.size() + extra.size();  // the fixed parts once the version is known
  needsLinksVersion_ = needsLinksVersion_ || NeedsLinksVersion(entry);
  pending_.push_back({entry, name, payloadStart, std::move(extra)});
}

void CatalogueWriter::MakeStrong(const KeyRecord& record) {
  strong_ = true;
  keyRecord_ = record;
  header_.cipherFlags = kStrongCipherFlags;
  header_.keyBits = kStrongKeyBits;
}

void CatalogueWriter::ForgetCipher() {
  header_.cipherFlags = header_.keyBits = 0;
  strong_ = false;
}

void CatalogueWriter::AddDirectory(const std::string& name, std::uint16_t mode, TreeTime modified) {
  Add(MakeTreeDirectoryEntry(static_cast<std::uint16_t>(name.size()), mode), name, modified, 0);
}

void CatalogueWriter::AddFile(const std::string& name, bool compressed, std::uint16_t mode, TreeTime modified,
                              std::uint64_t fileSize, const WrittenPayload& payload, const std::vector<DataRange>* ranges,
                              bool linkedLater) {
  std::uint16_t flags = compressed ? (zstd_ ? kTreeCompressedFlag | kTreeZstdFlag : kTreeCompressedFlag) : 0;
  if (ranges != nullptr) flags |= kTreeSparseFlag;
  if (linkedLater) flags |= kTreeLinkedLaterFlag;
  TreeEntry entry = MakeTreeFileEntry(static_cast<std::uint16_t>(name.size()), flags, mode, fileSize);
  entry.payloadSize = payload.size;
  entry.pieceIndexSize = payload.pieceIndexSize;
  std::string map;
  if (ranges != nullptr) {
    map.resize(ranges->size() * kDataMapPairSize);
    for (std::size_t i = 0; i < ranges->size(); ++i) {
      EncodeDataRange((*ranges)[i], reinterpret_cast<std::uint8_t*>(map.data() + i * kDataMapPairSize));
    }
  }
  Add(entry, name, modified, payload.start, std::move(map));
}

void CatalogueWriter::AddSymbolicLink(const std::string& name, const std::string& target, TreeTime modified) {
  Add(MakeTreeSymbolicLinkEntry(static_cast<std::uint16_t>(name.size()), static_cast<std::uint32_t>(target.size())), name,
      modified, 0, target);
}

void CatalogueWriter::AddHardLink(const std::string& name, std::uint32_t linkedEntry, TreeTime modified) {
  Add(MakeTreeHardLinkEntry(static_cast<std::uint16_t>(name.size()), linkedEntry), name, modified, 0);
}

void CatalogueWriter::MarkLinkedLater(std::uint32_t entry) {
  if (entry < pending_.size() && IsTreeFile(pending_[entry].entry)) {
    pending_[entry].entry.flags |= kTreeLinkedLaterFlag;
    pending_[entry].entry.linkedEntry += 1;  // its count of further names
    needsLinksVersion_ = true;
  }
}

void CatalogueWriter::OwnedBy(std::uint32_t user, std::uint32_t group, std::uint32_t builderUser,
                              std::uint32_t builderGroup) {
  if (pending_.empty()) return;
  pending_.back().entry.userId = user;
  pending_.back().entry.groupId = group;
  needsLinksVersion_ = needsLinksVersion_ || user != builderUser || group != builderGroup;
}

std::vector<std::uint8_t> CatalogueWriter::Finish(std::uint64_t catalogueStart) const {
  CatalogueHeader header = header_;
  header.version = needsLinksVersion_ ? kTreeLinksVersion : kTreeVersion;
  const auto recordSize = static_cast<std::size_t>(TreeEntryRecordSize(header.version));
  header.recordsSize += recordSize * pending_.size();
  if (strong_) header.recordsSize += kKeyRecordSize;
  const std::uint64_t catalogueSize = kCatalogueHeaderSize + header.recordsSize;
  std::vector<std::uint8_t> bytes(catalogueSize + kTreeTrailerSize);
  std::uint8_t* at = bytes.data() + kCatalogueHeaderSize;
  if (strong_) {
    EncodeKeyRecord(keyRecord_, at);
    at += kKeyRecordSize;
  }
  for (const Pending& item : pending_) {
    TreeEntry entry = item.entry;
    if (IsTreeFile(entry)) entry.payloadDistance = catalogueStart - item.payloadStart;
    EncodeTreeEntry(entry, at, header.version);
    item.name.copy(reinterpret_cast<char*>(at + recordSize), item.name.size());
    item.extra.copy(reinterpret_cast<char*>(at + recordSize + item.name.size()), item.extra.size());
    at += recordSize + item.name.size() + item.extra.size();
  }
  EncodeCatalogueHeader(header, bytes.data());
  header.crc = CatalogueCrc(CatalogueCrc(0, bytes.data(), kCatalogueHeaderCheckedSize),
                            bytes.data() + kCatalogueHeaderSize, header.recordsSize);
  EncodeCatalogueHeader(header, bytes.data());
  EncodeTreeTrailer(MakeTreeTrailer(catalogueSize), at);
  return bytes;
}
