// Clicks on controls and on the system menu's box.
#include "platform/drivers/window/clicks.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/user/query.h"
#include "platform/user/styles.h"
#include "platform/user/window.h"

namespace win::window {
namespace {

// How far the pointer may move with the button held and still click, and how soon
// and how near a second click must come to make a double click: the usual desktop's.
constexpr int kDragDistance = 4;
constexpr std::uint32_t kDoubleClickMilliseconds = 500;

// The limit is inclusive and taken per axis, so the reach is a square: from (10,10), (14,6) is
// near and (15,10) is not.
bool Near(POINT a, POINT b) { return std::abs(a.x - b.x) <= kDragDistance && std::abs(a.y - b.y) <= kDragDistance; }

// Right and bottom are exclusive, so a point on the edge shared by two adjoining rectangles
// belongs to one of them.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

POINT OnScreen(HWND topLevel, POINT point) {
  const RECT rect = query::Describe(topLevel).rect;
  return {rect.left + point.x, rect.top + point.y};
}

// The last (topmost) visible child under the screen point, and then its own children.
HWND DeepestAt(HWND parent, POINT screen) {
  const std::vector<HWND> children = query::Children(parent);
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    const query::WindowView view = query::Describe(*child);
    // Skipping a child skips its whole subtree, so a control inside a hidden parent is never
    // found.
    if (!view.visible || !Contains(view.rect, screen)) continue;
    const HWND deeper = DeepestAt(*child, screen);
    return deeper != nullptr ? deeper : *child;
  }
  return nullptr;
}

}  // namespace

HWND ControlAt(HWND topLevel, POINT point) { return DeepestAt(topLevel, OnScreen(topLevel, point)); }

POINT InClient(HWND topLevel, HWND control, POINT point) {
  const POINT screen = OnScreen(topLevel, point);
  const RECT client = query::Describe(control).clientRect;
  return {screen.x - client.left, screen.y - client.top};
}

bool InCaption(HWND topLevel, POINT point) {
  const query::WindowView view = query::Describe(topLevel);
  const int frame = view.clientRect.left - view.rect.left;
  const int captionBottom = view.clientRect.top - view.rect.top;
  // Both ends count from the window's top edge: with a frame of 3 and the client area starting at
  // 21, rows 3 to 20 are caption. The whole mask is compared because WS_CAPTION combines several
  // style bits.
  return (view.style & WS_CAPTION) == WS_CAPTION && point.y >= frame && point.y < captionBottom;
}

bool InSystemMenuBox(HWND topLevel, POINT point) {
  const query::WindowView view = query::Describe(topLevel);
  const int frame = view.clientRect.left - view.rect.left;
  return (view.style & WS_SYSMENU) != 0 && InCaption(topLevel, point) && point.x >= frame &&
         point.x < frame + CaptionHeight();
}

void Clicks::Press(HWND topLevel, POINT point, std::uint32_t time) {
  (void)time;
  pressedBox_ = InSystemMenuBox(topLevel, point) ? topLevel : nullptr;
  // At most one of the two is set, so a press on the box can neither click nor drag a control.
  pressedControl_ = pressedBox_ == nullptr ? ControlAt(topLevel, point) : nullptr;
  pressedAt_ = point;
  dragging_ = false;
}

std::vector<driver::InputEvent> Clicks::Move(HWND topLevel, POINT point) {
  std::vector<driver::InputEvent> events;
  // Once a drag has begun the distance no longer matters, so moving back to the start still
  // reports positions.
  if (pressedControl_ == nullptr || (!dragging_ && Near(point, pressedAt_))) return events;
  if (!dragging_) {
    dragging_ = true;
    // The drag starts where the button went down, not where the pointer crossed the limit; the
    // first move past it therefore yields two events.
    events.push_back(driver::InputEvent::DragAt(pressedControl_, InClient(topLevel, pressedControl_, pressedAt_)));
  }
  events.push_back(driver::InputEvent::DragAt(pressedControl_, InClient(topLevel, pressedControl_, point)));
  return events;
}

bool Clicks::Doubles(HWND control, POINT point, std::uint32_t time) const {
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x64 is 356 ms,
  // still a double click.
  return control == last_.control && Near(point, last_.point) && time - last_.time <= kDoubleClickMilliseconds;
}

std::optional<driver::InputEvent> Clicks::Release(HWND topLevel, POINT point, std::uint32_t time) {
  // Taking and clearing both targets ends the press, so a further release without a new press
  // yields nothing.
  const HWND control = std::exchange(pressedControl_, nullptr);
  const HWND box = std::exchange(pressedBox_, nullptr);
  if (box != nullptr && box == topLevel && InSystemMenuBox(topLevel, point)) {
    return driver::InputEvent::CloseWindow(topLevel);
  }
  // A drop goes to the pressed control even when the pointer has left it. Forgetting the last
  // click keeps the next one from pairing with a click made before the drag.
  if (control != nullptr && std::exchange(dragging_, false)) {
    last_ = {};
    return driver::InputEvent::DropAt(control, InClient(topLevel, control, point));
  }
  if (control == nullptr || control != ControlAt(topLevel, point)) return std::nullopt;
  const POINT at = InClient(topLevel, control, point);
  if (Doubles(control, point, time)) {
    last_ = {};  // a third click starts again
    return driver::InputEvent::DoubleClickAt(control, at);
  }
  last_ = {control, point, time};
  return driver::InputEvent::ClickAt(control, at);
}

}  // namespace win::window
