// The configuration slot: the shipped configuration byte for byte, and finding and rewriting a slot in a file's bytes.
#include "resources/config_slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/scratch.h"

namespace {

using resources::kConfigSlotCapacity;
using resources::kConfigSlotHeaderSize;
using resources::kConfigSlotMarkerSize;
using resources::kConfigSlotSize;
using resources::SlotSearch;

// Takes the size instead of stopping at a zero byte, so terminators and embedded zeros take part
// in a comparison.
std::string TextOf(const std::uint8_t* bytes, std::size_t size) { return std::string(bytes, bytes + size); }

TEST(ShippedConfigTest, ReadsBackByteForByte) {
  const std::uint8_t* resource = resources::ConfigResource();
  ASSERT_EQ(resources::ConfigResourceSize(), 288u);

  // The offsets are 16-bit little-endian values: 0x12, 0x01 is 0x12 + 0x01 * 256 = 274.
  const Bytes header(resource, resource + 10);
  EXPECT_EQ(header, (Bytes{0x18, 0x00, 0x00, 0x00, 10, 0, 54, 0, 0x12, 0x01})) << "flags, reserved, offsets 10, 54, 274";

  // The title fills bytes 10 to 52 and its terminator is byte 53, which is why the message starts
  // at 54. Only its last 23 characters are compared; the search for a zero shows that the text
  // does not end early.
  const std::string title = TextOf(resource + 10, 43);
  EXPECT_EQ(title.substr(43 - 23), "Self-Decrypting Archive");
  EXPECT_EQ(title.find('\0'), std::string::npos);
  EXPECT_EQ(resource[53], 0);

  // 219 characters from 54 end at 272, so the terminator is byte 273 and the next text starts at
  // 274.
  const std::string message =
      "Type the location of the directory that will receive the files contained in this archive.  Or, search for "
      "the directory by clicking on Browse.\r\n\r\nWhen you have selected a directory, click on Start to begin "
      "decrypting.\n\n";
  ASSERT_EQ(message.size(), 219u);
  EXPECT_EQ(TextOf(resource + 54, 219), message);
  EXPECT_EQ(resource[273], 0);

  // The explicit length 10 keeps the terminator in the comparison; a plain literal would stop
  // after the 9 characters. 274 + 10 = 284 leaves 4 bytes up to 288.
  EXPECT_EQ(TextOf(resource + 274, 10), std::string("setup.exe\0", 10));
  EXPECT_EQ(Bytes(resource + 284, resource + 288), Bytes(4, 0)) << "4 bytes of padding";
}

TEST(ShippedConfigTest, SlotAroundItIsOursAndZeroFilledPastTheResource) {
  // Stepping back is valid only because the resource lies inside a slot, right behind its header.
  // The pointer comparison shows that both accessors refer to the same slot.
  const std::uint8_t* slot = resources::ConfigResource() - kConfigSlotHeaderSize;
  EXPECT_EQ(slot, resources::ConfigSlotMarker());
  // Both fields are 32-bit little-endian: 00 20 00 00 is 0x2000 = 8192 and 20 01 00 00 is 0x0120 =
  // 288.
  EXPECT_EQ(Bytes(slot + 16, slot + 24), (Bytes{0x00, 0x20, 0, 0, 0x20, 0x01, 0, 0})) << "capacity 8192, length 288";
  const std::uint8_t* resource = resources::ConfigResource();
  // This reads past ConfigResourceSize() on purpose, up to the end of the slot's capacity, where
  // leftovers would otherwise go unnoticed.
  EXPECT_EQ(Bytes(resource + 288, resource + kConfigSlotCapacity), Bytes(kConfigSlotCapacity - 288, 0));
}

// A slot as the builder finds it: marker, capacity, length, resource, zeros.
Bytes Slot(std::uint32_t capacity = kConfigSlotCapacity, std::uint32_t length = 3) {
  // The buffer has the full slot size whatever capacity and length are passed, so a case with a
  // wrong field is damaged in that field alone.
  Bytes slot(kConfigSlotSize, 0);
  std::memcpy(slot.data(), resources::ConfigSlotMarker(), kConfigSlotMarkerSize);
  // Writes both fields low byte first, whatever the host's byte order: capacity 8192 becomes 00 20
  // 00 00 at 16 to 19, and the length follows at 20 to 23.
  for (int i = 0; i < 4; ++i) {
    slot[16 + i] = static_cast<std::uint8_t>(capacity >> (8 * i));
    slot[20 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  }
  // Three bytes to match the default length of 3. They stay the same for other lengths, so a
  // caller that passes one sets the content itself where it matters.
  slot[24] = 'a', slot[25] = 'b', slot[26] = 'c';
  return slot;
}

Bytes Marker() { return Bytes(resources::ConfigSlotMarker(), resources::ConfigSlotMarker() + kConfigSlotMarkerSize); }

// Keeps the parts in order, so a slot's expected offset is the sum of the sizes before it:
// Filler(1000) in front of Slot() gives 1000.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

struct SearchCase {
  const char* what;
  Bytes file;
  SlotSearch result;
  std::size_t offset;  // when found
};

class FindConfigSlotTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindConfigSlotTest, FindsTheOneWholeSlot) {
  const SearchCase& expected = GetParam();
  // For the empty case data() may be null with size 0, and the search has to accept that.
  const resources::SlotPlace place = resources::FindConfigSlot(expected.file.data(), expected.file.size());
  EXPECT_EQ(place.result, expected.result);
  if (expected.result == SlotSearch::Found) {
    EXPECT_EQ(place.offset, expected.offset);
  }
}

Bytes Filler(std::size_t size) { return Bytes(size, 0x7F); }  // the marker's first byte, to mislead a search

// The lost byte is an unused zero at the end of the capacity. Marker, fields and resource are all
// intact, yet the slot must count as damaged because it is not whole.
Bytes SlotCutShort() {
  Bytes slot = Slot();
  slot.pop_back();
  return slot;
}

Bytes MarkerCutShort() {
  Bytes marker = Marker();
  marker.pop_back();
  return marker;
}

// A complete marker separates Missing from Damaged: one byte less is Missing, the marker alone is
// Damaged. A second marker makes the result Repeated even when no slot follows it. The length may
// equal the capacity (8192) but not exceed it (8193).
INSTANTIATE_TEST_SUITE_P(
    Files, FindConfigSlotTest,
    ::testing::Values(SearchCase{"empty", {}, SlotSearch::Missing, 0},
                      SearchCase{"no marker", SampleContent(10000), SlotSearch::Missing, 0},
                      SearchCase{"marker without its last byte", Join({Filler(5), MarkerCutShort()}), SlotSearch::Missing, 0},
                      SearchCase{"slot at the start", Slot(), SlotSearch::Found, 0},
                      SearchCase{"slot after look-alike bytes", Join({Filler(1000), Slot(), Filler(10)}), SlotSearch::Found,
                                 1000},
                      SearchCase{"slot ending the file", Join({SampleContent(77), Slot()}), SlotSearch::Found, 77},
                      SearchCase{"two slots", Join({Slot(), Filler(3), Slot()}), SlotSearch::Repeated, 0},
                      SearchCase{"slot and a stray marker", Join({Slot(), Marker()}), SlotSearch::Repeated, 0},
                      SearchCase{"slot cut off by the end", Join({Filler(8), SlotCutShort()}),
                                 SlotSearch::Damaged, 0},
                      SearchCase{"marker alone", Marker(), SlotSearch::Damaged, 0},
                      SearchCase{"other capacity", Slot(4096), SlotSearch::Damaged, 0},
                      SearchCase{"length past the capacity", Slot(kConfigSlotCapacity, kConfigSlotCapacity + 1),
                                 SlotSearch::Damaged, 0},
                      SearchCase{"length of the whole capacity", Slot(kConfigSlotCapacity, kConfigSlotCapacity),
                                 SlotSearch::Found, 0}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(SlotResourceTest, GivesTheResourceInsideTheSlot) {
  const Bytes slot = Slot();
  const std::uint8_t* resource = nullptr;
  std::size_t size = 0;
  ASSERT_TRUE(resources::SlotResource(slot.data(), slot.size(), resource, size));
  // The result points into the caller's buffer, so it is valid only as long as that buffer is.
  EXPECT_EQ(resource, slot.data() + kConfigSlotHeaderSize);
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(resources::SlotResource(slot.data() + 1, slot.size() - 1, resource, size)) << "no marker there";
}

TEST(WriteSlotResourceTest, WritesLengthBytesAndZerosUpToTheCapacity) {
  // The old resource fills the whole capacity with 0xAA, so any byte that the shorter write fails
  // to clear shows up in the comparison.
  Bytes slot = Slot(kConfigSlotCapacity, kConfigSlotCapacity);
  std::memset(slot.data() + kConfigSlotHeaderSize, 0xAA, kConfigSlotCapacity);
  const Bytes resource = {1, 2, 3, 4, 5};
  ASSERT_TRUE(resources::WriteSlotResource(slot.data(), resource.data(), resource.size()));

  // The five bytes cover the helper's three letters, and the rest is already zero. Comparing whole
  // slots also shows that marker and capacity were left as they were.
  Bytes expected = Slot(kConfigSlotCapacity, 5);
  std::memcpy(expected.data() + kConfigSlotHeaderSize, resource.data(), 5);
  EXPECT_EQ(slot, expected);
}

TEST(WriteSlotResourceTest, RefusesMoreThanTheCapacityAndLeavesTheSlotAlone) {
  Bytes slot = Slot();
  const Bytes before = slot;
  // One byte over the limit, and below exactly the limit, so an off-by-one in the check fails one
  // of the two expectations.
  const Bytes tooLarge(kConfigSlotCapacity + 1, 'x');
  EXPECT_FALSE(resources::WriteSlotResource(slot.data(), tooLarge.data(), tooLarge.size()));
  EXPECT_EQ(slot, before);
  const Bytes full(kConfigSlotCapacity, 'x');
  EXPECT_TRUE(resources::WriteSlotResource(slot.data(), full.data(), full.size()));
}

}  // namespace
