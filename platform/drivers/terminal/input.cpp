// Reading the terminal: keys through curses' keypad, Alt as Esc and a letter, clicks of the first button.
#include "platform/drivers/terminal/input.h"

#include <curses.h>

#include <cctype>
#include <string>

#include "platform/drivers/terminal/clicks.h"

namespace win::terminal {
namespace {

using driver::InputEvent;
using driver::Key;

constexpr int kEscape = 27;
// How soon after Esc the letter of an Alt combination comes: the same write, in practice.
constexpr int kAltFollowMilliseconds = 25;

// A byte of a typed character: curses hands a character outside ASCII over as its
// bytes, continuation bytes (0x80 to 0xBF) among them, and the edit control puts them
// together again.
bool IsTyped(int code) { return (code >= 0x20 && code < 0x7F) || (code >= 0x80 && code <= 0xFF); }

// How long the rest of a control sequence may take to come after its first bytes.
constexpr int kSequenceFollowMilliseconds = 25;

// A control sequence curses did not know, after its Esc and its [ or O (introducer):
// the parameters and the final byte. Terminals differ in what they send for Home and
// End (tmux and the VT220 family send Esc [ 1 ~ and Esc [ 4 ~), so those are read here;
// any other sequence is taken in whole and means nothing, rather than Escape and a
// run of typed characters.
bool KeyOfSequence(int introducer, const std::string& parameters, int final, InputEvent& event) {
  if (final == '~') {
    if (parameters == "1" || parameters == "7") event = InputEvent::Press(Key::Home);
    else if (parameters == "4" || parameters == "8") event = InputEvent::Press(Key::End);
    else if (parameters == "3") event = InputEvent::Press(Key::Delete);
    else return false;
    return true;
  }
  if (!parameters.empty() && parameters != "1") return false;  // with Shift, Ctrl or Alt
  switch (final) {
    case 'A': event = InputEvent::Press(Key::Up); return true;
    case 'B': event = InputEvent::Press(Key::Down); return true;
    case 'C': event = InputEvent::Press(Key::Right); return true;
    case 'D': event = InputEvent::Press(Key::Left); return true;
    case 'H': event = InputEvent::Press(Key::Home); return true;
    case 'F': event = InputEvent::Press(Key::End); return true;
    case 'Z':
      if (introducer != '[') return false;
      event = InputEvent::Press(Key::Tab, true);
      return true;
    default: return false;
  }
}

// Reads the rest of a sequence begun by Esc and introducer. False when it means no key.
bool ReadSequence(int introducer, InputEvent& event) {
  timeout(kSequenceFollowMilliseconds);
  std::string parameters;
  for (;;) {
    const int next = getch();
    if (next == ERR) {
      // Esc O alone is Alt with O; any other sequence cut short is dropped.
      if (introducer == 'O' && parameters.empty()) event = InputEvent::Alt('O');
      return introducer == 'O' && parameters.empty();
    }
    if (next >= 0x20 && next <= 0x3F) {
      parameters += static_cast<char>(next);
      continue;
    }
    if (next >= 0x40 && next <= 0x7E) return KeyOfSequence(introducer, parameters, next, event);
    ungetch(next);  // not part of a sequence after all
    return false;
  }
}

// Esc: Alt with the letter that follows at once, the start of a control sequence, else
// Escape itself. False when what came means no key.
bool AfterEscape(InputEvent& event) {
  timeout(kAltFollowMilliseconds);
  const int next = getch();
  if (next == '[' || next == 'O') return ReadSequence(next, event);
  if (next != ERR && next < 0x80 && std::isalnum(next) != 0) {
    event = InputEvent::Alt(static_cast<char>(next));
    return true;
  }
  if (next != ERR) ungetch(next);
  event = InputEvent::Press(Key::Escape);
  return true;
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
    case KEY_FIND:  // Esc [ 1 ~ where the terminal description has it so
    case KEY_A1: event = InputEvent::Press(Key::Home); return true;
    case KEY_END:
    case KEY_SELECT:  // Esc [ 4 ~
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
    if (AfterEscape(event)) input.events.push_back(event);
  } else if (KeyOfCode(code, event)) {
    input.events.push_back(event);
  }
  return input;
}

}  // namespace win::terminal
