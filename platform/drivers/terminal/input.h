// The person's keys and clicks, read from curses and turned into the window system's input events.
#pragma once

#include <vector>

#include "platform/drivers/terminal/cells.h"
#include "platform/user/driver.h"

namespace win::terminal {

struct TerminalInput {
  std::vector<driver::InputEvent> events;
  bool resized = false;
  bool anything = false;  // something was read, whether or not it meant anything
};

// Waits up to waitMilliseconds (0: not at all) for what the terminal sends, and says
// what it means. Esc followed at once by a letter or digit is that letter with Alt,
// as terminals send Alt; Esc followed by [ or O begins a control sequence (a key curses
// does not know), never Escape. A click is a press and a release of the first button
// on the same window.
TerminalInput ReadTerminal(int waitMilliseconds, const Placement& placement);

// The key a curses key code stands for, if any (Tab and Shift-Tab, Enter, Backspace,
// Delete, the arrows, Home and End); characters 0x20 and above are typed.
bool KeyOfCode(int code, driver::InputEvent& event);

}  // namespace win::terminal
