// The archive's records, byte for byte.
#include "archive/records.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"

namespace {

// The entry header of an archive whose image is 24,512 bytes: "setup.exe", 982,578
// bytes, DES with cipher kind 2, compressed, 40-bit key.
const Bytes kExampleHeader = {0x73, 0x61, 0x66, 0x65, 0x25, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                              0x00, 0x28, 0x00, 0x02, 0x80, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00, 0x32, 0xFE,
                              0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A};

// Numbers are stored lowest byte first: 32 FE 0E 00 is 0x000EFE32, or 982578. The flags 0x8002
// hold the cipher kind in the low bits and compression in the top bit. The data offset 47 is the
// header's 37 bytes plus the name's 10.
TEST(RecordsTest, DecodesExampleHeaderFieldByField) {
  const EntryHeader header = DecodeEntryHeader(kExampleHeader.data());
  EXPECT_EQ(header.magic, kEntryMagic);
  EXPECT_EQ(header.headerSize, 37u);
  EXPECT_EQ(header.keyBits, 40);
  EXPECT_EQ(header.entryFlags, 0x8002);
  EXPECT_EQ(CipherKindOf(header), 2);
  EXPECT_TRUE(IsCompressed(header));
  EXPECT_EQ(header.dataOffset, 47u);
  EXPECT_EQ(header.fileSize, 982578u);
  EXPECT_EQ(header.nameLength, 10);
}

// Encodes against the same bytes that the decoding test reads, so the two directions cannot drift
// apart together.
TEST(RecordsTest, BuilderWritesExampleHeaderExactly) {
  std::uint8_t bytes[kEntryHeaderSize];
  EncodeEntryHeader(MakeEntryHeader(40, 0x8002, 982578, 10), bytes);
  EXPECT_EQ(Bytes(bytes, bytes + kEntryHeaderSize), kExampleHeader);
}

// Offsets are signed and point backwards: -906663 is 0xFFF22A59, stored as 59 2A F2 FF, and -20 is
// 0xFFFFFFEC. The trailer reuses the record's buffer, of which it fills the first 8 bytes.
TEST(RecordsTest, RecordAndTrailerRoundTrip) {
  std::uint8_t bytes[kRecordSize];
  EncodeRecord(MakeArchiveRecord(-906663), bytes);
  EXPECT_EQ(Bytes(bytes, bytes + 20), (Bytes{'a', 'r', 'c', 'h', 20, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0x59,
                                             0x2A, 0xF2, 0xFF}));
  EXPECT_EQ(DecodeRecord(bytes).entryOffset, -906663);

  EncodeTrailer(MakeArchiveTrailer(), bytes);
  EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{'a', 'r', 'c', 'h', 0xEC, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(DecodeTrailer(bytes).recordOffset, -20);
}

}  // namespace
