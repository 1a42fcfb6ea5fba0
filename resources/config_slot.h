// The configuration resource (RCDATA 50) in its marked slot of fixed capacity inside the stub's image.
//
// The builder finds the slot in its copy of the stub by the marker and rewrites the
// length and the bytes; the stub only reads them. Layout of the slot:
//   16 bytes  the marker (ConfigSlotMarker)
//    4 bytes  capacity, little-endian (kConfigSlotCapacity)
//    4 bytes  length of the resource, little-endian
//   capacity bytes: the resource, zero-filled after its length
//
// A program's file must hold the marker exactly once, in the slot: a second copy
// would leave the builder and --info unable to tell which one the program reads.
// So the marker exists in no other form in our sources' output: it is spelt
// inverted in config_slot.cpp, and searches compare against the slot's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace resources {

inline constexpr std::size_t kConfigSlotMarkerSize = 16;
inline constexpr std::size_t kConfigSlotHeaderSize = 24;
inline constexpr std::size_t kConfigSlotCapacity = 8192;
inline constexpr std::size_t kConfigSlotSize = kConfigSlotHeaderSize + kConfigSlotCapacity;

// The resource's bytes as this program's file carries them (never folded at build
// time: the builder changes them after the program was compiled).
const std::uint8_t* ConfigResource();

// Its length in bytes; 0 when the slot's capacity is not ours or its length exceeds it.
std::size_t ConfigResourceSize();

// The kConfigSlotMarkerSize bytes that open every slot: this program's own slot's.
const std::uint8_t* ConfigSlotMarker();

// The markers in size bytes: how many there are, and where the first one begins.
struct MarkerCount {
  std::size_t count = 0;
  std::size_t first = 0;
};
MarkerCount CountConfigSlotMarkers(const std::uint8_t* bytes, std::size_t size);

enum class SlotSearch {
  Found,     // exactly one marker, with a whole slot of ours after it
  Missing,   // no marker
  Repeated,  // more than one marker: no way to tell which slot is the program's
  Damaged,   // one marker, but the slot is cut off or its capacity or length is not ours
};

struct SlotPlace {
  SlotSearch result = SlotSearch::Missing;
  std::size_t offset = 0;  // of the marker, when found
};

// The one slot in a program file's bytes.
SlotPlace FindConfigSlot(const std::uint8_t* bytes, std::size_t size);

// The resource that a slot holds, given available bytes from its marker on. False
// (and nothing set) unless a whole slot is there with our capacity and a length
// within it.
bool SlotResource(const std::uint8_t* slot, std::size_t available, const std::uint8_t*& resource,
                  std::size_t& size);

// Puts size bytes of resource into a slot (kConfigSlotSize bytes from its marker on):
// the length, the bytes, zeros up to the capacity. False, and the slot unchanged,
// when they do not fit the capacity.
bool WriteSlotResource(std::uint8_t* slot, const std::uint8_t* resource, std::size_t size);

}  // namespace resources
