// Little-endian fields at fixed offsets, read and written by a cursor in field order.
//
// On-disk records are never cast onto structs: each field is taken byte by byte, so the
// layout is what the format says whatever the compiler's packing and the host's order.
#pragma once

#include <cstdint>

class LittleEndianReader {
 public:
  explicit LittleEndianReader(const std::uint8_t* bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return bytes_[at_++]; }
  std::uint16_t U16() {
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::uint64_t U64() {
    const std::uint64_t low = U32();
    return low | (static_cast<std::uint64_t>(U32()) << 32);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }

 private:
  const std::uint8_t* bytes_;
  int at_ = 0;
};

class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::uint8_t* bytes) : bytes_(bytes) {}
  void U8(std::uint8_t value) { bytes_[at_++] = value; }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void U64(std::uint64_t value) {
    U32(static_cast<std::uint32_t>(value));
    U32(static_cast<std::uint32_t>(value >> 32));
  }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }

 private:
  std::uint8_t* bytes_;
  int at_ = 0;
};
