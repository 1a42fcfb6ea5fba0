// Mouse clicks: the control under a cell, and the input events that clicking it makes.
#pragma once

#include <vector>

#include "platform/drivers/terminal/cells.h"
#include "platform/user/driver.h"

namespace win::terminal {

// The visible control drawn at the cell in the topmost window there (null for none),
// and the drawing offset of its window.
struct Hit {
  HWND control = nullptr;
  POINT offset;
};
Hit ControlAt(int column, int row, const Placement& placement);

// A curses mouse report (its button state and cell) as input events: a press
// remembers the control, the release on the same control clicks it. A click on an
// item of a list box moves the focus to the list and the selection to the item with
// the arrow keys, since a click event names only the window.
std::vector<driver::InputEvent> ClicksOf(unsigned long buttons, int column, int row, const Placement& placement);

}  // namespace win::terminal
