// The configuration slot, holding the configuration the stub is shipped with.
//
// Shipped configuration: flags 0x0018 (show Contents, run the command), the title, the
// message with its line breaks, the command "setup.exe", and 4 zero bytes of padding.
#include "resources/config_slot.h"

#include <array>
#include <string_view>

namespace resources {
namespace {

constexpr std::uint16_t kShippedFlags = 0x0018;
constexpr std::string_view kTitle = "Varkstone Self-Decrypting Archive";
constexpr std::string_view kMessage =
    "Type the location of the directory that will receive the files contained in this archive.  "
    "Or, search for the directory by clicking on Browse.\r\n\r\n"
    "When you have selected a directory, click on Start to begin decrypting.\n\n";
constexpr std::string_view kCommand = "setup.exe";
constexpr std::size_t kPadding = 4;

using Slot = std::array<std::uint8_t, kConfigSlotHeaderSize + kConfigSlotCapacity>;

constexpr void PutU16(Slot& slot, std::size_t at, std::size_t value) {
  slot[at] = static_cast<std::uint8_t>(value);
  slot[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void PutU32(Slot& slot, std::size_t at, std::size_t value) {
  PutU16(slot, at, value & 0xFFFF);
  PutU16(slot, at + 2, value >> 16);
}

constexpr std::size_t PutText(Slot& slot, std::size_t at, std::string_view text) {
  for (char c : text) slot[at++] = static_cast<std::uint8_t>(c);
  slot[at++] = 0;
  return at;
}

constexpr Slot ShippedSlot() {
  Slot slot{};
  for (std::size_t i = 0; i < kConfigSlotMarkerSize; ++i) slot[i] = static_cast<std::uint8_t>(kConfigSlotMarker[i]);
  PutU32(slot, 16, kConfigSlotCapacity);

  constexpr std::size_t base = kConfigSlotHeaderSize;
  constexpr std::size_t titleOffset = 10;
  constexpr std::size_t messageOffset = titleOffset + kTitle.size() + 1;
  constexpr std::size_t commandOffset = messageOffset + kMessage.size() + 1;
  constexpr std::size_t length = commandOffset + kCommand.size() + 1 + kPadding;
  PutU32(slot, 20, length);
  PutU16(slot, base + 0, kShippedFlags);
  PutU16(slot, base + 2, 0);
  PutU16(slot, base + 4, titleOffset);
  PutU16(slot, base + 6, messageOffset);
  PutU16(slot, base + 8, commandOffset);
  PutText(slot, base + titleOffset, kTitle);
  PutText(slot, base + messageOffset, kMessage);
  PutText(slot, base + commandOffset, kCommand);
  return slot;
}

}  // namespace

// Kept in the image whatever the optimiser thinks, and read only through a pointer it
// cannot see through: the builder rewrites these bytes in the file after compilation.
extern const Slot theConfigSlot;
[[gnu::used]] const Slot theConfigSlot = ShippedSlot();

namespace {

const std::uint8_t* SlotBytes() {
  const std::uint8_t* bytes = theConfigSlot.data();
  asm volatile("" : "+r"(bytes));
  return bytes;
}

std::uint32_t U32At(const std::uint8_t* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

const std::uint8_t* ConfigResource() { return SlotBytes() + kConfigSlotHeaderSize; }

std::size_t ConfigResourceSize() {
  const std::uint32_t length = U32At(SlotBytes() + 20);
  return length < kConfigSlotCapacity ? length : kConfigSlotCapacity;
}

}  // namespace resources
