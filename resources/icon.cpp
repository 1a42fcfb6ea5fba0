// The stub's icon 104: a padlock on a crate, 32 x 32 in the 16 standard colours, with its transparency mask.
//
// The picture is drawn below as text, one letter per pixel, and turned into palette
// indices and the mask when the program is compiled, so that it can be read and
// changed by eye.
#include "resources/icon.h"

#include <array>
#include <cstddef>

#include "resources/ids.h"

namespace resources {
namespace {

constexpr int kSize = 32;
constexpr std::size_t kPixels = kSize * kSize;

// The standard 16-colour palette, in its usual order.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// One letter for each palette entry, in palette order: black, maroon, green, olive,
// navy, purple, teal, silver, dark grey, red, lime, yellow, blue, fuchsia, cyan,
// white. A '.' is transparent.
constexpr std::array<char, 16> kLetters = {'k', 'm', 'g', 'o', 'n', 'p', 't', 's',
                                           'd', 'r', 'l', 'y', 'b', 'f', 'c', 'w'};
constexpr char kClear = '.';

constexpr std::array<const char*, kSize> kPicture = {
    "................................",
    "................................",
    "................................",
    "................................",
    "..............dddd..............",
    "............ddssssdd............",
    "...........dssssssssd...........",
    "..........dsssddddsssd..........",
    ".........dsss......sssd.........",
    ".........dssd......dssd.........",
    ".........dss........ssd.........",
    ".........dsd........dsd.........",
    ".........dsd........dsd.........",
    ".......kkkkkkkkkkkkkkkkkk.......",
    ".......kwyyyyyyyyyyyyyyok.......",
    ".kkkkkkkwyyyyyyyyyyyyyyokkkkkkk.",
    ".kyyyyykwyyyyyyyyyyyyyyokyyyyyk.",
    ".koooookwyyyyyykkyyyyyyokoooook.",
    ".koooookwyyyyykkkkyyyyyokoooook.",
    ".kkkkkkkwyyyyykkkkyyyyyokkkkkkk.",
    ".kyyyyykwyyyyyykkyyyyyyokyyyyyk.",
    ".kooomokwyyyyyykkyyyyyyokomoook.",
    ".kooomokwyyyyyykkyyyyyyokomoook.",
    ".kooomokwyyyyyykkyyyyyyokomoook.",
    ".kooomokwyyyyyyyyyyyyyyokomoook.",
    ".kooomokwyyyyyyyyyyyyyyokomoook.",
    ".kooomokooooooooooooooookomoook.",
    ".kooomokkkkkkkkkkkkkkkkkkomoook.",
    ".kooomoooooooooooooooooooomoook.",
    ".kmmmmmmmmmmmmmmmmmmmmmmmmmmmmk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "................................",
};

// The palette index of a letter; transparent pixels take index 0 under the mask.
// A letter outside the legend, or a row of the wrong length, stops the compilation.
consteval std::uint8_t IndexOf(char letter) {
  if (letter == kClear) return 0;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    if (kLetters[i] == letter) return static_cast<std::uint8_t>(i);
  }
  throw "a letter that is in no palette entry";
}

consteval int RowLength(const char* row) {
  int length = 0;
  while (row[length] != '\0') ++length;
  return length;
}

consteval std::array<std::uint8_t, kPixels> Pixels() {
  std::array<std::uint8_t, kPixels> pixels{};
  for (int y = 0; y < kSize; ++y) {
    if (RowLength(kPicture[y]) != kSize) throw "a row that is not 32 pixels wide";
    for (int x = 0; x < kSize; ++x) pixels[y * kSize + x] = IndexOf(kPicture[y][x]);
  }
  return pixels;
}

consteval std::array<std::uint8_t, kPixels> Mask() {
  std::array<std::uint8_t, kPixels> mask{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) mask[y * kSize + x] = kPicture[y][x] == kClear ? 1 : 0;
  }
  return mask;
}

constexpr std::array<std::uint8_t, kPixels> kPixelIndices = Pixels();
constexpr std::array<std::uint8_t, kPixels> kMask = Mask();

constexpr IconImage kArchiveIcon = {
    .width = kSize, .height = kSize, .pixels = kPixelIndices.data(), .palette = kPalette.data(), .mask = kMask.data()};

}  // namespace

const IconImage* FindIcon(unsigned id) { return id == kArchiveIconResource ? &kArchiveIcon : nullptr; }

}  // namespace resources
