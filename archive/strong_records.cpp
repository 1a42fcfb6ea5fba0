// The key record of a strong archive, field by field.
#include "archive/strong_records.h"

#include <cstring>

#include "archive/fields.h"

namespace {

constexpr int kSaltOffset = 16;
constexpr int kPasswordCheckOffset = 32;
static_assert(kPasswordCheckOffset + kArchiveKeySize == kKeyRecordTagOffset);
static_assert(kKeyRecordTagOffset + kBlake2bSize == kKeyRecordConfigOffset);
static_assert(kKeyRecordConfigOffset + kBlake2bSize == kKeyRecordSize);

}  // namespace

KeyRecord DecodeKeyRecord(const std::uint8_t bytes[kKeyRecordSize]) {
  LittleEndianReader in(bytes);
  KeyRecord record;
  record.magic = in.U32();
  record.version = in.U16();
  record.algorithm = in.U16();
  record.limits.memoryKiB = in.U32();
  record.limits.passes = in.U32();
  std::memcpy(record.salt, bytes + kSaltOffset, sizeof record.salt);
  std::memcpy(record.passwordCheck, bytes + kPasswordCheckOffset, sizeof record.passwordCheck);
  std::memcpy(record.catalogueTag, bytes + kKeyRecordTagOffset, sizeof record.catalogueTag);
  std::memcpy(record.configDigest, bytes + kKeyRecordConfigOffset, sizeof record.configDigest);
  return record;
}

void EncodeKeyRecord(const KeyRecord& record, std::uint8_t bytes[kKeyRecordSize]) {
  LittleEndianWriter out(bytes);
  out.U32(record.magic);
  out.U16(record.version);
  out.U16(record.algorithm);
  out.U32(record.limits.memoryKiB);
  out.U32(record.limits.passes);
  std::memcpy(bytes + kSaltOffset, record.salt, sizeof record.salt);
  std::memcpy(bytes + kPasswordCheckOffset, record.passwordCheck, sizeof record.passwordCheck);
  std::memcpy(bytes + kKeyRecordTagOffset, record.catalogueTag, sizeof record.catalogueTag);
  std::memcpy(bytes + kKeyRecordConfigOffset, record.configDigest, sizeof record.configDigest);
}

StatusCode CheckKeyRecord(const KeyRecord& record, const char*& problem) {
  problem = nullptr;
  if (record.magic == kKeyRecordMagic && record.version == kUnauthenticatedConfigVersion) {
    problem = "it was made by an earlier Varkstone, whose strong archives leave the stub's configuration "
              "unauthenticated; make it again";
  } else if (record.magic != kKeyRecordMagic || record.version != kKeyRecordVersion) {
    problem = "its key record is damaged";
  } else if (record.algorithm != kArgon2idAlgorithm) {
    problem = "its password hash is of a kind this program does not know";
  } else {
    problem = Argon2idLimitsProblem(record.limits);
  }
  return problem == nullptr ? Ok : BadArchive;
}
