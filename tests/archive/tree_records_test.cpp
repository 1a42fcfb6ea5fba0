// The records of an archive of many entries: the documented example, byte for byte.
#include "archive/tree_records.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tools/catalogue_writer.h"

namespace {

// docs/format.md's example: "docs", "docs/a.txt" ("hello"), "docs/empty", "setup.sh"
// ("echo hi\n", 0755), stored, after a stub of S bytes.
TEST(TreeRecordsTest, WritesTheDocumentedExample) {
  constexpr std::uint64_t S = 24512;
  CatalogueWriter writer(0, 40);
  writer.AddDirectory("docs", 0755, {});
  writer.AddFile("docs/a.txt", false, 0644, {}, 5, {S, 5, 0});
  writer.AddDirectory("docs/empty", 0755, {});
  writer.AddFile("setup.sh", false, 0755, {}, 8, {S + 5, 8, 0});
  // The payloads take 5 and 8 bytes from S on, so the catalogue starts at S + 13.
  const Bytes tail = writer.Finish(S + 13);
  // Each record is 48 bytes and its name: 4 * 48 + (4 + 10 + 10 + 8) = 224. The header's 40 bytes
  // make that 264, and the trailer adds 16.
  ASSERT_EQ(tail.size(), 264u + 16u);

  const CatalogueHeader header = DecodeCatalogueHeader(tail.data());
  EXPECT_EQ(header.magic, kCatalogueMagic);
  EXPECT_EQ(header.keyBits, 0) << "no key without a cipher";
  EXPECT_EQ(header.entryCount, 4u);
  EXPECT_EQ(header.totalSize, 13u);
  EXPECT_EQ(header.recordsSize, 224u);
  // The checksum runs over the header's first 32 bytes and carries on over the records; header
  // bytes 32 to 39 are left out.
  EXPECT_EQ(header.crc, CatalogueCrc(CatalogueCrc(0, tail.data(), 32), tail.data() + 40, 224));

  const TreeEntry text = DecodeTreeEntry(tail.data() + 40 + 52);
  EXPECT_EQ(text.nameLength, 10);
  // Distances count back from the catalogue's start: S + 13 - S = 13 here, and S + 13 - (S + 5) =
  // 8 for "setup.sh".
  EXPECT_EQ(text.payloadDistance, 13u);
  EXPECT_EQ(DecodeTreeEntry(tail.data() + 40 + 52 + 58 + 58).payloadDistance, 8u);

  EXPECT_EQ(Bytes(tail.end() - 16, tail.end()), (Bytes{8, 1, 0, 0, 0, 0, 0, 0, 'v', 't', 'r', 'e', 1, 0, 0, 0}));
  EXPECT_TRUE(IsTreeTrailer(tail.data() + tail.size() - 16));
}

TEST(TreeRecordsTest, EntryRoundTripsEveryField) {
  // The wide values have a different byte in each place, so a swapped or cut-off byte shows up.
  // The size also has its top bit set, which a signed 32-bit field would turn negative.
  TreeEntry entry = MakeTreeFileEntry(1024, kTreeCompressedFlag, 0751, 0xFEDCBA98);
  entry.modifiedSeconds = -1234567890123;
  entry.modifiedNanoseconds = 999999999;
  entry.pieceIndexSize = 0x01020304;
  entry.payloadDistance = 0x1122334455667788;
  entry.payloadSize = 0x0102030405060708;
  std::uint8_t bytes[kTreeEntryRecordSize];
  EncodeTreeEntry(entry, bytes);
  const TreeEntry back = DecodeTreeEntry(bytes);
  EXPECT_EQ(back.magic, kTreeEntryMagic);
  EXPECT_EQ(back.flags, kTreeCompressedFlag);
  EXPECT_EQ(back.mode, 0751);
  EXPECT_EQ(back.nameLength, 1024);
  EXPECT_EQ(back.fileSize, 0xFEDCBA98u);
  EXPECT_EQ(back.modifiedSeconds, -1234567890123);
  EXPECT_EQ(back.modifiedNanoseconds, 999999999u);
  EXPECT_EQ(back.pieceIndexSize, 0x01020304u);
  EXPECT_EQ(back.payloadDistance, 0x1122334455667788u);
  EXPECT_EQ(back.payloadSize, 0x0102030405060708u);
  // The round trip alone would pass with any byte order that both directions share; this pins the
  // order in the bytes themselves.
  EXPECT_EQ(bytes[47], 0x01) << "little-endian: the last byte is the size's highest";
}

}  // namespace
