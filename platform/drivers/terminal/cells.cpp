// Pixels to cells, and the drawing offsets that keep windows centred when the terminal's size changes.
#include "platform/drivers/terminal/cells.h"

#include <algorithm>

#include "platform/user/query.h"

namespace win::terminal {
namespace {

// The nearest multiple of unit, counted in units, for any sign of value.
int NearestCell(int value, int unit) {
  const int shifted = value + unit / 2;
  return shifted >= 0 ? shifted / unit : -((-shifted + unit - 1) / unit);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The shift, in whole cells' pixels, that brings the span [first, last) of cells
// within [0, count): up or left for a window that runs off the far edge, then down or
// right for one that starts before the near edge, so that a window larger than the
// screen keeps its caption and left side on it.
int ShiftOnto(int first, int last, int count, int unit) {
  int shift = 0;
  if (last > count) shift = count - last;
  if (first + shift < 0) shift = -first;
  return shift * unit;
}

// The offset moved so that all of the window's cells lie on the screen.
POINT KeptOnScreen(const RECT& rect, POINT offset, driver::ScreenSize screen) {
  const CellRect cells = ToCells(rect, offset);
  offset.x += ShiftOnto(cells.left, cells.right, screen.width / kCellWidth, kCellWidth);
  offset.y += ShiftOnto(cells.top, cells.bottom, screen.height / kCellHeight, kCellHeight);
  return offset;
}

}  // namespace

CellRect ToCells(const RECT& pixels, POINT offset) {
  CellRect cells;
  cells.left = NearestCell(pixels.left + offset.x, kCellWidth);
  cells.top = NearestCell(pixels.top + offset.y, kCellHeight);
  cells.right = std::max(cells.left + 1, NearestCell(pixels.right + offset.x, kCellWidth));
  cells.bottom = std::max(cells.top + 1, NearestCell(pixels.bottom + offset.y, kCellHeight));
  return cells;
}

driver::ScreenSize ScreenInPixels(int columns, int rows) { return {columns * kCellWidth, rows * kCellHeight}; }

void Placement::Update(const std::vector<HWND>& shown, driver::ScreenSize screen) {
  std::map<HWND, Placed> kept;
  for (const HWND window : shown) {
    const RECT rect = query::Describe(window).rect;
    const auto found = placed_.find(window);
    if (found != placed_.end() && SameRect(found->second.rect, rect)) {
      Placed placed = found->second;
      // Whole cells only, so that texts do not jump between cells as the size changes.
      const POINT centred = {(screen.width - placed.screen.width) / 2 / kCellWidth * kCellWidth,
                             (screen.height - placed.screen.height) / 2 / kCellHeight * kCellHeight};
      placed.offset = KeptOnScreen(rect, centred, screen);
      kept[window] = placed;
    } else {
      kept[window] = {rect, screen, KeptOnScreen(rect, {0, 0}, screen)};
    }
  }
  placed_ = std::move(kept);
}

POINT Placement::OffsetOf(HWND topLevel) const {
  const auto found = placed_.find(topLevel);
  return found != placed_.end() ? found->second.offset : POINT{0, 0};
}

}  // namespace win::terminal
