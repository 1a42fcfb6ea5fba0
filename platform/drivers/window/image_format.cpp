// Pixels in the screen's format.
#include "platform/drivers/window/image_format.h"

#include <xcb/xcb.h>

#include <bit>

#include "platform/gdi/types.h"

namespace win::window {
namespace {

// The 8-bit channel scaled into the mask's bits.
std::uint32_t Channel(BYTE value, std::uint32_t mask) {
  // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined.
  if (mask == 0) return 0;
  const int bits = std::popcount(mask);
  // Narrow channels drop low bits and wide ones gain zeros: 255 becomes 31 in 5 bits and 1020 in
  // 10. With mask 0xF800 the 31 then moves up 11 places to 0xF800.
  const std::uint32_t scaled = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8) : value >> (8 - bits);
  return (scaled << std::countr_zero(mask)) & mask;
}

// Visuals are listed under their depth, so finding the root visual also yields the depth; when
// none matches, depth is left alone.
const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen, std::uint8_t& depth) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem != 0; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id != screen->root_visual) continue;
      depth = depths.data->depth;
      return visuals.data;
    }
  }
  return nullptr;
}

}  // namespace

bool ImageFormatOf(const xcb_setup_t* setup, const xcb_screen_t* screen, ImageFormat& format, std::string& error) {
  const xcb_visualtype_t* visual = RootVisual(screen, format.depth);
  if (visual == nullptr ||
      (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)) {
    error = "the screen has no true-colour visual";
    return false;
  }
  format.red = visual->red_mask;
  format.green = visual->green_mask;
  format.blue = visual->blue_mask;
  format.mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  // The visual does not tell how pixels are stored. That comes from the pixmap format of equal
  // depth, where depth 24 may take 32 bits a pixel.
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0; xcb_format_next(&formats)) {
    if (formats.data->depth != format.depth) continue;
    format.bitsPerPixel = formats.data->bits_per_pixel;
    format.scanlinePad = formats.data->scanline_pad;
    if (format.bitsPerPixel == 16 || format.bitsPerPixel == 24 || format.bitsPerPixel == 32) return true;
  }
  error = "the screen's pixels are not of 16, 24 or 32 bits";
  return false;
}

int BytesPerRow(const ImageFormat& format, int width) {
  const int bits = width * format.bitsPerPixel;
  // Rounds up to whole pads: 3 pixels of 24 bits are 72 bits, which a pad of 32 makes 96, or 12
  // bytes.
  return (bits + format.scanlinePad - 1) / format.scanlinePad * format.scanlinePad / 8;
}

std::vector<std::uint8_t> ImageRows(const gdi::Surface& pixels, int top, int bottom, const ImageFormat& format) {
  const int stride = BytesPerRow(format, pixels.Width());
  const int bytesPerPixel = format.bitsPerPixel / 8;
  // The vector starts zeroed, so the padding at the end of a row is zero. Callers keep top no
  // greater than bottom, both within the surface.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(stride) * (bottom - top));
  // Source rows follow each other without padding, so one pointer runs through them all, while
  // each target row starts at its stride.
  const COLORREF* source = pixels.Pixels().data() + static_cast<std::size_t>(top) * pixels.Width();
  for (int y = 0; y < bottom - top; ++y) {
    std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < pixels.Width(); ++x) {
      const COLORREF colour = *source++;
      const std::uint32_t value = Channel(GetRValue(colour), format.red) | Channel(GetGValue(colour), format.green) |
                                  Channel(GetBValue(colour), format.blue);
      for (int i = 0; i < bytesPerPixel; ++i) {
        // For the 16-bit value 0xF800 the bytes are F8 00 with the most significant first, else 00
        // F8.
        const int shift = 8 * (format.mostSignificantFirst ? bytesPerPixel - 1 - i : i);
        row[x * bytesPerPixel + i] = static_cast<std::uint8_t>(value >> shift);
      }
    }
  }
  return image;
}

}  // namespace win::window
