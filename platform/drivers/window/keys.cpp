// Keys and typed text.
#include "platform/drivers/window/keys.h"

#include <cctype>

namespace win::window {
namespace {

using driver::InputEvent;
using driver::Key;

bool NamedKey(SDL_Keycode code, Key& key) {
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = Key::Enter; return true;
    case SDLK_ESCAPE: key = Key::Escape; return true;
    case SDLK_TAB: key = Key::Tab; return true;
    case SDLK_BACKSPACE: key = Key::Backspace; return true;
    case SDLK_DELETE: key = Key::Delete; return true;
    case SDLK_LEFT: key = Key::Left; return true;
    case SDLK_RIGHT: key = Key::Right; return true;
    case SDLK_UP: key = Key::Up; return true;
    case SDLK_DOWN: key = Key::Down; return true;
    case SDLK_HOME: key = Key::Home; return true;
    case SDLK_END: key = Key::End; return true;
    default: return false;
  }
}

// Decodes one UTF-8 sequence at text; 0xFFFD for a broken one.
unsigned NextCodePoint(const unsigned char*& text) {
  const unsigned lead = *text++;
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  unsigned point = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((*text & 0xC0) != 0x80) return 0xFFFD;
    point = point << 6 | (*text++ & 0x3F);
  }
  return point;
}

}  // namespace

std::vector<InputEvent> EventsOfKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode code = key.keysym.sym;
  const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  Key named = Key::Enter;
  if (NamedKey(code, named)) return {InputEvent::Press(named, shift)};
  if (alt && code >= 0 && code < 0x80 && std::isalnum(static_cast<int>(code)) != 0) {
    return {InputEvent::Alt(static_cast<char>(code))};
  }
  return {};
}

std::vector<InputEvent> EventsOfText(const char* utf8, SDL_Keymod held) {
  if ((held & (KMOD_ALT | KMOD_CTRL)) != 0 || utf8 == nullptr) return {};
  std::vector<InputEvent> events;
  const auto* at = reinterpret_cast<const unsigned char*>(utf8);
  while (*at != 0) {
    const unsigned point = NextCodePoint(at);
    if (point >= 0x20 && point <= 0xFF && point != 0x7F) events.push_back(InputEvent::Type(static_cast<char>(point)));
  }
  return events;
}

}  // namespace win::window
