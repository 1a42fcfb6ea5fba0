// The X server's keyboard mapping, and the keysym that a key press means under it.
//
// The server sends keycodes; what they mean is its keyboard mapping (the keysyms of
// each keycode, in groups of two levels) and its modifier mapping (which keys are
// NumLock, Mode_switch, Alt and what Lock means). The mapping is the server's, so any
// layout the person has set up works; it is fetched again when the server says that
// it changed.
#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace win::window {

struct KeyboardMap {
  enum class Lock : std::uint8_t { Ignored, CapsLock, ShiftLock };

  std::uint8_t firstKeycode = 8;
  int keysymsPerKeycode = 0;
  std::vector<std::uint32_t> keysyms;  // keysymsPerKeycode for each keycode from firstKeycode on

  // The modifier masks that the modifier mapping gives these keys (0: no such key).
  std::uint16_t numLock = 0;
  std::uint16_t modeSwitch = 0;
  std::uint16_t alt = 0;
  Lock lock = Lock::Ignored;
};

// Fills the masks and the meaning of Lock in map from the modifier mapping: the keycodes
// of each of the eight modifiers (Shift, Lock, Control, Mod1 to Mod5), looked up in the
// keysyms that map holds already.
void AssignModifiers(KeyboardMap& map, const std::vector<std::vector<std::uint8_t>>& keycodesOfModifiers);

// Fetches both mappings from the server; false when it does not answer.
bool FetchKeyboardMap(xcb_connection_t* connection, KeyboardMap& map);

// A key press as its keysyms: the one the held modifiers choose, and both levels of the
// key's group (Alt's mnemonics take the key's letter or digit whatever Shift says).
struct Keystroke {
  std::uint32_t keysym = 0;
  std::uint32_t levels[2] = {0, 0};
  bool shift = false;
  bool alt = false;
  bool control = false;
};
Keystroke Translate(const KeyboardMap& map, std::uint8_t keycode, std::uint16_t state);

}  // namespace win::window
