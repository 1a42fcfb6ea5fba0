// Reading the terminal: keys through curses' keypad, Alt as Esc and a letter, clicks of the first button.
#include "platform/drivers/terminal/input.h"

#include <curses.h>

#include <cctype>

#include "platform/drivers/terminal/clicks.h"

namespace win::terminal {
namespace {

using driver::InputEvent;
using driver::Key;

constexpr int kEscape = 27;
// How soon after Esc the letter of an Alt combination comes: the same write, in practice.
constexpr int kAltFollowMilliseconds = 25;

bool IsTyped(int code) { return (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF); }

// Esc: Alt with the letter that follows at once, else Escape itself.
InputEvent AfterEscape() {
  timeout(kAltFollowMilliseconds);
  const int next = getch();
  if (next != ERR && next < 0x80 && std::isalnum(next) != 0) return InputEvent::Alt(static_cast<char>(next));
  if (next != ERR) ungetch(next);
  return InputEvent::Press(Key::Escape);
}

}  // namespace

bool KeyOfCode(int code, InputEvent& event) {
  switch (code) {
    case '\t': event = InputEvent::Press(Key::Tab); return true;
    case KEY_BTAB: event = InputEvent::Press(Key::Tab, true); return true;
    case '\r':
    case '\n':
    case KEY_ENTER: event = InputEvent::Press(Key::Enter); return true;
    case KEY_BACKSPACE:
    case 0x7F:
    case '\b': event = InputEvent::Press(Key::Backspace); return true;
    case KEY_DC: event = InputEvent::Press(Key::Delete); return true;
    case KEY_LEFT: event = InputEvent::Press(Key::Left); return true;
    case KEY_RIGHT: event = InputEvent::Press(Key::Right); return true;
    case KEY_UP: event = InputEvent::Press(Key::Up); return true;
    case KEY_DOWN: event = InputEvent::Press(Key::Down); return true;
    case KEY_HOME:
    case KEY_A1: event = InputEvent::Press(Key::Home); return true;
    case KEY_END:
    case KEY_C1: event = InputEvent::Press(Key::End); return true;
    default: break;
  }
  if (!IsTyped(code)) return false;
  event = InputEvent::Type(static_cast<char>(code));
  return true;
}

TerminalInput ReadTerminal(int waitMilliseconds, const Placement& placement) {
  TerminalInput input;
  timeout(waitMilliseconds);
  const int code = getch();
  if (code == ERR) return input;
  input.anything = true;
  InputEvent event;
  if (code == KEY_RESIZE) {
    input.resized = true;
  } else if (code == KEY_MOUSE) {
    MEVENT mouse;
    if (getmouse(&mouse) == OK) input.events = ClicksOf(mouse.bstate, mouse.x, mouse.y, placement);
  } else if (code == kEscape) {
    input.events.push_back(AfterEscape());
  } else if (KeyOfCode(code, event)) {
    input.events.push_back(event);
  }
  return input;
}

}  // namespace win::terminal
