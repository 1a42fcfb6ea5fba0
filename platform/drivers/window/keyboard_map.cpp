// Keycodes to keysyms by the X protocol's rules for groups, Shift, Lock and NumLock.
#include "platform/drivers/window/keyboard_map.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace win::window {
namespace {

constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t kControl = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kDefaultAlt = XCB_MOD_MASK_1;
constexpr int kLockModifier = 1;
constexpr int kFirstModModifier = 3;  // Mod1: NumLock, Mode_switch and Alt are among Mod1 to Mod5
constexpr std::uint32_t kUnicodeKeysyms = 0x01000000;

// The Latin-1 code point of a Latin-1 keysym or a Unicode keysym of Latin-1; 0 for others.
std::uint32_t Latin1Of(std::uint32_t keysym) {
  const std::uint32_t point = keysym >= kUnicodeKeysyms ? keysym - kUnicodeKeysyms : keysym;
  return point <= 0xFF ? point : 0;
}

std::uint32_t WithPoint(std::uint32_t keysym, std::uint32_t point) {
  return keysym >= kUnicodeKeysyms ? kUnicodeKeysyms + point : point;
}

// Lower and upper case of Latin-1 letters (the others have no case here).
std::uint32_t Lower(std::uint32_t keysym) {
  const std::uint32_t point = Latin1Of(keysym);
  const bool upper = (point >= 'A' && point <= 'Z') || (point >= 0xC0 && point <= 0xDE && point != 0xD7);
  return upper ? WithPoint(keysym, point + 0x20) : keysym;
}

std::uint32_t Upper(std::uint32_t keysym) {
  const std::uint32_t point = Latin1Of(keysym);
  const bool lower = (point >= 'a' && point <= 'z') || (point >= 0xE0 && point <= 0xFE && point != 0xF7);
  return lower ? WithPoint(keysym, point - 0x20) : keysym;
}

bool Keypad(std::uint32_t keysym) {
  return (keysym >= XK_KP_Space && keysym <= XK_KP_Equal) || (keysym >= 0x11000000 && keysym <= 0x1100FFFF);
}

const std::uint32_t* KeysymsOf(const KeyboardMap& map, std::uint8_t keycode) {
  if (keycode < map.firstKeycode || map.keysymsPerKeycode <= 0) return nullptr;
  const std::size_t at = static_cast<std::size_t>(keycode - map.firstKeycode) * map.keysymsPerKeycode;
  return at + map.keysymsPerKeycode <= map.keysyms.size() ? &map.keysyms[at] : nullptr;
}

// The two levels of the key's group. A list of one keysym K stands for K NoSymbol K
// NoSymbol, of two for K1 K2 K1 K2; an empty second group falls back on the first. A
// level 2 of NoSymbol repeats level 1, or is its upper case for a letter.
std::pair<std::uint32_t, std::uint32_t> Levels(const KeyboardMap& map, std::uint8_t keycode, bool secondGroup) {
  const std::uint32_t* keysyms = KeysymsOf(map, keycode);
  if (keysyms == nullptr) return {0, 0};
  int count = map.keysymsPerKeycode;
  while (count > 0 && keysyms[count - 1] == XCB_NO_SYMBOL) --count;
  const auto at = [&](int index) { return index < count ? keysyms[index] : XCB_NO_SYMBOL; };
  std::pair<std::uint32_t, std::uint32_t> levels = {at(0), at(1)};
  if (secondGroup && count > 2 && at(2) != XCB_NO_SYMBOL) levels = {at(2), at(3)};
  if (levels.second == XCB_NO_SYMBOL) {
    const bool letter = Lower(levels.first) != Upper(levels.first);
    levels = letter ? std::pair{Lower(levels.first), Upper(levels.first)} : std::pair{levels.first, levels.first};
  }
  return levels;
}

}  // namespace

