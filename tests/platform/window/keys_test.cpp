// The window driver's keys: keycodes through a keyboard mapping to input events.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "platform/drivers/window/keyboard_map.h"
#include "platform/drivers/window/keys.h"

namespace {

using win::driver::InputEvent;
using win::driver::Key;
using win::window::KeyboardMap;

// The modifier bits of a key press's state.
constexpr std::uint16_t kShift = 1, kLock = 2, kControl = 4, kMod1 = 8, kMod2 = 16, kMod5 = 128;
// The keyboard extension puts the group's index in bits 13 and 14 of the state, so index 1, the
// second group, is 0x2000.
constexpr std::uint16_t kKeyboardGroup2 = 1 << 13;

// The keycodes of the fixture's keyboard.
enum Keycode : std::uint8_t {
  // Keycodes count up from 8, the lowest X allows. Their order must match the rows in Keyboard,
  // which get their keycodes by position: a key added in one place must be added at the same place
  // in the other.
  kReturn = 8,
  kTab,
  kA,
  kOne,
  kE,
  kKeypad7,
  kKeypadEnter,
  kEuro,
  kUDiaeresis,
  kNumLock,
  kModeSwitch,
  kAltKey,
  kCapsLock,
  kS,
  kAmpersand,
  kF1,
  kSpace,
  kEscape,
  kHome,
  kShiftLockKey,
  kUnicodeEAcute,
  kLStroke,
  kCyrillicEf,
  kUnicodeEmoji,
  kUnicodeControl
};

// A small keyboard as a server would describe it: up to four keysyms a key (two levels
// of two groups), NumLock on Mod2, Mode_switch on Mod5, Alt on Mod1, Caps Lock on Lock.
KeyboardMap Keyboard(std::uint32_t lockKeysym = XK_Caps_Lock) {
  // A row lists level 1 and level 2 of group 1, then the same for group 2. Values from 0x1000000
  // up are Unicode keysyms, that base plus the code point: 0x10000E9 is U+00E9 and 0x1000009 is
  // the tab character.
  const std::vector<std::vector<std::uint32_t>> keys = {
      {XK_Return},
      {XK_Tab, XK_ISO_Left_Tab},
      {XK_a},
      {XK_1, XK_exclam},
      {XK_e, XK_E, XK_eacute, XK_Eacute},
      {XK_KP_Home, XK_KP_7},
      {XK_KP_Enter},
      {XK_EuroSign},
      {XK_udiaeresis, XK_Udiaeresis},
      {XK_Num_Lock},
      {XK_Mode_switch},
      {XK_Alt_L, XK_Meta_L},
      {XK_Caps_Lock},
      {XK_s},
      {XK_ampersand, XK_1},
      {XK_F1},
      {XK_space},
      {XK_Escape},
      {XK_Home},
      {XK_Shift_Lock},
      {0x10000E9},
      {XK_lstroke, XK_Lstroke},
      {XK_Cyrillic_ef, XK_Cyrillic_EF},
      {0x101F600},
      {0x1000009},
  };
  KeyboardMap map;
  map.firstKeycode = kReturn;
  map.keysymsPerKeycode = 4;
  for (const auto& keysyms : keys) {
    // Short rows are padded with 0, meaning no symbol, so that each key takes exactly four slots.
    // Keycode 10, kA, then has slots 8 to 11; without the padding, later keys would shift.
    for (int i = 0; i < 4; ++i) map.keysyms.push_back(i < static_cast<int>(keysyms.size()) ? keysyms[i] : 0);
  }
  // Both lock keys are on the keyboard in either case; only the one listed under Lock decides what
  // that modifier means.
  const std::uint8_t lockKey = lockKeysym == XK_Caps_Lock ? kCapsLock : kShiftLockKey;
  // The lists stand for Shift, Lock, Control and Mod1 to Mod5, and list n belongs to state bit 1
  // << n: Alt in list 3 gives 8, NumLock in list 4 gives 16. This comes after the keysyms are
  // filled in, because the lists hold only keycodes.
  win::window::AssignModifiers(map, {{}, {lockKey}, {}, {kAltKey}, {kNumLock}, {}, {}, {kModeSwitch}});
  return map;
}

// What the events say, in a form a table can hold: "key:N", "shift-key:N", "type:c", "alt:c";
// the bytes of consecutive character events together, as one "type:".
std::vector<std::string> Described(const std::vector<InputEvent>& events) {
  std::vector<std::string> described;
  // True while the last entry is a run of characters. The two bytes of é arrive as two events and
  // must join into one "type:é" to match the table.
  bool typing = false;
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::Character && typing) {
      described.back() += event.character;
      continue;
    }
    // An event of another kind ends the run, so characters after it start a new entry.
    typing = event.kind == InputEvent::Kind::Character;
    switch (event.kind) {
      case InputEvent::Kind::Key:
        // Shift is shown for named keys only; characters already carry its effect.
        described.push_back(std::string(event.shift ? "shift-key:" : "key:") +
                            std::to_string(static_cast<int>(event.key)));
        break;
      case InputEvent::Kind::Character: described.push_back("type:" + std::string(1, event.character)); break;
      case InputEvent::Kind::Mnemonic: described.push_back("alt:" + std::string(1, event.character)); break;
      default: described.push_back("other"); break;
    }
  }
  return described;
}

