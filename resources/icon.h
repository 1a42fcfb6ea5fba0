// The stub's icons: icon group 104, one 32 x 32 image in 16 colours.
#pragma once

#include <cstdint>

namespace resources {

struct IconImage {
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;   // width * height palette indices (0-15), rows top to bottom
  const std::uint32_t* palette = nullptr; // 16 colours as 0x00RRGGBB
  const std::uint8_t* mask = nullptr;     // width * height: 1 where the icon is transparent
};

// The icon with that resource number, or null.
const IconImage* FindIcon(unsigned id);

}  // namespace resources
