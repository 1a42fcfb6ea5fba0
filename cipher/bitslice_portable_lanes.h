// The portable engines' lanes: one plain 64-bit word (see cipher/bitslice_des.h for the
// Lanes type). For the bulk engine's file and the key search's, each of which keeps its
// own copy in an unnamed namespace, as the vector engines do.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

struct Word {
  std::uint64_t bits;
};

inline Word operator~(Word a) { return {~a.bits}; }
inline Word operator&(Word a, Word b) { return {a.bits & b.bits}; }
inline Word operator|(Word a, Word b) { return {a.bits | b.bits}; }
inline Word operator^(Word a, Word b) { return {a.bits ^ b.bits}; }
inline Word& operator^=(Word& a, Word b) { return a = a ^ b; }
inline Word AndNot(Word a, Word b) { return {a.bits & ~b.bits}; }

struct PortableLanes {
  using V = Word;
  static constexpr int kLanes = 1;
  static V Load(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, 8);
    return {FromLittleEndian(value)};
  }
  static void Store(std::uint8_t* bytes, V word) {
    const std::uint64_t value = FromLittleEndian(word.bits);
    std::memcpy(bytes, &value, 8);
  }
  static V Broadcast(std::uint64_t value) { return {value}; }
  template <int Shift>
  static V ShiftLeft(V word) { return {word.bits << Shift}; }
  template <int Shift>
  static V ShiftRight(V word) { return {word.bits >> Shift}; }

  // Byte order is the only thing that differs between hosts; the swap is its own inverse.
  static std::uint64_t FromLittleEndian(std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) return value;
    return __builtin_bswap64(value);
  }
};

}  // namespace
