// X windows: one borderless top-level window for each visible top-level window.
#include "platform/drivers/window/desktop.h"

#include <algorithm>

#include "platform/drivers/window/top_level.h"
#include "platform/user/query.h"

namespace win::window {
namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// On a lost connection these requests do nothing.
Desktop::~Desktop() {
  for (const auto& [window, shown] : shown_) xcb_destroy_window(server_.connection, shown.id);
}

void Desktop::Show(HWND window, Shown& shown) {
  const query::WindowView view = query::Describe(window);
  if (shown.id == XCB_WINDOW_NONE) {
    shown.id = CreateTopLevel(server_, view.rect, view.text);
    shown.rect = view.rect;
    shown.title = view.text;
    shown.stale = true;
    return;
  }
  if (!SameRect(shown.rect, view.rect)) {
    Place(server_, shown.id, view.rect);
    shown.rect = view.rect;
    shown.stale = true;
  }
  if (view.text != shown.title) {
    SetTitle(server_, shown.id, view.text);
    shown.title = view.text;
  }
}

void Desktop::Match() {
  const std::vector<HWND> visible = query::VisibleTopLevelWindows();
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
      xcb_destroy_window(server_.connection, it->second.id);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (const HWND window : visible) Show(window, shown_[window]);
  if (visible != stacking_) {
    stacking_ = visible;
    for (const HWND window : stacking_) Raise(server_, shown_[window].id);
    // The keys go to the topmost window: without a window manager nobody else would
    // move the keyboard focus there once the window that had it is gone.
    if (!stacking_.empty()) Focus(server_, shown_[stacking_.back()].id);
  }
}

void Desktop::MarkAllStale() {
  for (auto& [window, shown] : shown_) shown.stale = true;
}

void Desktop::MarkStale(xcb_window_t id) {
  for (auto& [window, shown] : shown_) {
    if (shown.id == id) shown.stale = true;
  }
}

void Desktop::Present() {
  for (auto& [window, shown] : shown_) {
    if (!shown.stale) continue;
    shown.stale = false;
    PutPixels(server_, shown.id, query::Composed(window));
  }
}

HWND Desktop::WindowOf(xcb_window_t id) const {
  for (const auto& [window, shown] : shown_) {
    if (shown.id == id) return window;
  }
  return nullptr;
}

void Desktop::RaiseTopmost() {
  if (stacking_.empty()) return;
  const auto found = shown_.find(stacking_.back());
  if (found != shown_.end()) Raise(server_, found->second.id);
}

}  // namespace win::window
