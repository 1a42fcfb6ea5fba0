// Drawing the window system's state on the curses screen.
#pragma once

#include "platform/drivers/terminal/cells.h"
#include "platform/user/query.h"

namespace win::terminal {

// Where the terminal's cursor goes after a drawing: the caret of the focused edit
// control, if one is shown.
struct Caret {
  bool shown = false;
  int column = 0;
  int row = 0;
};

// One window being drawn: what the window system says of it and where it lands.
struct DrawnWindow {
  HWND window = nullptr;
  query::WindowView view;
  POINT offset;    // of its top-level window (cells.h, Placement)
  CellRect cells;  // its whole rectangle
};
DrawnWindow Locate(HWND window, POINT offset);

// Every visible top-level window, bottom to top, with its controls.
Caret DrawWindows(const Placement& placement);

// A top-level window: body, frame, caption, then each visible control.
void DrawTopLevel(const DrawnWindow& top, bool active, Caret& caret);

// One control of a top-level window.
void DrawControl(const DrawnWindow& control, const DrawnWindow& top, Caret& caret);

// The sign of a message box in the cells of its icon.
void DrawSign(const CellRect& cells, query::Sign sign);

// A window drawn as its pixels show it, one colour per cell; and how many cells of a
// progress bar its blocks fill.
void DrawPixels(const DrawnWindow& drawn);
int FilledProgressCells(const DrawnWindow& bar);

// The drawn part of a window's pixels (its background cut away) scaled into cells:
// each cell shows its upper and lower half with the block glyphs where the locale
// allows them, else one colour per cell.
void DrawPicture(const DrawnWindow& drawn, const CellRect& cells);

// The row of a window's middle, where one-line controls show their text.
int MiddleRow(const DrawnWindow& drawn);

// The one line shown while the terminal is too small for the dialogs.
void DrawTooSmall(int columns, int rows);

}  // namespace win::terminal
