// Clicks: finding the control under the mouse, and clicking it as the window system knows clicks.
#include "platform/drivers/terminal/clicks.h"

#include <curses.h>

#include <string>

#include "platform/drivers/terminal/draw.h"

namespace win::terminal {
namespace {

using driver::InputEvent;
using driver::Key;

// Turns curses button reports into input events for the control under the mouse. ClicksOf finds
// the control with ControlAt, keeps the one pressed in the variable here between calls, and hands
// a full click, or a release on the same control, to Click. A list box then gets the focus and key
// presses worked out from the row; other controls get a single click event.
HWND& PressedControl() {
  static HWND pressed = nullptr;
  return pressed;
}

bool IsListBox(const query::WindowView& view) {
  std::string lower;
  for (const char c : view.className) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "listbox";
}

std::vector<InputEvent> ClickListItem(const Hit& hit, int row) {
  std::vector<InputEvent> events = {InputEvent::FocusOn(hit.control)};
  const query::ListView view = query::DescribeList(hit.control);
  const CellRect client = ToCells(query::Describe(hit.control).clientRect, hit.offset);
  // With topIndex 5, a client area from row 10 and a click on row 12, the index is 7.
  const int index = view.topIndex + row - client.top;
  if (index < 0 || index >= static_cast<int>(view.items.size()) || index == view.selected) return events;
  int from = view.selected;
  // Without a selection Home comes first and the steps count from item 0: a click on item 2 sends
  // Home, Down, Down.
  if (from < 0) {
    events.push_back(InputEvent::Press(Key::Home));
    from = 0;
  }
  for (int step = from; step < index; ++step) events.push_back(InputEvent::Press(Key::Down));
  for (int step = from; step > index; --step) events.push_back(InputEvent::Press(Key::Up));
  return events;
}

std::vector<InputEvent> Click(const Hit& hit, int row) {
  if (IsListBox(query::Describe(hit.control))) return ClickListItem(hit, row);
  return {InputEvent::ClickOn(hit.control)};
}

}  // namespace

Hit ControlAt(int column, int row, const Placement& placement) {
  const std::vector<HWND> windows = query::VisibleTopLevelWindows();
  // Backwards, since later windows are drawn over earlier ones.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    const DrawnWindow top = Locate(*window, placement.OffsetOf(*window));
    if (!top.cells.Contains(column, row)) continue;
    const std::vector<HWND> children = query::Children(*window);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      const DrawnWindow control = Locate(*child, top.offset);
      if (control.view.visible && control.cells.Contains(column, row)) return {*child, top.offset};
    }
    return {};  // the window's own body hides whatever lies below it
  }
  return {};
}

std::vector<InputEvent> ClicksOf(unsigned long buttons, int column, int row, const Placement& placement) {
  const Hit hit = ControlAt(column, row, placement);
  if ((buttons & BUTTON1_CLICKED) != 0) {
    // Forgets any earlier press, so that a release reported later does not click a second time.
    PressedControl() = nullptr;
    return hit.control != nullptr ? Click(hit, row) : std::vector<InputEvent>{};
  }
  if ((buttons & BUTTON1_PRESSED) != 0) {
    PressedControl() = hit.control;
    return {};
  }
  if ((buttons & BUTTON1_RELEASED) != 0) {
    // The null test keeps a press and a release that both missed every control from counting as
    // the same one.
    const bool same = hit.control != nullptr && hit.control == PressedControl();
    PressedControl() = nullptr;
    if (same) return Click(hit, row);
  }
  return {};
}

}  // namespace win::terminal