// Takes a press through both stages, from keycode and state to a translated key and from there to
// events, so a wrong result may come from either.
std::vector<std::string> Pressed(const KeyboardMap& map, std::uint8_t keycode, std::uint16_t state) {
  return Described(win::window::EventsOfKey(win::window::Translate(map, keycode, state)));
}

// The numbers come from the enum itself, so the tables stay right if its values are reordered.
std::string KeyNumber(Key key) { return std::to_string(static_cast<int>(key)); }

TEST(WindowKeysTest, KeycodesBecomeNamedKeysMnemonicsAndTheUtf8BytesOfCharactersUnderTheMapping) {
  struct Case {
    const char* description;
    std::uint8_t keycode;
    std::uint16_t state;
    // Empty when the press must produce no event at all.
    std::vector<std::string> expected;
  };
  // The fixture decides several cases. kA has only the small letter, so Shift and Caps Lock must
  // derive the capital. The keypad's 7 is level 2, which NumLock selects and Shift turns back to
  // Home. With Alt, the ampersand key gives the 1 from its level 2, not the ampersand.
  const std::vector<Case> cases = {
      {"Return", kReturn, 0, {"key:" + KeyNumber(Key::Enter)}},
      {"the keypad's Enter", kKeypadEnter, kMod2, {"key:" + KeyNumber(Key::Enter)}},
      {"Escape", kEscape, 0, {"key:" + KeyNumber(Key::Escape)}},
      {"Home", kHome, 0, {"key:" + KeyNumber(Key::Home)}},
      {"Shift-Tab, whose level 2 is ISO_Left_Tab", kTab, kShift, {"shift-key:" + KeyNumber(Key::Tab)}},
      {"a letter", kA, 0, {"type:a"}},
      {"a letter with Shift", kA, kShift, {"type:A"}},
      {"a letter with Caps Lock", kA, kLock, {"type:A"}},
      {"a letter with Shift and Caps Lock", kA, kShift | kLock, {"type:A"}},
      {"a digit", kOne, 0, {"type:1"}},
      {"a digit's level 2 with Shift", kOne, kShift, {"type:!"}},
      {"Caps Lock leaves digits alone", kOne, kLock, {"type:1"}},
      {"group 2 with Mode_switch: e acute", kE, kMod5, {"type:é"}},
      {"group 2 with Shift", kE, kMod5 | kShift, {"type:É"}},
      {"group 2 as the keyboard extension reports it", kE, kKeyboardGroup2, {"type:é"}},
      {"a Latin-1 letter", kUDiaeresis, kShift, {"type:Ü"}},
      {"a Unicode keysym within Latin-1", kUnicodeEAcute, 0, {"type:é"}},
      {"the euro sign's own keysym", kEuro, 0, {"type:€"}},
      {"a Latin-2 keysym", kLStroke, 0, {"type:ł"}},
      {"a Latin-2 keysym with Shift", kLStroke, kShift, {"type:Ł"}},
      {"a Cyrillic keysym", kCyrillicEf, 0, {"type:ф"}},
      {"a Unicode keysym beyond 16 bits: four bytes", kUnicodeEmoji, 0, {"type:\xF0\x9F\x98\x80"}},
      {"a Unicode keysym of a control character types nothing", kUnicodeControl, 0, {}},
      {"space types a space", kSpace, 0, {"type: "}},
      {"the keypad without NumLock moves", kKeypad7, 0, {"key:" + KeyNumber(Key::Home)}},
      {"the keypad with NumLock types", kKeypad7, kMod2, {"type:7"}},
      {"the keypad with NumLock and Shift moves", kKeypad7, kMod2 | kShift, {"shift-key:" + KeyNumber(Key::Home)}},
      {"Alt with a letter is a mnemonic", kS, kMod1, {"alt:s"}},
      {"Alt with Shift and a letter is the same mnemonic", kS, kMod1 | kShift, {"alt:s"}},
      {"Alt with Caps Lock and a letter too", kS, kMod1 | kLock, {"alt:s"}},
      {"Alt with a digit that needs Shift", kAmpersand, kMod1, {"alt:1"}},
      {"Alt with a function key: nothing", kF1, kMod1, {}},
      {"Alt with Tab is still Tab", kTab, kMod1, {"key:" + KeyNumber(Key::Tab)}},
      {"Ctrl with a letter types nothing", kA, kControl, {}},
      {"a key nobody mapped", kF1, 0, {}},
      {"a keycode beyond the mapping", 200, 0, {}},
  };
  // One map serves all the cases: the modifiers come in with each state, so no case depends on an
  // earlier press.
  const KeyboardMap map = Keyboard();
  for (const Case& c : cases) EXPECT_EQ(Pressed(map, c.keycode, c.state), c.expected) << c.description;
}

