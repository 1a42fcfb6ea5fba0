// The writer's side of a strong archive.
#include "tools/strong_writer.h"

#include <zlib.h>

#include <cstring>
#include <utility>

#include "archive/catalogue_tag.h"
#include "archive/fields.h"
#include "platform/kernel/secrets.h"

std::string MakeKeyRecord(const std::string& password, const Argon2idLimits& limits, const RandomFill& random,
                          const std::uint8_t configDigest[kBlake2bSize], KeyRecord& record, StrongKey& key) {
  if (const char* problem = Argon2idLimitsProblem(limits)) return std::string("the key cannot be made: ") + problem;
  record = KeyRecord{};
  record.magic = kKeyRecordMagic;
  record.version = kKeyRecordVersion;
  record.algorithm = kArgon2idAlgorithm;
  record.limits = limits;
  std::memcpy(record.configDigest, configDigest, sizeof record.configDigest);
  if (!random(record.salt, sizeof record.salt)) return "no random bytes for the salt";
  const StatusCode status = DerivePasswordKey(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(),
                                              record.salt, limits, key.archiveKey);
  if (status != Ok) {
    WipeStrongKey(key);
    return "not enough memory for the password hash";
  }
  if (!PasswordCheckOf(key.archiveKey, record.passwordCheck)) {
    WipeStrongKey(key);
    return "the password check cannot be made";
  }
  return "";
}

// The buffer is sized for a sealed chunk, not just its content, because the tag goes right behind
// the filled bytes.
ChunkSealer::ChunkSealer(const std::uint8_t payloadKey[kArchiveKeySize], OutputWriter write)
    : write_(std::move(write)), chunk_(kSealedChunkSize) {
  std::memcpy(key_, payloadKey, sizeof key_);
}

ChunkSealer::~ChunkSealer() {
  win::WipeSecret(key_);
  win::WipeSecret(chunk_.data(), chunk_.size());
}

bool ChunkSealer::Add(const std::uint8_t* bytes, std::size_t size) {
  while (size > 0 && !failed_) {
    // A full chunk is sealed only once more bytes come: the last chunk is never full.
    if (filled_ == kChunkContentSize && !SealFilled(false)) return false;
    const std::size_t room = kChunkContentSize - filled_;
    const std::size_t taken = size < room ? size : room;
    std::memcpy(chunk_.data() + filled_, bytes, taken);
    filled_ += static_cast<std::uint32_t>(taken);
    bytes += taken;
    size -= taken;
  }
  return !failed_;
}

bool ChunkSealer::Finish() {
  // A stream of exactly kChunkContentSize bytes ends as two chunks: the full one, not marked last,
  // then an empty one marked last.
  if (filled_ == kChunkContentSize && !SealFilled(false)) return false;
  return SealFilled(true);
}

bool ChunkSealer::SealFilled(bool last) {
  if (failed_) return false;
  // Nothing is written unless sealing succeeded, and a failure sticks: every later Add or Finish
  // returns false.
  failed_ = !SealChunk(key_, nextChunk_, last, chunk_.data(), filled_) || !write_(chunk_.data(), filled_ + kChunkTagSize);
  sealedSize_ += filled_ + kChunkTagSize;
  ++nextChunk_;
  filled_ = 0;
  return !failed_;
}

bool SealCatalogue(std::vector<std::uint8_t>& catalogue, const StrongKey& key) {
  // Below this size the trailer would overlap the key record; at exactly this size there are no
  // entries' records and the digest gets zero bytes of them.
  constexpr std::size_t kLeast = kCatalogueHeaderSize + kKeyRecordSize + kTreeTrailerSize;
  if (catalogue.size() < kLeast) return false;
  std::uint8_t* header = catalogue.data();
  std::uint8_t* keyRecord = header + kCatalogueHeaderSize;
  std::uint8_t* trailer = catalogue.data() + catalogue.size() - kTreeTrailerSize;

  CatalogueDigest digest;
  digest.AddHeader(header);
  digest.AddKeyRecord(keyRecord);
  digest.AddRecordBytes(keyRecord + kKeyRecordSize, static_cast<std::size_t>(trailer - keyRecord - kKeyRecordSize));
  digest.AddTrailer(trailer);
  std::uint8_t value[kBlake2bSize];
  digest.Finish(value);
  if (!CatalogueTagOf(key, value, keyRecord + kKeyRecordTagOffset)) return false;

  // The CRC-32 of the header's bytes before it, then of every record, the key record's tag included.
  uLong crc = ::crc32(0, header, kCatalogueCrcOffset);
  crc = ::crc32(crc, keyRecord, static_cast<uInt>(trailer - keyRecord));
  LittleEndianWriter(header + kCatalogueCrcOffset).U32(static_cast<std::uint32_t>(crc));
  return true;
}
