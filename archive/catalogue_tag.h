// The tag that authenticates a strong archive's catalogue, its trailer included.
//
// The digest is BLAKE2b-256 of the catalogue (its header, the key record, every entry's
// record and name) and then the trailer, in file order, with the header's CRC-32 and the
// key record's tag read as zeros (each depends on what the digest covers). The tag is
// BLAKE2b-256 of that digest keyed by the archive key's CatalogueTag subkey. The digest
// needs no key, so a reader takes it in its one pass over the catalogue, before the
// password is known; the tag is compared once the key is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/strong_key.h"
#include "archive/tree_records.h"
#include "cipher/keyed_digest.h"

// The header's CRC-32 follows the bytes it covers of the header.
inline constexpr int kCatalogueCrcOffset = kCatalogueHeaderCheckedSize;

class CatalogueDigest {
 public:
  void AddHeader(const std::uint8_t header[kCatalogueHeaderSize]);
  void AddKeyRecord(const std::uint8_t record[kKeyRecordSize]);
  // An entry's record or its name, as they come.
  void AddRecordBytes(const std::uint8_t* bytes, std::size_t size);
  void AddTrailer(const std::uint8_t trailer[kTreeTrailerSize]);
  void Finish(std::uint8_t digest[kBlake2bSize]);

 private:
  Blake2bStream stream_;
};

// The tag of a digest under the archive key; false only without the strong cipher.
bool CatalogueTagOf(const StrongKey& key, const std::uint8_t digest[kBlake2bSize], std::uint8_t tag[kBlake2bSize]);

// Ok when the record's tag is the digest's under the key; otherwise 126, with why in
// problem: the catalogue or its trailer was damaged or changed (the password, being
// right, cannot be the reason).
StatusCode CheckCatalogueTag(const StrongKey& key, const std::uint8_t digest[kBlake2bSize], const KeyRecord& record,
                             std::string& problem);