TEST(WindowKeysTest, TheModifierMappingSaysWhatLockAndTheModKeysMean) {
  const KeyboardMap caps = Keyboard();
  EXPECT_EQ(caps.lock, KeyboardMap::Lock::CapsLock);
  // Alt, NumLock and Mode_switch are found by looking up the keysyms of the keys listed under each
  // modifier, so these masks follow from the fixture's lists.
  EXPECT_EQ(caps.alt, kMod1);
  EXPECT_EQ(caps.numLock, kMod2);
  EXPECT_EQ(caps.modeSwitch, kMod5);

  // Shift Lock takes level 2 of every key, as Shift would.
  const KeyboardMap shiftLock = Keyboard(XK_Shift_Lock);
  EXPECT_EQ(shiftLock.lock, KeyboardMap::Lock::ShiftLock);
  EXPECT_EQ(Pressed(shiftLock, kOne, kLock), std::vector<std::string>{"type:!"});
  // Shift Lock turns NumLock's 7 back to Home, as Shift does, but the event is a plain key and not
  // a shifted one, because Shift itself is not down.
  EXPECT_EQ(Pressed(shiftLock, kKeypad7, kLock | kMod2), std::vector<std::string>{"key:" + KeyNumber(Key::Home)});

  // With no Alt key in the mapping, Mod1 is Alt; a Lock with neither lock key means nothing.
  KeyboardMap bare = Keyboard();
  // Assigning again replaces what Keyboard set: the Caps Lock meaning is gone although the key's
  // keysym is still in the map. So a with Lock stays small.
  win::window::AssignModifiers(bare, {});
  EXPECT_EQ(bare.lock, KeyboardMap::Lock::Ignored);
  EXPECT_EQ(Pressed(bare, kA, kLock), std::vector<std::string>{"type:a"});
  EXPECT_EQ(Pressed(bare, kS, kMod1), std::vector<std::string>{"alt:s"});
}

}  // namespace
