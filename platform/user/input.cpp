// Turning the driver's input events into the messages a person's keys and clicks make.
//
// A key makes WM_KEYDOWN and WM_KEYUP (Shift-Tab with VK_SHIFT around them; a letter
// with Alt makes WM_SYSKEYDOWN and WM_SYSKEYUP with the Alt bit, 29, of lParam set).
// Our drivers have no scan codes, so the byte of lParam where the system keeps the
// scan code (bits 16 to 23) holds the character the key types, 0 for none; that is
// all TranslateMessage needs to make WM_CHAR or WM_SYSCHAR. A click is WM_LBUTTONDOWN
// and WM_LBUTTONUP in the middle of the window's client area, or where the driver says.
// A double click is that click and then WM_LBUTTONDBLCLK, so that a control that knows
// no double click takes it as the two clicks it also is. Our clicks are whole presses,
// so a drag is told by WM_MOUSEMOVE alone: with MK_LBUTTON from the press on, without
// it at the release. The wheel is WM_MOUSEWHEEL to the window under the mouse, a
// notch being WHEEL_DELTA in the high word of wParam.
#include <cctype>

#include "platform/user/driver.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/internal/input_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace win {
namespace user {
namespace {

constexpr LPARAM kAltBit = LPARAM{1} << 29;
constexpr LPARAM kReleasedBits = LPARAM{3} << 30;  // previous state down, transition up
// The virtual key of a character that has no key of its own here.
constexpr WPARAM kOtherCharacterKey = 0xFF;
// A wheel notch in WM_MOUSEWHEEL's wParam (the list box scrolls by it).
constexpr int kWheelDelta = 120;

struct KeyboardState {
  bool shift = false;
};

KeyboardState& Keyboard() {
  static KeyboardState state;
  return state;
}

LPARAM KeyParameter(char typed) {
  return 1 | static_cast<LPARAM>(static_cast<unsigned char>(typed)) << 16;
}

void QueueKey(UINT down, UINT up, WPARAM key, char typed, LPARAM extra = 0) {
  const LPARAM parameter = KeyParameter(typed) | extra;
  InputQueue().push_back({InputEntry::Target::Focus, MakeMessage(nullptr, down, key, parameter)});
  InputQueue().push_back({InputEntry::Target::Focus, MakeMessage(nullptr, up, key, parameter | kReleasedBits)});
}

struct KeyMeaning {
  WPARAM virtualKey;
  char typed;
};

KeyMeaning MeaningOf(driver::Key key) {
  switch (key) {
    case driver::Key::Enter: return {VK_RETURN, '\r'};
    case driver::Key::Escape: return {VK_ESCAPE, '\x1b'};
    case driver::Key::Tab: return {VK_TAB, '\t'};
    case driver::Key::Space: return {VK_SPACE, ' '};
    case driver::Key::Backspace: return {VK_BACK, '\b'};
    case driver::Key::Delete: return {VK_DELETE, 0};
    case driver::Key::Left: return {VK_LEFT, 0};
    case driver::Key::Right: return {VK_RIGHT, 0};
    case driver::Key::Up: return {VK_UP, 0};
    case driver::Key::Down: return {VK_DOWN, 0};
    case driver::Key::Home: return {VK_HOME, 0};
    case driver::Key::End: return {VK_END, 0};
  }
  return {0, 0};
}

WPARAM KeyOfCharacter(char character) {
  const auto c = static_cast<unsigned char>(character);
  if (std::isalnum(c) != 0) return static_cast<WPARAM>(std::toupper(c));
  if (c == ' ') return VK_SPACE;
  return kOtherCharacterKey;
}

void QueuePress(driver::Key key, bool shift) {
  const KeyMeaning meaning = MeaningOf(key);
  if (shift) InputQueue().push_back({InputEntry::Target::Focus, MakeMessage(nullptr, WM_KEYDOWN, VK_SHIFT, 1)});
  QueueKey(WM_KEYDOWN, WM_KEYUP, meaning.virtualKey, meaning.typed);
  if (shift) InputQueue().push_back({InputEntry::Target::Focus, MakeMessage(nullptr, WM_KEYUP, VK_SHIFT, 1 | kReleasedBits)});
}

// The event's point in lParam: where the driver placed it, else the client area's middle.
LPARAM PointOf(const driver::InputEvent& event, const Window& record) {
  const RECT client = ClientArea(record);
  const POINT at = event.placed ? event.point : POINT{Width(client) / 2, Height(client) / 2};
  return MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
}

void QueueToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  InputQueue().push_back({InputEntry::Target::Window, MakeMessage(window, message, wParam, lParam)});
}

void QueueMouse(const driver::InputEvent& event) {
  const Window* record = Find(event.window);
  if (record == nullptr) return;
  const LPARAM where = PointOf(event, *record);
  switch (event.kind) {
    case driver::InputEvent::Kind::Click:
    case driver::InputEvent::Kind::DoubleClick:
      QueueToWindow(event.window, WM_LBUTTONDOWN, 0, where);
      QueueToWindow(event.window, WM_LBUTTONUP, 0, where);
      if (event.kind == driver::InputEvent::Kind::DoubleClick) QueueToWindow(event.window, WM_LBUTTONDBLCLK, 0, where);
      break;
    case driver::InputEvent::Kind::Drag: QueueToWindow(event.window, WM_MOUSEMOVE, MK_LBUTTON, where); break;
    case driver::InputEvent::Kind::Drop: QueueToWindow(event.window, WM_MOUSEMOVE, 0, where); break;
    case driver::InputEvent::Kind::Wheel:
      QueueToWindow(event.window, WM_MOUSEWHEEL,
                    static_cast<WPARAM>(static_cast<WORD>(event.notches * kWheelDelta)) << 16, where);
      break;
    default: break;
  }
}

void QueueClose(HWND window) {
  Window* record = TopLevelOf(Find(window));
  if (record == nullptr) return;
  InputQueue().push_back({InputEntry::Target::Window, MakeMessage(record->handle, WM_SYSCOMMAND, SC_CLOSE, 0)});
}

}  // namespace

