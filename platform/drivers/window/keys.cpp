// Keysyms to keys, mnemonics and typed characters.
#include "platform/drivers/window/keys.h"

#include <X11/keysym.h>

#include <cctype>
#include <optional>

namespace win::window {
namespace {

using driver::InputEvent;
using driver::Key;

constexpr std::uint32_t kUnicodeKeysyms = 0x01000000;

std::optional<Key> NamedKey(std::uint32_t keysym) {
  switch (keysym) {
    case XK_Return:
    case XK_KP_Enter: return Key::Enter;
    case XK_Escape: return Key::Escape;
    case XK_Tab:
    case XK_KP_Tab:
    case XK_ISO_Left_Tab: return Key::Tab;
    case XK_BackSpace: return Key::Backspace;
    case XK_Delete:
    case XK_KP_Delete: return Key::Delete;
    case XK_Left:
    case XK_KP_Left: return Key::Left;
    case XK_Right:
    case XK_KP_Right: return Key::Right;
    case XK_Up:
    case XK_KP_Up: return Key::Up;
    case XK_Down:
    case XK_KP_Down: return Key::Down;
    case XK_Home:
    case XK_KP_Home: return Key::Home;
    case XK_End:
    case XK_KP_End: return Key::End;
    default: return std::nullopt;
  }
}

// The Latin-1 character a keysym types: Latin-1 keysyms are their code points, Unicode
// keysyms carry theirs above 0x01000000, and the keypad's digits and signs have their
// ASCII code in the low 7 bits. 0 for none (control characters included).
unsigned char CharacterOf(std::uint32_t keysym) {
  std::uint32_t point = keysym >= kUnicodeKeysyms ? keysym - kUnicodeKeysyms : keysym;
  if (keysym == XK_KP_Space) point = ' ';
  if ((keysym >= XK_KP_Multiply && keysym <= XK_KP_9) || keysym == XK_KP_Equal) point = keysym & 0x7F;
  const bool latin1 = (point >= 0x20 && point < 0x7F) || (point >= 0xA0 && point <= 0xFF);
  return latin1 ? static_cast<unsigned char>(point) : 0;
}

// The key's letter or digit for a mnemonic, in lower case: its level 1, else its level 2
// (a layout whose digits need Shift); 0 for none.
char MnemonicOf(const Keystroke& stroke) {
  for (const std::uint32_t keysym : stroke.levels) {
    if (keysym < 0x80 && std::isalnum(static_cast<int>(keysym)) != 0) {
      return static_cast<char>(std::tolower(static_cast<int>(keysym)));
    }
  }
  return 0;
}

}  // namespace

std::vector<InputEvent> EventsOfKey(const Keystroke& stroke) {
  if (const std::optional<Key> named = NamedKey(stroke.keysym)) {
    return {InputEvent::Press(*named, stroke.shift || stroke.keysym == XK_ISO_Left_Tab)};
  }
  if (stroke.alt) {
    const char letter = MnemonicOf(stroke);
    if (letter != 0) return {InputEvent::Alt(letter)};
    return {};
  }
  const unsigned char typed = CharacterOf(stroke.keysym);
  if (stroke.control || typed == 0) return {};
  return {InputEvent::Type(static_cast<char>(typed))};
}

}  // namespace win::window
