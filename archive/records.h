// The three records of the appended archive, decoded and encoded field by field, little-endian.
//
// After the stub's own image come the entry (EntryHeader, name, payload), then the
// ArchiveRecord and last the ArchiveTrailer, which ends the file. Nothing in the
// image points at them: a reader finds them backwards from the end of the file.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kArchiveMagic = 0x68637261;  // "arch"
inline constexpr std::uint32_t kEntryMagic = 0x65666173;    // "safe"

inline constexpr int kTrailerSize = 8;
inline constexpr int kRecordSize = 20;
inline constexpr int kEntryHeaderSize = 37;

// entryFlags: the cipher kind in the low byte, the compression bit at the top.
inline constexpr std::uint16_t kCipherKindMask = 0x00FF;
inline constexpr std::uint16_t kCompressedFlag = 0x8000;

// An encrypted payload is whole cipher blocks: the key-check block, the content, and
// padding. The builder pads a short one to hold the longest key-check block there can
// be (skipCount 255, 8 + 8 skipped, the check value): our reader tells a wrong password
// from the first block alone, but readers before it ran on to the check value under any
// skip count a wrong key gives, and called a short payload damaged.
inline constexpr std::uint32_t kCipherBlockSize = 8;
inline constexpr std::uint32_t kLongestKeyCheckBlock = 1 + 255 + 8 + 8 + 4;
inline constexpr std::uint32_t kShortestEncryptedPayload =
    (kLongestKeyCheckBlock + kCipherBlockSize - 1) / kCipherBlockSize * kCipherBlockSize;

struct ArchiveTrailer {
  std::uint32_t magic = 0;
  std::int32_t recordOffset = 0;  // from the trailer's first byte to the record's; -20 when adjacent
};

struct ArchiveRecord {
  std::uint32_t magic = 0;
  std::uint32_t recordSize = 0;  // 20; never read by the stub
  std::uint32_t version = 0;     // 0x100; never read
  std::uint32_t entryCount = 0;  // 1; never read
  std::int32_t entryOffset = 0;  // from the record's first byte to the entry header's (negative)
};

struct EntryHeader {
  std::uint32_t magic = 0;
  std::uint32_t headerSize = 0;  // 37; never read: the name always starts at byte 37
  std::uint32_t version = 0;     // 0x100; never read
  std::uint16_t reserved12 = 0;
  std::uint16_t keyBits = 0;     // 40 adds 8 bytes to the key-check block
  std::uint16_t entryFlags = 0;  // cipher kind (bits 0-7), compressed (bit 15)
  std::uint16_t reserved18 = 0;
  std::uint32_t dataOffset = 0;  // 37 + nameLength; never read
  std::uint32_t fileSize = 0;    // bytes of the extracted file
  std::uint32_t reserved28 = 0;
  std::uint32_t reserved32 = 0;
  std::uint8_t nameLength = 0;   // bytes of the name that follows, its zero byte included
};

constexpr std::uint8_t CipherKindOf(const EntryHeader& header) {
  return static_cast<std::uint8_t>(header.entryFlags & kCipherKindMask);
}
constexpr bool IsCompressed(const EntryHeader& header) {
  return (header.entryFlags & kCompressedFlag) != 0;
}

ArchiveTrailer DecodeTrailer(const std::uint8_t bytes[kTrailerSize]);
ArchiveRecord DecodeRecord(const std::uint8_t bytes[kRecordSize]);
EntryHeader DecodeEntryHeader(const std::uint8_t bytes[kEntryHeaderSize]);

void EncodeTrailer(const ArchiveTrailer& trailer, std::uint8_t bytes[kTrailerSize]);
void EncodeRecord(const ArchiveRecord& record, std::uint8_t bytes[kRecordSize]);
void EncodeEntryHeader(const EntryHeader& header, std::uint8_t bytes[kEntryHeaderSize]);

// The records a builder writes, with the constants of the unread fields filled in.
EntryHeader MakeEntryHeader(std::uint16_t keyBits, std::uint16_t entryFlags, std::uint32_t fileSize,
                            std::uint8_t nameLength);
ArchiveRecord MakeArchiveRecord(std::int32_t entryOffset);
ArchiveTrailer MakeArchiveTrailer();
