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
  // Bytes of the extracted file: 32 bits in the record. Wider only for a tree's file read
  // through the same pipeline (TreeFileAsEntry), which is never encoded as a header.
  std::uint64_t fileSize = 0;
  // The file's mode and time (ModeAndTimeOf), or zeros; read by our reader alone. Older
  // readers never read either word, and other builders leave both 0.
  std::uint32_t reserved28 = 0;
  std::uint32_t reserved32 = 0;
  std::uint8_t nameLength = 0;   // bytes of the name that follows, its zero byte included
  // Never on disk: a base-layout entry is always zlib. A tree's file whose record says
  // zstd (TreeFileAsEntry) sets it, so that its pipeline takes the zstd layer.
  bool zstd = false;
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
// False, with nothing written, for a fileSize the record's 32 bits cannot hold.
bool EncodeEntryHeader(const EntryHeader& header, std::uint8_t bytes[kEntryHeaderSize]);

// The most a single entry's header records: a file of more is a tree of one file.
inline constexpr std::uint64_t kLargestEntryFileSize = UINT32_MAX;

// What the two free words of the entry header keep of the file: its permission bits
// and its modification time to the second. As a 64-bit value (the word at 28 low, the
// word at 32 high):
//   bits  0-33  seconds since 1970-01-01 UTC, two's complement: 1697-10-17 to 2242-03-16
//   bits 34-42  the permission bits (rwxrwxrwx); never a set-id or sticky bit
//   bits 43-47  the marker 0b10110
//   bits 48-63  the low 16 bits of the CRC-32 of bits 0-47 as six bytes, little-endian
// The marker and the check value tell these from the zeros of other builders, and from
// whatever else a word "never read" may hold: about one value in two million passes by
// chance, and zeros never do. A value that fails is no mode and time, as zeros are.
struct ModeAndTime {
  bool present = false;
  std::uint16_t mode = 0;    // permission bits, at most 0777
  std::int64_t seconds = 0;  // within kEarliestKeptTime..kLatestKeptTime
};
inline constexpr std::int64_t kEarliestKeptTime = -(std::int64_t{1} << 33);
inline constexpr std::int64_t kLatestKeptTime = (std::int64_t{1} << 33) - 1;

// The header's mode and time; present is false for zeros and for words that fail the
// marker or the check value.
ModeAndTime ModeAndTimeOf(const EntryHeader& header);
// Puts the mode (its permission bits only) and the time (held within the range) in the
// two free words; a kept value that is not present clears them.
void KeepModeAndTime(EntryHeader& header, const ModeAndTime& kept);

// The records a builder writes, with the constants of the unread fields filled in.
EntryHeader MakeEntryHeader(std::uint16_t keyBits, std::uint16_t entryFlags, std::uint32_t fileSize,
                            std::uint8_t nameLength);
ArchiveRecord MakeArchiveRecord(std::int32_t entryOffset);
ArchiveTrailer MakeArchiveTrailer();
