// A window's pixel surface.
#include "platform/gdi/surface.h"

#include <algorithm>

namespace win::gdi {

// Stores colours in one vector where pixel x, y sits at y * width_ + x, so width_, height_ and the
// vector's size must change together, as Resize does. Pixel, Fill and Draw limit coordinates to
// the surface before indexing, so callers may pass areas that reach outside it.
Surface::Surface(int width, int height, COLORREF fill) { Resize(width, height, fill); }

void Surface::Resize(int width, int height, COLORREF fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<COLORREF> resized(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  const int keptWidth = std::min(width, width_);
  const int keptHeight = std::min(height, height_);
  for (int y = 0; y < keptHeight; ++y) {
    // Rows start at different offsets in the two vectors: old ones use width_, new ones width, so
    // the members are replaced only after the copy.
    const auto from = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::copy(from, from + keptWidth, resized.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(resized);
}

COLORREF Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Surface::Fill(const RECT& area, COLORREF colour) {
  const int left = std::max(area.left, 0);
  const int top = std::max(area.top, 0);
  const int right = std::min(area.right, width_);
  const int bottom = std::min(area.bottom, height_);
  // Crossed columns would give std::fill a reversed range; crossed rows simply never enter the
  // loop.
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + left, row + right, colour);
  }
}

void Surface::Draw(const Surface& from, POINT place, const RECT& clip) {
  const int left = std::max({clip.left, place.x, 0});
  const int top = std::max({clip.top, place.y, 0});
  // A source 5 wide placed at x = -2 reaches at most columns 0 to 2 and is read from its own
  // column 2 on.
  const int right = std::min({clip.right, place.x + from.width_, width_});
  const int bottom = std::min({clip.bottom, place.y + from.height_, height_});
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
          from.Pixel(x - place.x, y - place.y);
    }
  }
}

}  // namespace win::gdi