std::deque<InputEntry>& InputQueue() {
  static std::deque<InputEntry> queue;
  return queue;
}

void NoteKeyMessage(const MSG& message) {
  if (message.wParam != VK_SHIFT) return;
  if (message.message == WM_KEYDOWN) Keyboard().shift = true;
  if (message.message == WM_KEYUP) Keyboard().shift = false;
}

bool ShiftDown() { return Keyboard().shift; }

void ForgetInput() {
  InputQueue().clear();
  Keyboard() = KeyboardState{};
}

}  // namespace user

namespace driver {

void PostInput(const InputEvent& event) {
  using namespace user;
  switch (event.kind) {
    case InputEvent::Kind::Key:
      QueuePress(event.key, event.shift);
      break;
    case InputEvent::Kind::Character:
      if (event.character == '\t') {
        QueuePress(Key::Tab, false);
      } else if (static_cast<unsigned char>(event.character) >= 0x20) {
        QueueKey(WM_KEYDOWN, WM_KEYUP, KeyOfCharacter(event.character), event.character);
      }
      break;
    case InputEvent::Kind::Mnemonic:
      if (std::isalnum(static_cast<unsigned char>(event.character)) != 0) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(event.character)));
        QueueKey(WM_SYSKEYDOWN, WM_SYSKEYUP, KeyOfCharacter(letter), letter, kAltBit);
      }
      break;
    case InputEvent::Kind::Click:
    case InputEvent::Kind::DoubleClick:
    case InputEvent::Kind::Drag:
    case InputEvent::Kind::Drop:
    case InputEvent::Kind::Wheel:
      QueueMouse(event);
      break;
    case InputEvent::Kind::Focus:
      InputQueue().push_back({InputEntry::Target::MoveFocus, MakeMessage(event.window, WM_NULL, 0, 0)});
      break;
    case InputEvent::Kind::Close:
      QueueClose(event.window);
      break;
  }
}

}  // namespace driver
}  // namespace win
