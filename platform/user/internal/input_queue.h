// Inside the window system: the person's input waiting to be fetched, and the keyboard state it leaves.
#pragma once

#include <deque>

#include "platform/user/types.h"

namespace win::user {

struct InputEntry {
  enum class Target : std::uint8_t {
    Focus,      // a key message for whichever window has the focus when it is fetched
    Window,     // a mouse or system-menu message for message.hwnd, if that can still take input
    MoveFocus,  // not a message: the focus moves to message.hwnd as Tab would move it
  };
  Target target = Target::Focus;
  MSG message;
};

std::deque<InputEntry>& InputQueue();

inline MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG made;
  made.hwnd = window;
  made.message = message;
  made.wParam = wParam;
  made.lParam = lParam;
  return made;
}

// Keeps the keyboard state up to date with a key message being taken from the queue,
// as the system does: the state is what it was when the message was sent.
void NoteKeyMessage(const MSG& message);
bool ShiftDown();

// Empties the input queue and releases every key.
void ForgetInput();

}  // namespace win::user
