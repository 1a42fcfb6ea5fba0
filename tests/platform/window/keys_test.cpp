// The window driver's keys and typed text as input events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drivers/window/keys.h"

namespace {

using win::driver::InputEvent;
using win::driver::Key;

// What the events say, in a form a table can hold: "key:N", "shift-key:N", "type:c", "alt:c".
std::vector<std::string> Described(const std::vector<InputEvent>& events) {
  std::vector<std::string> described;
  for (const InputEvent& event : events) {
    switch (event.kind) {
      case InputEvent::Kind::Key:
        described.push_back(std::string(event.shift ? "shift-key:" : "key:") + std::to_string(static_cast<int>(event.key)));
        break;
      case InputEvent::Kind::Character: described.push_back("type:" + std::string(1, event.character)); break;
      case InputEvent::Kind::Mnemonic: described.push_back("alt:" + std::string(1, event.character)); break;
      default: described.push_back("other"); break;
    }
  }
  return described;
}

SDL_KeyboardEvent KeyDown(SDL_Keycode code, Uint16 held) {
  SDL_KeyboardEvent key{};
  key.type = SDL_KEYDOWN;
  key.keysym.sym = code;
  key.keysym.mod = held;
  return key;
}

std::string KeyNumber(Key key) { return std::to_string(static_cast<int>(key)); }

TEST(WindowKeysTest, NamedKeysShiftAndAltLettersBecomeEventsAndOtherKeysWaitForTheirText) {
  struct Case {
    SDL_Keycode code;
    Uint16 held;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {SDLK_RETURN, KMOD_NONE, {"key:" + KeyNumber(Key::Enter)}},
      {SDLK_KP_ENTER, KMOD_NONE, {"key:" + KeyNumber(Key::Enter)}},
      {SDLK_TAB, KMOD_LSHIFT, {"shift-key:" + KeyNumber(Key::Tab)}},
      {SDLK_ESCAPE, KMOD_NONE, {"key:" + KeyNumber(Key::Escape)}},
      {SDLK_HOME, KMOD_NONE, {"key:" + KeyNumber(Key::Home)}},
      {SDLK_s, KMOD_LALT, {"alt:s"}},
      {SDLK_3, KMOD_RALT, {"alt:3"}},
      {SDLK_s, KMOD_NONE, {}},
      {SDLK_SPACE, KMOD_NONE, {}},
      {SDLK_F1, KMOD_LALT, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Described(win::window::EventsOfKey(KeyDown(c.code, c.held))), c.expected) << SDL_GetKeyName(c.code);
  }
}

TEST(WindowKeysTest, TypedTextIsTakenAsLatin1AndLeftOutWithAltOrCtrl) {
  struct Case {
    const char* utf8;
    SDL_Keymod held;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a", KMOD_NONE, {"type:a"}},
      {"/ x", KMOD_SHIFT, {"type:/", "type: ", "type:x"}},
      {"\xC3\xA9", KMOD_NONE, {"type:\xE9"}},   // e acute: one Latin-1 character
      {"\xE2\x82\xAC", KMOD_NONE, {}},          // the euro sign is not Latin-1
      {"\xC3", KMOD_NONE, {}},                  // a sequence cut short
      {"s", KMOD_LALT, {}},                     // the key event makes the mnemonic
      {"c", KMOD_LCTRL, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Described(win::window::EventsOfText(c.utf8, c.held)), c.expected) << c.utf8;
  }
}

}  // namespace
