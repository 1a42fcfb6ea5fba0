// Keysyms to keys, mnemonics and typed characters.
#include "platform/drivers/window/keys.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>

#include "platform/drivers/window/keysym_characters.h"
#include "platform/kernel/utf8.h"

namespace win::window {
namespace {

using driver::InputEvent;
using driver::Key;

constexpr std::uint32_t kUnicodeKeysyms = 0x01000000;
constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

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

// The character of one of the older keysyms outside Latin-1 that layouts still send; 0 for none.
char32_t TableCharacterOf(std::uint32_t keysym) {
  const auto at = std::ranges::lower_bound(kKeysymCharacters, keysym, {}, &KeysymCharacter::keysym);
  return at != std::end(kKeysymCharacters) && at->keysym == keysym ? at->point : 0;
}

// The code point a keysym types: Latin-1 keysyms are their code points, Unicode keysyms
// carry theirs above 0x01000000, the older keysyms of other scripts are in the table,
// and the keypad's digits and signs have their ASCII code in the low 7 bits. 0 for none
// (control characters included).
char32_t CharacterOf(std::uint32_t keysym) {
  char32_t point = 0;
  if (keysym >= kUnicodeKeysyms) {
    point = keysym - kUnicodeKeysyms <= kLastCodePoint ? keysym - kUnicodeKeysyms : 0;
  } else if (keysym <= 0xFF) {
    point = keysym;
  } else {
    point = TableCharacterOf(keysym);
  }
  if (keysym == XK_KP_Space) point = ' ';
  if ((keysym >= XK_KP_Multiply && keysym <= XK_KP_9) || keysym == XK_KP_Equal) point = keysym & 0x7F;
  const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return control || surrogate ? 0 : point;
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
  const char32_t typed = CharacterOf(stroke.keysym);
  if (stroke.control || typed == 0) return {};
  // The character's UTF-8 bytes, one event each: the edit control puts them together.
  std::string bytes;
  utf8::Append(bytes, typed);
  std::vector<InputEvent> events;
  for (const char byte : bytes) events.push_back(InputEvent::Type(byte));
  return events;
}

}  // namespace win::window