void AssignModifiers(KeyboardMap& map, const std::vector<std::vector<std::uint8_t>>& keycodesOfModifiers) {
  map.numLock = map.modeSwitch = map.alt = 0;
  map.lock = KeyboardMap::Lock::Ignored;
  for (int modifier = 0; modifier < static_cast<int>(keycodesOfModifiers.size()) && modifier < 8; ++modifier) {
    const auto mask = static_cast<std::uint16_t>(1u << modifier);
    for (const std::uint8_t keycode : keycodesOfModifiers[modifier]) {
      const std::uint32_t* keysyms = KeysymsOf(map, keycode);
      for (int i = 0; keysyms != nullptr && i < map.keysymsPerKeycode; ++i) {
        const std::uint32_t keysym = keysyms[i];
        if (modifier == kLockModifier && keysym == XK_Caps_Lock) map.lock = KeyboardMap::Lock::CapsLock;
        if (modifier == kLockModifier && keysym == XK_Shift_Lock && map.lock != KeyboardMap::Lock::CapsLock) {
          map.lock = KeyboardMap::Lock::ShiftLock;
        }
        if (modifier < kFirstModModifier) continue;
        if (keysym == XK_Num_Lock) map.numLock |= mask;
        if (keysym == XK_Mode_switch) map.modeSwitch |= mask;
        if (keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R) map.alt |= mask;
      }
    }
  }
}

bool FetchKeyboardMap(xcb_connection_t* connection, KeyboardMap& map) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const std::uint8_t first = setup->min_keycode;
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
  const auto keyboard = xcb_get_keyboard_mapping(connection, first, count);
  const auto modifiers = xcb_get_modifier_mapping(connection);
  const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> keys(
      xcb_get_keyboard_mapping_reply(connection, keyboard, nullptr), &std::free);
  const std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> held(
      xcb_get_modifier_mapping_reply(connection, modifiers, nullptr), &std::free);
  if (keys == nullptr || held == nullptr) return false;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keys.get());
  map.firstKeycode = first;
  map.keysymsPerKeycode = keys->keysyms_per_keycode;
  map.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(keys.get()));
  const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(held.get());
  std::vector<std::vector<std::uint8_t>> keycodesOfModifiers(8);
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < held->keycodes_per_modifier; ++i) {
      const xcb_keycode_t keycode = keycodes[modifier * held->keycodes_per_modifier + i];
      if (keycode != 0) keycodesOfModifiers[modifier].push_back(keycode);
    }
  }
  AssignModifiers(map, keycodesOfModifiers);
  return true;
}

// Within the group, the first rule that holds: NumLock on a keypad key takes level 2
// unless Shift (or ShiftLock) is held; neither Shift nor Lock: level 1; CapsLock alone:
// level 1 in upper case; Shift with CapsLock: level 2 in upper case; Shift or ShiftLock:
// level 2.
Keystroke Translate(const KeyboardMap& map, std::uint8_t keycode, std::uint16_t state) {
  Keystroke stroke;
  stroke.shift = (state & kShift) != 0;
  stroke.control = (state & kControl) != 0;
  stroke.alt = (state & (map.alt != 0 ? map.alt : kDefaultAlt)) != 0;
  // The group is Mode_switch's, or the keyboard extension's group in bits 13 and 14.
  const bool secondGroup = (map.modeSwitch != 0 && (state & map.modeSwitch) != 0) || ((state >> 13) & 3) != 0;
  const auto [first, second] = Levels(map, keycode, secondGroup);
  stroke.levels[0] = first;
  stroke.levels[1] = second;
  const bool lock = (state & kLock) != 0 && map.lock != KeyboardMap::Lock::Ignored;
  const bool shiftLock = lock && map.lock == KeyboardMap::Lock::ShiftLock;
  const bool capsLock = lock && map.lock == KeyboardMap::Lock::CapsLock;
  if (map.numLock != 0 && (state & map.numLock) != 0 && Keypad(second)) {
    stroke.keysym = stroke.shift || shiftLock ? first : second;
  } else if (!stroke.shift && !lock) {
    stroke.keysym = first;
  } else if (!stroke.shift && capsLock) {
    stroke.keysym = Upper(first);
  } else if (capsLock) {
    stroke.keysym = Upper(second);
  } else {
    stroke.keysym = second;
  }
  return stroke;
}

}  // namespace win::window
