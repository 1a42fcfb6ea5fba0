// Strong archives for tests.
#include "tests/support/strong_archive.h"

#include <algorithm>

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "archive/catalogue_tag.h"
#include "archive/fields.h"
#include "resources/config_slot.h"
#include "shell/stub_config.h"
#include "tools/catalogue_writer.h"
#include "tools/strong_writer.h"

namespace {

// A repeatable salt: the archives of one test are the same from run to run.
bool FixedRandom(std::uint8_t* bytes, std::size_t size) {
  // Byte 0 is 0xA5 and byte 1 is 0xA5 ^ 0x1D, which is 0xB8; the cast keeps the low eight bits of
  // larger products.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 29));
  return true;
}

}  // namespace

std::vector<std::uint8_t> ShippedConfigDigest() {
  StubConfig shipped;
  if (DecodeStubConfig(resources::ConfigResource(), resources::ConfigResourceSize(), shipped) != Ok) {
    throw std::runtime_error("no shipped configuration");
  }
  std::vector<std::uint8_t> digest(kBlake2bSize);
  DigestStubConfig(shipped, digest.data());
  return digest;
}

Bytes MakeStrongArchive(const std::vector<StrongEntry>& entries, const std::string& password, const Bytes& stub,
                        StrongLayout* layout, const Argon2idLimits& limits, const std::vector<std::uint8_t>& configDigest) {
  KeyRecord record;
  StrongKey key;
  const std::vector<std::uint8_t> digest = configDigest.empty() ? ShippedConfigDigest() : configDigest;
  if (!MakeKeyRecord(password, limits, FixedRandom, digest.data(), record, key).empty()) {
    throw std::runtime_error("no key record");
  }
  Bytes bytes = stub;
  CatalogueWriter catalogue(0, 0);
  catalogue.MakeStrong(record);
  // One compression for the whole tree, as the builder makes it.
  if (std::any_of(entries.begin(), entries.end(), [](const StrongEntry& entry) { return entry.zstd; })) {
    catalogue.CompressWithZstd();
  }
  StrongLayout where;
  std::uint64_t number = 0;
  for (const StrongEntry& entry : entries) {
    const std::uint64_t entryNumber = number++;
    if (entry.directory) {
      catalogue.AddDirectory(entry.name, 0755, {1700000000, 0});
      continue;
    }
    const bool asItStands = !entry.stream.empty();
    const Bytes& sealed = asItStands ? entry.stream : entry.content;
    EntryOptions options;
    options.compress = entry.compress && !asItStands;
    options.level = entry.level;
    options.pieceSize = entry.pieceSize;
    options.zstd = entry.zstd;
    options.threads = 1;
    std::uint8_t payloadKey[kArchiveKeySize];
    std::uint8_t indexKey[kArchiveKeySize];
    EntryPayloadKey(key, entryNumber, payloadKey);
    EntryIndexKey(key, entryNumber, indexKey);
    std::size_t read = 0;
    WrittenPayload payload;
    payload.start = bytes.size();
    WrittenSizes written;
    const std::string problem = WriteSealedPayload(
        options, SealingKeys{payloadKey, indexKey}, sealed.size(),
        [&](std::uint8_t* buffer, std::size_t size) {
          const std::size_t n = std::min(size, sealed.size() - read);
          if (n > 0) std::memcpy(buffer, sealed.data() + read, n);
          read += n;
          return static_cast<long>(n);
        },
        [&](const std::uint8_t* out, std::size_t size) { return bytes.insert(bytes.end(), out, out + size), true; },
        written);
    if (!problem.empty()) throw std::runtime_error(problem);
    payload.size = written.payloadSize;
    payload.pieceIndexSize = written.indexSize;
    where.payloadStarts.push_back(payload.start);
    where.payloadSizes.push_back(payload.size);
    where.indexSizes.push_back(payload.pieceIndexSize);
    catalogue.AddFile(entry.name, entry.compress, 0644, {1700000000, 0}, entry.content.size(),
                      payload);
  }
  where.catalogueStart = bytes.size();
  Bytes tail = catalogue.Finish(bytes.size());
  if (!SealCatalogue(tail, key)) throw std::runtime_error("no tag");
  WipeStrongKey(key);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  if (layout != nullptr) *layout = where;
  return bytes;
}

void ResealCatalogueCrc(Bytes& archive, std::size_t catalogueStart) {
  std::uint8_t* header = archive.data() + catalogueStart;
  const std::size_t recordsEnd = archive.size() - kTreeTrailerSize;
  // The sum runs over the header up to the CRC field, then goes on from the header's end to the
  // trailer. The field cannot be part of its own sum, and the trailer is left out.
  uLong crc = crc32(0, header, kCatalogueCrcOffset);
  crc = crc32(crc, header + kCatalogueHeaderSize, static_cast<uInt>(recordsEnd - catalogueStart - kCatalogueHeaderSize));
  LittleEndianWriter(header + kCatalogueCrcOffset).U32(static_cast<std::uint32_t>(crc));
}
