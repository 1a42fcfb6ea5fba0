// The catalogue's digest and tag.
#include "archive/catalogue_tag.h"

#include "cipher/subkeys.h"
#include "platform/kernel/secrets.h"

namespace {

constexpr int kCrcSize = 4;

}  // namespace

void CatalogueDigest::AddHeader(const std::uint8_t header[kCatalogueHeaderSize]) {
  stream_.Add(header, kCatalogueCrcOffset);
  // Zeros take the CRC's place, so the digest is the same whatever those four bytes hold.
  stream_.AddZeros(kCrcSize);
  const int after = kCatalogueCrcOffset + kCrcSize;
  stream_.Add(header + after, kCatalogueHeaderSize - after);
}

void CatalogueDigest::AddKeyRecord(const std::uint8_t record[kKeyRecordSize]) {
  stream_.Add(record, kKeyRecordTagOffset);
  stream_.AddZeros(kBlake2bSize);
  stream_.Add(record + kKeyRecordConfigOffset, kKeyRecordSize - kKeyRecordConfigOffset);
}

void CatalogueDigest::AddRecordBytes(const std::uint8_t* bytes, std::size_t size) { stream_.Add(bytes, size); }

void CatalogueDigest::AddTrailer(const std::uint8_t trailer[kTreeTrailerSize]) {
  stream_.Add(trailer, kTreeTrailerSize);
}

void CatalogueDigest::Finish(std::uint8_t digest[kBlake2bSize]) { stream_.Finish(digest); }

bool CatalogueTagOf(const StrongKey& key, const std::uint8_t digest[kBlake2bSize], std::uint8_t tag[kBlake2bSize]) {
  std::uint8_t tagKey[kArchiveKeySize];
  const bool made = DeriveSubkey(key.archiveKey, SubkeyPurpose::CatalogueTag, 0, tagKey) &&
                    KeyedBlake2b(tagKey, digest, kBlake2bSize, tag);
  // Wiped on failure too; when the subkey cannot be derived, && skips the keyed digest.
  win::WipeSecret(tagKey);
  return made;
}

StatusCode CheckCatalogueTag(const StrongKey& key, const std::uint8_t digest[kBlake2bSize], const KeyRecord& record,
                             std::string& problem) {
  std::uint8_t tag[kBlake2bSize];
  const bool same = CatalogueTagOf(key, digest, tag) && SameSecretBytes(tag, record.catalogueTag, kBlake2bSize);
  if (same) return Ok;
  problem = "the catalogue's authentication failed: it was damaged or changed";
  return BadArchive;
}
