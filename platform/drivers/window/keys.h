// The person's keys as the window system's input events.
#pragma once

#include <vector>

#include "platform/drivers/window/keyboard_map.h"
#include "platform/user/driver.h"

namespace win::window {

// A key pressed: Enter, Escape, Tab (Shift-Tab), Backspace, Delete, the arrows, Home and
// End (on the keypad too, without NumLock); with Alt held, the letter or digit of the key
// (a mnemonic); else the character it types, the keypad's digits and signs with NumLock
// among them, as the character events of its UTF-8 bytes in order. Control characters
// and keys typed with Ctrl are left out: the program has no Ctrl keys.
std::vector<driver::InputEvent> EventsOfKey(const Keystroke& stroke);

}  // namespace win::window
