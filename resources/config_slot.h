// The configuration resource (RCDATA 50) in its marked slot of fixed capacity inside the stub's image.
//
// The builder finds the slot in its copy of the stub by the marker and rewrites the
// length and the bytes; the stub only reads them. Layout of the slot:
//   16 bytes  the marker, kConfigSlotMarker
//    4 bytes  capacity, little-endian (kConfigSlotCapacity)
//    4 bytes  length of the resource, little-endian
//   capacity bytes: the resource, zero-filled after its length
#pragma once

#include <cstddef>
#include <cstdint>

namespace resources {

inline constexpr char kConfigSlotMarker[17] = "\x7FVARKSTONE-RC50\x01";
inline constexpr std::size_t kConfigSlotMarkerSize = 16;
inline constexpr std::size_t kConfigSlotHeaderSize = 24;
inline constexpr std::size_t kConfigSlotCapacity = 8192;

// The resource's bytes as this program's file carries them (never folded at build
// time: the builder changes them after the program was compiled).
const std::uint8_t* ConfigResource();

// Its length in bytes; never more than the capacity.
std::size_t ConfigResourceSize();

}  // namespace resources
