// Drawing from a window's pixel surface: icons, the program's own classes, and progress bars.
//
// A cell stands for 8 x 16 pixels of the window; it shows the colour that most of them
// have, so a block of the progress bar, which covers most of the cell it lies in, shows
// as a filled cell, and the icon keeps its main shapes at a quarter of its size.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/drivers/terminal/canvas.h"
#include "platform/drivers/terminal/draw_fields.h"
#include "platform/user/query.h"

namespace win::terminal {
namespace {

// The pixels of the window's surface under a cell, in the surface's coordinates.
RECT PixelsUnder(const DrawnWindow& drawn, int column, int row) {
  const int left = column * kCellWidth - drawn.offset.x - drawn.view.rect.left;
  const int top = row * kCellHeight - drawn.offset.y - drawn.view.rect.top;
  return {left, top, left + kCellWidth, top + kCellHeight};
}

COLORREF MostCommonColour(const gdi::Surface& surface, RECT area) {
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, surface.Width());
  area.bottom = std::min(area.bottom, surface.Height());
  std::vector<std::pair<COLORREF, int>> counts;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF colour = surface.Pixel(x, y);
      auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == colour; });
      if (found == counts.end()) {
        counts.emplace_back(colour, 1);
      } else {
        ++found->second;
      }
    }
  }
  if (counts.empty()) return 0;
  return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The part of the surface that shows something: the pixels unlike its top left one, a
// picture's background (an icon's transparent margin shows the window there).
RECT DrawnPart(const gdi::Surface& surface) {
  const COLORREF background = surface.Pixel(0, 0);
  RECT part = {surface.Width(), surface.Height(), 0, 0};
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) {
      if (surface.Pixel(x, y) == background) continue;
      part = {std::min(part.left, x), std::min(part.top, y), std::max(part.right, x + 1), std::max(part.bottom, y + 1)};
    }
  }
  return part.left < part.right ? part : RECT{0, 0, surface.Width(), surface.Height()};
}

// The most common colour of the share (column of columns, row of rows) of the part.
COLORREF ColourOfShare(const gdi::Surface& surface, const RECT& part, int column, int columns, int row, int rows) {
  const int width = part.right - part.left;
  const int height = part.bottom - part.top;
  return MostCommonColour(surface, {part.left + width * column / columns, part.top + height * row / rows,
                                    part.left + width * (column + 1) / columns, part.top + height * (row + 1) / rows});
}

// A bar's cells by its position (the system's bar; the program's own tells none).
int CellsForPosition(const DrawnWindow& bar) {
  return std::clamp(query::ProgressPosition(bar.window), 0, 100) * bar.cells.Width() / 100;
}

}  // namespace

void DrawPixels(const DrawnWindow& drawn) {
  const gdi::Surface* surface = query::Pixels(drawn.window);
  if (surface == nullptr) return;
  for (int row = drawn.cells.top; row < drawn.cells.bottom; ++row) {
    for (int column = drawn.cells.left; column < drawn.cells.right; ++column) {
      const COLORREF colour = MostCommonColour(*surface, PixelsUnder(drawn, column, row));
      PutCharacter(column, row, ' ', AttributesOfColour(colour));
    }
  }
}

void DrawPicture(const DrawnWindow& drawn, const CellRect& cells) {
  const gdi::Surface* surface = query::Pixels(drawn.window);
  if (surface == nullptr || cells.Width() <= 0 || cells.Height() <= 0) return;
  const bool blocks = BlockGlyphsShown();
  const RECT part = DrawnPart(*surface);
  const int columns = cells.Width();
  const int halves = cells.Height() * 2;
  for (int row = 0; row < cells.Height(); ++row) {
    for (int column = 0; column < columns; ++column) {
      if (!blocks) {
        const COLORREF colour = ColourOfShare(*surface, part, column, columns, row, cells.Height());
        PutCharacter(cells.left + column, cells.top + row, ' ', AttributesOfColour(colour));
        continue;
      }
      const HalfBlocks cell = HalfBlocksOf(ColourOfShare(*surface, part, column, columns, 2 * row, halves),
                                           ColourOfShare(*surface, part, column, columns, 2 * row + 1, halves));
      PutWide(cells.left + column, cells.top + row, cell.glyph, cell.attributes);
    }
  }
}

// Blocks are told from the bar's background by the pixel just inside its frame, which
// both bars leave in the background colour.
int FilledProgressCells(const DrawnWindow& bar) {
  const gdi::Surface* surface = query::Pixels(bar.window);
  if (surface == nullptr) return 0;
  const COLORREF background = query::ClientPixel(bar.window, 1, 1);
  const int middle = MiddleRow(bar);
  int filled = 0;
  for (int column = bar.cells.left; column < bar.cells.right; ++column) {
    RECT area = PixelsUnder(bar, column, middle);
    area.top = 2;
    area.bottom = surface->Height() - 2;
    if (MostCommonColour(*surface, area) == background) break;
    ++filled;
  }
  return filled;
}

void DrawProgress(const DrawnWindow& bar) {
  const int filled = std::max(CellsForPosition(bar), FilledProgressCells(bar));
  const int row = MiddleRow(bar);
  const CellRect& cells = bar.cells;
  FillCells({cells.left, row, cells.right, row + 1}, Look::ProgressEmpty);
  FillCells({cells.left, row, cells.left + filled, row + 1}, Look::ProgressFilled);
}

}  // namespace win::terminal
