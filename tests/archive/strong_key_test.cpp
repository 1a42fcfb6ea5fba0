// A strong archive's key: the key record a reader checks, the password told apart, and
// the catalogue's tag over every byte of the catalogue and trailer.
#include "archive/strong_key.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "archive/catalogue_tag.h"
#include "archive/fields.h"
#include "archive/tree_catalogue_check.h"
#include "tests/support/scratch.h"
#include "tools/strong_writer.h"

namespace {

constexpr Argon2idLimits kQuick{64, 1};

bool CountingRandom(std::uint8_t* bytes, std::size_t size) {
  static std::uint8_t next = 1;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = next++;
  return true;
}

const std::uint8_t* BytesOf(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// A record made for password, and the key the builder holds for it.
KeyRecord RecordFor(const std::string& password, StrongKey& key, Argon2idLimits limits = kQuick) {
  KeyRecord record;
  const std::uint8_t configDigest[kBlake2bSize] = {7};
  EXPECT_EQ(MakeKeyRecord(password, limits, CountingRandom, configDigest, record, key), "");
  return record;
}

TEST(StrongKeyTest, TheRightPasswordOpensTheKeyAndAWrongOneIs86) {
  StrongKey made;
  const KeyRecord record = RecordFor("correct horse", made);
  StrongKey opened;
  ASSERT_EQ(OpenStrongKey(record, BytesOf("correct horse"), 13, opened), Ok);
  EXPECT_EQ(std::memcmp(opened.archiveKey, made.archiveKey, kArchiveKeySize), 0);

  for (const std::string wrong : {"correct hors", "Correct horse", "correct horse ", ""}) {
    StrongKey key;
    std::memset(key.archiveKey, 0xAA, kArchiveKeySize);
    EXPECT_EQ(OpenStrongKey(record, BytesOf(wrong), wrong.size(), key), BadPassword) << wrong;
    EXPECT_EQ(key.archiveKey[0] | key.archiveKey[kArchiveKeySize - 1], 0) << "nothing of a wrong key is left";
  }
}

TEST(StrongKeyTest, TwoArchivesUnderOnePasswordHaveDifferentKeys) {
  StrongKey first, second;
  const KeyRecord a = RecordFor("pw", first);
  const KeyRecord b = RecordFor("pw", second);
  EXPECT_NE(std::memcmp(a.salt, b.salt, kPasswordSaltSize), 0);
  EXPECT_NE(std::memcmp(first.archiveKey, second.archiveKey, kArchiveKeySize), 0);
  StrongKey opened;
  EXPECT_EQ(OpenStrongKey(b, BytesOf("pw"), 2, opened), Ok);
  KeyRecord mixed = b;
  std::memcpy(mixed.passwordCheck, a.passwordCheck, kArchiveKeySize);
  EXPECT_EQ(OpenStrongKey(mixed, BytesOf("pw"), 2, opened), BadPassword) << "one archive's check fails another's key";
}

struct RecordCase {
  const char* what;
  void (*change)(KeyRecord&);
};

class KeyRecordTest : public ::testing::TestWithParam<RecordCase> {};

// Each refused before Argon2id runs, whatever the password: a record asking for 4 GiB
// answers at once instead of exhausting memory.
TEST_P(KeyRecordTest, ARecordAReaderCannotTakeIs126) {
  StrongKey key;
  KeyRecord record = RecordFor("pw", key);
  GetParam().change(record);
  std::uint8_t bytes[kKeyRecordSize];
  EncodeKeyRecord(record, bytes);
  const char* problem = nullptr;
  EXPECT_EQ(CheckKeyRecord(DecodeKeyRecord(bytes), problem), BadArchive);
  ASSERT_NE(problem, nullptr);
  EXPECT_EQ(OpenStrongKey(record, BytesOf("pw"), 2, key), BadArchive) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Strong, KeyRecordTest,
    ::testing::Values(RecordCase{"Magic", [](KeyRecord& r) { r.magic ^= 1; }},
                      RecordCase{"Version", [](KeyRecord& r) { r.version = 3; }},
                      // Its archives leave the stub's configuration unauthenticated.
                      RecordCase{"TheFirstVersion", [](KeyRecord& r) { r.version = 1; }},
                      RecordCase{"Algorithm", [](KeyRecord& r) { r.algorithm = 2; }},
                      RecordCase{"FourGiBOfMemory", [](KeyRecord& r) { r.limits.memoryKiB = 4u << 20; }},
                      RecordCase{"TooLittleMemory", [](KeyRecord& r) { r.limits.memoryKiB = 4; }},
                      RecordCase{"AThousandPasses", [](KeyRecord& r) { r.limits.passes = 1000; }},
                      RecordCase{"NoPass", [](KeyRecord& r) { r.limits.passes = 0; }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(KeyRecordTest, FieldsSurviveTheirEncoding) {
  StrongKey key;
  const KeyRecord record = RecordFor("pw", key, {1000, 3});
  std::uint8_t bytes[kKeyRecordSize];
  EncodeKeyRecord(record, bytes);
  EXPECT_EQ(std::memcmp(bytes, "vkey", 4), 0);
  EXPECT_EQ(LittleEndianReader(bytes + 8).U32(), 1000u);
  EXPECT_EQ(LittleEndianReader(bytes + 12).U32(), 3u);
  const KeyRecord back = DecodeKeyRecord(bytes);
  const char* problem = nullptr;
  EXPECT_EQ(CheckKeyRecord(back, problem), Ok);
  EXPECT_EQ(std::memcmp(back.salt, record.salt, kPasswordSaltSize), 0);
  EXPECT_EQ(std::memcmp(back.passwordCheck, record.passwordCheck, kArchiveKeySize), 0);
  EXPECT_EQ(back.version, 2);
  EXPECT_EQ(bytes[kKeyRecordConfigOffset], 7) << "the configuration's digest after the tag";
}

// --- The catalogue's tag -----------------------------------------------------------

// A small strong catalogue as the builder lays it out: header, key record, one file's
// record and name, trailer; its tag and CRC-32 filled in.
class CatalogueTagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = RecordFor("pw", key_);
    const std::string name = "notes.txt";
    catalogue_.assign(kCatalogueHeaderSize + kKeyRecordSize + kTreeEntryRecordSize + name.size() + kTreeTrailerSize, 0);
    const std::uint64_t catalogueSize = catalogue_.size() - kTreeTrailerSize;
    LittleEndianWriter header(catalogue_.data());
    header.U32(kCatalogueMagic);
    header.U16(1);
    header.U16(kStrongCipherFlags);
    header.U16(kStrongKeyBits);
    header.U16(0);
    header.U32(1);
    header.U64(5);
    header.U64(catalogueSize - kCatalogueHeaderSize);
    EncodeKeyRecord(record_, catalogue_.data() + kCatalogueHeaderSize);
    std::uint8_t* entry = catalogue_.data() + kCatalogueHeaderSize + kKeyRecordSize;
    LittleEndianWriter fields(entry);
    fields.U32(kTreeEntryMagic);
    fields.U16(static_cast<std::uint16_t>(TreeEntryKind::File));
    fields.U16(0);
    fields.U16(0644);
    fields.U16(static_cast<std::uint16_t>(name.size()));
    fields.U32(5);
    std::memcpy(entry + kTreeEntryRecordSize, name.data(), name.size());
    LittleEndianWriter trailer(catalogue_.data() + catalogueSize);
    trailer.U64(catalogueSize);
    trailer.U32(kTreeMagic);
    trailer.U16(1);
    ASSERT_TRUE(SealCatalogue(catalogue_, key_));
  }

  // What a reader finds: the record's tag against the digest of the bytes as they are.
  StatusCode TagCheck(const Bytes& catalogue) const {
    const std::uint8_t* keyRecord = catalogue.data() + kCatalogueHeaderSize;
    const std::uint8_t* trailer = catalogue.data() + catalogue.size() - kTreeTrailerSize;
    CatalogueDigest digest;
    digest.AddHeader(catalogue.data());
    digest.AddKeyRecord(keyRecord);
    digest.AddRecordBytes(keyRecord + kKeyRecordSize, static_cast<std::size_t>(trailer - keyRecord - kKeyRecordSize));
    digest.AddTrailer(trailer);
    std::uint8_t value[kBlake2bSize];
    digest.Finish(value);
    std::string problem;
    const StatusCode status = CheckCatalogueTag(key_, value, DecodeKeyRecord(keyRecord), problem);
    EXPECT_EQ(status == Ok, problem.empty());
    return status;
  }

  static bool CrcHolds(const Bytes& catalogue) {
    uLong crc = crc32(0, catalogue.data(), kCatalogueCrcOffset);
    crc = crc32(crc, catalogue.data() + kCatalogueHeaderSize,
                static_cast<uInt>(catalogue.size() - kCatalogueHeaderSize - kTreeTrailerSize));
    return LittleEndianReader(catalogue.data() + kCatalogueCrcOffset).U32() == crc;
  }

  StrongKey key_;
  KeyRecord record_;
  Bytes catalogue_;
};

TEST_F(CatalogueTagTest, TheSealedCatalogueHoldsItsTagAndCrc) {
  EXPECT_EQ(TagCheck(catalogue_), Ok);
  EXPECT_TRUE(CrcHolds(catalogue_));
}

TEST_F(CatalogueTagTest, EveryChangedByteFailsTheTagOrTheCrc) {
  for (std::size_t at = 0; at < catalogue_.size(); ++at) {
    Bytes changed = catalogue_;
    changed[at] ^= 0x04;
    const bool inCrc = at >= kCatalogueCrcOffset && at < kCatalogueCrcOffset + 4;
    EXPECT_EQ(TagCheck(changed), inCrc ? Ok : BadArchive) << "byte " << at;
    // The CRC-32 leaves out the header's last 8 bytes (itself and a reserved field the
    // reader wants zero) and the trailer, whose fields the framing checks; the tag does not.
    const bool crcCovers = at < kCatalogueCrcOffset ||
                           (at >= kCatalogueHeaderSize && at < catalogue_.size() - kTreeTrailerSize);
    if (crcCovers) {
      EXPECT_FALSE(CrcHolds(changed)) << "byte " << at;
    }
  }
}

// The tree's reader takes the key record after a strong header, and refuses a strong
// family, algorithm or key length it does not know rather than read the key record as
// an entry or the payloads as DES.
TEST_F(CatalogueTagTest, TheTreeReaderKnowsOnlyTheStrongKindItReads) {
  struct Kind {
    std::uint16_t cipherFlags;
    std::uint16_t keyBits;
    StatusCode status;
  };
  for (const Kind kind : {Kind{kStrongCipherFlags, kStrongKeyBits, Ok}, Kind{0x0201, kStrongKeyBits, BadArchive},
                          Kind{0x0102, kStrongKeyBits, BadArchive}, Kind{kStrongCipherFlags, 40, BadArchive}}) {
    Bytes changed = catalogue_;
    LittleEndianWriter fields(changed.data() + 6);
    fields.U16(kind.cipherFlags);
    fields.U16(kind.keyBits);
    const std::uint8_t* trailer = changed.data() + changed.size() - kTreeTrailerSize;
    CatalogueCheck check;
    EXPECT_EQ(check.Begin(DecodeTreeTrailer(trailer), changed.size(), changed.data()), kind.status) << kind.cipherFlags;
    if (kind.status == Ok) {
      EXPECT_TRUE(check.ExpectsKeyRecord());
    }
  }
}

TEST_F(CatalogueTagTest, AnotherArchivesKeyDoesNotMakeTheTag) {
  StrongKey other;
  RecordFor("pw", other);
  Bytes resealed = catalogue_;
  ASSERT_TRUE(SealCatalogue(resealed, other));
  EXPECT_EQ(TagCheck(resealed), BadArchive);
}

}  // namespace
