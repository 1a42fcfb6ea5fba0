// The screen's image format, and a window's pixels in it for PutImage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

struct xcb_setup_t;
struct xcb_screen_t;

namespace win::window {

// A true-colour ZPixmap: each pixel a value of bitsPerPixel holding the channels in
// their masks, rows padded to scanlinePad bits.
struct ImageFormat {
  std::uint8_t depth = 24;
  int bitsPerPixel = 32;
  int scanlinePad = 32;
  bool mostSignificantFirst = false;
  std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
};

// The format of the screen's root visual; false with the reason when it is not a
// true-colour one of 16, 24 or 32 bits a pixel.
bool ImageFormatOf(const xcb_setup_t* setup, const xcb_screen_t* screen, ImageFormat& format, std::string& error);

int BytesPerRow(const ImageFormat& format, int width);

// The rows from top up to bottom of the pixels, in the format.
std::vector<std::uint8_t> ImageRows(const gdi::Surface& pixels, int top, int bottom, const ImageFormat& format);

}  // namespace win::window
