// From the window system's pixels to the terminal's character cells, and where windows are drawn.
#pragma once

#include <map>
#include <vector>

#include "platform/user/driver.h"
#include "platform/user/types.h"

namespace win::terminal {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// Columns and rows; right and bottom are one past the last.
struct CellRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int column, int row) const { return column >= left && column < right && row >= top && row < bottom; }
};

// The cells of a rectangle of screen pixels moved by offset: each edge to the nearest
// cell boundary, so that neighbours keep sharing an edge, and never less than one cell.
CellRect ToCells(const RECT& pixels, POINT offset);

// The terminal's size in the window system's pixels.
driver::ScreenSize ScreenInPixels(int columns, int rows);

// Where each top-level window is drawn. The program places a window for the screen it
// was told about; when the terminal's size changes later, the window is drawn moved by
// half the change, so that a centred window stays centred. A window that the program
// moves itself is taken as placed for the screen of that moment. Either way a window
// that would run off the screen is drawn moved onto it (the directory chooser, placed
// below its owner, would lose its lower controls on a small terminal).
class Placement {
 public:
  void Update(const std::vector<HWND>& shown, driver::ScreenSize screen);
  POINT OffsetOf(HWND topLevel) const;

 private:
  struct Placed {
    RECT rect;
    driver::ScreenSize screen;
    POINT offset;
  };
  std::map<HWND, Placed> placed_;
};

}  // namespace win::terminal
