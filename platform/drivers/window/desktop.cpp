// Desktop windows: one borderless SDL window for each visible top-level window.
#include "platform/drivers/window/desktop.h"

#include <algorithm>

#include "platform/drivers/window/clicks.h"
#include "platform/user/query.h"

namespace win::window {
namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The caption bar drags the window, all but the system menu's box at its left,
// which a click closes.
SDL_HitTestResult HitTest(SDL_Window* desktop, const SDL_Point* point, void* data) {
  (void)desktop;
  const HWND window = static_cast<HWND>(data);
  const POINT at = {point->x, point->y};
  return InCaption(window, at) && !InSystemMenuBox(window, at) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void PutPixels(SDL_Window* desktop, HWND window) {
  gdi::Surface pixels = query::Composed(window);
  if (pixels.Width() == 0 || pixels.Height() == 0) return;
  // A COLORREF is 0x00BBGGRR: that is SDL's XBGR8888.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<COLORREF*>(pixels.Pixels().data()), pixels.Width(), pixels.Height(), 32,
      pixels.Width() * static_cast<int>(sizeof(COLORREF)), SDL_PIXELFORMAT_XBGR8888);
  SDL_Surface* target = SDL_GetWindowSurface(desktop);
  if (source != nullptr && target != nullptr) {
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(desktop);
  }
  if (source != nullptr) SDL_FreeSurface(source);
}

}  // namespace

Desktop::~Desktop() {
  for (auto& [window, shown] : shown_) SDL_DestroyWindow(shown.desktop);
}

void Desktop::Show(HWND window, Shown& shown) {
  const query::WindowView view = query::Describe(window);
  if (shown.desktop == nullptr) {
    shown.desktop = SDL_CreateWindow(view.text.c_str(), view.rect.left, view.rect.top, std::max(Width(view.rect), 1),
                                     std::max(Height(view.rect), 1), SDL_WINDOW_BORDERLESS);
    if (shown.desktop == nullptr) return;
    SDL_SetWindowHitTest(shown.desktop, HitTest, window);
    shown.rect = view.rect;
    shown.stale = true;
    return;
  }
  if (!SameRect(shown.rect, view.rect)) {
    SDL_SetWindowPosition(shown.desktop, view.rect.left, view.rect.top);
    SDL_SetWindowSize(shown.desktop, std::max(Width(view.rect), 1), std::max(Height(view.rect), 1));
    shown.rect = view.rect;
    shown.stale = true;
  }
  if (view.text != SDL_GetWindowTitle(shown.desktop)) SDL_SetWindowTitle(shown.desktop, view.text.c_str());
}

void Desktop::Match() {
  const std::vector<HWND> visible = query::VisibleTopLevelWindows();
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
      SDL_DestroyWindow(it->second.desktop);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (const HWND window : visible) Show(window, shown_[window]);
  if (visible != stacking_) {
    stacking_ = visible;
    for (const HWND window : stacking_) {
      if (SDL_Window* desktop = shown_[window].desktop) SDL_RaiseWindow(desktop);
    }
    // The keys go to the topmost window: without a window manager nobody else would
    // move the keyboard focus there once the window that had it is gone.
    if (!stacking_.empty() && shown_[stacking_.back()].desktop != nullptr) {
      SDL_SetWindowInputFocus(shown_[stacking_.back()].desktop);
    }
  }
}

void Desktop::MarkAllStale() {
  for (auto& [window, shown] : shown_) shown.stale = true;
}

void Desktop::MarkStale(Uint32 desktopWindowId) {
  for (auto& [window, shown] : shown_) {
    if (shown.desktop != nullptr && SDL_GetWindowID(shown.desktop) == desktopWindowId) shown.stale = true;
  }
}

void Desktop::Present() {
  for (auto& [window, shown] : shown_) {
    if (!shown.stale || shown.desktop == nullptr) continue;
    shown.stale = false;
    PutPixels(shown.desktop, window);
  }
}

HWND Desktop::WindowOf(Uint32 desktopWindowId) const {
  for (const auto& [window, shown] : shown_) {
    if (shown.desktop != nullptr && SDL_GetWindowID(shown.desktop) == desktopWindowId) return window;
  }
  return nullptr;
}

void Desktop::RaiseTopmost() {
  if (stacking_.empty()) return;
  const auto found = shown_.find(stacking_.back());
  if (found != shown_.end() && found->second.desktop != nullptr) SDL_RaiseWindow(found->second.desktop);
}

}  // namespace win::window
