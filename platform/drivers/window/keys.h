// The person's keys as the window system's input events.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/user/driver.h"

namespace win::window {

// A key pressed: Enter, Escape, Tab (Shift-Tab), Backspace, Delete, the arrows, Home
// and End, and letters or digits with Alt held (mnemonics). Other keys give nothing
// here: what they type comes as text.
std::vector<driver::InputEvent> EventsOfKey(const SDL_KeyboardEvent& key);

// Typed text (UTF-8) as the 8-bit characters the program takes (Latin-1); characters
// outside it and control characters are left out. Text typed with Alt or Ctrl held
// is left out too: Alt makes mnemonics, and the program has no Ctrl keys.
std::vector<driver::InputEvent> EventsOfText(const char* utf8, SDL_Keymod held);

}  // namespace win::window
