// The configuration slot, holding the configuration the stub is shipped with, and the search for it in a file.
//
// Shipped configuration: flags 0x0018 (show Contents, run the command), the title, the
// message with its line breaks, the command "setup.exe", and 4 zero bytes of padding:
// 288 bytes, with the texts at offsets 10, 54 and 274.
#include "resources/config_slot.h"

#include <array>
#include <cstring>
#include <string_view>

namespace resources {
namespace {

using Marker = std::array<std::uint8_t, kConfigSlotMarkerSize>;

// The marker with every bit flipped. Only the slot holds it the right way round: a
// constant of the marker itself, once some code compared with it, would be a second
// copy in the file, and debug information may describe constants byte for byte.
consteval Marker Inverted(const char (&text)[kConfigSlotMarkerSize + 1]) {
  Marker inverted{};
  for (std::size_t i = 0; i < kConfigSlotMarkerSize; ++i) {
    inverted[i] = static_cast<std::uint8_t>(~static_cast<unsigned char>(text[i]));
  }
  return inverted;
}
constexpr Marker kInvertedMarker = Inverted("\x7FVARKSTONE-RC50\x01");

constexpr std::uint16_t kShippedFlags = 0x0018;
constexpr std::string_view kTitle = "Varkstone Strongbox Self-Decrypting Archive";
constexpr std::string_view kMessage =
    "Type the location of the directory that will receive the files contained in this archive.  "
    "Or, search for the directory by clicking on Browse.\r\n\r\n"
    "When you have selected a directory, click on Start to begin decrypting.\n\n";
constexpr std::string_view kCommand = "setup.exe";
constexpr std::size_t kPadding = 4;

using Slot = std::array<std::uint8_t, kConfigSlotSize>;

constexpr void PutU16(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void PutU32(std::uint8_t* at, std::size_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

constexpr std::size_t PutText(Slot& slot, std::size_t at, std::string_view text) {
  for (char c : text) slot[at++] = static_cast<std::uint8_t>(c);
  slot[at++] = 0;
  return at;
}

constexpr Slot ShippedSlot() {
  Slot slot{};
  for (std::size_t i = 0; i < kConfigSlotMarkerSize; ++i) slot[i] = static_cast<std::uint8_t>(~kInvertedMarker[i]);
  PutU32(slot.data() + 16, kConfigSlotCapacity);

  constexpr std::size_t base = kConfigSlotHeaderSize;
  constexpr std::size_t titleOffset = 10;
  constexpr std::size_t messageOffset = titleOffset + kTitle.size() + 1;
  constexpr std::size_t commandOffset = messageOffset + kMessage.size() + 1;
  constexpr std::size_t length = commandOffset + kCommand.size() + 1 + kPadding;
  static_assert(messageOffset == 54 && commandOffset == 274 && length == 288);
  PutU32(slot.data() + 20, length);
  PutU16(slot.data() + base + 0, kShippedFlags);
  PutU16(slot.data() + base + 2, 0);
  PutU16(slot.data() + base + 4, titleOffset);
  PutU16(slot.data() + base + 6, messageOffset);
  PutU16(slot.data() + base + 8, commandOffset);
  PutText(slot, base + titleOffset, kTitle);
  PutText(slot, base + messageOffset, kMessage);
  PutText(slot, base + commandOffset, kCommand);
  return slot;
}

}  // namespace

// Kept in the image whatever the optimiser thinks, filled in by the compiler (never
// by code at start-up), and read only through a pointer it cannot see through: the
// builder rewrites these bytes in the file after compilation.
extern const Slot theConfigSlot;
[[gnu::used]] constinit const Slot theConfigSlot = ShippedSlot();

namespace {

const std::uint8_t* SlotBytes() {
  const std::uint8_t* bytes = theConfigSlot.data();
  asm volatile("" : "+r"(bytes));
  return bytes;
}

std::uint32_t U32At(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool IsMarkerAt(const std::uint8_t* bytes) {
  return std::memcmp(bytes, ConfigSlotMarker(), kConfigSlotMarkerSize) == 0;
}

}  // namespace

const std::uint8_t* ConfigResource() { return SlotBytes() + kConfigSlotHeaderSize; }

// A slot whose fields lie holds no resource, as SlotResource finds for --info: the
// program then reports a damaged archive instead of trusting what is left of it.
std::size_t ConfigResourceSize() {
  const std::uint8_t* resource = nullptr;
  std::size_t size = 0;
  return SlotResource(SlotBytes(), kConfigSlotSize, resource, size) ? size : 0;
}

// Our own slot's copy is the needle: the search then adds no copy of the marker to
// the program that makes it.
const std::uint8_t* ConfigSlotMarker() { return SlotBytes(); }

MarkerCount CountConfigSlotMarkers(const std::uint8_t* bytes, std::size_t size) {
  MarkerCount found;
  if (size < kConfigSlotMarkerSize) return found;
  const std::uint8_t firstByte = ConfigSlotMarker()[0];
  const std::uint8_t* const lastStart = bytes + (size - kConfigSlotMarkerSize);
  for (const std::uint8_t* at = bytes; at <= lastStart; ++at) {
    at = static_cast<const std::uint8_t*>(std::memchr(at, firstByte, static_cast<std::size_t>(lastStart - at) + 1));
    if (at == nullptr) break;
    if (!IsMarkerAt(at)) continue;
    if (found.count++ == 0) found.first = static_cast<std::size_t>(at - bytes);
  }
  return found;
}

SlotPlace FindConfigSlot(const std::uint8_t* bytes, std::size_t size) {
  const MarkerCount markers = CountConfigSlotMarkers(bytes, size);
  if (markers.count == 0) return {SlotSearch::Missing, 0};
  if (markers.count > 1) return {SlotSearch::Repeated, 0};
  const std::uint8_t* resource = nullptr;
  std::size_t length = 0;
  if (!SlotResource(bytes + markers.first, size - markers.first, resource, length)) {
    return {SlotSearch::Damaged, markers.first};
  }
  return {SlotSearch::Found, markers.first};
}

bool SlotResource(const std::uint8_t* slot, std::size_t available, const std::uint8_t*& resource,
                  std::size_t& size) {
  if (available < kConfigSlotSize || !IsMarkerAt(slot)) return false;
  const std::uint32_t capacity = U32At(slot + 16);
  const std::uint32_t length = U32At(slot + 20);
  if (capacity != kConfigSlotCapacity || length > kConfigSlotCapacity) return false;
  resource = slot + kConfigSlotHeaderSize;
  size = length;
  return true;
}

bool WriteSlotResource(std::uint8_t* slot, const std::uint8_t* resource, std::size_t size) {
  if (size > kConfigSlotCapacity) return false;
  PutU32(slot + 20, size);
  std::uint8_t* const area = slot + kConfigSlotHeaderSize;
  if (size > 0) std::memmove(area, resource, size);
  std::memset(area + size, 0, kConfigSlotCapacity - size);
  return true;
}

}  // namespace resources
