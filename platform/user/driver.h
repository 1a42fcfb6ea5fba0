// The driver interface: how the window system meets a person through a screen, a terminal or a script.
//
// A driver only draws window state (platform/user/query.h) and turns keys and clicks
// into input events. Everything those events mean (focus, tab order, the default
// button, editing, notifications, modal loops) is the window system's, so every driver
// behaves the same.
//
// The window system calls the driver when its queue is empty:
//   WaitForInput  from GetMessage: the program has nothing to do until input comes.
//                 Post input with PostInput and return true, or return false when no
//                 input will ever come (GetMessage then returns 0).
//   PollInput     from PeekMessage, in a program that is busy and only looking for
//                 pending input: post what is ready now, never block.
//   WindowChanged after a change of anything a driver shows (texts, states, places,
//                 pixels) of that window, and after it is destroyed (the handle is
//                 then dead); a drawing driver redraws before it waits.
#pragma once

#include "platform/user/types.h"

namespace win::driver {

enum class Key : std::uint8_t { Enter, Escape, Tab, Space, Backspace, Delete, Left, Right, Up, Down, Home, End };

struct InputEvent {
  enum class Kind : std::uint8_t {
    Key,        // key, with shift for Shift held (Shift-Tab)
    Character,  // a byte of a character typed (0x20 and above); one outside ASCII comes as the
                // events of its UTF-8 bytes in order
    Mnemonic,   // character pressed with Alt held
    Click,      // the mouse pressed and released in window: in its middle, or at point (client
                // coordinates) when placed
    DoubleClick,  // the second click of two in quick succession at the same place of window: a
                  // click as above, then the double click
    Drag,       // the mouse at point (client coordinates of window, perhaps outside it) with its
                // first button held since a press in window; a drag's first event is at the press.
                // Its release is a Drop, not a click
    Drop,       // the first button released at point, ending a drag
    Wheel,      // the wheel turned over window by notches (away from the person: positive)
    Focus,      // the person moves the focus to window, as Tab would (if it is not there yet)
    Close,      // the Close command of top-level window's system menu
  };
  Kind kind = Kind::Key;
  Key key = Key::Enter;
  bool shift = false;
  char character = 0;
  HWND window = nullptr;
  bool placed = false;
  POINT point;
  int notches = 0;

  static InputEvent Press(Key key, bool shift = false) {
    InputEvent event = Of(Kind::Key);
    event.key = key;
    event.shift = shift;
    return event;
  }
  static InputEvent Type(char character) { return Of(Kind::Character, nullptr, character); }
  static InputEvent Alt(char letter) { return Of(Kind::Mnemonic, nullptr, letter); }
  static InputEvent ClickOn(HWND window) { return Of(Kind::Click, window); }
  static InputEvent ClickAt(HWND window, POINT point) { return Placed(Kind::Click, window, point); }
  static InputEvent DoubleClickAt(HWND window, POINT point) { return Placed(Kind::DoubleClick, window, point); }
  static InputEvent DragAt(HWND window, POINT point) { return Placed(Kind::Drag, window, point); }
  static InputEvent DropAt(HWND window, POINT point) { return Placed(Kind::Drop, window, point); }
  static InputEvent TurnWheel(HWND window, int notches) {
    InputEvent event = Of(Kind::Wheel, window);
    event.notches = notches;
    return event;
  }
  static InputEvent FocusOn(HWND window) { return Of(Kind::Focus, window); }
  static InputEvent CloseWindow(HWND window) { return Of(Kind::Close, window); }

 private:
  static InputEvent Placed(Kind kind, HWND window, POINT point) {
    InputEvent event = Of(kind, window);
    event.placed = true;
    event.point = point;
    return event;
  }
  static InputEvent Of(Kind kind, HWND window = nullptr, char character = 0) {
    InputEvent event;
    event.kind = kind;
    event.window = window;
    event.character = character;
    return event;
  }
};

struct ScreenSize {
  int width = 640;
  int height = 480;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual bool WaitForInput() = 0;
  virtual void PollInput() = 0;
  virtual ScreenSize Screen() const = 0;
  virtual void WindowChanged(HWND window) { (void)window; }
  // Shows what has changed at once rather than at the next redraw that input or a wait
  // brings: the program is about to compute for a while without looking for input.
  virtual void ShowNow() {}
  // The program runs another in the foreground and waits for it (lent), or that one has
  // ended (given back): a driver on the terminal leaves it to that program meanwhile,
  // its screen and its output, and draws everything again once it is back.
  virtual void LendTerminal(bool lent) { (void)lent; }
};

// The driver from now on (null: none). The window system does not own it. Without a
// driver, GetMessage on an empty queue returns 0 and the screen is 640 x 480.
void Install(Driver* driver);
Driver* Installed();

// Tells the installed driver, if any, that the terminal is lent or given back (above).
void LendTerminal(bool lent);

// Queues one input event; the window system turns it into messages when the program
// fetches them, addressed to the focus (keys) or to the event's window.
void PostInput(const InputEvent& event);

}  // namespace win::driver
