// A window's pixel surface: the colours of its pixels, row by row.
//
// Every window has one surface the size of its window rectangle. A surface holds the
// shapes and colours a window has painted, and the glyphs of its texts when the dialog
// font is the TrueType face (text.h); with the cell font it holds no glyphs, and the
// drivers that show text draw it from the window state (platform/user/query.h).
#pragma once

#include <vector>

#include "platform/gdi/types.h"

namespace win::gdi {

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, COLORREF fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Changes the size; the pixels that remain inside keep their colour, new ones get fill.
  void Resize(int width, int height, COLORREF fill = 0);

  // The colour at x, y; 0 (black) outside the surface.
  COLORREF Pixel(int x, int y) const;

  // Sets every pixel of the rectangle that lies inside the surface.
  void Fill(const RECT& area, COLORREF colour);

  // Copies the pixels of from with its top left at the place, only those that land
  // inside clip (and inside this surface).
  void Draw(const Surface& from, POINT place, const RECT& clip);

  // The pixels row by row, Width() in each.
  const std::vector<COLORREF>& Pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<COLORREF> pixels_;
};

}  // namespace win::gdi
