// The key-check block at the head of an encrypted payload: its layout, for the reader and the writer alike.
//
//   skipCount          1 byte
//   filler             skipCount + 8 bytes (8 more for 40-bit keys)
//   check value        the first 4 bytes of the password's digest
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kLongCheckKeyBits = 40;  // keys of this size skip 8 bytes more
inline constexpr std::uint16_t kKeyCheckValueSize = 4;
inline constexpr std::uint16_t kMaxKeyCheckFiller = 255 + 8 + 8;
inline constexpr std::uint16_t kMaxKeyCheckBlockSize = 1 + kMaxKeyCheckFiller + kKeyCheckValueSize;

// The filler bytes that follow a skipCount for keys of keyBits.
constexpr std::uint16_t KeyCheckFillerSize(std::uint8_t skipCount, std::uint16_t keyBits) {
  return static_cast<std::uint16_t>(skipCount + 8 + (keyBits == kLongCheckKeyBits ? 8 : 0));
}

// The whole block's size for that skipCount and key size.
constexpr std::uint16_t KeyCheckBlockSize(std::uint8_t skipCount, std::uint16_t keyBits) {
  return static_cast<std::uint16_t>(1 + KeyCheckFillerSize(skipCount, keyBits) + kKeyCheckValueSize);
}

// The shortest block for keys of keyBits (skipCount 0): a payload shorter than this
// holds no key-check block under any key.
constexpr std::uint16_t ShortestKeyCheckBlock(std::uint16_t keyBits) { return KeyCheckBlockSize(0, keyBits); }
