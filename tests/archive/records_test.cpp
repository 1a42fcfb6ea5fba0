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

// The record's fileSize is 32 bits: a size beyond them is refused whole, never written cut
// to its low bits (4 GiB + 5 would read back as 5).
TEST(RecordsTest, AFileSizeBeyondThirtyTwoBitsIsNeverWritten) {
  struct Case {
    std::uint64_t fileSize;
    bool written;
  };
  for (const Case c : {Case{0xFFFFFFFFu, true}, Case{1ull << 32, false}, Case{(1ull << 32) + 5, false}}) {
    SCOPED_TRACE(c.fileSize);
    EntryHeader header = MakeEntryHeader(40, 0x8002, 0, 10);
    header.fileSize = c.fileSize;
    std::uint8_t bytes[kEntryHeaderSize] = {};
    EXPECT_EQ(EncodeEntryHeader(header, bytes), c.written);
    EXPECT_EQ(DecodeEntryHeader(bytes).fileSize, c.written ? c.fileSize : 0) << "nothing written when refused";
  }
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

// The header's two free words keep a file's mode and time: from the earliest second to
// the latest, whatever the mode; a time beyond them is held at the nearest end.
TEST(RecordsTest, ModeAndTimeRoundTripThroughTheFreeWords) {
  struct Case {
    std::uint16_t mode;
    std::int64_t seconds;
    std::int64_t kept;
  };
  const Case cases[] = {{0600, -1, -1},
                        {0755, 0, 0},
                        {0644, 1700000000, 1700000000},
                        {0777, kEarliestKeptTime, kEarliestKeptTime},
                        {0, kLatestKeptTime, kLatestKeptTime},
                        {0640, kEarliestKeptTime - 1, kEarliestKeptTime},
                        {0400, INT64_MAX, kLatestKeptTime}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EntryHeader header = MakeEntryHeader(40, 0x8002, 982578, 10);
    KeepModeAndTime(header, ModeAndTime{true, c.mode, c.seconds});
    std::uint8_t bytes[kEntryHeaderSize];
    EncodeEntryHeader(header, bytes);
    const ModeAndTime kept = ModeAndTimeOf(DecodeEntryHeader(bytes));
    EXPECT_TRUE(kept.present);
    EXPECT_EQ(kept.mode, c.mode);
    EXPECT_EQ(kept.seconds, c.kept);
  }
  // The worked example of docs/format.md: 0644 at 2023-11-14 22:13:20 UTC.
  EntryHeader header = MakeEntryHeader(40, 0x8002, 982578, 10);
  KeepModeAndTime(header, ModeAndTime{true, 0644, 1700000000});
  EXPECT_EQ(header.reserved28, 0x6553F100u);
  EXPECT_EQ(header.reserved32, 0xED6AB690u);
  KeepModeAndTime(header, ModeAndTime{true, 04755, 0});
  EXPECT_EQ(ModeAndTimeOf(header).mode, 0755) << "permission bits only";
}

// Zeros, as other builders write, and every value one bit away from a kept one are no
// mode and time: the marker and the check value refuse them.
TEST(RecordsTest, FreeWordsThatFailTheirCheckAreNoModeAndTime) {
  EXPECT_FALSE(ModeAndTimeOf(DecodeEntryHeader(kExampleHeader.data())).present);
  EntryHeader header;
  KeepModeAndTime(header, ModeAndTime{true, 0644, 1700000000});
  for (int bit = 0; bit < 64; ++bit) {
    EntryHeader flipped = header;
    (bit < 32 ? flipped.reserved28 : flipped.reserved32) ^= 1u << (bit % 32);
    EXPECT_FALSE(ModeAndTimeOf(flipped).present) << "bit " << bit;
  }
  KeepModeAndTime(header, ModeAndTime{});
  EXPECT_EQ(header.reserved28 | header.reserved32, 0u);
}

}  // namespace
