// Drawing top-level windows: the desktop, each window's body, frame and caption, then its controls.
#include <curses.h>

#include <algorithm>
#include <string>

#include "platform/drivers/terminal/canvas.h"
#include "platform/drivers/terminal/draw.h"
#include "platform/user/styles.h"

namespace win::terminal {
namespace {

bool HasFrame(DWORD style) { return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | DS_MODALFRAME)) != 0; }
// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; testing for either would
// give a caption to a window with a plain border.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The caption bar takes the top edge between the corners, the title centred in it.
void DrawCaption(const DrawnWindow& top, bool active) {
  const CellRect& cells = top.cells;
  const Look look = active ? Look::Caption : Look::InactiveCaption;
  const CellRect bar = {cells.left + 1, cells.top, cells.right - 1, cells.top + 1};
  FillCells(bar, look);
  // One blank cell stays free at each end of the bar. A window 20 cells wide has a bar of 18 and
  // room for 16, so a 6-column title starts 5 cells into that room.
  const int room = bar.Width() - 2;
  if (room <= 0) return;
  const std::string title = top.view.text.substr(0, static_cast<std::size_t>(room));
  const int column = bar.left + 1 + (room - TextColumns(title)) / 2;
  PutText(column, bar.top, title, AttributesOf(look), room);
}

}  // namespace

DrawnWindow Locate(HWND window, POINT offset) {
  DrawnWindow drawn;
  drawn.window = window;
  drawn.view = query::Describe(window);
  drawn.offset = offset;
  drawn.cells = ToCells(drawn.view.rect, offset);
  return drawn;
}

int MiddleRow(const DrawnWindow& drawn) {
  const int middle = (drawn.view.rect.top + drawn.view.rect.bottom) / 2 + drawn.offset.y;
  // Division rounds towards zero, so a middle slightly above the screen would land on row 0; -1
  // marks it as outside before the clamp brings it into the window's own rows. The clamp needs
  // cells at least one row high.
  const int row = middle >= 0 ? middle / kCellHeight : -1;
  return std::clamp(row, drawn.cells.top, drawn.cells.bottom - 1);
}

void DrawTopLevel(const DrawnWindow& top, bool active, Caret& caret) {
  // A childless window of no known kind is shown from its pixels alone, without body, frame or
  // caption.
  if (top.view.kind == query::WindowKind::Other && query::Children(top.window).empty()) {
    DrawPixels(top);
    return;
  }
  FillCells(top.cells, Look::Window);
  if (HasFrame(top.view.style) && top.cells.Width() >= 2 && top.cells.Height() >= 2) {
    DrawBox(top.cells, AttributesOf(Look::Window));
  }
  // Comes after the box, since the bar overwrites the frame's top edge between the corners.
  if (HasCaption(top.view.style)) DrawCaption(top, active);
  for (const HWND child : query::Children(top.window)) {
    // Controls take their top-level window's offset, so they move with it.
    const DrawnWindow control = Locate(child, top.offset);
    if (control.view.visible) DrawControl(control, top, caret);
  }
}

Caret DrawWindows(const Placement& placement) {
  erase();
  FillCells({0, 0, COLS, LINES}, Look::Desktop);
  const HWND active = query::ActiveWindow();
  Caret caret;
  for (const HWND window : query::VisibleTopLevelWindows()) {
    // Each window fills a caret of its own, and only the active window's is kept; with no active
    // window among those drawn, the default Caret is returned. Later windows paint over earlier
    // ones where they overlap.
    Caret drawnCaret;
    DrawTopLevel(Locate(window, placement.OffsetOf(window)), window == active, drawnCaret);
    if (window == active) caret = drawnCaret;
  }
  return caret;
}

void DrawTooSmall(int columns, int rows) {
  erase();
  const std::string line = "Please enlarge the terminal to 80 x 24 (it is " + std::to_string(columns) + " x " +
                           std::to_string(rows) + ").";
  PutText(0, 0, line, AttributesOf(Look::Notice), columns);
}

}  // namespace win::terminal
