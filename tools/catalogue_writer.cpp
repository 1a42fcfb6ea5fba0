// Writing the catalogue and trailer of an archive of many entries.
#include "tools/catalogue_writer.h"

CatalogueWriter::CatalogueWriter(std::uint8_t cipherKind, std::uint16_t keyBits) {
  header_.magic = kCatalogueMagic;
  header_.version = kTreeVersion;
  header_.cipherFlags = cipherKind;
  header_.keyBits = cipherKind == 0 ? 0 : keyBits;
}

void CatalogueWriter::Add(TreeEntry entry, const std::string& name, TreeTime modified, std::uint64_t payloadStart) {
  entry.modifiedSeconds = modified.seconds;
  entry.modifiedNanoseconds = modified.nanoseconds;
  header_.entryCount += 1;
  header_.totalSize += entry.fileSize;
  header_.recordsSize += kTreeEntryRecordSize + name.size();
  pending_.push_back({entry, name, payloadStart});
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
                              std::uint32_t fileSize, const WrittenPayload& payload) {
  TreeEntry entry = MakeTreeFileEntry(static_cast<std::uint16_t>(name.size()), compressed ? kTreeCompressedFlag : 0,
                                      mode, fileSize);
  entry.payloadSize = payload.size;
  entry.pieceIndexSize = payload.pieceIndexSize;
  Add(entry, name, modified, payload.start);
}

std::vector<std::uint8_t> CatalogueWriter::Finish(std::uint64_t catalogueStart) const {
  CatalogueHeader header = header_;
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
    if (!IsDirectory(entry)) entry.payloadDistance = catalogueStart - item.payloadStart;
    EncodeTreeEntry(entry, at);
    item.name.copy(reinterpret_cast<char*>(at + kTreeEntryRecordSize), item.name.size());
    at += kTreeEntryRecordSize + item.name.size();
  }
  EncodeCatalogueHeader(header, bytes.data());
  header.crc = CatalogueCrc(CatalogueCrc(0, bytes.data(), kCatalogueHeaderCheckedSize),
                            bytes.data() + kCatalogueHeaderSize, header.recordsSize);
  EncodeCatalogueHeader(header, bytes.data());
  EncodeTreeTrailer(MakeTreeTrailer(catalogueSize), at);
  return bytes;
}
